/*
 * Translates the program's integer flows and QString names into calls on platform::audio, and the
 * answers back into Qt types. The routines that list, look up, test or set a device turn
 * AudioError into an empty, false or failed result, while the volume callback's constructor lets
 * it through. The volume routines find their device with findOrDefault and so fall back to the
 * default one, whereas GetAudioDeviceId uses findByIdOrName and does not. No device data is kept
 * here between calls, so two calls in a row can give different answers.
 */
#include "media/UMFAudioApi.h"

#include "media/UMFApi.h"
#include "platform/audio/Connection.h"
#include "platform/audio/DeviceEvents.h"
#include "platform/audio/Devices.h"
#include "platform/audio/Stream.h"
#include "platform/system/Messages.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace audio = platform::audio;

namespace {

// Every value other than eCapture counts as playback.
audio::Flow toFlow(int AFlow) {
    return AFlow == eCapture ? audio::Flow::Capture : audio::Flow::Render;
}

// The device a routine was given, by id or else by name; nothing when none matches.
std::optional<audio::DeviceInfo> findByIdOrName(int AFlow, const QString& AName) {
    const auto devices = audio::listDevices(toFlow(AFlow), true);
    const std::string wanted = AName.toStdString();
    // Ids are tried over the whole list before any name, so a device whose name equals another's
    // id cannot win over it.
    for (const auto& device : devices)
        if (device.id == wanted)
            return device;
    for (const auto& device : devices)
        if (device.name == wanted)
            return device;
    return std::nullopt;
}

// The device of a volume routine: a name that matches nothing (a stored device that is gone)
// means the flow's default device; nothing when there is none either.
std::optional<audio::DeviceInfo> findOrDefault(int AFlow, const QString& AName) {
    if (auto device = findByIdOrName(AFlow, AName))
        return device;
    return audio::findDevice(toFlow(AFlow), audio::defaultDeviceId(toFlow(AFlow)));
}

// Gives up to 15 significant digits, with the decimal separator of the default locale.
QString number(double value) {
    return QLocale().toString(value, 'g', 15);
}

// Pads to eight digits, so AudioDeviceNotFound comes out as 00000002.
QString hex8(uint32_t value) {
    return QString::number(value, 16).toUpper().rightJustified(8, '0');
}

QString volumeLine(int AFlow, const audio::DeviceInfo& device) {
    const auto volume = audio::deviceVolume(toFlow(AFlow), device.id);
    if (!volume)
        return "IAudioEndpointVolume: " + hex8(AudioDeviceNotFound);
    const double minDb = audio::volumeToDb(0.01f);
    QString line = "IAudioEndpointVolume: " + number(audio::volumeToDb(volume->scalar));
    // The brackets hold the lowest level, the highest and the step in decibels: the lowest is the
    // level at 1 % volume, the step a hundredth of the span from there to 0.
    line += "[" + number(minDb) + "," + number(0.0) + "," + number(-minDb / 100) + "]";
    line += "," + number(volume->scalar) + "|";
    line += QString::number(volume->muted ? 1 : 0) + "|";
    // A scalar of 0.5 prints as 50,101: the position on a scale of 0 to 100, then the number of
    // positions on it.
    line += QString::number(std::lround(volume->scalar * 100)) + "," + QString::number(101) + "|";
    line += "ch=" + QString::number(volume->channels.size()) + " :";
    for (float channel : volume->channels)
        line += number(audio::volumeToDb(channel)) + "," + number(channel) + ";";
    return line;
}

void reportFlow(int AFlow, const QString& title, QStringList& AList) {
    const TMFDeviceInfoArray devices = GetAudioDevices(AFlow);
    AList << title + QString::number(devices.size());
    for (const TMFDeviceInfo& info : devices) {
        AList << info.DeviceName + " : " + info.DeviceId + " : " + hex8(uint32_t(info.DeviceState));
        // The device is looked up anew; one that went away since the listing gets no volume line.
        if (const auto device = audio::findDevice(toFlow(AFlow), info.DeviceId.toStdString()))
            AList << volumeLine(AFlow, *device);
    }
}

} // namespace

TMFDeviceInfoArray GetAudioDevices(int AFlow) {
    TMFDeviceInfoArray result;
    try {
        for (const auto& device : audio::listDevices(toFlow(AFlow)))
            result.push_back({QString::fromStdString(device.name),
                              QString::fromStdString(device.id), int32_t(device.state)});
    } catch (const audio::AudioError&) {
    }
    return result;
}

