#include "platform/media/InPlaceFinish.h"

#include "platform/media/MediaType.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/mathematics.h>
}

namespace platform::media::detail {

namespace {

constexpr uint32_t fourCC(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
           uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
}

// The most the finish reads of one header box (the front index, one fragment's header): a
// fragment of a second holds a few thousand samples at most.
constexpr int64_t MostHeaderBytes = 64 << 20;
// The appended index goes to the file in pieces of this size.
constexpr int64_t WritePiece = 1 << 20;

[[noreturn]] void fail(const std::string& what) {
    throw MediaError("cannot finish the recording in place: " + what);
}

uint64_t bigEndian(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

std::vector<uint8_t> readAt(int fd, int64_t offset, int64_t bytes) {
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    int64_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd, data.data() + done, size_t(bytes - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            fail("the file written so far cannot be read");
        done += got;
    }
    return data;
}

// A view of bytes read from the file; every read is checked against its end.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool has(size_t bytes) const { return bytes <= size_ - at_; }
    uint64_t take(int bytes) {
        if (!has(size_t(bytes)))
            fail("a box of the file written so far is cut off");
        const uint64_t value = bigEndian(data_ + at_, bytes);
        at_ += size_t(bytes);
        return value;
    }
    void skip(size_t bytes) {
        if (!has(bytes))
            fail("a box of the file written so far is cut off");
        at_ += bytes;
    }
    size_t at() const { return at_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A box inside bytes already read: its type, its whole bytes and its payload.
struct Child {
    uint32_t type = 0;
    const uint8_t* begin = nullptr;
    size_t size = 0;
    size_t header = 8;
    Reader payload() const { return Reader(begin + header, size - header); }
};

std::vector<Child> children(const uint8_t* data, size_t size) {
    std::vector<Child> boxes;
    for (size_t at = 0; at + 8 <= size;) {
        Child box;
        box.begin = data + at;
        uint64_t length = bigEndian(data + at, 4);
        box.type = uint32_t(bigEndian(data + at + 4, 4));
        if (length == 1) {
            if (at + 16 > size)
                fail("a box header is cut off");
            length = bigEndian(data + at + 8, 8);
            box.header = 16;
        } else if (length == 0) {
            length = size - at;
        }
        if (length < box.header || length > size - at)
            fail("a box does not fit in its parent");
        box.size = size_t(length);
        boxes.push_back(box);
        at += box.size;
    }
    return boxes;
}

std::vector<Child> children(const Child& parent) {
    return children(parent.begin + parent.header, parent.size - parent.header);
}

const Child* find(const std::vector<Child>& boxes, uint32_t type) {
    for (const Child& box : boxes)
        if (box.type == type)
            return &box;
    return nullptr;
}

const Child& require(const std::vector<Child>& boxes, const char (&type)[5]) {
    const Child* box = find(boxes, fourCC(type));
    if (!box)
        fail(std::string("the index has no \"") + type + "\"");
    return *box;
}

// Big-endian output with boxes whose sizes are filled in when they close.
class Writer {
public:
    void u8(uint64_t v) { bytes_.push_back(uint8_t(v)); }
    void u16(uint64_t v) { put(v, 2); }
    void u24(uint64_t v) { put(v, 3); }
    void u32(uint64_t v) { put(v, 4); }
    void u64(uint64_t v) { put(v, 8); }
    void raw(const uint8_t* data, size_t size) { bytes_.insert(bytes_.end(), data, data + size); }
    void raw(const Child& box) { raw(box.begin, box.size); }
    size_t open(uint32_t type) {
        const size_t at = bytes_.size();
        u32(0);
        u32(type);
        return at;
    }
    // A full box: version and flags after the header.
    size_t open(uint32_t type, int version, uint32_t flags) {
        const size_t at = open(type);
        u8(uint64_t(version));
        u24(flags);
        return at;
    }
    void close(size_t at) {
        const uint64_t size = bytes_.size() - at;
        if (size > std::numeric_limits<uint32_t>::max())
            fail("the index is too large");
        for (int i = 0; i < 4; ++i)
            bytes_[at + size_t(i)] = uint8_t(size >> (24 - 8 * i));
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    void put(uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

// Where one sample's bytes lie in the file.
struct Place {
    int64_t offset = 0;
    uint32_t size = 0;
};

struct TrackDefaults {
    uint32_t size = 0;
};

// One track of the front index and what the fragments hold of it.
struct Track {
    const Child* trak = nullptr;
    uint32_t id = 0;
    uint32_t timeScale = 0;
    bool video = false;
    TrackDefaults defaults;
    std::vector<Place> places;
};

// The version-dependent head of a "mvhd", "tkhd" or "mdhd": creation and modification times,
// then (tkhd) the track and a reserved word or (mvhd, mdhd) the time scale, then the duration.
struct TimedHead {
    uint64_t created = 0, modified = 0;
    uint32_t middle = 0, reserved = 0;
    uint64_t duration = 0;
    uint32_t flags = 0;
    const uint8_t* rest = nullptr;
    size_t restSize = 0;
};

TimedHead readTimedHead(const Child& box, bool trackHeader) {
    Reader in = box.payload();
    TimedHead head;
    const int version = int(in.take(1));
    head.flags = uint32_t(in.take(3));
    const int wide = version == 1 ? 8 : 4;
    head.created = in.take(wide);
    head.modified = in.take(wide);
    head.middle = uint32_t(in.take(4));
    if (trackHeader)
        head.reserved = uint32_t(in.take(4));
    head.duration = in.take(wide);
    head.rest = in.data() + in.at();
    head.restSize = in.size() - in.at();
    return head;
}

void writeTimedHead(Writer& out, uint32_t type, const TimedHead& head, bool trackHeader,
                    uint64_t duration) {
    const bool wide = duration > std::numeric_limits<uint32_t>::max() ||
                      head.created > std::numeric_limits<uint32_t>::max() ||
                      head.modified > std::numeric_limits<uint32_t>::max();
    const size_t box = out.open(type, wide ? 1 : 0, head.flags);
    auto put = [&](uint64_t v) { wide ? out.u64(v) : out.u32(v); };
    put(head.created);
    put(head.modified);
    out.u32(head.middle);
    if (trackHeader)
        out.u32(head.reserved);
    put(duration);
    out.raw(head.rest, head.restSize);
    out.close(box);
}

uint32_t handlerOf(const Child& mdia) {
    Reader in = require(children(mdia), "hdlr").payload();
    in.skip(8);
    return uint32_t(in.take(4));
}

// The tracks of the front index, in file order, with their fragment defaults.
std::vector<Track> readTracks(const std::vector<Child>& moov) {
    std::vector<Track> tracks;
    for (const Child& trak : moov) {
        if (trak.type != fourCC("trak"))
            continue;
        Track track;
        track.trak = &trak;
        const std::vector<Child> parts = children(trak);
        track.id = readTimedHead(require(parts, "tkhd"), true).middle;
        const Child& mdia = require(parts, "mdia");
        track.timeScale = readTimedHead(require(children(mdia), "mdhd"), false).middle;
        if (track.timeScale == 0)
            fail("a track has a time scale of 0");
        track.video = handlerOf(mdia) == fourCC("vide");
        tracks.push_back(track);
    }
    if (const Child* mvex = find(moov, fourCC("mvex")))
        for (const Child& trex : children(*mvex)) {
            if (trex.type != fourCC("trex"))
                continue;
            Reader in = trex.payload();
            in.skip(4);
            const uint32_t id = uint32_t(in.take(4));
            in.skip(8);
            const uint32_t size = uint32_t(in.take(4));
            for (Track& track : tracks)
                if (track.id == id)
                    track.defaults.size = size;
        }
    return tracks;
}

// Notes the samples of one track fragment: where each one's bytes lie.
void readTrackFragment(const Child& traf, int64_t moofStart, std::vector<Track>& tracks,
                       const std::vector<size_t>& noted, int64_t dataFrom, int64_t dataTo) {
    const std::vector<Child> parts = children(traf);
    Reader tfhd = require(parts, "tfhd").payload();
    tfhd.skip(1);
    const uint32_t flags = uint32_t(tfhd.take(3));
    const uint32_t id = uint32_t(tfhd.take(4));
    auto track =
        std::find_if(tracks.begin(), tracks.end(), [id](const Track& t) { return t.id == id; });
    if (track == tracks.end())
        fail("a fragment names a track the index lacks");
    int64_t base = moofStart;
    if (flags & 0x1)
        base = int64_t(tfhd.take(8));
    if (flags & 0x2)
        tfhd.skip(4);
    if (flags & 0x8)
        tfhd.skip(4);
    uint32_t defaultSize = track->defaults.size;
    if (flags & 0x10)
        defaultSize = uint32_t(tfhd.take(4));
    const size_t most = noted[size_t(track - tracks.begin())];
    int64_t cursor = base;
    for (const Child& trun : parts) {
        if (trun.type != fourCC("trun"))
            continue;
        Reader in = trun.payload();
        in.skip(1);
        const uint32_t runFlags = uint32_t(in.take(3));
        const uint64_t count = in.take(4);
        if (runFlags & 0x1)
            cursor = base + int64_t(int32_t(uint32_t(in.take(4))));
        if (runFlags & 0x4)
            in.skip(4);
        if (count > most - std::min(most, track->places.size()))
            fail("the file holds more samples than were written");
        for (uint64_t i = 0; i < count; ++i) {
            if (runFlags & 0x100)
                in.skip(4);
            const uint32_t size = runFlags & 0x200 ? uint32_t(in.take(4)) : defaultSize;
            if (runFlags & 0x400)
                in.skip(4);
            if (runFlags & 0x800)
                in.skip(4);
            if (cursor < dataFrom || cursor > dataTo || int64_t(size) > dataTo - cursor)
                fail("a sample lies outside the file");
            track->places.push_back({cursor, size});
            cursor += size;
        }
    }
}

// A box's header at `pos` of the file: its type and its end.
struct TopBox {
    uint32_t type = 0;
    int64_t start = 0;
    int64_t end = 0;
};

TopBox topBox(int fd, int64_t pos, int64_t fileEnd) {
    const int64_t headerBytes = std::min<int64_t>(16, fileEnd - pos);
    if (headerBytes < 8)
        fail("the file ends inside a box header");
    const std::vector<uint8_t> head = readAt(fd, pos, headerBytes);
    uint64_t size = bigEndian(head.data(), 4);
    const uint32_t type = uint32_t(bigEndian(head.data() + 4, 4));
    int64_t header = 8;
    if (size == 1) {
        if (headerBytes < 16)
            fail("the file ends inside a box header");
        size = bigEndian(head.data() + 8, 8);
        header = 16;
    } else if (size == 0) {
        size = uint64_t(fileEnd - pos);
    }
    if (size < uint64_t(header) || size > uint64_t(fileEnd - pos))
        fail("a box runs past the end of the file");
    return {type, pos, pos + int64_t(size)};
}

// The decode times, durations and composition offsets of a track in its own time scale.
struct Timing {
    std::vector<uint32_t> deltas;
    std::vector<int64_t> offsets;
    bool anyOffset = false, negativeOffset = false;
    int64_t firstDts = 0, firstOffset = 0;
    int64_t mediaDuration = 0;
    int64_t presentedSpan = 0; // from the earliest presentation time to the last one's end
};

Timing timingOf(const NotedStream& noted, uint32_t timeScale) {
    const AVRational scale{1, int(timeScale)};
    auto in = [&](int64_t t) { return av_rescale_q(t, noted.base, scale); };
    Timing t;
    const size_t n = noted.timings.size();
    t.deltas.resize(n);
    t.offsets.resize(n);
    int64_t earliest = std::numeric_limits<int64_t>::max();
    int64_t latest = std::numeric_limits<int64_t>::min();
    for (size_t i = 0; i < n; ++i) {
        const PacketTiming& p = noted.timings[i];
        const int64_t dts = in(p.dts);
        int64_t delta = i + 1 < n ? in(noted.timings[i + 1].dts) - dts : in(p.duration);
        if (i + 1 == n && delta <= 0 && noted.frameRate.num > 0 && noted.frameRate.den > 0)
            delta = av_rescale_q(1, av_inv_q(noted.frameRate), scale);
        if (i + 1 == n && delta <= 0)
            delta = n > 1 ? t.deltas[n - 2] : 1;
        if (delta < 0 || delta > std::numeric_limits<uint32_t>::max())
            fail("the samples' times do not rise");
        t.deltas[i] = uint32_t(delta);
        t.mediaDuration += delta;
        const int64_t offset = in(p.pts) - dts;
        t.offsets[i] = offset;
        t.anyOffset |= offset != 0;
        t.negativeOffset |= offset < 0;
        earliest = std::min(earliest, dts + offset);
        latest = std::max(latest, dts + offset + delta);
        if (i == 0) {
            t.firstDts = dts;
            t.firstOffset = offset;
        }
    }
    t.presentedSpan = n ? latest - earliest : 0;
    return t;
}

// The edit that starts the presentation at time 0 as the packets' own times say, as the
// container writes it for a file written at once; its duration in the movie's time scale.
int64_t writeEdit(Writer& out, const Timing& t, uint32_t trackScale, uint32_t movieScale) {
    int64_t duration = av_rescale_rnd(t.presentedSpan, movieScale, trackScale, AV_ROUND_UP);
    const int64_t delay =
        av_rescale_rnd(t.firstDts + t.firstOffset, movieScale, trackScale, AV_ROUND_DOWN);
    int64_t mediaTime = t.firstOffset;
    if (delay <= 0) {
        mediaTime = -std::min<int64_t>(t.firstDts, 0);
        duration += delay;
    }
    const bool wide = duration >= INT32_MAX || delay >= INT32_MAX || mediaTime >= INT32_MAX;
    const size_t edts = out.open(fourCC("edts"));
    const size_t elst = out.open(fourCC("elst"), wide ? 1 : 0, 0);
    out.u32(delay > 0 ? 2 : 1);
    auto entry = [&](int64_t length, int64_t start) {
        wide ? out.u64(uint64_t(length)) : out.u32(uint64_t(length));
        wide ? out.u64(uint64_t(start)) : out.u32(uint64_t(start));
        out.u32(0x00010000);
    };
    if (delay > 0)
        entry(delay, -1);
    entry(duration, mediaTime);
    out.close(elst);
    out.close(edts);
    return duration + std::max<int64_t>(delay, 0);
}

void writeSampleTables(Writer& out, const Track& track, const NotedStream& noted, const Timing& t) {
    const size_t n = track.places.size();
    {
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        for (uint32_t delta : t.deltas)
            if (!runs.empty() && runs.back().second == delta)
                ++runs.back().first;
            else
                runs.emplace_back(1, delta);
        const size_t box = out.open(fourCC("stts"), 0, 0);
        out.u32(runs.size());
        for (const auto& [count, delta] : runs) {
            out.u32(count);
            out.u32(delta);
        }
        out.close(box);
    }
    if (t.anyOffset) {
        std::vector<std::pair<uint32_t, int64_t>> runs;
        for (int64_t offset : t.offsets) {
            if (offset > INT32_MAX || offset < INT32_MIN)
                fail("a composition offset is too large");
            if (!runs.empty() && runs.back().second == offset)
                ++runs.back().first;
            else
                runs.emplace_back(1, offset);
        }
        const size_t box = out.open(fourCC("ctts"), t.negativeOffset ? 1 : 0, 0);
        out.u32(runs.size());
        for (const auto& [count, offset] : runs) {
            out.u32(count);
            out.u32(uint32_t(int32_t(offset)));
        }
        out.close(box);
    }
    if (track.video) {
        std::vector<uint32_t> keys;
        for (size_t i = 0; i < n; ++i)
            if (noted.timings[i].key)
                keys.push_back(uint32_t(i + 1));
        if (keys.size() < n) {
            const size_t box = out.open(fourCC("stss"), 0, 0);
            out.u32(keys.size());
            for (uint32_t key : keys)
                out.u32(key);
            out.close(box);
        }
    }
    // A chunk is a run of samples that lie one after another in the file.
    std::vector<int64_t> chunks;
    std::vector<std::pair<uint32_t, uint32_t>> perChunk; // (first chunk, samples)
    uint32_t inChunk = 0;
    for (size_t i = 0; i <= n; ++i) {
        const bool starts =
            i == n || i == 0 ||
            track.places[i].offset != track.places[i - 1].offset + track.places[i - 1].size;
        if (starts && i > 0) {
            if (perChunk.empty() || perChunk.back().second != inChunk)
                perChunk.emplace_back(uint32_t(chunks.size()), inChunk);
            inChunk = 0;
        }
        if (i == n)
            break;
        if (starts)
            chunks.push_back(track.places[i].offset);
        ++inChunk;
    }
    {
        const size_t box = out.open(fourCC("stsc"), 0, 0);
        out.u32(perChunk.size());
        for (const auto& [first, samples] : perChunk) {
            out.u32(first);
            out.u32(samples);
            out.u32(1);
        }
        out.close(box);
    }
    {
        const bool uniform =
            n > 0 && std::all_of(track.places.begin(), track.places.end(),
                                 [&](const Place& p) { return p.size == track.places[0].size; });
        const size_t box = out.open(fourCC("stsz"), 0, 0);
        out.u32(uniform ? track.places[0].size : 0);
        out.u32(n);
        if (!uniform)
            for (const Place& place : track.places)
                out.u32(place.size);
        out.close(box);
    }
    const bool wide = !chunks.empty() && chunks.back() > int64_t(UINT32_MAX);
    const size_t box = out.open(fourCC(wide ? "co64" : "stco"), 0, 0);
    out.u32(chunks.size());
    for (int64_t chunk : chunks)
        wide ? out.u64(uint64_t(chunk)) : out.u32(uint64_t(chunk));
    out.close(box);
}

bool isSampleTable(uint32_t type) {
    for (uint32_t table :
         {fourCC("stts"), fourCC("ctts"), fourCC("stss"), fourCC("stsc"), fourCC("stsz"),
          fourCC("stz2"), fourCC("stco"), fourCC("co64"), fourCC("sbgp"), fourCC("sdtp")})
        if (type == table)
            return true;
    return false;
}

// One track of the finished index; its duration in the movie's time scale.
int64_t writeTrack(Writer& out, const Track& track, const NotedStream& noted, uint32_t movieScale) {
    const Timing t = timingOf(noted, track.timeScale);
    const bool edit = t.anyOffset || t.firstDts != 0;
    int64_t presented = av_rescale_rnd(t.mediaDuration, movieScale, track.timeScale, AV_ROUND_UP);
    Writer editBox;
    if (edit)
        presented = writeEdit(editBox, t, track.timeScale, movieScale);
    const size_t trak = out.open(fourCC("trak"));
    for (const Child& part : children(*track.trak)) {
        if (part.type == fourCC("tkhd")) {
            writeTimedHead(out, part.type, readTimedHead(part, true), true, uint64_t(presented));
            out.raw(editBox.bytes().data(), editBox.bytes().size());
        } else if (part.type == fourCC("mdia")) {
            const size_t mdia = out.open(part.type);
            for (const Child& inMdia : children(part)) {
                if (inMdia.type == fourCC("mdhd")) {
                    writeTimedHead(out, inMdia.type, readTimedHead(inMdia, false), false,
                                   uint64_t(t.mediaDuration));
                } else if (inMdia.type == fourCC("minf")) {
                    const size_t minf = out.open(inMdia.type);
                    for (const Child& inMinf : children(inMdia)) {
                        if (inMinf.type != fourCC("stbl")) {
                            out.raw(inMinf);
                            continue;
                        }
                        const size_t stbl = out.open(inMinf.type);
                        const std::vector<Child> tables = children(inMinf);
                        out.raw(require(tables, "stsd"));
                        writeSampleTables(out, track, noted, t);
                        for (const Child& table : tables)
                            if (table.type != fourCC("stsd") && !isSampleTable(table.type))
                                out.raw(table);
                        out.close(stbl);
                    }
                    out.close(minf);
                } else {
                    out.raw(inMdia);
                }
            }
            out.close(mdia);
        } else if (part.type != fourCC("edts")) {
            out.raw(part);
        }
    }
    out.close(trak);
    return presented;
}

std::vector<uint8_t> finishedIndex(const std::vector<Child>& moov, const std::vector<Track>& tracks,
                                   const std::vector<NotedStream>& streams) {
    const Child& mvhd = require(moov, "mvhd");
    const TimedHead movie = readTimedHead(mvhd, false);
    if (movie.middle == 0)
        fail("the movie has a time scale of 0");
    Writer trakBytes;
    int64_t longest = 0;
    for (size_t i = 0; i < tracks.size(); ++i)
        longest = std::max(longest, writeTrack(trakBytes, tracks[i], streams[i], movie.middle));
    Writer out;
    const size_t box = out.open(fourCC("moov"));
    bool traksWritten = false;
    for (const Child& part : moov) {
        if (part.type == fourCC("mvhd")) {
            writeTimedHead(out, part.type, movie, false, uint64_t(longest));
        } else if (part.type == fourCC("trak")) {
            if (!traksWritten)
                out.raw(trakBytes.bytes().data(), trakBytes.bytes().size());
            traksWritten = true;
        } else if (part.type != fourCC("mvex")) {
            out.raw(part);
        }
    }
    out.close(box);
    return std::move(out.bytes());
}

void writeAt(int fd, const uint8_t* data, int64_t bytes, int64_t offset,
             const FinishWriteCheck& check) {
    for (int64_t done = 0; done < bytes;) {
        const int64_t piece = std::min(WritePiece, bytes - done);
        if (check)
            if (const int refused = check(offset + done, piece)) {
                errno = refused;
                fail(std::strerror(refused));
            }
        const ssize_t wrote = ::pwrite(fd, data + done, size_t(piece), offset + done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            fail(wrote < 0 ? std::strerror(errno) : "nothing was written");
        done += wrote;
    }
}

} // namespace

void NotedStream::note(const AVPacket& packet) {
    timings.push_back(
        {packet.pts, packet.dts, packet.duration, bool(packet.flags & AV_PKT_FLAG_KEY)});
}

namespace {

// The stream up to `endTime` (100 ns): its samples presented from then on go, and the last one
// kept lasts up to it. At least the first sample stays.
NotedStream endedAt(NotedStream stream, int64_t endTime) {
    const int64_t end = av_rescale_q(endTime, AVRational{1, 10'000'000}, stream.base);
    const auto past =
        std::find_if(stream.timings.begin() + std::min<size_t>(1, stream.timings.size()),
                     stream.timings.end(), [end](const PacketTiming& p) { return p.pts >= end; });
    if (past == stream.timings.end())
        return stream;
    stream.timings.erase(past, stream.timings.end());
    PacketTiming& last = stream.timings.back();
    last.duration = std::max<int64_t>(end - last.dts, 1);
    return stream;
}

} // namespace

FinishedLayout finishInPlace(int fd, const std::vector<NotedStream>& streams,
                             const FinishWriteCheck& check, std::optional<int64_t> endTime) {
    struct stat facts {};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode))
        fail("the recording is not a regular file");
    const int64_t end = facts.st_size;
    const TopBox ftyp = topBox(fd, 0, end);
    if (ftyp.type != fourCC("ftyp"))
        fail("the file does not begin with its type");
    const TopBox front = topBox(fd, ftyp.end, end);
    if (front.type != fourCC("moov") || front.end - front.start > MostHeaderBytes)
        fail("the file has no index after its type");
    // The media box's header takes the front index's place: 16 bytes when it is that long.
    if (front.end - front.start < 16)
        fail("the front index leaves no room for the media's header");
    const std::vector<uint8_t> moovBytes = readAt(fd, front.start, front.end - front.start);
    const std::vector<Child> moov = children(moovBytes.data() + 8, moovBytes.size() - 8);
    std::vector<Track> tracks = readTracks(moov);
    if (tracks.size() != streams.size())
        fail("the file holds other tracks than were written");
    std::vector<size_t> noted;
    for (const NotedStream& stream : streams)
        noted.push_back(stream.timings.size());

    for (int64_t pos = front.end; pos < end;) {
        const TopBox box = topBox(fd, pos, end);
        if (box.type == fourCC("moof")) {
            if (box.end - box.start > MostHeaderBytes)
                fail("a fragment's header is too large");
            const std::vector<uint8_t> bytes = readAt(fd, box.start, box.end - box.start);
            for (const Child& traf : children(bytes.data() + 8, bytes.size() - 8))
                if (traf.type == fourCC("traf"))
                    readTrackFragment(traf, box.start, tracks, noted, front.end, end);
        } else if (box.type == fourCC("moov")) {
            fail("the file was already finished");
        }
        pos = box.end;
    }
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].places.size() != noted[i] || noted[i] == 0)
            fail("the file holds other samples than were written");

    std::vector<NotedStream> kept = streams;
    if (endTime)
        for (size_t i = 0; i < kept.size(); ++i) {
            kept[i] = endedAt(std::move(kept[i]), *endTime);
            tracks[i].places.resize(kept[i].timings.size());
        }
    const std::vector<uint8_t> index = finishedIndex(moov, tracks, kept);
    uint8_t header[16] = {};
    const uint64_t covered = uint64_t(end - front.start);
    int headerBytes = 8;
    if (covered <= std::numeric_limits<uint32_t>::max()) {
        for (int i = 0; i < 4; ++i)
            header[i] = uint8_t(covered >> (24 - 8 * i));
    } else {
        header[3] = 1;
        for (int i = 0; i < 8; ++i)
            header[8 + i] = uint8_t(covered >> (56 - 8 * i));
        headerBytes = 16;
    }
    std::memcpy(header + 4, "mdat", 4);
    try {
        // The index first: until the header below changes, readers see the fragments and skip
        // a second index after them.
        writeAt(fd, index.data(), int64_t(index.size()), end, check);
        writeAt(fd, header, headerBytes, front.start, check);
    } catch (...) {
        const int truncated = ::ftruncate(fd, end);
        (void)truncated;
        throw;
    }
    return {front.start, end, end + int64_t(index.size())};
}

} // namespace platform::media::detail
