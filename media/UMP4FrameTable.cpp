#include "media/UMP4FrameTable.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

// Sums of 64-bit file positions and times, made only when the result fits: a value read from
// the file is never trusted to keep a sum in range.
std::optional<int64_t> sum(int64_t a, int64_t b) {
    int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

std::optional<int64_t> difference(int64_t a, int64_t b) {
    int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

QString timesOutOfRange() {
    return QStringLiteral("The picture track's times are out of range");
}

constexpr uint32_t fourCC(const char (&name)[5]) {
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
           (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

struct Box {
    uint32_t type = 0;
    int64_t start = 0;   // first byte of the header
    int64_t payload = 0; // first byte after the header
    int64_t end = 0;     // first byte after the box, never beyond its parent
};

class BoxWalker {
public:
    explicit BoxWalker(QIODevice& file) : file_(file), size_(file.size()) {}

    int64_t fileSize() const { return size_; }

    // Big-endian values at `pos`, which must lie wholly before `limit`.
    std::optional<uint64_t> read(int64_t pos, int bytes, int64_t limit) {
        if (pos < 0 || pos + bytes > std::min(limit, size_) || !file_.seek(pos))
            return std::nullopt;
        uchar data[8] = {};
        if (file_.read(reinterpret_cast<char*>(data), bytes) != bytes)
            return std::nullopt;
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | data[i];
        return value;
    }

    // The child box of type `type` among the boxes from `from` to `limit`; nothing when it is
    // absent or the list is damaged first (then `error` says so).
    std::optional<Box> find(int64_t from, int64_t limit, uint32_t type, QString& error) {
        int64_t pos = from;
        while (std::optional<Box> box = header(pos, limit, error)) {
            if (box->type == type)
                return box;
            pos = box->end;
        }
        return std::nullopt;
    }

    // Every box of type `type` among the boxes from `from` to `limit`, in file order.
    std::vector<Box> findAll(int64_t from, int64_t limit, uint32_t type, QString& error) {
        std::vector<Box> boxes;
        int64_t pos = from;
        while (std::optional<Box> box = header(pos, limit, error)) {
            if (box->type == type)
                boxes.push_back(*box);
            pos = box->end;
        }
        return boxes;
    }

private:
    std::optional<Box> header(int64_t pos, int64_t limit, QString& error) {
        limit = std::min(limit, size_);
        const std::optional<uint64_t> size32 = read(pos, 4, limit);
        const std::optional<uint64_t> type = read(pos + 4, 4, limit);
        if (!size32 || !type)
            return std::nullopt;
        Box box{uint32_t(*type), pos, pos + 8, limit};
        uint64_t size = *size32;
        if (size == 1) {
            const std::optional<uint64_t> size64 = read(pos + 8, 8, limit);
            if (!size64) {
                error = QStringLiteral("A box header is cut off");
                return std::nullopt;
            }
            size = *size64;
            box.payload = pos + 16;
        }
        if (size != 0 && size < uint64_t(box.payload - pos)) {
            error = QStringLiteral("A box is smaller than its own header");
            return std::nullopt;
        }
        // Size 0 runs to the end of the parent; a box claiming more than its parent holds is
        // cut at the parent's end (a truncated file keeps what is sound).
        if (size != 0 && size <= uint64_t(limit - pos))
            box.end = pos + int64_t(size);
        return box;
    }

    QIODevice& file_;
    int64_t size_;
};

struct TrackBoxes {
    Box trak;
    Box stbl;
    uint32_t timeScale = 0;
};

// The picture track among the first two tracks: the first with a width and height in "tkhd".
std::optional<Box> pictureTrack(BoxWalker& walker, const Box& moov, QString& error) {
    const std::vector<Box> tracks = walker.findAll(moov.payload, moov.end, fourCC("trak"), error);
    for (size_t i = 0; i < std::min<size_t>(tracks.size(), 2); ++i) {
        const std::optional<Box> tkhd =
            walker.find(tracks[i].payload, tracks[i].end, fourCC("tkhd"), error);
        if (!tkhd)
            continue;
        const std::optional<uint64_t> version = walker.read(tkhd->payload, 1, tkhd->end);
        const int64_t sizeAt = tkhd->payload + (version == 1u ? 88 : 76);
        const std::optional<uint64_t> width = walker.read(sizeAt, 4, tkhd->end);
        const std::optional<uint64_t> height = walker.read(sizeAt + 4, 4, tkhd->end);
        if (width.value_or(0) != 0 && height.value_or(0) != 0)
            return tracks[i];
    }
    return std::nullopt;
}

std::optional<Box> child(BoxWalker& walker, const std::optional<Box>& parent, const char (&name)[5],
                         QString& error) {
    if (!parent)
        return std::nullopt;
    return walker.find(parent->payload, parent->end, fourCC(name), error);
}

// The entries of a full box's table: count at payload + 4, entries after it, the count cut to
// what the box holds.
struct Table {
    int64_t first = 0;
    uint32_t count = 0;
};

Table tableOf(BoxWalker& walker, const Box& box, int entryBytes, int headerBytes = 8) {
    const uint32_t stated =
        uint32_t(walker.read(box.payload + headerBytes - 4, 4, box.end).value_or(0));
    const int64_t room = std::max<int64_t>(0, (box.end - box.payload - headerBytes) / entryBytes);
    return {box.payload + headerBytes, uint32_t(std::min<int64_t>(stated, room))};
}

// How many samples the track can hold: the sample-size table's count, bounded by its box (or by
// the file when every sample has the same size); nothing when the track has no such table.
std::optional<int64_t> sampleLimit(BoxWalker& walker, const Box& stbl, QString& error) {
    const std::optional<Box> stsz = walker.find(stbl.payload, stbl.end, fourCC("stsz"), error);
    if (!stsz)
        return std::nullopt;
    const uint64_t sampleSize = walker.read(stsz->payload + 4, 4, stsz->end).value_or(0);
    const Table sizes = tableOf(walker, *stsz, 4, 12);
    const uint32_t stated = uint32_t(walker.read(stsz->payload + 8, 4, stsz->end).value_or(0));
    const int64_t limit = sampleSize == 0
                              ? int64_t(sizes.count)
                              : std::min<int64_t>(stated, walker.fileSize() / int64_t(sampleSize));
    return std::min<int64_t>(limit, INT32_MAX / 2);
}

bool readTimes(BoxWalker& walker, const Box& stbl, TMP4FrameTable& result, QString& error) {
    const std::optional<Box> stts = walker.find(stbl.payload, stbl.end, fourCC("stts"), error);
    if (!stts) {
        error = QStringLiteral("The video track has no time-to-sample table");
        return false;
    }
    const std::optional<int64_t> limit = sampleLimit(walker, stbl, error);
    if (!limit) {
        error = QStringLiteral("The video track has no sample-size table");
        return false;
    }
    const Table deltas = tableOf(walker, *stts, 8);
    std::vector<TFrameMF>& frames = result.Frames;
    frames.assign(1, TFrameMF{});
    int64_t time = 0;
    for (uint32_t e = 0; e < deltas.count && int64_t(frames.size()) <= *limit; ++e) {
        const int64_t at = deltas.first + int64_t(e) * 8;
        int64_t count = int64_t(walker.read(at, 4, stts->end).value_or(0));
        const auto delta = int32_t(uint32_t(walker.read(at + 4, 4, stts->end).value_or(0)));
        count = std::min<int64_t>(count, *limit - int64_t(frames.size()) + 1);
        for (int64_t k = 0; k < count; ++k) {
            TFrameMF frame;
            frame.Time = time;
            frames.push_back(frame);
            const std::optional<int64_t> next = sum(time, delta);
            if (!next) {
                error = timesOutOfRange();
                return false;
            }
            time = *next;
        }
    }
    return true;
}

bool readCompositionOffsets(BoxWalker& walker, const Box& stbl, TMP4FrameTable& result,
                            QString& error) {
    const std::optional<Box> ctts = walker.find(stbl.payload, stbl.end, fourCC("ctts"), error);
    if (!ctts)
        return true;
    const Table offsets = tableOf(walker, *ctts, 8);
    size_t n = 1;
    for (uint32_t e = 0; e < offsets.count && n < result.Frames.size(); ++e) {
        const int64_t at = offsets.first + int64_t(e) * 8;
        const uint64_t count = walker.read(at, 4, ctts->end).value_or(0);
        const auto offset = int32_t(uint32_t(walker.read(at + 4, 4, ctts->end).value_or(0)));
        for (uint64_t k = 0; k < count && n < result.Frames.size(); ++k, ++n) {
            const std::optional<int64_t> time = sum(result.Frames[n].Time, offset);
            if (!time) {
                error = timesOutOfRange();
                return false;
            }
            result.Frames[n].Time = *time;
        }
    }
    return true;
}

void readKeyFrames(BoxWalker& walker, const Box& stbl, TMP4FrameTable& result, QString& error) {
    const std::optional<Box> stss = walker.find(stbl.payload, stbl.end, fourCC("stss"), error);
    if (!stss) {
        for (size_t i = 1; i < result.Frames.size(); ++i)
            result.Frames[i].Keyframe = true;
        return;
    }
    const Table keys = tableOf(walker, *stss, 4);
    for (uint32_t e = 0; e < keys.count; ++e) {
        const uint64_t number = walker.read(keys.first + int64_t(e) * 4, 4, stss->end).value_or(0);
        if (number >= 1 && number < result.Frames.size())
            result.Frames[number].Keyframe = true;
    }
}

// The time scale of a "mvhd" or "mdhd" box; 0 when it cannot be read.
uint32_t timeScaleOf(BoxWalker& walker, const Box& header) {
    const std::optional<uint64_t> version = walker.read(header.payload, 1, header.end);
    return uint32_t(
        walker.read(header.payload + (version == 1u ? 20 : 12), 4, header.end).value_or(0));
}

// Where the track's presentation starts, from its edit list: the media time of the first edit
// that shows media (B-frames delay every composition time by it), less the empty edits before
// it (a delay in the movie's time scale), in track units. 0 without an edit list; nothing when
// the delay cannot be counted in 64 bits.
std::optional<int64_t> editShift(BoxWalker& walker, const Box& moov, const Box& trak,
                                 uint32_t trackScale, QString& error) {
    const std::optional<Box> elst =
        child(walker, child(walker, trak, "edts", error), "elst", error);
    const std::optional<Box> mvhd = walker.find(moov.payload, moov.end, fourCC("mvhd"), error);
    if (!elst || !mvhd)
        return 0;
    const uint32_t movieScale = timeScaleOf(walker, *mvhd);
    const int bytes = walker.read(elst->payload, 1, elst->end) == 1u ? 8 : 4;
    const Table edits = tableOf(walker, *elst, 2 * bytes + 4);
    int64_t delay = 0;
    for (uint32_t e = 0; e < edits.count; ++e) {
        const int64_t at = edits.first + int64_t(e) * (2 * bytes + 4);
        const uint64_t duration = walker.read(at, bytes, elst->end).value_or(0);
        const uint64_t rawMediaTime = walker.read(at + bytes, bytes, elst->end).value_or(0);
        const int64_t mediaTime =
            bytes == 8 ? int64_t(rawMediaTime) : int64_t(int32_t(uint32_t(rawMediaTime)));
        if (mediaTime >= 0)
            return difference(mediaTime, delay);
        // One empty edit is at most 2^31 - 1 movie units, which in track units (a scale below
        // 2^32) fits in 64 bits; their sum is checked.
        if (movieScale != 0) {
            const std::optional<int64_t> longer = sum(
                delay, int64_t(std::min<uint64_t>(duration, INT32_MAX)) * trackScale / movieScale);
            if (!longer)
                return std::nullopt;
            delay = *longer;
        }
    }
    return 0;
}

// `time` track units in 100 ns ticks, within a quarter of the 64-bit range so that a position
// of the program's (milliseconds as an int) plus it always fits; nothing beyond that.
std::optional<int64_t> ticksOf(int64_t time, uint32_t timeScale) {
    constexpr int64_t limit = INT64_MAX / 4;
    const int64_t ticks = platform::media::TicksPerSecond;
    int64_t whole = 0;
    if (__builtin_mul_overflow(time / int64_t(timeScale), ticks, &whole) || whole > limit ||
        whole < -limit)
        return std::nullopt;
    // The rest is below the scale (2^32) times 10^7: no overflow.
    const int64_t result = whole + time % int64_t(timeScale) * ticks / int64_t(timeScale);
    if (result > limit || result < -limit)
        return std::nullopt;
    return result;
}

// The id of a track, from its "tkhd"; 0 when it cannot be read.
uint32_t trackId(BoxWalker& walker, const Box& trak, QString& error) {
    const std::optional<Box> tkhd = walker.find(trak.payload, trak.end, fourCC("tkhd"), error);
    if (!tkhd)
        return 0;
    const std::optional<uint64_t> version = walker.read(tkhd->payload, 1, tkhd->end);
    return uint32_t(
        walker.read(tkhd->payload + (version == 1u ? 20 : 12), 4, tkhd->end).value_or(0));
}

// What a fragment's samples are unless the fragment says otherwise.
struct SampleDefaults {
    uint32_t duration = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
};

// The track's defaults for its fragments, from the movie's "mvex"/"trex".
SampleDefaults trackDefaults(BoxWalker& walker, const Box& moov, uint32_t track, QString& error) {
    const std::optional<Box> mvex = walker.find(moov.payload, moov.end, fourCC("mvex"), error);
    if (!mvex)
        return {};
    for (const Box& trex : walker.findAll(mvex->payload, mvex->end, fourCC("trex"), error)) {
        if (walker.read(trex.payload + 4, 4, trex.end) != track)
            continue;
        return {uint32_t(walker.read(trex.payload + 12, 4, trex.end).value_or(0)),
                uint32_t(walker.read(trex.payload + 16, 4, trex.end).value_or(0)),
                uint32_t(walker.read(trex.payload + 20, 4, trex.end).value_or(0))};
    }
    return {};
}

// Reads a full box's fields one after another.
struct FieldReader {
    BoxWalker& walker;
    const Box& box;
    int64_t at;

    uint32_t next(bool present = true, uint32_t absent = 0) {
        if (!present)
            return absent;
        const std::optional<uint64_t> value = walker.read(at, 4, box.end);
        at += 4;
        return uint32_t(value.value_or(absent));
    }
};

// A track fragment's header: where its data is counted from and its own defaults; nothing
// when it is another track's.
struct FragmentHeader {
    int64_t dataBase = 0;
    SampleDefaults defaults;
};

std::optional<FragmentHeader> fragmentHeader(BoxWalker& walker, const Box& moof, const Box& traf,
                                             uint32_t track, const SampleDefaults& defaults,
                                             QString& error) {
    const std::optional<Box> tfhd = walker.find(traf.payload, traf.end, fourCC("tfhd"), error);
    if (!tfhd)
        return std::nullopt;
    FieldReader fields{walker, *tfhd, tfhd->payload};
    const uint32_t flags = fields.next() & 0xFFFFFF;
    if (fields.next() != track)
        return std::nullopt;
    FragmentHeader header{moof.start, defaults};
    if (flags & 0x1) {
        header.dataBase = int64_t(walker.read(fields.at, 8, tfhd->end).value_or(0));
        fields.at += 8;
    }
    fields.next(flags & 0x2);
    header.defaults.duration = fields.next(flags & 0x8, defaults.duration);
    header.defaults.size = fields.next(flags & 0x10, defaults.size);
    header.defaults.flags = fields.next(flags & 0x20, defaults.flags);
    return header;
}

// The decode time of a track fragment's first sample from its "tfdt", else `running`.
int64_t fragmentDecodeTime(BoxWalker& walker, const Box& traf, int64_t running, QString& error) {
    const std::optional<Box> tfdt = walker.find(traf.payload, traf.end, fourCC("tfdt"), error);
    if (!tfdt)
        return running;
    const int bytes = walker.read(tfdt->payload, 1, tfdt->end) == 1u ? 8 : 4;
    const std::optional<uint64_t> time = walker.read(tfdt->payload + 4, bytes, tfdt->end);
    return time ? int64_t(std::min<uint64_t>(*time, INT64_MAX / 4)) : running;
}

// Where the fragments' samples have got to: the next sample's decode time and data.
struct FragmentCursor {
    int64_t decodeTime = 0;
    int64_t data = 0;
};

// The bytes of the file the picture track's samples have taken so far, as spans that do not
// overlap. No byte is ever taken twice, so the track has at most as many samples as the file has
// bytes, whatever its runs claim.
class ClaimedBytes {
public:
    // The end of the free bytes from `at` on: the start of the next span taken after it, the
    // file's size when none follows; nothing when `at` itself is taken.
    std::optional<int64_t> freeUntil(int64_t at, int64_t fileSize) const {
        auto next = spans_.upper_bound(at);
        if (next != spans_.begin() && std::prev(next)->second > at)
            return std::nullopt;
        return next == spans_.end() ? fileSize : std::min(next->first, fileSize);
    }

    void take(int64_t from, int64_t to) {
        if (from >= to)
            return;
        auto next = spans_.lower_bound(from);
        if (next != spans_.begin() && std::prev(next)->second == from) {
            std::prev(next)->second = to; // runs one after another make one span
            return;
        }
        spans_.emplace(from, to);
    }

private:
    std::map<int64_t, int64_t> spans_; // first byte -> the byte after the last
};

// How a track run ends: the next run follows, nothing more is read (a sample whose data the
// file does not hold: a writer that died), or the file is refused.
enum class RunEnd { Next, Last, Refused };

// Appends the samples of one track run whose data the file holds and no earlier sample took.
// Each position and time is summed only when the sum fits: a data position that cannot be
// counted lies outside the file, a time that cannot be counted refuses the file.
RunEnd readRun(BoxWalker& walker, const Box& trun, const FragmentHeader& header,
               FragmentCursor& cursor, ClaimedBytes& claimed, TMP4FrameTable& result,
               QString& refusal) {
    FieldReader fields{walker, trun, trun.payload};
    const uint32_t flags = fields.next() & 0xFFFFFF;
    const uint32_t stated = fields.next();
    if (flags & 0x1) {
        const std::optional<int64_t> data = sum(header.dataBase, int32_t(fields.next()));
        if (!data)
            return RunEnd::Last;
        cursor.data = *data;
    }
    const uint32_t firstFlags = fields.next(flags & 0x4, header.defaults.flags);
    const int entryBytes =
        4 * (((flags >> 8) & 1) + ((flags >> 9) & 1) + ((flags >> 10) & 1) + ((flags >> 11) & 1));
    const int64_t room = entryBytes ? (trun.end - fields.at) / entryBytes : stated;
    const int64_t count = std::min<int64_t>(stated, room);
    const int64_t first = cursor.data;
    const int64_t fileSize = walker.fileSize();
    const std::optional<int64_t> free =
        first >= 0 && first < fileSize ? claimed.freeUntil(first, fileSize) : fileSize;
    RunEnd end = RunEnd::Next;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t duration = fields.next(flags & 0x100, header.defaults.duration);
        const uint32_t size = fields.next(flags & 0x200, header.defaults.size);
        uint32_t sampleFlags = fields.next(flags & 0x400, header.defaults.flags);
        const auto offset = int32_t(fields.next(flags & 0x800));
        if (i == 0 && (flags & 0x4))
            sampleFlags = firstFlags;
        // Every picture has data: an empty sample or one beyond the file ends the table.
        const std::optional<int64_t> dataEnd = sum(cursor.data, size);
        if (size == 0 || cursor.data < 0 || !dataEnd || *dataEnd > fileSize ||
            result.Frames.size() > size_t(INT32_MAX / 2)) {
            end = RunEnd::Last;
            break;
        }
        if (!free || *dataEnd > *free) {
            refusal = QStringLiteral("Two pictures of the track claim the same bytes of the file");
            end = RunEnd::Refused;
            break;
        }
        const std::optional<int64_t> time = sum(cursor.decodeTime, offset);
        const std::optional<int64_t> nextTime = sum(cursor.decodeTime, duration);
        if (!time || !nextTime) {
            refusal = timesOutOfRange();
            end = RunEnd::Refused;
            break;
        }
        TFrameMF frame;
        frame.Time = *time;
        frame.Keyframe = !(sampleFlags & 0x10000); // not a "non-sync sample"
        result.Frames.push_back(frame);
        cursor.decodeTime = *nextTime;
        cursor.data = *dataEnd;
    }
    claimed.take(first, cursor.data);
    return end;
}

// The picture track's samples from the movie fragments after the movie box, for a file written
// in fragments whose writer died before it wrote the whole index. False, with `refusal`, when
// the fragments cannot be read as a track.
bool readFragments(BoxWalker& walker, const Box& moov, const Box& trak, TMP4FrameTable& result,
                   QString& error, QString& refusal) {
    const uint32_t track = trackId(walker, trak, error);
    const SampleDefaults defaults = trackDefaults(walker, moov, track, error);
    FragmentCursor cursor;
    ClaimedBytes claimed;
    for (const Box& moof : walker.findAll(moov.end, walker.fileSize(), fourCC("moof"), error)) {
        for (const Box& traf : walker.findAll(moof.payload, moof.end, fourCC("traf"), error)) {
            const std::optional<FragmentHeader> header =
                fragmentHeader(walker, moof, traf, track, defaults, error);
            if (!header)
                continue;
            cursor.decodeTime = fragmentDecodeTime(walker, traf, cursor.decodeTime, error);
            cursor.data = header->dataBase;
            for (const Box& trun : walker.findAll(traf.payload, traf.end, fourCC("trun"), error)) {
                const RunEnd end = readRun(walker, trun, *header, cursor, claimed, result, refusal);
                if (end != RunEnd::Next)
                    return end == RunEnd::Last;
            }
        }
    }
    return true;
}

int toMs(int64_t time, uint32_t timeScale) {
    const double ms = std::trunc(double(time) * 1000.0 / double(timeScale));
    return int(std::clamp(ms, double(INT32_MIN + 1), double(INT32_MAX - 1)));
}

void finishTimes(TMP4FrameTable& result) {
    std::vector<TFrameMF>& frames = result.Frames;
    std::stable_sort(frames.begin() + 1, frames.end(),
                     [](const TFrameMF& a, const TFrameMF& b) { return a.Time < b.Time; });
    int key = 1;
    for (size_t i = 1; i < frames.size(); ++i) {
        frames[i].BeginTimeMs = toMs(frames[i].Time, result.TimeScale);
        if (frames[i].Keyframe)
            key = int(i);
        frames[i].KeyFrameId = key;
        if (i > 1)
            frames[i - 1].EndTimeMs = frames[i].BeginTimeMs - 1;
    }
    frames.back().EndTimeMs = frames.back().BeginTimeMs;
    frames[0] = TFrameMF{};
}

} // namespace

QString ReadMP4FrameTable(QIODevice& file, TMP4FrameTable& table) {
    table = TMP4FrameTable{};
    BoxWalker walker(file);
    QString error;
    const std::optional<Box> moov = walker.find(0, walker.fileSize(), fourCC("moov"), error);
    if (!moov)
        return error.isEmpty() ? QStringLiteral("The file has no movie box") : error;
    const std::optional<Box> trak = pictureTrack(walker, *moov, error);
    if (!trak)
        return error.isEmpty() ? QStringLiteral("The file has no picture track") : error;
    const std::optional<Box> mdia = child(walker, trak, "mdia", error);
    const std::optional<Box> mdhd = child(walker, mdia, "mdhd", error);
    const std::optional<Box> stbl =
        child(walker, child(walker, mdia, "minf", error), "stbl", error);
    if (!mdhd || !stbl)
        return error.isEmpty() ? QStringLiteral("The picture track is incomplete") : error;
    table.TimeScale = timeScaleOf(walker, *mdhd);
    if (table.TimeScale == 0)
        return QStringLiteral("The picture track has a time scale of 0");
    if (!readTimes(walker, *stbl, table, error))
        return error;
    if (table.NrFrames() > 0) {
        if (!readCompositionOffsets(walker, *stbl, table, error))
            return error;
        readKeyFrames(walker, *stbl, table, error);
    } else {
        QString refusal;
        if (!readFragments(walker, *moov, *trak, table, error, refusal))
            return refusal;
        table.Unfinished =
            !walker.find(moov->end, walker.fileSize(), fourCC("mfra"), error).has_value();
    }
    if (table.NrFrames() == 0)
        return QStringLiteral("The picture track has no frames");
    const std::optional<int64_t> shift = editShift(walker, *moov, *trak, table.TimeScale, error);
    const std::optional<int64_t> shiftTicks =
        shift ? ticksOf(*shift, table.TimeScale) : std::nullopt;
    if (!shiftTicks)
        return timesOutOfRange();
    table.EditShift = *shift;
    table.EditShiftTicks = *shiftTicks;
    for (size_t i = 1; i < table.Frames.size(); ++i) {
        const std::optional<int64_t> time = difference(table.Frames[i].Time, table.EditShift);
        if (!time)
            return timesOutOfRange();
        table.Frames[i].Time = *time;
    }
    finishTimes(table);
    return QString();
}
