/*
 * Checks device lists, volumes, reports and change messages against a running sound server, and
 * skips each test where there is none. Most tests load null sinks of their own and use the sink's
 * name as its device id, so that setting a volume disturbs no other device. Changes made on the
 * server come back through a volume callback, which posts them to a message receiver, and they
 * arrive only while the test runs the event loop. The media layer's availability flag and the
 * server's default device are shared, so tests leave both as they need to be found.
 */
#include "media/UMFApi.h"
#include "media/UMFAudioApi.h"
#include "platform/audio/Devices.h"
#include "platform/system/Messages.h"
#include "tests/platform/audio/SoundServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

bool hasDevice(const TMFDeviceInfoArray& devices, const QString& id) {
    return std::any_of(devices.begin(), devices.end(),
                       [&](const TMFDeviceInfo& d) { return d.DeviceId == id; });
}

} // namespace

TEST(AudioEndpoints, DevicesLoopbackAndDefault) {
    SKIP_WITHOUT_SOUND_SERVER();
    EXPECT_TRUE(hasDevice(GetAudioDevices(eRender), "tavrin_null"));
    // The server offers a sink's monitor as a source, but the recording list must not show it; its
    // id is obtained through GetLoopbackDeviceId instead.
    EXPECT_FALSE(hasDevice(GetAudioDevices(eCapture), "tavrin_null.monitor"));
    EXPECT_EQ(GetLoopbackDeviceId("tavrin_null"), "tavrin_null.monitor");
    EXPECT_TRUE(GetLoopbackDeviceId("no such sink").isEmpty());
    LoadMF();
    ASSERT_TRUE(MFAvailable);
    EXPECT_TRUE(IsDefaultAudioDeviceUsable(eRender));
    MFAvailable = false; // without the media layer no device is usable
    EXPECT_FALSE(IsDefaultAudioDeviceUsable(eRender));
    // The flag is global and outlives this test, so it has to be set again before the test goes
    // on.
    MFAvailable = true;
    QString listedName;
    {
        // The sink lives only inside this block. Once it is unloaded the next listing must lack
        // it, so a list kept from an earlier call would fail.
        soundserver::NullSink sink("tavrin_listed_sink");
        ASSERT_TRUE(sink.loaded());
        listedName = sink.Name();
        EXPECT_TRUE(hasDevice(GetAudioDevices(eRender), listedName));
    }
    EXPECT_FALSE(hasDevice(GetAudioDevices(eRender), listedName));
}

TEST(AudioEndpoints, VolumeByIdOrNameAndTheDefaultForAnUnknownName) {
    SKIP_WITHOUT_SOUND_SERVER();
    soundserver::NullSink first("tavrin_twin_a"), second("tavrin_twin_b");
    ASSERT_TRUE(first.loaded() && second.loaded());
    const QString nameA = first.Name(), nameB = second.Name();
    // Both carry their own id as their name; a name shared by two goes to the first.
    EXPECT_EQ(GetAudioDeviceId(eRender, nameB), nameB);
    ASSERT_EQ(SetAudioDeviceVolume(eRender, nameA, 0.25f), AudioDeviceOk);
    // Two different volumes, both read back only after both are set, show a call that reached the
    // wrong sink.
    ASSERT_EQ(SetAudioDeviceVolume(eRender, nameB, 0.75f), AudioDeviceOk);
    float volume = -1;
    int mute = -1;
    ASSERT_EQ(GetAudioDeviceVolume(eRender, nameA, volume, mute), AudioDeviceOk);
    EXPECT_NEAR(volume, 0.25f, 1e-4);
    EXPECT_EQ(mute, 0);
    ASSERT_EQ(GetAudioDeviceVolume(eRender, nameB, volume, mute), AudioDeviceOk);
    EXPECT_NEAR(volume, 0.75f, 1e-4);

    // A name that matches nothing (a stored device that is gone) reads and sets the default
    // device. The default is shared with other tests: it is set to the volume it has.
    const QString defaultSink =
        QString::fromStdString(platform::audio::defaultDeviceId(platform::audio::Flow::Render));
    ASSERT_FALSE(defaultSink.isEmpty());
    float own = -1;
    int ownMute = -1;
    ASSERT_EQ(GetAudioDeviceVolume(eRender, defaultSink, own, ownMute), AudioDeviceOk);
    EXPECT_EQ(GetAudioDeviceVolume(eRender, "no such device", volume, mute), AudioDeviceOk);
    // Compared without a tolerance: both reads concern the same device, so they must give the same
    // number.
    EXPECT_EQ(volume, own);
    EXPECT_EQ(mute, ownMute);
    EXPECT_EQ(SetAudioDeviceVolume(eRender, "no such device", own), AudioDeviceOk);
    // The fallback to the default belongs to the volume calls alone; looking up an id reports an
    // unknown name as empty.
    EXPECT_EQ(GetAudioDeviceId(eRender, "no such device"), QString());
}

TEST(AudioEndpoints, ReportListsRecordingThenPlayback) {
    SKIP_WITHOUT_SOUND_SERVER();
    QStringList report;
    GetAudioDevicesReport(report);
    ASSERT_GE(report.size(), 4);
    EXPECT_TRUE(report.front().startsWith("Recording devices: "));
    const int playback = int(report.indexOf(QRegularExpression("^Playback devices: \\d+$")));
    // Zero is the recording heading and -1 means not found, so one comparison rules out both.
    ASSERT_GT(playback, 0);
    const auto line = report.indexOf(QRegularExpression("^.* : tavrin_null : 00000001$"));
    ASSERT_GT(line, playback);
    EXPECT_TRUE(report[line + 1].startsWith("IAudioEndpointVolume: "));
    EXPECT_TRUE(report[line + 1].contains("|ch=2 :"));
}

TEST(AudioEndpoints, VolumeChangesArePosted) {
    SKIP_WITHOUT_SOUND_SERVER();
    soundserver::NullSink sink("tavrin_notify_sink");
    ASSERT_TRUE(sink.loaded());
    const QString name = sink.Name();
    platform::system::MessageReceiver window;
    std::vector<std::pair<int64_t, int64_t>> posted;
    window.on(platform::system::msg::EndpointVolumeChange,
              [&](int64_t w, int64_t l) { posted.emplace_back(w, l); });
    // Created after the receiver and the vector, hence destroyed before them, so it cannot post to
    // a receiver that is already gone.
    TMFVolumeCallback callback(eRender, name, &window);
    // Searches everything posted so far, so extra messages in between do no harm. The four pairs
    // awaited below all differ, so an earlier match cannot satisfy a later wait.
    auto waitFor = [&](std::pair<int64_t, int64_t> wanted) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (std::find(posted.begin(), posted.end(), wanted) != posted.end())
                return true;
        }
        return false;
    };
    ASSERT_EQ(SetAudioDeviceVolume(eRender, name, 0.125f), AudioDeviceOk);
    EXPECT_TRUE(waitFor({12, 0})); // 12.5 rounds to even
    ASSERT_EQ(SetAudioDeviceVolume(eRender, name, 0.5f), AudioDeviceOk);
    EXPECT_TRUE(waitFor({50, 0}));
    // Muted from outside the program, so the message must come from watching the server. The
    // volume stays at 50.
    soundserver::pactl({"set-sink-mute", name, "1"});
    EXPECT_TRUE(waitFor({50, 1}));
    // Called directly, with the sink itself still at one half: the posted pair comes from the
    // arguments, not from a fresh reading.
    callback.OnNotify(0.125f, true);
    EXPECT_TRUE(waitFor({12, 1}));
}
