// Whole recording runs on the tests' X server and sound server (a missing one fails the test):
// the tool bar opens the screen, a sine source as the microphone and the null sink's monitor as
// the system sound, records and stops. A project-mode run leaves its tracks in the project's
// folder, which load as a screen recording of the capture size and length; the session's end
// keeps a running recording in its project; and takes into a project and Quick Record takes
// are tried against every finish (in time, slow disk, no space) and what follows them
// (nothing, a crash and the recovery, a second take).

#include "capture/URCaptureEngines.h"
#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "media/UVideoReader.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/media/SinkWriter.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "tests/platform/audio/SoundServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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
        sine = std::make_unique<soundserver::SineSource>("tavrin_e2e_sine_" +
                                                         QString::number(GetParam()));
        ASSERT_TRUE(sine->Loaded());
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
        recorder.Devices.AudioDevices = [name = sine->Name()](int flow) {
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
    // What one take left: the run's output name and how long it recorded, from the take's start
    // to Stop on the engines' clock (a busy machine may press Stop late).
    struct Taken {
        QString Name;
        qint64 Ms = 0;
    };
    // One take of `ms` into `folder` (a project's, or the recordings folder for Quick Record)
    // stopped by the user, what the recorder says gathered in `told`; the stop must return with
    // no write of a finish under way.
    Taken Take(const QString& folder, bool quickRecord, int ms, QStringList& told,
               const std::atomic<int>& finishing) {
        Taken taken;
        {
            TRRecorder recorder;
            Prepare(recorder, folder);
            recorder.AskUser = [&told](const QString& text, int, int) {
                told << text;
                return 1;
            };
            QTimer::singleShot(0, &recorder, [&] {
                recorder.OpenDevicesNow();
                recorder.StartClicked();
                QTimer::singleShot(ms, &recorder, [&] {
                    // Measured on the engines' own clock: REC waits (for the recorder's windows
                    // to leave the screen, up to a second on a busy machine) before the take
                    // starts, and that wait is no part of it.
                    const TRRecordingRun* run = recorder.Run();
                    EXPECT_TRUE(run && run->Recording()) << "the take has started";
                    taken.Ms = run ? run->RecordedMs() : 0;
                    recorder.StopButton()->click();
                });
            });
            bool screen = false, camera = false, mic = false, sound = false;
            EXPECT_TRUE(recorder.Execute(quickRecord, screen, camera, mic, sound));
            EXPECT_EQ(finishing.load(), 0) << "a finish outlived its stop";
            taken.Name = recorder.filename_recording;
        }
        UnloadSine();
        return taken;
    }
    void UnloadSine() { sine.reset(); }

    TSettingsRecord saved{};
    std::unique_ptr<soundserver::SineSource> sine;
};

bool OnTheTestsXServer() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

qint64 sizeOf(const QDir& dir, const char* name) {
    return QFileInfo(dir.filePath(name)).size();
}

TEST_P(RecordingEndToEndTest, ProjectModeRunLeavesItsTracks) {
    ASSERT_TRUE(soundserver::answers()) << "no sound server (scripts/test starts one)";
    ASSERT_TRUE(OnTheTestsXServer()) << "needs the X server scripts/test starts";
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
    ASSERT_TRUE(RecordedTracksLoader) << "the recording import is installed";
    TRProject project;
    EXPECT_EQ(project.OpenFromFile(folder.path()), QString());
    int32_t width = 0, height = 0;
    project.GetProjectSize(width, height);
    EXPECT_EQ(width, 426);
    EXPECT_EQ(height, 240);
    EXPECT_NEAR(project.GetMaxMediaTime(), 3000, 700);
}

// The editor as the recorder sees it at the session's end: no active project, and a canvas
// zoom that tells which size it was asked to fit.
class SessionEndEditor : public TREditorServices {
public:
    TRProject* ActiveProject() const override { return nullptr; }
    void RepaintScene() override {}
    float DesignScale(std::int32_t width, std::int32_t height) const override {
        return float(width) / 1000 + float(height) / 1000000;
    }
};