QString GetLoopbackDeviceId(const QString& ARenderId) {
    try {
        for (const auto& monitor : audio::listMonitors())
            if (monitor.monitorOf == ARenderId.toStdString())
                return QString::fromStdString(monitor.id);
    } catch (const audio::AudioError&) {
    }
    return {};
}

bool IsDefaultAudioDeviceUsable(int AFlow) {
    if (!MFAvailable)
        return false;
    try {
        const std::string id = audio::defaultDeviceId(toFlow(AFlow));
        const auto device = audio::findDevice(toFlow(AFlow), id);
        if (!device)
            return false;
        // Opening the stream is the test itself, in the device's own rate and channel count. The
        // stream is destroyed at the end of its branch, and a constructor that throws makes the
        // answer false.
        const audio::StreamFormat format{device->sampleRate, device->channels};
        if (AFlow == eCapture)
            audio::CaptureStream stream(format, id);
        else
            audio::PlaybackStream stream(format, id, 100);
        return true;
    } catch (const audio::AudioError&) {
        return false;
    }
}

QString GetAudioDeviceId(int AFlow, const QString& AName) {
    try {
        if (const auto device = findByIdOrName(AFlow, AName))
            return QString::fromStdString(device->id);
    } catch (const audio::AudioError&) {
    }
    return {};
}

int GetAudioDeviceVolume(int AFlow, const QString& AName, float& AVolume, int& AMute) {
    // Cleared first, so a failure leaves the caller with volume 0 and mute 0 instead of old
    // values.
    AVolume = 0;
    AMute = 0;
    try {
        const auto device = findOrDefault(AFlow, AName);
        if (!device)
            return AudioDeviceNotFound;
        const auto volume = audio::deviceVolume(toFlow(AFlow), device->id);
        if (!volume)
            return AudioDeviceNotFound;
        AVolume = volume->scalar;
        AMute = volume->muted ? 1 : 0;
        return AudioDeviceOk;
    } catch (const audio::AudioError&) {
        return AudioDeviceFailed;
    }
}

int SetAudioDeviceVolume(int AFlow, const QString& AName, float AVolume) {
    try {
        const auto device = findOrDefault(AFlow, AName);
        if (!device)
            return AudioDeviceNotFound;
        return audio::setDeviceVolume(toFlow(AFlow), device->id, AVolume) ? AudioDeviceOk
                                                                          : AudioDeviceFailed;
    } catch (const audio::AudioError&) {
        return AudioDeviceFailed;
    }
}

void GetAudioDevicesReport(QStringList& AList) {
    try {
        // Asked first because GetAudioDevices swallows AudioError: without this, a sound server
        // that does not answer would read as zero devices.
        audio::Connection::shared();
    } catch (const audio::AudioError& error) {
        AList << QString("Sound server: ") + error.what();
        return;
    }
    reportFlow(eCapture, "Recording devices: ", AList);
    reportFlow(eRender, "Playback devices: ", AList);
}

TMFVolumeCallback::TMFVolumeCallback(int AFlow, const QString& ADeviceId, QObject* AHWin)
    : FHWin(AHWin) {
    // The handler outlives these locals and so takes copies of them. It also holds this, so the
    // object must stay where it was built. FHWin is set before the subscription exists, so an
    // early notification finds it.
    const audio::Flow flow = toFlow(AFlow);
    const std::string id = ADeviceId.toStdString();
    FEvents =
        std::make_unique<audio::DeviceEvents>([this, flow, id](const audio::DeviceEvent& event) {
            if (event.kind == audio::DeviceEvent::Kind::Changed && event.flow == flow &&
                event.device.id == id)
                OnNotify(event.volume.scalar, event.volume.muted);
        });
}

// Defined here, where DeviceEvents is a complete type, as the unique_ptr needs. FEvents is the
// last member and so is destroyed first, while FHWin still exists.
TMFVolumeCallback::~TMFVolumeCallback() = default;

// Halves go to the even number in the default rounding mode: 0.125 gives 12.5 and is posted as 12.
// Without a window the notification is dropped.
void TMFVolumeCallback::OnNotify(float AMasterVolume, bool AMuted) {
    if (FHWin)
        platform::system::postMessage(FHWin, platform::system::msg::EndpointVolumeChange,
                                      std::llrint(double(AMasterVolume) * 100), AMuted ? 1 : 0);
}
