// A project-mode recording killed with SIGKILL while it records, in each screen format and with
// a camera alone, a still or a moving screen, early and later in the take: the editor's recovery
// of its folder loads every track the run left, each as long as the recording ran up to at most
// two seconds before the kill, and in the objects a recording that ends well gives them.

#include "core/URProject.h"
#include "media/UAudioReader.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URScreenRecorder.h"
#include "tests/platform/audio/SoundServer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

// What a kill may lose of a track: about the last two seconds. Its recording ran on a little
// after the last length the probe reported.
constexpr std::int64_t MostLostMs = 2000, ReportLateMs = 1000;

struct Take {
    const char* Mode; // the probe's: tvf, mp4 or camera
    bool Moving;
    std::int64_t KillAfterMs;
};

std::ostream& operator<<(std::ostream& out, const Take& take) {
    return out << take.Mode << (take.Moving ? " moving" : " still") << " killed after "
               << take.KillAfterMs << " ms";
}

class KilledRun : public testing::TestWithParam<Take> {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the X server scripts/test starts";
        SKIP_WITHOUT_SOUND_SERVER();
        sine_ = std::make_unique<soundserver::SineSource>(sineName_);
        ASSERT_TRUE(sine_->Loaded());
    }

    // Records into `folder` until the recording is `ms` long, then kills the recording process.
    // Returns the last length the probe reported, -1 when it reported none that long.
    std::int64_t RecordAndKill(const QString& folder, const Take& take) {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(KILLED_RUN_PROBE),
                    {folder, take.Mode, sineName_, take.Moving ? "moving" : "still"});
        std::int64_t recorded = -1;
        if (probe.waitForStarted())
            while (recorded < take.KillAfterMs &&
                   (probe.canReadLine() || probe.waitForReadyRead(20000)))
                while (probe.canReadLine()) {
                    const QByteArray line = probe.readLine().trimmed();
                    if (line.startsWith("recorded "))
                        recorded = line.mid(9).toLongLong();
                }
        ::kill(pid_t(probe.processId()), SIGKILL);
        probe.waitForFinished();
        return recorded >= take.KillAfterMs ? recorded : -1;
    }

    const QString sineName_ = soundserver::processSinkName("tavrin_killed_sine");
    std::unique_ptr<soundserver::SineSource> sine_;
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

TEST_P(KilledRun, RecoveryLoadsEveryTrackUpToTheLastSecondsBeforeTheKill) {
    const Take take = GetParam();
    QTemporaryDir folder;
    const std::int64_t killed = RecordAndKill(folder.path(), take);
    ASSERT_GE(killed, 0) << "the probe never recorded that long";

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
    const struct {
        const char* track;
        std::int64_t length;
    } lengths[] = {
        {camera ? "camera" : "screen", ClipLength(picture)},
        {camera ? "voice with the camera" : "sound with the screen", SoundLength(picture)},
        {camera ? "sound" : "voice", ClipLength(apart)}};
    for (const auto& track : lengths) {
        EXPECT_GE(track.length, killed - MostLostMs) << track.track << ", killed at " << killed;
        EXPECT_LE(track.length, killed + ReportLateMs) << track.track << ", killed at " << killed;
    }
}

INSTANTIATE_TEST_SUITE_P(Takes, KilledRun,
                         testing::Values(Take{"tvf", true, 2500}, Take{"tvf", false, 5000},
                                         Take{"mp4", false, 3000}, Take{"mp4", true, 5000},
                                         Take{"camera", false, 3000}, Take{"camera", false, 5500}));

} // namespace