// The session ends during a recording into a project made for it: the recording stops, its
// tracks join that project at the capture size with the canvas zoom that fits it, and the
// project is written into its folder.
TEST_P(RecordingEndToEndTest, SessionEndKeepsARunningRecordingInItsProject) {
    ASSERT_TRUE(soundserver::answers()) << "no sound server (scripts/test starts one)";
    ASSERT_TRUE(OnTheTestsXServer()) << "needs the X server scripts/test starts";
    RegisterEngineKinds();
    RegisterDrawableKinds();
    ASSERT_TRUE(RecordedTracksLoader) << "the recording import is installed";
    QTemporaryDir root;
    const QString savedRoot = std::exchange(TempRoot, root.path() + "/");
    TRProject project;
    TempRoot = savedRoot;
    ASSERT_FALSE(project.TempFolder.isEmpty());
    SessionEndEditor editor;
    InstallEditorServices(&editor);
    const auto services = qScopeGuard([] { InstallEditorServices(nullptr); });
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
    EXPECT_FLOAT_EQ(project.InterfaceOptions.DesignScale, 0.42624f)
        << "the zoom that fits 426 x 240";
    EXPECT_NEAR(project.GetMaxMediaTime(), 2000, 700);
    TRProject reopened;
    EXPECT_EQ(reopened.OpenFromFile(project.TempFolder), QString());
    EXPECT_NEAR(reopened.GetMaxMediaTime(), 2000, 700);
    EXPECT_FLOAT_EQ(reopened.InterfaceOptions.DesignScale, 0.42624f) << "and it was written";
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

// How a take's finish meets the disk.
enum class Finish { InTime, SlowDisk, NoSpace };
// What follows the takes.
enum class Then { Nothing, CrashAndRecovery, SecondTake };

const char* NameOf(Finish finish) {
    return finish == Finish::InTime     ? "in time"
           : finish == Finish::SlowDisk ? "slow disk"
                                        : "no space";
}
const char* NameOf(Then then) {
    return then == Then::Nothing            ? "nothing"
           : then == Then::CrashAndRecovery ? "crash"
                                            : "second take";
}

// The disk a finish writes to, through the writer's finish seam: in time; slow, every write of
// a finish held back 250 ms (a release that comes only when the case ends, so that no write is
// left waiting); or full, the index refused. Counts the finish's writes and those under way, so
// that a case sees whether a writer outlived its stop.
class FinishDisk {
public:
    explicit FinishDisk(Finish finish) {
        platform::media::SinkWriter::setFinishWriteCheck(
            [this, finish](int64_t, int64_t, platform::media::SinkWriter::FinishStep step) {
                ++writes;
                ++underWay;
                const auto leave = qScopeGuard([this] { --underWay; });
                if (finish == Finish::NoSpace)
                    return step == platform::media::SinkWriter::FinishStep::Index ? ENOSPC : 0;
                if (finish == Finish::SlowDisk) {
                    std::unique_lock lock(mutex);
                    released.wait_for(lock, std::chrono::milliseconds(250),
                                      [this] { return done; });
                }
                return 0;
            });
    }
    ~FinishDisk() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        released.notify_all();
        platform::media::SinkWriter::setFinishWriteCheck({});
    }
    std::atomic<int> writes{0};
    std::atomic<int> underWay{0};

private:
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
};

struct TakeCase {
    Finish finish;
    Then then;
    std::string Name() const { return std::string(NameOf(finish)) + ", then " + NameOf(then); }
    std::vector<int> TakesMs() const {
        return then == Then::SecondTake ? std::vector<int>{3000, 1200} : std::vector<int>{2200};
    }
};

// Every finish against every follow-up.
std::vector<TakeCase> TakeCases() {
    std::vector<TakeCase> cases;
    for (const Finish finish : {Finish::InTime, Finish::SlowDisk, Finish::NoSpace})
        for (const Then then : {Then::Nothing, Then::CrashAndRecovery, Then::SecondTake})
            cases.push_back({finish, then});
    return cases;
}

// The clips of one kind in the project, by start.
std::vector<const TRObject*> ClipsOf(const TRProject& project, TRObjectType type) {
    std::vector<const TRObject*> clips;
    for (const auto& object : project.Objects())
        if (object->ObjectType() == type)
            clips.push_back(object.get());
    return clips;
}

// Every take's clip with the take's length as the engines' clock saw it, and the tracks the clip
// shows (the screen and the pointer) with their sizes: a stop come late shows in its own
// tracks' sizes, a track of another take in a name or a size both takes share.
std::string TakesTold(const TRProject& project, const std::vector<const TRObject*>& screens,
                      const std::vector<qint64>& recorded) {
    const auto track = [&project](const QString& name) {
        return name.toStdString() + " (" +
               std::to_string(QFileInfo(project.TempFolder + name).size()) + " bytes)";
    };
    std::string told;
    for (size_t i = 0; i < screens.size(); ++i) {
        const TRObject& clip = *screens[i];
        told += "\n  take " + std::to_string(i + 1) + ": recorded " + std::to_string(recorded[i]) +
                " ms, clip " + std::to_string(clip.TimeEnd() - clip.TimeStart()) + " ms of " +
                track(clip.MediaName()) + ", " + track(clip.CursorName());
    }
    return told;
}

