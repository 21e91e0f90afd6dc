// One whole project-mode recording run: the tool bar opens the screen, a sine source as the
// microphone and the null sink's monitor as the system sound, records 3 s and stops; the
// tracks are in the project's folder, and once the recording import is installed they load as
// a screen recording of the capture size and length.

#include "capture/URCaptureEngines.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/media/SinkWriter.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "tests/platform/audio/SoundServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

class RecordingEndToEndTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        saved = SettingsRecord;
        SetDefaultSettings(SettingsRecord);
        InstallCaptureEngines();
    }
    void TearDown() override {
        UnloadSine();
        RemoveCaptureEngines();
        SettingsRecord = saved;
    }
    // A sine source as the microphone, the null sink's monitor as the system sound, and the
    // screen: the recorder is set up to record them into `folder`, unasked.
    void Prepare(TRRecorder& recorder, const QString& folder) {
        sineName = "tavrin_e2e_sine_" + QString::number(GetParam());
        sineModule = soundserver::pactl({"load-module", "module-sine-source",
                                         "source_name=" + sineName, "rate=48000", "frequency=440"});
        ASSERT_FALSE(sineModule.isEmpty());
        TSettingsRecord& s = SettingsRecord;
        s.CaptureMode = uint8_t(GetParam());
        s.CaptureRate = 10;
        s.RecordScreen = s.RecordMic = s.RecordSound = 1;
        s.RecordCamera = 0;
        s.CountdownSeconds = 0;
        s.RecentAreas[0] = {40, 30, 466, 270}; // 426 x 240, wider than the frame's panel
        recorder.MutexName =
            QString("Tavrin_Recorder_Test_%1").arg(QCoreApplication::applicationPid());
        recorder.Devices.Cameras = [] { return QStringList(); };
        recorder.Devices.AudioDevices = [name = sineName](int flow) {
            return flow == 1 ? QStringList{name} : QStringList{"tavrin_null"};
        };
        recorder.AskUser = [](const QString& text, int, int) {
            ADD_FAILURE() << text.toStdString();
            return 1;
        };
        recorder.PopulateMicMenu();
        recorder.PopulateSCMenu();
        recorder.DirTempProject = folder;
    }
    // Opens the devices, starts recording and after `ms` does `then`.
    static void RecordFor(TRRecorder& recorder, int ms, std::function<void()> then) {
        QTimer::singleShot(0, &recorder, [&recorder, ms, then] {
            recorder.OpenDevicesNow();
            recorder.StartClicked();
            QTimer::singleShot(ms, &recorder, then);
        });
    }
    void UnloadSine() {
        if (!sineModule.isEmpty())
            soundserver::pactl({"unload-module", sineModule});
        sineModule.clear();
    }

    TSettingsRecord saved{};
    QString sineName, sineModule;
};

bool OnTheTestsXServer() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

qint64 sizeOf(const QDir& dir, const char* name) {
    return QFileInfo(dir.filePath(name)).size();
}

TEST_P(RecordingEndToEndTest, ProjectModeRunLeavesItsTracks) {
    SKIP_WITHOUT_SOUND_SERVER();
    if (!OnTheTestsXServer())
        GTEST_SKIP() << "needs the X server scripts/test starts";
    QTemporaryDir folder;
    {
        TRRecorder recorder;
        Prepare(recorder, folder.path() + "/");
        RecordFor(recorder, 3000, [&recorder] { recorder.StopButton()->click(); });
        bool screen = false, camera = false, mic = false, sound = false;
        ASSERT_TRUE(recorder.Execute(false, screen, camera, mic, sound));
        EXPECT_TRUE(screen);
        EXPECT_FALSE(camera);
        EXPECT_TRUE(mic);
        EXPECT_TRUE(sound);
    }
    UnloadSine();

    const QDir dir(folder.path());
    EXPECT_GT(sizeOf(dir, GetParam() == 0 ? "screen.tvf" : "screen.mp4"), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(GetParam() == 0 ? "screen.mp4" : "screen.tvf")));
    EXPECT_GT(sizeOf(dir, "screen.tcf"), 0);
    EXPECT_GT(sizeOf(dir, "mic.m4a"), 0);
    EXPECT_GT(sizeOf(dir, "sound.m4a"), 0);

    // The recorded tracks as the editor recovers them, once the recording import is there.
    RegisterEngineKinds();
    RegisterDrawableKinds();
    if (!RecordedTracksLoader)
        return;
    TRProject project;
    EXPECT_EQ(project.OpenFromFile(folder.path()), QString());
    int32_t width = 0, height = 0;
    project.GetProjectSize(width, height);
    EXPECT_EQ(width, 426);
    EXPECT_EQ(height, 240);
    EXPECT_NEAR(project.GetMaxMediaTime(), 3000, 700);
}

