/*
 * Reads and writes single picture controls on a camera node that stays open, and checks at compile
 * time that the ids published in the header match the kernel's. Each call asks the driver afresh
 * and nothing is cached, so a value changed by another program is seen by the next query.
 */
#include "platform/camera/Controls.h"

#include <cstring>
#include <linux/videodev2.h>

namespace platform::camera {

// The header spells the ids out as numbers; a wrong digit there stops the build here instead of
// adjusting some other control.
static_assert(ControlId::Brightness == V4L2_CID_BRIGHTNESS);
static_assert(ControlId::Contrast == V4L2_CID_CONTRAST);
static_assert(ControlId::Saturation == V4L2_CID_SATURATION);
static_assert(ControlId::Hue == V4L2_CID_HUE);
static_assert(ControlId::AutoWhiteBalance == V4L2_CID_AUTO_WHITE_BALANCE);
static_assert(ControlId::Gamma == V4L2_CID_GAMMA);
static_assert(ControlId::AutoGain == V4L2_CID_AUTOGAIN);
static_assert(ControlId::Gain == V4L2_CID_GAIN);
static_assert(ControlId::PowerLineFrequency == V4L2_CID_POWER_LINE_FREQUENCY);
static_assert(ControlId::HueAuto == V4L2_CID_HUE_AUTO);
static_assert(ControlId::WhiteBalanceTemperature == V4L2_CID_WHITE_BALANCE_TEMPERATURE);
static_assert(ControlId::Sharpness == V4L2_CID_SHARPNESS);
static_assert(ControlId::BacklightCompensation == V4L2_CID_BACKLIGHT_COMPENSATION);
static_assert(ControlId::ColorEffect == V4L2_CID_COLORFX);
static_assert(ColorEffectNone == int(V4L2_COLORFX_NONE) &&
              ColorEffectBlackAndWhite == int(V4L2_COLORFX_BW));

CameraControls::CameraControls(const std::string& path) : device_(path) {}

// Takes two questions to the driver, first the range and then the value. Unlike listControls,
// which keeps a control without a readable value, this gives nothing.
std::optional<Control> CameraControls::query(uint32_t id) const {
    v4l2_queryctrl range{};
    range.id = id;
    if (!device_.control(VIDIOC_QUERYCTRL, &range) || (range.flags & V4L2_CTRL_FLAG_DISABLED))
        return std::nullopt;
    v4l2_control value{id, 0};
    if (!device_.control(VIDIOC_G_CTRL, &value))
        return std::nullopt;
    // The name is a fixed-size array, so the search for its end is bounded by the array's size.
    return Control{
        id,
        std::string(reinterpret_cast<const char*>(range.name),
                    strnlen(reinterpret_cast<const char*>(range.name), sizeof range.name)),
        range.type,
        range.minimum,
        range.maximum,
        range.step,
        range.default_value,
        range.flags,
        value.value};
}

// Success means the driver accepted the request. It may have adjusted the number, and what it
// wrote back is dropped here; query tells the value in force.
bool CameraControls::set(uint32_t id, int32_t value) const {
    v4l2_control control{id, value};
    return device_.control(VIDIOC_S_CTRL, &control);
}

} // namespace platform::camera
