// A project-mode recording killed with SIGKILL while it records, in each screen format and with
// a camera alone, a still or a moving screen, early and later in the take: the editor's recovery
// of its folder loads every track the run left, each as long as the recording ran up to at most
// two seconds before the kill (a microphone that hands its sound over as it records it), and in
// the objects a recording that ends well gives them. The same holds for a screen whose encoder
// keeps pace with fewer pictures than the screen shows (a machine loaded from every side, busy
// loops beside it), killed while it records and shortly after the stop began; a screen that
// changes every frame beside such an encoder, killed half a second after the stop began, keeps
// its pictures up to the stop within two frames. Killed soon after the stop, while the stop still
// waits for the late last sound of a microphone that hands over seldom, each sound track keeps
// what its source handed over before the stop. A quick recording into one MP4 killed while its
// encoder lags keeps the sound of the time its first picture's encode took.

#include "core/URProject.h"
#include "media/UAudioReader.h"
#include "media/UVideoReader.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URScreenRecorder.h"
#include "objects/kinds/URVideo.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/BusyLoops.h"
#include "tests/support/ProgramEnvironment.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What a kill may lose of a track: about the last two seconds (of the screen track, at most a
// half second not yet handed to the disk and a quarter second of pictures waiting for the encoder,
// besides the encode under way and the time a loaded machine keeps the track's thread waiting;
// of a sound track, the second of sound its file's fragment in progress holds and the sound
// waiting for its encoder).
// Its recording ran on a little after the last length the probe reported.
constexpr std::int64_t MostLostMs = 2000, ReportLateMs = 1000;
// How long the probe may print nothing before the test gives up on it: a backstop only.
constexpr int QuietProbeLimitMs = 120000;

struct Take {
    const char* Mode; // the probe's: tvf, mp4 or camera
    bool Moving;
    // The recording's length at the kill; with a stop, its length at the stop; with FirstEncodeMs,
    // the time since the second encode was held.
    std::int64_t KillAfterMs;
    // The encoder keeps pace with fewer pictures than the screen shows, busy loops beside it.
    bool Slow = false;
    std::int64_t KillAfterStopMs = -1; // killed while it records when negative
    // The screen is taken 30 times a second and changes as often.
    bool Busy = false;
    // One picture's encode in the last second before the stop is held past the kill.
    bool Stall = false;
    // The first picture's encode takes that long and every later one is held past the kill.
    std::int64_t FirstEncodeMs = -1;
};

std::ostream& operator<<(std::ostream& out, const Take& take) {
    out << take.Mode << (take.Moving ? " moving" : " still") << (take.Slow ? " slow" : "")
        << (take.Busy ? " busy" : "") << (take.Stall ? " stalled" : "");
    if (take.FirstEncodeMs >= 0)
        out << " first encode " << take.FirstEncodeMs << " ms";
    if (take.KillAfterStopMs >= 0)
        return out << " stopped at " << take.KillAfterMs << " ms, killed " << take.KillAfterStopMs
                   << " ms later";
    return out << " killed after " << take.KillAfterMs << " ms";
}