// The session ends during a recording into a project made for it: the recording stops, its
// tracks join that project at the capture size, and the project is written into its folder.
TEST_P(RecordingEndToEndTest, SessionEndKeepsARunningRecordingInItsProject) {
    SKIP_WITHOUT_SOUND_SERVER();
    if (!OnTheTestsXServer())
        GTEST_SKIP() << "needs the X server scripts/test starts";
    RegisterEngineKinds();
    RegisterDrawableKinds();
    if (!RecordedTracksLoader)
        GTEST_SKIP() << "the recording import is not installed";
    QTemporaryDir root;
    const QString savedRoot = std::exchange(TempRoot, root.path() + "/");
    TRProject project;
    TempRoot = savedRoot;
    ASSERT_FALSE(project.TempFolder.isEmpty());
    TRRecorder recorder;
    Prepare(recorder, project.TempFolder);
    recorder.Working = true;
    recorder.ActiveProject = &project;
    RecordFor(recorder, 2000, [&recorder] {
        recorder.StopRecordingOnEndSession();
        recorder.QDialog::done(
            QDialog::Rejected); // the program ends right after; the test closes the tool bar itself
    });
    bool screen = false, camera = false, mic = false, sound = false;
    recorder.Execute(false, screen, camera, mic, sound);
    EXPECT_FALSE(recorder.Working);
    EXPECT_FALSE(recorder.Recording);
    EXPECT_TRUE(project.Modified());
    int32_t width = 0, height = 0;
    project.GetProjectSize(width, height);
    EXPECT_EQ(width, 426);
    EXPECT_EQ(height, 240);
    EXPECT_NEAR(project.GetMaxMediaTime(), 2000, 700);
    TRProject reopened;
    EXPECT_EQ(reopened.OpenFromFile(project.TempFolder), QString());
    EXPECT_NEAR(reopened.GetMaxMediaTime(), 2000, 700);
}

// The second box of an MP4 track: "mdat" once it was finished in place, "moov" while it is the
// fragmented track written while recording.
QByteArray SecondBox(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = in.read(64);
    if (head.size() < 16)
        return {};
    const int ftyp = int(qFromBigEndian<quint32>(head.constData()));
    in.seek(ftyp);
    return in.read(8).mid(4);
}

// Takes into one project's folder, finished in time or on a full disk, alone or followed by a
// second take into the same folder: the folder holds exactly the tracks of the last take (no
// second file of a track), each finished in place or, when the disk was full, left as written
// while recording, and the user is told nothing either way (any message fails the test).
TEST_P(RecordingEndToEndTest, TakesIntoAProjectFinishInPlaceAndKeepTheirOwnTracks) {
    SKIP_WITHOUT_SOUND_SERVER();
    if (!OnTheTestsXServer())
        GTEST_SKIP() << "needs the X server scripts/test starts";
    RegisterEngineKinds();
    RegisterDrawableKinds();
    struct Case {
        const char* name;
        bool fullDisk;
        std::vector<int> takesMs;
    };
    const Case cases[] = {
        {"in time", false, {2200}},
        {"full disk", true, {2200}},
        {"in time, then a second take", false, {2200, 1400}},
        {"full disk, then a second take", true, {2200, 1400}},
    };
    const QStringList mp4Tracks = GetParam() == 0
                                      ? QStringList{"mic.m4a", "sound.m4a"}
                                      : QStringList{"screen.mp4", "mic.m4a", "sound.m4a"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        platform::media::SinkWriter::setFinishWriteCheck(
            [full = c.fullDisk](int64_t, int64_t, platform::media::SinkWriter::FinishStep step) {
                return full && step == platform::media::SinkWriter::FinishStep::Index ? ENOSPC : 0;
            });
        for (const int ms : c.takesMs) {
            {
                TRRecorder recorder;
                Prepare(recorder, folder.path() + "/");
                RecordFor(recorder, ms, [&recorder] { recorder.StopButton()->click(); });
                bool screen = false, camera = false, mic = false, sound = false;
                EXPECT_TRUE(recorder.Execute(false, screen, camera, mic, sound));
            }
            UnloadSine();
        }
        platform::media::SinkWriter::setFinishWriteCheck({});
        const QDir dir(folder.path());
        QStringList expected = mp4Tracks;
        expected << (GetParam() == 0 ? "screen.tvf" : QString()) << "screen.tcf";
        expected.removeAll(QString());
        expected.sort();
        EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden | QDir::System).join(", ").toStdString(),
                  expected.join(", ").toStdString());
        for (const QString& track : mp4Tracks)
            EXPECT_EQ(SecondBox(dir.filePath(track)), c.fullDisk ? "moov" : "mdat")
                << track.toStdString();
        if (!RecordedTracksLoader)
            continue;
        // The project the folder makes is the last take, whole.
        TRProject project;
        EXPECT_EQ(project.OpenFromFile(folder.path()), QString());
        EXPECT_NEAR(project.GetMaxMediaTime(), c.takesMs.back(), 700);
    }
}

INSTANTIATE_TEST_SUITE_P(CaptureModes, RecordingEndToEndTest, ::testing::Values(0, 1));

} // namespace
