#pragma once
// The screenshots taken during a recording: filled by the recorder tool bar, imported into the
// project by the editor afterwards.

#include <QString>
#include <cstdint>
#include <vector>

struct TRScreenShotRecord {
    uint32_t Time = 0; // ms of recording time at the shot
    QString FileName;
};
using TRScreenShotsArray = std::vector<TRScreenShotRecord>;
