#include "recorder/URCameraProcAmp.h"

#include "platform/camera/Controls.h"

#include <algorithm>

namespace {

namespace ControlId = platform::camera::ControlId;

struct PropertyControls {
    int property;
    uint32_t value;
    uint32_t automatic; // 0: none
};

constexpr PropertyControls Table[] = {
    {ProcAmpBrightness, ControlId::Brightness, 0},
    {ProcAmpContrast, ControlId::Contrast, 0},
    {ProcAmpHue, ControlId::Hue, ControlId::HueAuto},
    {ProcAmpSaturation, ControlId::Saturation, 0},
    {ProcAmpSharpness, ControlId::Sharpness, 0},
    {ProcAmpGamma, ControlId::Gamma, 0},
    {ProcAmpColorEnable, ControlId::ColorEffect, 0},
    {ProcAmpWhiteBalance, ControlId::WhiteBalanceTemperature, ControlId::AutoWhiteBalance},
    {ProcAmpBacklightComp, ControlId::BacklightCompensation, 0},
    {ProcAmpGain, ControlId::Gain, ControlId::AutoGain},
    {ProcAmpPowerLine, ControlId::PowerLineFrequency, 0},
};

const PropertyControls* controlsOf(int property) {
    for (const PropertyControls& p : Table)
        if (p.property == property)
            return &p;
    return nullptr;
}

int indexOf(int property) {
    const auto* end = std::end(ProcAmpProperties);
    return int(std::find(std::begin(ProcAmpProperties), end, property) -
               std::begin(ProcAmpProperties));
}

// Colour enable is the colour effect: colour (1) is no effect, black and white (0) is BW.
int32_t colourFromEffect(int32_t effect) {
    return effect == platform::camera::ColorEffectNone ? 1 : 0;
}

} // namespace

TCameraQualityPair& TCameraQualityRecord::operator[](int property) {
    return Pairs[indexOf(property)];
}

const TCameraQualityPair& TCameraQualityRecord::operator[](int property) const {
    return Pairs[indexOf(property)];
}

TRCameraProcAmp::TRCameraProcAmp() = default;
TRCameraProcAmp::~TRCameraProcAmp() = default;

bool TRCameraProcAmp::Open(const QString& ACameraName) {
    Close();
    const auto device = platform::camera::findDevice(ACameraName.toStdString());
    if (!device)
        return false;
    try {
        FControls = std::make_unique<platform::camera::CameraControls>(device->path);
    } catch (const platform::camera::CameraError&) {
        return false;
    }
    TProcAmpRange range;
    for (int property : ProcAmpProperties)
        if (GetRange(property, range))
            return true;
    Close();
    return false;
}

void TRCameraProcAmp::Close() {
    FControls.reset();
}

bool TRCameraProcAmp::GetRange(int property, TProcAmpRange& range) const {
    const PropertyControls* p = controlsOf(property);
    if (!FControls || !p)
        return false;
    const auto control = FControls->query(p->value);
    if (!control)
        return false;
    if (property == ProcAmpColorEnable) {
        range = {0, 1, 1, colourFromEffect(control->defaultValue), false};
        return true;
    }
    range = {control->minimum, control->maximum, std::max(control->step, 1), control->defaultValue,
             p->automatic && FControls->query(p->automatic)};
    return true;
}

bool TRCameraProcAmp::Get(int property, int32_t& value, int32_t& flag) const {
    const PropertyControls* p = controlsOf(property);
    if (!FControls || !p)
        return false;
    const auto control = FControls->query(p->value);
    if (!control)
        return false;
    value = property == ProcAmpColorEnable ? colourFromEffect(*control->value) : *control->value;
    const auto automatic = p->automatic ? FControls->query(p->automatic) : std::nullopt;
    flag = automatic && *automatic->value ? ProcAmpAuto : ProcAmpManual;
    return true;
}

bool TRCameraProcAmp::Set(int property, int32_t value, int32_t flag) const {
    const PropertyControls* p = controlsOf(property);
    if (!FControls || !p)
        return false;
    if (property == ProcAmpColorEnable)
        return FControls->set(p->value, value ? platform::camera::ColorEffectNone
                                              : platform::camera::ColorEffectBlackAndWhite);
    const bool hasAuto = p->automatic && FControls->query(p->automatic);
    if (flag == ProcAmpAuto && hasAuto) {
        // The manual value first: the driver takes it only while the automatic is off.
        FControls->set(p->value, value);
        return FControls->set(p->automatic, 1);
    }
    if (hasAuto && !FControls->set(p->automatic, 0))
        return false;
    return FControls->set(p->value, value);
}
