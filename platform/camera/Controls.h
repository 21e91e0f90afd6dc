// The controls of one open camera (brightness, white balance, ...): a control's range, default
// and value, and writing a value. The device stays open for the object's life.
#pragma once

#include "platform/camera/Devices.h"
#include "platform/camera/OpenDevice.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::camera {

// The picture controls the program adjusts, named here so that callers need no kernel header.
// The values are the driver interface's own control ids.
namespace ControlId {
inline constexpr uint32_t Brightness = 0x00980900;
inline constexpr uint32_t Contrast = 0x00980901;
inline constexpr uint32_t Saturation = 0x00980902;
inline constexpr uint32_t Hue = 0x00980903;
inline constexpr uint32_t AutoWhiteBalance = 0x0098090c;
inline constexpr uint32_t Gamma = 0x00980910;
inline constexpr uint32_t AutoGain = 0x00980912;
inline constexpr uint32_t Gain = 0x00980913;
inline constexpr uint32_t PowerLineFrequency = 0x00980918;
inline constexpr uint32_t HueAuto = 0x00980919;
inline constexpr uint32_t WhiteBalanceTemperature = 0x0098091a;
inline constexpr uint32_t Sharpness = 0x0098091b;
inline constexpr uint32_t BacklightCompensation = 0x0098091c;
inline constexpr uint32_t ColorEffect = 0x0098091f;
} // namespace ControlId

// Values of ControlId::ColorEffect.
enum ColorEffect : int32_t { ColorEffectNone = 0, ColorEffectBlackAndWhite = 1 };

class CameraControls {
public:
    // Throws CameraError when the node cannot be opened.
    explicit CameraControls(const std::string& path);

    // The control `id` (a ControlId) with its range and current value; nothing when the camera
    // lacks it, it is disabled or its value cannot be read.
    std::optional<Control> query(uint32_t id) const;
    // Writes `value`; false when the camera refused it.
    bool set(uint32_t id, int32_t value) const;

private:
    OpenDevice device_;
};

} // namespace platform::camera