class KilledTake : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the X server scripts/test starts";
        SKIP_WITHOUT_SOUND_SERVER();
    }

    // Records into `folder` from the microphone `mic` until the recording is `ms` long, then
    // kills the recording process, or stops it then and kills it KillAfterStopMs after the stop
    // began; `heard` hears each other line the probe prints before.
    // Returns the last length the probe reported (at the stop, with one), -1 when it reported
    // none that long (ProbeEnd then tells why).
    std::int64_t RecordAndKill(const QString& folder, const Take& take, const QString& mic,
                               const std::function<void(const QByteArray&)>& heard = {}) {
        QStringList arguments{folder, take.Mode, mic, take.Moving ? "moving" : "still"};
        if (take.Slow)
            arguments << "slow";
        if (take.Busy)
            arguments << "busy";
        if (take.Stall)
            arguments << "stall";
        if (take.FirstEncodeMs >= 0)
            arguments << QStringLiteral("first=%1").arg(take.FirstEncodeMs);
        const bool stops = take.KillAfterStopMs >= 0;
        if (stops)
            arguments << QStringLiteral("stop=%1").arg(take.KillAfterMs);
        // A take whose later encodes are held is killed that long after the hold began.
        const QByteArray awaited = stops                     ? "stopped "
                                   : take.FirstEncodeMs >= 0 ? "held "
                                                             : "recorded ";
        BusyLoops busy(take.Slow ? UsableCores() : 0);
        const QTemporaryDir home;
        QProcess probe;
        probe.setProcessEnvironment(OwnProgramEnvironment(home.path()));
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(KILLED_RUN_PROBE), arguments);
        std::int64_t recorded = -1;
        QByteArray last = "nothing";
        QElapsedTimer quiet;
        // The probe prints a line every 50 ms once it records; before, it opens the sound
        // devices and waits for their first sound, which on a machine loaded from every side
        // (its own busy loops, other tests, other builds) has taken over 20 s. A probe that
        // cannot record ends by itself, which ends the wait.
        if (probe.waitForStarted()) {
            quiet.start();
            while (recorded < take.KillAfterMs &&
                   (probe.canReadLine() || probe.waitForReadyRead(QuietProbeLimitMs)))
                while (probe.canReadLine()) {
                    const QByteArray line = probe.readLine().trimmed();
                    last = line;
                    quiet.restart();
                    if (line.startsWith(awaited))
                        recorded = line.mid(awaited.size()).toLongLong();
                    else if (heard)
                        heard(line);
                }
        }
        ProbeEnd = probe.state() == QProcess::NotRunning
                       ? QStringLiteral("the probe ended (code %1) after printing \"%2\"")
                             .arg(probe.exitCode())
                             .arg(QString::fromLatin1(last))
                       : QStringLiteral("the probe printed nothing for %1 ms after \"%2\"")
                             .arg(quiet.isValid() ? quiet.elapsed() : -1)
                             .arg(QString::fromLatin1(last));
        // The kill comes that long after the stop began, whatever the stop did meanwhile.
        if (stops && recorded >= 0)
            probe.waitForFinished(int(take.KillAfterStopMs));
        ::kill(pid_t(probe.processId()), SIGKILL);
        probe.waitForFinished();
        return recorded >= take.KillAfterMs ? recorded : -1;
    }

    // How the last probe run ended, or stopped talking, before the test killed it.
    QString ProbeEnd;
};

class KilledRun : public KilledTake, public testing::WithParamInterface<Take> {
protected:
    void SetUp() override {
        KilledTake::SetUp();
        if (IsSkipped())
            return;
        mic_ = std::make_unique<soundserver::NullSource>("tavrin_killed_mic");
        ASSERT_TRUE(mic_->Loaded());
    }

    std::int64_t RecordAndKill(const QString& folder, const Take& take) {
        return KilledTake::RecordAndKill(folder, take, mic_->Name());
    }

    // The microphone hands its sound over as it records it, as the system sound does: the
    // recording's length at the kill is then sound each track could have written. A source that
    // hands over seldom holds back what no track can keep (the sine source gives 2 s at once,
    // the sound of the 2 s before): a kill just before its hand-over loses those 2 s whatever
    // the program does, beyond the bound. What such a track keeps is held to what its source
    // handed over in the stop's case below.
    std::unique_ptr<soundserver::NullSource> mic_;
};

// The object whose name starts with `name`; null when there is none.
TRObject* Named(TRProject& project, const QString& name) {
    for (const auto& object : project.Objects())
        if (object->ObjectName().startsWith(name))
            return object.get();
    return nullptr;
}

std::int64_t SoundLength(TRObject* object) {
    auto* video = dynamic_cast<TRVideo*>(object);
    return video && video->AudioTrack().Reader() ? video->AudioTrack().Reader()->Duration() : 0;
}

std::int64_t ClipLength(TRObject* object) {
    return object ? object->TimeEnd() - object->TimeStart() : 0;
}

// The length of the pictures themselves, which the clip may outlast (it takes the length of
// its longest track).
std::int64_t PictureLength(TRObject* object) {
    auto* video = dynamic_cast<TRVideo*>(object);
    return video && video->Reader() ? video->Reader()->GetDurationMs() : 0;
}

