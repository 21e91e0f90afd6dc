// The controls of one open camera (brightness, white balance, ...): a control's range, default
// and value, and writing a value. The device stays open for the object's life.
#pragma once

#include "platform/camera/Devices.h"
#include "platform/camera/OpenDevice.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::camera {

class CameraControls {
public:
    // Throws CameraError when the node cannot be opened.
    explicit CameraControls(const std::string& path);

    // The control `id` (V4L2_CID_...) with its range and current value; nothing when the camera
    // lacks it, it is disabled or its value cannot be read.
    std::optional<Control> query(uint32_t id) const;
    // Writes `value`; false when the camera refused it.
    bool set(uint32_t id, int32_t value) const;

private:
    OpenDevice device_;
};

} // namespace platform::camera
