#pragma once
// How the webcam overlay looks (shape, size, place, border, opacity, mirroring, chroma key and
// background): from the settings, or live from a settings dialog that is being edited, so that
// the preview follows the controls before they are confirmed.

#include "recorder/URSettingsStore.h"

#include <optional>

TRCameraOverlayValues StoredCameraLook(const TSettingsRecord& s);

class TRCameraLookSource {
public:
    virtual ~TRCameraLookSource() = default;
    // The controls' look while they are edited; unset when the settings hold.
    virtual std::optional<TRCameraOverlayValues> LiveCameraLook() const = 0;
};
