/*
 * Connects the recorder's device questions to the media layer and to Qt's storage information.
 * System fills every member of TRRecorderDevices, either with a media function directly or with a
 * small adapter that reshapes its answer into a list or an optional value.
 */
#include "recorder/URRecorderDevices.h"

#include "media/UMFAudioApi.h"
#include "media/UREncoderProbe.h"

#include <QStorageInfo>

namespace {

QStringList audioDevices(int flow) {
    QStringList names;
    if (!IsDefaultAudioDeviceUsable(flow))
        return names;
    for (const TMFDeviceInfo& device : GetAudioDevices(flow))
        names << device.DeviceName;
    return names;
}

std::optional<float> audioVolume(int flow, const QString& name) {
    float volume = 0;
    int mute = 0;
    // A nonzero result is a failure. The mute state is read but not passed on, so a muted device
    // still reports its volume.
    if (GetAudioDeviceVolume(flow, name, volume, mute) != 0)
        return std::nullopt;
    return volume;
}

std::optional<uint64_t> freeKB(const QString& folder) {
    const QStorageInfo storage(folder);
    // Qt reports unknown space as −1, which the unsigned cast below would turn into an enormous
    // amount.
    if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() < 0)
        return std::nullopt;
    return uint64_t(storage.bytesAvailable()) / 1024;
}

} // namespace

TRRecorderDevices TRRecorderDevices::System() {
    TRRecorderDevices devices;
    devices.Cameras = [] {
        QStringList names;
        GetWebCamList(&names);
        return names;
    };
    devices.CameraFormats = [](const QString& name) { return GetWebCamFormats(name, false); };
    devices.CameraAvailable = IsWebCamAvailable;
    devices.TestCamera = TestWebCam;
    devices.CameraSubTypes = GetWebCamSubTypes;
    devices.AudioDevices = audioDevices;
    devices.AudioVolume = audioVolume;
    devices.SetAudioVolume = [](int flow, const QString& name, float volume) {
        SetAudioDeviceVolume(flow, name, volume);
    };
    devices.HardwareH264 = GetHardwareH264Available;
    devices.FreeKB = freeKB;
    return devices;
}