// Takes into a project, each handed to the project as the editor does after every take: every
// finish (in time, on a slow disk, on a full one) against what follows (nothing, a crash and
// the recovery of the project's folder, a second take into the same project). Each take's
// stop returns with its finish done (no write of it under way afterwards); the folder then
// holds that take's tracks and no second file of any, each finished in place or, on a full
// disk, left as written while recording; the project names one screen recording per take, of
// that take's own length; the recovery after a crash brings back each take once; and the user
// is told nothing (any message fails the case).
TEST_P(RecordingEndToEndTest, TakesIntoAProjectFinishInPlaceAndKeepTheirOwnTracks) {
    ASSERT_TRUE(soundserver::answers()) << "no sound server (scripts/test starts one)";
    ASSERT_TRUE(OnTheTestsXServer()) << "needs the X server scripts/test starts";
    RegisterEngineKinds();
    RegisterDrawableKinds();
    ASSERT_TRUE(RecordedTracksLoader) << "the recording import is installed";
    const QStringList mp4Tracks = GetParam() == 0
                                      ? QStringList{"mic.m4a", "sound.m4a"}
                                      : QStringList{"screen.mp4", "mic.m4a", "sound.m4a"};
    QStringList trackNames = mp4Tracks;
    trackNames << (GetParam() == 0 ? "screen.tvf" : QString()) << "screen.tcf";
    trackNames.removeAll(QString());
    trackNames.sort();
    for (const TakeCase& c : TakeCases()) {
        SCOPED_TRACE(c.Name());
        QTemporaryDir root;
        const QString savedRoot = std::exchange(TempRoot, root.path() + "/");
        const auto restoreRoot = qScopeGuard([&] { TempRoot = savedRoot; });
        auto project = std::make_unique<TRProject>();
        const QString folder = project->TempFolder;
        ASSERT_FALSE(folder.isEmpty());
        QStringList told;
        std::vector<qint64> recorded;
        FinishDisk disk(c.finish);
        for (const int ms : c.TakesMs()) {
            recorded.push_back(Take(folder, false, ms, told, disk.underWay).Ms);
            QStringList held = QDir(folder).entryList({"screen.*", "mic.*", "sound.*"},
                                                      QDir::Files | QDir::Hidden);
            held.sort();
            EXPECT_EQ(held.join(", ").toStdString(), trackNames.join(", ").toStdString());
            for (const QString& track : mp4Tracks)
                EXPECT_EQ(SecondBox(folder + track), c.finish == Finish::NoSpace ? "moov" : "mdat")
                    << track.toStdString();
            std::int32_t width = 0, height = 0;
            TRObject* selected = nullptr;
            EXPECT_TRUE(
                project->AddScreenRecorder(true, false, true, true, width, height, selected));
        }
        EXPECT_GT(disk.writes.load(), 0) << "every take was finished through the seam";
        const auto lengths = [&recorded](const TRProject& p) {
            const std::vector<const TRObject*> screens = ClipsOf(p, otScreenRecorder);
            ASSERT_EQ(screens.size(), recorded.size());
            for (size_t i = 0; i < screens.size(); ++i)
                EXPECT_NEAR(screens[i]->TimeEnd() - screens[i]->TimeStart(), recorded[i], 700)
                    << "take " << i + 1 << "; the takes:" << TakesTold(p, screens, recorded);
            // The system sound plays with the screen, the voice is a clip of its own.
            EXPECT_EQ(ClipsOf(p, otAudio).size(), recorded.size()) << "one voice a take";
        };
        lengths(*project);
        if (c.then == Then::CrashAndRecovery) {
            // The program dies with the project open: its folder stays, unheld, as a kill leaves
            // it.
            ASSERT_TRUE(project->AutoSave());
            ReleaseTempFolder(folder);
            project->TempFolder.clear();
            project.reset();
            TRProject recovered;
            EXPECT_EQ(recovered.OpenFromFile(folder), QString());
            lengths(recovered);
        }
        EXPECT_EQ(told.join('\n').toStdString(), "");
    }
}