TEST_P(KilledRun, RecoveryLoadsEveryTrackUpToTheLastSecondsBeforeTheKill) {
    const Take take = GetParam();
    QTemporaryDir folder;
    const std::int64_t killed = RecordAndKill(folder.path(), take);
    ASSERT_GE(killed, 0) << "the probe never recorded that long: " << ProbeEnd.toStdString();

    TRProject project;
    ASSERT_EQ(project.OpenFromFile(folder.path()), QString());
    EXPECT_FALSE(project.RecordedTracks().Any()) << "a track was left unloaded";
    std::int32_t width = 0, height = 0;
    project.GetProjectSize(width, height);
    EXPECT_EQ(QSize(width, height), QSize(320, 240));

    // As a recording that ends well: with the screen, the screen carries the system sound and
    // the voice is a clip of its own; a camera alone carries the voice beside the sound's clip.
    const bool camera = QByteArray(take.Mode) == "camera";
    TRObject* picture = camera ? Named(project, "Camera ") : Named(project, "Screen Recording ");
    TRObject* apart = Named(project, camera ? "Sound " : "Voice ");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(apart, nullptr);
    EXPECT_EQ(project.Objects().size(), 2u);
    EXPECT_EQ(dynamic_cast<TRScreenRecorder*>(picture) != nullptr, !camera);
    struct Length {
        const char* track;
        std::int64_t length;
    };
    std::vector<Length> lengths{
        {camera ? "camera" : "screen", ClipLength(picture)},
        {camera ? "voice with the camera" : "sound with the screen", SoundLength(picture)},
        {camera ? "sound" : "voice", ClipLength(apart)}};
    if (QByteArray(take.Mode) != "tvf")
        lengths.push_back(
            {camera ? "camera's pictures" : "screen's pictures", PictureLength(picture)});
    for (const auto& track : lengths) {
        EXPECT_GE(track.length, killed - MostLostMs) << track.track << ", killed at " << killed;
        EXPECT_LE(track.length, killed + ReportLateMs) << track.track << ", killed at " << killed;
    }
}

INSTANTIATE_TEST_SUITE_P(Takes, KilledRun,
                         testing::Values(Take{"tvf", true, 2500}, Take{"tvf", false, 5000},
                                         Take{"mp4", false, 3000}, Take{"mp4", true, 5000},
                                         Take{"camera", false, 3000}, Take{"camera", false, 5500},
                                         Take{"mp4", true, 8000, true},
                                         Take{"mp4", true, 10000, true, 500},
                                         Take{"mp4", true, 10000, true, 1000},
                                         Take{"mp4", true, 10000, true, 2000}));

// A screen that changes every frame, taken 30 times a second, beside an encoder that keeps pace
// with a fifth of that (a machine loaded from every side), stopped and killed half a second after
// the stop began: the pictures taken up to the stop are in the file by then, so the screen's
// pictures reach the stop within two frames.
TEST_F(KilledRun, AKillHalfASecondAfterTheStopKeepsThePicturesUpToTheStop) {
    constexpr std::int64_t TwoFramesMs = 67;
    const Take take{"mp4", true, 5000, true, 500, true};
    QTemporaryDir folder;
    const std::int64_t stopped = RecordAndKill(folder.path(), take);
    ASSERT_GE(stopped, 0) << "the probe never recorded that long: " << ProbeEnd.toStdString();

    TRProject project;
    ASSERT_EQ(project.OpenFromFile(folder.path()), QString());
    TRObject* screen = Named(project, "Screen Recording ");
    ASSERT_NE(screen, nullptr);
    EXPECT_GE(PictureLength(screen), stopped - TwoFramesMs) << "stopped at " << stopped;
}

// The same screen beside an encoder that a loaded machine holds up for seconds in one picture in
// the last second before the stop, at a moment the file went 400 ms without growing: every picture
// encoded before that one is in the file, a kill half a second after the stop began finding the
// encoder still held.
TEST_F(KilledRun, AKillWhileAnEncodeIsHeldKeepsThePicturesEncodedBeforeIt) {
    // The stalled encode's picture was taken at most a frame before the recording's length the
    // probe read, itself up to 50 ms old; its slot and the one before it go with it.
    constexpr std::int64_t StallSlackMs = 134;
    Take take{"mp4", true, 5000, false, 500, true};
    take.Stall = true;
    std::int64_t stalled = -1;
    QTemporaryDir folder;
    const std::int64_t stopped =
        KilledTake::RecordAndKill(folder.path(), take, mic_->Name(), [&](const QByteArray& line) {
            if (line.startsWith("stalled "))
                stalled = line.mid(8).toLongLong();
        });
    ASSERT_GE(stopped, 0) << "the probe never recorded that long: " << ProbeEnd.toStdString();
    ASSERT_GE(stalled, 0) << "no encode was held";

    TRProject project;
    ASSERT_EQ(project.OpenFromFile(folder.path()), QString());
    TRObject* screen = Named(project, "Screen Recording ");
    ASSERT_NE(screen, nullptr);
    EXPECT_GE(PictureLength(screen), stalled - StallSlackMs)
        << "an encode held at " << stalled << ", stopped at " << stopped;
}

