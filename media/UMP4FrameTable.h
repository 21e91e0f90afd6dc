// The frame table of an MP4/MOV file read from its own boxes: each frame's presentation time in
// the video track's units and its key-frame flag. Every box and table is bounded by its parent
// and by the file, so a damaged file gives an error, never a hang or a read out of bounds. The
// table never holds more frames than the file has bytes: each sample of a fragment takes bytes
// of the file no other sample took, and a plain index lists its samples in the file itself.
// Every sum of positions and times is made only when it fits in 64 bits.
#pragma once

#include "media/UVideoReader.h"

#include <QIODevice>
#include <QString>
#include <vector>

struct TMP4FrameTable {
    uint32_t TimeScale = 0;       // units per second of the video track
    int64_t EditShift = 0;        // track units taken off every composition time (edit list)
    int64_t EditShiftTicks = 0;   // the same in 100 ns ticks, within a quarter of 64 bits
    std::vector<TFrameMF> Frames; // entries 0..NrFrames(), sorted by presentation time
    // The frames came from the fragments of a file that no fragment index ends: its writer
    // died, and the file holds what it had written by then.
    bool Unfinished = false;
    int NrFrames() const { return Frames.empty() ? 0 : int(Frames.size()) - 1; }
};

// Reads the table of the first picture track among the first two tracks; a file written in
// fragments whose writer died (no samples in the movie box) gives the samples of its fragments
// whose data the file holds. Times are the
// composition times shifted by where the edit list starts the presentation, so that pictures
// share the time base of the sound (a B-frame file's first picture is at 0, not one or two
// frames later); BeginTimeMs/EndTimeMs and KeyFrameId are filled in. Returns an empty string
// on success, else why the table cannot be read: among others fragments whose samples claim
// the same bytes twice, or times (with the edit list's shift) that 64 bits cannot hold.
QString ReadMP4FrameTable(QIODevice& file, TMP4FrameTable& table);