// Quick Record takes into the recordings folder, every finish against what follows (nothing,
// a crash, a second take into the same folder): each stop returns with its finish done; the
// folder holds one file per take and nothing beside it, finished in place or, on a full disk,
// left as written while recording, each of its own take's length; after a crash the next start
// has nothing to recover, the file being the recording; and the user is told nothing.
TEST_P(RecordingEndToEndTest, QuickRecordTakesFinishInPlaceAndKeepTheirOwnFiles) {
    ASSERT_TRUE(soundserver::answers()) << "no sound server (scripts/test starts one)";
    ASSERT_TRUE(OnTheTestsXServer()) << "needs the X server scripts/test starts";
    for (const TakeCase& c : TakeCases()) {
        SCOPED_TRACE(c.Name());
        QTemporaryDir root, folder;
        const QString savedRoot = std::exchange(TempRoot, root.path() + "/");
        const auto restoreRoot = qScopeGuard([&] { TempRoot = savedRoot; });
        SettingsRecord.RecordingsFolders.Slots[1].setText(folder.path());
        QStringList told, files;
        std::vector<qint64> recorded;
        FinishDisk disk(c.finish);
        for (const int ms : c.TakesMs()) {
            const Taken taken = Take(folder.path() + "/", true, ms, told, disk.underWay);
            files << taken.Name + ".mp4";
            recorded.push_back(taken.Ms);
        }
        EXPECT_GT(disk.writes.load(), 0) << "every take was finished through the seam";
        QStringList expected = files;
        expected.sort();
        EXPECT_EQ(
            QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString(),
            expected.join(", ").toStdString());
        for (int i = 0; i < files.size(); ++i) {
            const QString file = QDir(folder.path()).filePath(files[i]);
            EXPECT_EQ(SecondBox(file), c.finish == Finish::NoSpace ? "moov" : "mdat");
            const TVideoReaderEx reader(file);
            ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
            EXPECT_NEAR(reader.GetDurationMs(), recorded[size_t(i)], 700) << "take " << i + 1;
        }
        if (c.then == Then::CrashAndRecovery) {
            const bool first = std::exchange(FirstInstance, true);
            EXPECT_TRUE(FindRecoveryFolders().isEmpty()) << "the file is the recording";
            FirstInstance = first;
        }
        EXPECT_EQ(told.join('\n').toStdString(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(CaptureModes, RecordingEndToEndTest, ::testing::Values(0, 1));

// The recordings whose screen track is an MP4 written in fragments while recording.
class FragmentedScreenTrack : public RecordingEndToEndTest {};

// A disk that fills during a take, through the writer's fragment seam: each continuous writer's
// writes from its `firstRefused`-th on (counting from 0; the header's two boxes are the first
// two) fail as on a full disk.
class FillingDisk {
public:
    explicit FillingDisk(int firstRefused) {
        platform::media::SinkWriter::setFragmentWriteCheck([firstRefused](int64_t, int64_t) {
            // Each writer writes on a thread of its own.
            thread_local int writes = 0;
            return writes++ >= firstRefused ? ENOSPC : 0;
        });
    }
    ~FillingDisk() { platform::media::SinkWriter::setFragmentWriteCheck({}); }
};

// The disk fills as a take begins, its header written and no fragment after it: the take goes
// on to its stop, and the user is told then that the recording was cut short by a failed write
// and that none of its pictures was kept. (When and how many fragments a loaded machine cuts
// during a take is not fixed; a fragment refused first holds the count of what was kept to
// none.)
TEST_P(FragmentedScreenTrack, ATakeCutShortByAFullDiskSaysSo) {
    ASSERT_TRUE(soundserver::answers()) << "no sound server (scripts/test starts one)";
    ASSERT_TRUE(OnTheTestsXServer()) << "needs the X server scripts/test starts";
    QTemporaryDir folder;
    QStringList told;
    const std::atomic<int> finishing{0};
    {
        const FillingDisk disk(2);
        Take(folder.path() + "/", false, 2000, told, finishing);
    }
    EXPECT_EQ(told.join('|').toStdString(),
              ("The screen recording was cut short: its file could not be written (cannot write "
               "to the file: " +
               QString::fromLocal8Bit(std::strerror(ENOSPC)) +
               ").\nNone of its pictures reached the disk.")
                  .toStdString());
    const TVideoReaderEx kept(folder.filePath("screen.mp4"));
    EXPECT_FALSE(kept.IsValid());
}

INSTANTIATE_TEST_SUITE_P(Mp4, FragmentedScreenTrack, ::testing::Values(1));

} // namespace
