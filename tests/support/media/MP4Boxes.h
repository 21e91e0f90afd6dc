// MP4 files written box by box, in the layout a killed fragmented recording leaves: a movie box
// whose picture track lists no samples (an empty sample table, the fragments' defaults in
// "mvex"), then movie fragments, each a "moof" with one track fragment followed by the "mdat"
// its runs point into. Every field can be set to what a damaged or hostile file holds.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace fixtures::mp4 {

inline QByteArray Be32(uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

inline QByteArray Be64(uint64_t value) {
    return Be32(uint32_t(value >> 32)) + Be32(uint32_t(value));
}

inline QByteArray Box(const char (&type)[5], const QByteArray& payload) {
    return Be32(uint32_t(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// A box whose payload starts with a version byte and 24 bits of flags.
inline QByteArray FullBox(const char (&type)[5], uint8_t version, uint32_t flags,
                          const QByteArray& payload) {
    return Box(type, Be32(uint32_t(version) << 24 | (flags & 0xFFFFFF)) + payload);
}

// Sample flags of a picture that is not a key frame.
constexpr uint32_t NotKey = 0x10000;

struct Sample {
    uint32_t duration = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
    int32_t compositionOffset = 0;
};

struct Run {
    // Where the run's data starts: bytes into its fragment's "mdat" payload, written as the
    // offset from the fragment's base that reaches there; `rawOffset` writes that offset as it
    // is instead. Without either the run goes on where the run before it ended.
    std::optional<int64_t> at = 0;
    std::optional<int32_t> rawOffset;
    // The samples, each written with its duration, size, flags and composition offset; or, with
    // none, `count` samples of the fragment's defaults.
    std::vector<Sample> samples;
    uint32_t count = 0;
};

struct Fragment {
    // The track fragment's base data offset; without it the base is the "moof" (the layout the
    // program's recordings have).
    std::optional<uint64_t> base;
    uint32_t defaultDuration = 1024;
    uint32_t defaultSize = 0;
    uint32_t defaultFlags = 0;
    uint64_t decodeTime = 0;
    std::vector<Run> runs;
    QByteArray data; // the "mdat" payload
};

struct Edit {
    uint64_t duration = 0;
    int64_t mediaTime = 0; // -1: an empty edit
};

struct Movie {
    uint32_t movieScale = 1000;
    uint32_t trackScale = 10240;
    bool longEdits = false; // version 1 edit list: 64-bit durations and media times
    std::vector<Edit> edits;
    std::vector<Fragment> fragments;
};

inline QByteArray MovieBox(const Movie& movie) {
    constexpr uint32_t track = 1;
    QByteArray matrix = Be32(0x10000) + Be32(0) + Be32(0) + Be32(0) + Be32(0x10000) + Be32(0) +
                        Be32(0) + Be32(0) + Be32(0x40000000);
    const QByteArray mvhd =
        FullBox("mvhd", 0, 0,
                Be32(0) + Be32(0) + Be32(movie.movieScale) + Be32(0) + Be32(0x10000) +
                    QByteArray(12, '\0') + matrix + QByteArray(24, '\0') + Be32(track + 1));
    const QByteArray tkhd =
        FullBox("tkhd", 0, 3,
                Be32(0) + Be32(0) + Be32(track) + Be32(0) + Be32(0) + QByteArray(16, '\0') +
                    matrix + Be32(64 << 16) + Be32(48 << 16));
    QByteArray edts;
    if (!movie.edits.empty()) {
        QByteArray entries = Be32(uint32_t(movie.edits.size()));
        for (const Edit& edit : movie.edits) {
            entries += movie.longEdits ? Be64(edit.duration) + Be64(uint64_t(edit.mediaTime))
                                       : Be32(uint32_t(edit.duration)) +
                                             Be32(uint32_t(int32_t(edit.mediaTime)));
            entries += Be32(0x10000);
        }
        edts = Box("edts", FullBox("elst", movie.longEdits ? 1 : 0, 0, entries));
    }
    const QByteArray mdhd = FullBox(
        "mdhd", 0, 0, Be32(0) + Be32(0) + Be32(movie.trackScale) + Be32(0) + Be32(0x55C40000));
    const QByteArray hdlr = FullBox(
        "hdlr", 0, 0, Be32(0) + QByteArray("vide") + QByteArray(12, '\0') + QByteArray("Video", 6));
    const QByteArray stbl =
        Box("stbl", FullBox("stsd", 0, 0, Be32(0)) + FullBox("stts", 0, 0, Be32(0)) +
                        FullBox("stsc", 0, 0, Be32(0)) + FullBox("stsz", 0, 0, Be32(0) + Be32(0)) +
                        FullBox("stco", 0, 0, Be32(0)));
    const QByteArray mdia = Box("mdia", mdhd + hdlr + Box("minf", stbl));
    const QByteArray trex =
        FullBox("trex", 0, 0, Be32(track) + Be32(1) + Be32(0) + Be32(0) + Be32(0));
    return Box("moov", mvhd + Box("trak", tkhd + edts + mdia) + Box("mvex", trex));
}

// One "moof" and its "mdat"; `dataStart` is where the "mdat" payload will be, counted from the
// "moof".
inline QByteArray FragmentBoxes(const Fragment& fragment, uint32_t sequence, int64_t dataStart) {
    uint32_t tfhdFlags = 0x38; // default duration, size and flags
    QByteArray tfhd = Be32(1);
    if (fragment.base) {
        tfhdFlags |= 0x1;
        tfhd += Be64(*fragment.base);
    } else {
        tfhdFlags |= 0x20000; // the base is the "moof"
    }
    tfhd +=
        Be32(fragment.defaultDuration) + Be32(fragment.defaultSize) + Be32(fragment.defaultFlags);
    QByteArray traf =
        FullBox("tfhd", 0, tfhdFlags, tfhd) + FullBox("tfdt", 1, 0, Be64(fragment.decodeTime));
    for (const Run& run : fragment.runs) {
        const bool each = !run.samples.empty();
        uint32_t flags = each ? 0xF00 : 0;
        QByteArray body = Be32(each ? uint32_t(run.samples.size()) : run.count);
        if (run.rawOffset || run.at) {
            flags |= 0x1;
            body += Be32(uint32_t(run.rawOffset ? *run.rawOffset : int32_t(dataStart + *run.at)));
        }
        for (const Sample& s : run.samples)
            body += Be32(s.duration) + Be32(s.size) + Be32(s.flags) +
                    Be32(uint32_t(s.compositionOffset));
        traf += FullBox("trun", 1, flags, body);
    }
    return Box("moof", FullBox("mfhd", 0, 0, Be32(sequence)) + Box("traf", traf)) +
           Box("mdat", fragment.data);
}

inline QByteArray Write(const Movie& movie) {
    QByteArray file = Box("ftyp", QByteArray("iso5") + Be32(512) + QByteArray("iso5iso6mp41"));
    file += MovieBox(movie);
    uint32_t sequence = 1;
    for (const Fragment& fragment : movie.fragments) {
        // The "moof" has the same size whatever its offsets say: write it once to learn it.
        const QByteArray sized = FragmentBoxes(fragment, sequence, 0);
        const int64_t moofSize = sized.size() - 8 - fragment.data.size();
        file += FragmentBoxes(fragment, sequence++, moofSize + 8);
    }
    return file;
}

} // namespace fixtures::mp4