// A quick recording of the whole screen into one MP4 with its sound, on a machine that leaves
// the encoder a second and a half for the first picture (the first key frame of the whole screen
// on busy cores) and no time after it, killed 2 s after the second picture's encode began to be
// held (time for the file's writes on a loaded machine): the file plays that picture and the
// sound of the time its encode took, less what a loaded machine delays the sound's threads by.
TEST_F(KilledRun, AQuickRecordKilledWhileItsEncoderLagsKeepsTheSoundOfItsFirstPicturesEncode) {
    constexpr std::int64_t SoundLateMs = 500;
    Take take{"quick", true, 2000};
    take.FirstEncodeMs = 1500;
    QTemporaryDir folder;
    const std::int64_t killed = RecordAndKill(folder.path(), take);
    ASSERT_GE(killed, 0) << "the probe never recorded that long: " << ProbeEnd.toStdString();

    const QString file = folder.filePath("take.mp4");
    TVideoReaderEx pictures(file);
    EXPECT_TRUE(pictures.IsValid()) << pictures.ErrorText().toStdString();
    TAudioReader sound;
    ASSERT_TRUE(sound.OpenFile(file)) << "no sound in the file";
    EXPECT_GE(sound.Duration(), take.FirstEncodeMs - SoundLateMs) << "killed at " << killed;
}

// Plays a tone into a pipe source as time passes, 20 ms at a time, from a moment it is given
// until it is stopped.
class TonePlayer {
public:
    using Clock = std::chrono::steady_clock;

    explicit TonePlayer(soundserver::PipeSource& source)
        : source_(source), thread_([this] { Run(); }) {}
    ~TonePlayer() {
        done_ = true;
        thread_.join();
    }
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;
    void PlayFrom(Clock::time_point since) {
        since_ = since;
        playing_ = true;
    }
    void Stop() { playing_ = false; }

private:
    void Run() {
        std::int64_t played = 0;
        while (!done_) {
            if (const Clock::time_point since = since_; playing_ && Clock::now() > since) {
                const std::int64_t due =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since)
                        .count() *
                    soundserver::PipeSource::Rate / 1000;
                source_.Play(int(due - played));
                played = due;
            }
            // The pace of the tone, not a wait for anything.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    soundserver::PipeSource& source_;
    std::atomic<Clock::time_point> since_{};
    std::atomic<bool> playing_{false}, done_{false};
    std::thread thread_;
};

// The microphone hands over its first sound 1.5 s after it opened (a monitor just opened, a new
// stream on a busy machine), which makes the stop wait that long for its late sound; its last
// sound comes 150 ms before the stop, the rest never. Killed 0.5 s after the stop began, while the
// stop still waits for the microphone, the system sound holds the recorded time and the voice what
// its source handed over, each less what the encoder and the ring's part block still held (about
// 0.1 s) and what a loaded machine delays the sound's threads by.
TEST_F(KilledTake, EachSoundTrackKeepsWhatItsSourceHandedOverBeforeTheStop) {
    constexpr std::int64_t FirstSoundMs = 1500, LastSoundBeforeStopMs = 150, SoundLostMs = 500;
    QTemporaryDir pipeFolder;
    soundserver::PipeSource mic("tavrin_killed_pipe", pipeFolder.filePath("mic"));
    ASSERT_TRUE(mic.Loaded());
    const QString micName = mic.Name();
    TonePlayer player(mic);
    const Take take{"mp4", true, 10000, false, 500};
    std::int64_t lastSound = -1;
    QTemporaryDir folder;
    const std::int64_t stopped =
        RecordAndKill(folder.path(), take, micName, [&](const QByteArray& line) {
            if (line.startsWith("open"))
                player.PlayFrom(TonePlayer::Clock::now() + std::chrono::milliseconds(FirstSoundMs));
            const QByteArray recorded = "recorded ";
            if (lastSound < 0 && line.startsWith(recorded) &&
                line.mid(recorded.size()).toLongLong() >=
                    take.KillAfterMs - LastSoundBeforeStopMs) {
                player.Stop();
                lastSound = line.mid(recorded.size()).toLongLong();
            }
        });
    ASSERT_GE(stopped, 0) << "the probe never recorded that long: " << ProbeEnd.toStdString();
    ASSERT_GE(lastSound, 0);

    TRProject project;
    ASSERT_EQ(project.OpenFromFile(folder.path()), QString());
    EXPECT_FALSE(project.RecordedTracks().Any()) << "a track was left unloaded";
    EXPECT_GE(SoundLength(Named(project, "Screen Recording ")), stopped - SoundLostMs)
        << "sound with the screen, stopped at " << stopped;
    EXPECT_GE(ClipLength(Named(project, "Voice ")), lastSound - SoundLostMs)
        << "voice, its last sound at " << lastSound;
}

} // namespace
