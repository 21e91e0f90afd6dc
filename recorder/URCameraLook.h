#pragma once
// The camera's look in a video recording: its size step, mask, place, opacity, border,
// mirroring, chroma key and replacement background. The settings hold it; while the video
// recorder settings dialog is open, its controls hold the values being edited, and the webcam
// preview follows those before they are saved. The dialog answers as a TRCameraLookSource.

#include "core/URSettings.h"

#include <QString>
#include <cstdint>
#include <optional>

struct TRCameraLook {
    int Scale = 4; // 0..9: 10 % .. 100 % of the camera
    int Mask = 0;  // TRCameraMask
    int Position = 2;
    int MarginX = 5, MarginY = 5;
    int Opacity = 100; // percent, 10..100
    int BorderWidth = 2;
    uint32_t BorderColor = 0xFFFFFF; // red in the low byte
    bool FlipH = false, FlipV = false;
    bool Chroma = false;
    uint32_t ChromaColor = 0x00FF00;
    int ChromaTolerance = 0; // percent
    bool Back = false;
    QString BackFile;
    int BackScaleMode = 0; // 0 stretch, 1 natural, 2 fit, 3 fill
    int BackBlur = 0;      // pixels of the background
    bool operator==(const TRCameraLook&) const = default;
};

TRCameraLook CameraLookFromSettings(const TSettingsRecord& r);

// Where the webcam preview asks for the values being edited.
class TRCameraLookSource {
public:
    virtual ~TRCameraLookSource();
    // The values the user is editing now; nullopt when nothing is being edited (the settings
    // then hold).
    virtual std::optional<TRCameraLook> LiveCameraLook() const = 0;
};
