#pragma once
// A camera's picture controls as the webcam quality dialog knows them: eleven properties by
// number (0 brightness, 1 contrast, 2 hue, 3 saturation, 4 sharpness, 5 gamma, 6 colour enable,
// 7 white balance, 8 backlight compensation, 9 gain, 13 power-line frequency), each with a value
// and a flag (1 automatic, 2 manual), over the camera layer's controls. Hue, white balance and
// gain have their "automatic" in a paired control; colour enable is the colour effect (1: none,
// 0: black and white); the power line keeps its menu values (1 = 50 Hz, 2 = 60 Hz).

#include <QString>
#include <cstdint>
#include <memory>

namespace platform::camera {
class CameraControls;
}

inline constexpr int32_t ProcAmpAuto = 1, ProcAmpManual = 2;
inline constexpr int ProcAmpBrightness = 0, ProcAmpContrast = 1, ProcAmpHue = 2,
                     ProcAmpSaturation = 3, ProcAmpSharpness = 4, ProcAmpGamma = 5,
                     ProcAmpColorEnable = 6, ProcAmpWhiteBalance = 7, ProcAmpBacklightComp = 8,
                     ProcAmpGain = 9, ProcAmpPowerLine = 13;
// The properties in the order they are written.
inline constexpr int ProcAmpProperties[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13};

// One property's value and flag, and whether they were read from the camera.
struct TCameraQualityPair {
    int32_t Value = 0;
    int32_t Flag = 0;
    bool Read = false;
};
// By the position of the property in ProcAmpProperties.
struct TCameraQualityRecord {
    TCameraQualityPair Pairs[std::size(ProcAmpProperties)];
    TCameraQualityPair& operator[](int property);
    const TCameraQualityPair& operator[](int property) const;
};

struct TProcAmpRange {
    int32_t Minimum = 0, Maximum = 0, Step = 1, Default = 0;
    bool CanAuto = false;
};

class TRCameraProcAmp {
public:
    TRCameraProcAmp();
    ~TRCameraProcAmp();
    TRCameraProcAmp(const TRCameraProcAmp&) = delete;
    TRCameraProcAmp& operator=(const TRCameraProcAmp&) = delete;

    // Opens the camera named ACameraName; false when it cannot be opened or offers none of the
    // properties.
    bool Open(const QString& ACameraName);
    void Close();
    bool IsOpen() const { return FControls != nullptr; }

    // False when the camera lacks the property.
    bool GetRange(int property, TProcAmpRange& range) const;
    bool Get(int property, int32_t& value, int32_t& flag) const;
    // Writes the value and the automatic switch; false when the camera refused.
    bool Set(int property, int32_t value, int32_t flag) const;

private:
    std::unique_ptr<platform::camera::CameraControls> FControls;
};
