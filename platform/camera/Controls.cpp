#include "platform/camera/Controls.h"

#include <cstring>
#include <linux/videodev2.h>

namespace platform::camera {

CameraControls::CameraControls(const std::string& path) : device_(path) {}

std::optional<Control> CameraControls::query(uint32_t id) const {
    v4l2_queryctrl range{};
    range.id = id;
    if (!device_.control(VIDIOC_QUERYCTRL, &range) || (range.flags & V4L2_CTRL_FLAG_DISABLED))
        return std::nullopt;
    v4l2_control value{id, 0};
    if (!device_.control(VIDIOC_G_CTRL, &value))
        return std::nullopt;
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

bool CameraControls::set(uint32_t id, int32_t value) const {
    v4l2_control control{id, value};
    return device_.control(VIDIOC_S_CTRL, &control);
}

} // namespace platform::camera
