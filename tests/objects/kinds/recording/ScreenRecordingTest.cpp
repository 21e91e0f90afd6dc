// The screen recording: which click the preview sounds at a media time, which clicks an export
// mixes at which frames and volumes, the pointer bitmap's reuse, and the take-over of the
// recorder's tracks, which keep their names when the screen track cannot be opened.
#include "core/URPropMediaSpeed.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "media/UCursorReader.h"
#include "objects/URPropCursor.h"
#include "objects/kinds/URScreenRecorder.h"
#include "platform/system/Clock.h"
#include "tests/objects/kinds/KindsTestSupport.h"
#include "tests/objects/kinds/recording/RecordingFiles.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/media/MediaFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>
#include <unistd.h>
#include <vector>

namespace {

using recording::Sample;

constexpr std::uint32_t Left = 2, Right = 8, LeftDown = 1, RightDown = 4;

std::unique_ptr<TCursorReader> Track(const std::vector<Sample>& samples) {
    auto reader = std::make_unique<TCursorReader>();
    EXPECT_TRUE(reader->Load(recording::CursorTrack({recording::Shape{}}, samples)));
    return reader;
}

TEST(PreviewClick, TheReleaseWithinAFrameOfTheSampleInForceSounds) {
    const std::vector<Sample> four{
        {1000, 0, 0, 0, 0}, {1016, 0, 0, 0, 0}, {1040, 0, 0, Left, 0}, {1056, 0, 0, 0, 0}};
    struct Case {
        std::vector<Sample> samples;
        std::int32_t time;
        TRClick want;
        const char* why;
    };
    const Case cases[] = {
        {four, 1005, TRClick::Left, "k = 1000; 1016 continues the scan; 1040 is found"},
        {four, 1020, TRClick::Left, "k = 1016; the release is the next sample"},
        {four, 1056, TRClick::None, "the last sample is never examined"},
        {{{1000, 0, 0, 0, 0}, {1040, 0, 0, Left, 0}},
         1040,
         TRClick::None,
         "a release that is the track's last sample"},
        {{{1000, 0, 0, 0, 0}, {1100, 0, 0, Right, 0}, {1200, 0, 0, 0, 0}},
         1000,
         TRClick::Right,
         "the button test comes before the 34 ms test"},
        {{{1000, 0, 0, 0, 0}, {1050, 0, 0, 0, 0}, {1100, 0, 0, Left, 0}, {1200, 0, 0, 0, 0}},
         1000,
         TRClick::None,
         "the scan ends more than 34 ms after the sample in force"},
        {{{1000, 0, 0, Left | RightDown, 0}, {1100, 0, 0, 0, 0}},
         1000,
         TRClick::Left,
         "a release beside another button's press"},
        {{{1000, 0, 0, Left | Right, 0}, {1100, 0, 0, 0, 0}},
         1000,
         TRClick::Left,
         "both releases at once count as left"},
        {{{1000, 0, 0, Right | LeftDown, 0}, {1100, 0, 0, 0, 0}},
         1000,
         TRClick::Right,
         "a right release beside a left press"},
        {{{1000, 0, 0, LeftDown, 0}, {1100, 0, 0, 0, 0}}, 1000, TRClick::None, "a press"},
        {{{500, 0, 0, Left, 0}, {600, 0, 0, 0, 0}},
         100,
         TRClick::Left,
         "before the first sample the scan starts at sample 0"},
        {{}, 100, TRClick::None, "an empty track"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewClickAt(*Track(c.samples), c.time).Kind, c.want) << c.why;
    EXPECT_EQ(PreviewClickAt(*Track(four), 1005).Sample, 2) << "the release at 1040";
}

class ScreenRecording : public KindsTest {
protected:
    // The breadcrumbs go to the settings record, which is not written.
    void SetUp() override {
        KindsTest::SetUp();
        SetSettingsSaveEnabled(false);
    }
    void TearDown() override {
        SetSettingsSaveEnabled(true);
        KindsTest::TearDown();
    }
    std::unique_ptr<TRScreenRecorder> Recording(const std::vector<Sample>& samples) {
        auto object = Make<TRScreenRecorder>(otScreenRecorder);
        object->CursorReader = Track(samples);
        return object;
    }
    static TRPropCursor& Cursor(TRObject& object) { return *Own<TRPropCursor>(object, ptCursor); }
    static void SoundsOn(TRPropCursor& cursor) {
        cursor.SetChecked(true);
        cursor.FLSChecked = cursor.FRSChecked = true;
    }
    QString Inside(const QString& name) const { return project_->TempFolder + name; }
    // A recording taken from a folder of its own tracks: a screen track of `frames` pictures
    // `frameMs` apart (left as a killed recording leaves it unless `finished`), and an unfinished
    // cursor track whose samples are at 0 and `lastSample`. Null when it cannot be taken.
    std::unique_ptr<TRScreenRecorder> LoadedRecording(int frames, int frameMs, bool finished,
                                                      std::int32_t lastSample) {
        for (const QString& file : QDir(project_->TempFolder).entryList(QDir::Files))
            QFile::remove(Inside(file));
        recording::WriteScreenTrack(
            Inside("screen"), 64, 48, frames, frameMs, [](int f) { return 0x010101u * f; },
            finished);
        recording::WriteBytes(
            Inside("screen.tcf.part"),
            recording::UnfinishedCursorTrack({{0, 1, 1, 0, 0}, {lastSample, 2, 2, 0, 0}}));
        auto object = Make<TRScreenRecorder>(otScreenRecorder);
        std::int32_t w = 0, h = 0;
        return object->LoadMedia(QString(), w, h, QString()) ? std::move(object) : nullptr;
    }
    // The media files of the folder, without the sound's analysis caches and the record of
    // the tracks' names.
    QStringList FolderFiles() const {
        QStringList files = QDir(project_->TempFolder).entryList(QDir::Files, QDir::Name);
        files.removeIf([](const QString& name) {
            return name.endsWith(".waveform") || name.endsWith(".loudness") ||
                   name == TakenTracksFileName();
        });
        return files;
    }
};

// (frame, volume) pairs.
std::vector<std::pair<std::uint32_t, float>> Mixed(TRScreenRecorder& object) {
    std::vector<std::pair<std::uint32_t, float>> mixed;
    for (const TRClickSound& click : object.ExportClicks())
        mixed.emplace_back(click.Frame, click.Volume);
    return mixed;
}

TEST_F(ScreenRecording, ExportedClicksLandOnTheFrameOfTheirProjectTime) {
    auto object = Recording({{100, 0, 0, 0, 0}, {3000, 0, 0, Left, 0}, {3500, 0, 0, Right, 0}});
    SoundsOn(Cursor(*object));
    Cursor(*object).FRSVolume = 40;
    object->SetTimeStartField(10000);
    object->SetTimeEnd(13000);
    object->SetMediaEnd(5000);
    object->MediaSpeed()->SetSpeed(2000);
    // 3000 ms of media at 200 % is 1500 ms into the clip: project time 11500, frame 345; the
    // right click at 3500 lands at 11750, frame 352.
    using Mix = std::vector<std::pair<std::uint32_t, float>>;
    EXPECT_EQ(Mixed(*object), (Mix{{345, 1.0f}, {352, 0.4f}}));

    object->SetMediaStart(3200);
    EXPECT_EQ(Mixed(*object), (Mix{{304, 0.4f}}))
        << "before the media start: skipped; 300 ms at 200 % is 10150 ms, frame 304";
    object->SetMediaStart(0);
    object->SetMediaEnd(3200);
    EXPECT_EQ(Mixed(*object), (Mix{{345, 1.0f}})) << "past the media end: neither it nor later";
    object->SetMediaEnd(5000);
    object->SetTimeEnd(11600);
    EXPECT_EQ(Mixed(*object), (Mix{{345, 1.0f}})) << "mapped past the clip's end";
    object->SetTimeEnd(13000);

    Cursor(*object).FLSVolume = 50;
    EXPECT_EQ(Mixed(*object), (Mix{{345, 0.5f}, {352, 0.4f}})) << "a left click at 50 %";
    Cursor(*object).FLSChecked = false;
    EXPECT_EQ(Mixed(*object), (Mix{{352, 0.4f}})) << "left sound off";
    Cursor(*object).SetChecked(false);
    EXPECT_EQ(Mixed(*object), Mix{}) << "cursor group unchecked";
}

TEST_F(ScreenRecording, EachExportedClickTakesTheCursorGroupOfItsKeyframe) {
    auto object = Recording({{500, 0, 0, Left, 0}, {1500, 0, 0, Left, 0}, {1600, 0, 0, 0, 0}});
    SoundsOn(Cursor(*object));
    object->SetTimeStartField(4000);
    object->SetTimeEnd(6000);
    object->SetMediaEnd(2000);
    // A second keyframe 1 s into the clip with the left sound off.
    object->AddNewTransformation(1000);
    object->SetTimePosition(5000);
    Cursor(*object).FLSChecked = false;
    object->SetTimePosition(4000);
    using Mix = std::vector<std::pair<std::uint32_t, float>>;
    EXPECT_EQ(Mixed(*object), (Mix{{135, 1.0f}}));
}

TEST_F(ScreenRecording, ThePointerBitmapIsReusedWhileItsSizeStays) {
    auto object = Make<TRScreenRecorder>(otScreenRecorder);
    object->CreateCursorBitmap(32, 32);
    ASSERT_TRUE(object->FCursorBitmap);
    const auto* first = object->FCursorBitmap.get();
    object->CreateCursorBitmap(32, 32);
    EXPECT_EQ(object->FCursorBitmap.get(), first);
    object->CreateCursorBitmap(48, 32);
    EXPECT_EQ(object->FCursorBitmap->pixelSize(), (platform::render::SizeU{48, 32}));
    object->CreateCursorBitmap(0, 32);
    EXPECT_FALSE(object->FCursorBitmap);
}

TEST_F(ScreenRecording, TheRecorderTracksAreTakenUnderTheObjectsNames) {
    fixtures::writeVideo(Inside("screen.mp4"), {"mp4", "libx264", 160, 96, 30, 1, 15, 10});
    recording::WriteBytes(Inside("screen.tcf"),
                          recording::CursorTrack({{16, 16, {}, 0xFFFF00FF}},
                                                 {{0, 5, 5, 0, 0}, {200, 9, 9, Left, 0}}));
    fixtures::writeTone(Inside("sound.m4a"), {"ipod", "aac", 44100, 2, 0.5, 440, 0.5, false});
    auto object = Make<TRScreenRecorder>(otScreenRecorder);
    EXPECT_EQ(object->ObjectName(), QStringLiteral("Screen Recording %1").arg(object->ObjectId()));
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(object->LoadMedia(QStringLiteral("ignored.mp4"), w, h, Inside("sound.m4a")));
    EXPECT_EQ(QSize(w, h), QSize(160, 96));
    EXPECT_EQ(object->MediaEnd(), 500);
    const QString prefix = object->MediaName().chopped(QStringLiteral("screen.mp4").size());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^m%1_\\d+_$").arg(object->ObjectId()))
                    .match(prefix)
                    .hasMatch())
        << prefix.toStdString();
    EXPECT_EQ(object->CursorName(), prefix + "screen.tcf");
    EXPECT_EQ(object->AudioName(), prefix + "sound.m4a");
    const QStringList named = {prefix + "screen.mp4", prefix + "screen.tcf", prefix + "sound.m4a"};
    EXPECT_EQ(FolderFiles(), named);
    // Noted as a take's, unlike media taken in under names of the same form.
    EXPECT_EQ(TakenTrackNames(project_->TempFolder), QSet<QString>(named.begin(), named.end()));
    ASSERT_TRUE(object->CursorReader);
    EXPECT_EQ(object->CursorClickTimes().size(), 1u);
    EXPECT_EQ(object->FCursorBitmap->pixelSize(), (platform::render::SizeU{16, 16}));
    EXPECT_EQ(SettingsRecord.LastStep.text(), "OpenMedia_" + object->MediaName() + "_End1");
}

// A sound's analysis caches belong to its file: those an earlier take left under the recorder's
// name go before a new take of that name is opened, and what the new take's opening computed
// moves with the track, so nothing is left under the recorder's name for the next take.
TEST_F(ScreenRecording, NoSoundCacheStaysUnderTheRecorderName) {
    recording::WriteScreenTrack(Inside("screen"), 64, 48, 3, 100, [](int) { return 0x202020u; });
    fixtures::writeTone(Inside("sound.m4a"), {"ipod", "aac", 44100, 2, 0.5, 440, 0.5, false});
    recording::WriteBytes(Inside("sound.waveform"), QByteArray(64, '\x7f'));
    recording::WriteBytes(Inside("sound.loudness"), QByteArray(64, '\x7f'));
    auto object = Make<TRScreenRecorder>(otScreenRecorder);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(object->LoadMedia(QString(), w, h, Inside("sound.m4a")));
    const QString prefix = object->AudioName().chopped(QStringLiteral("sound.m4a").size());
    ASSERT_FALSE(prefix.isEmpty());
    QStringList caches = QDir(project_->TempFolder).entryList({"*.waveform", "*.loudness"});
    caches.removeIf([&prefix](const QString& name) { return name.startsWith(prefix); });
    EXPECT_EQ(caches.join(", ").toStdString(), "");
}

// A killed recording can leave a sound track too short to read beside a screen track that
// opens: the recording comes without that sound, which stays as the recorder left it for the
// sound's own clip or a later recovery.
TEST_F(ScreenRecording, ARecordedSoundThatCannotBeReadStaysUnderItsRecorderName) {
    recording::WriteScreenTrack(Inside("screen"), 64, 48, 3, 100, [](int) { return 0x202020u; });
    const QByteArray cut = QByteArrayLiteral("\0\0\0\x18"
                                             "ftypM4A ");
    recording::WriteBytes(Inside("sound.m4a"), cut);
    auto object = Make<TRScreenRecorder>(otScreenRecorder);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(object->LoadMedia(QString(), w, h, Inside("sound.m4a")));
    EXPECT_TRUE(object->AudioName().isEmpty());
    EXPECT_FALSE(object->HasAudio());
    QFile left(Inside("sound.m4a"));
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), cut);
}

// A killed recording leaves its unfinished cursor track ("screen.tcf.part": the head -1, then
// records of a kind, 2 a sample) beside an earlier recording's finished one: the newer of the
// two is the recording's, and the other stays in the folder as it was.
TEST_F(ScreenRecording, TheNewerOfAFinishedAndAnUnfinishedCursorTrackIsTaken) {
    const QByteArray unfinished = recording::UnfinishedCursorTrack({{0, 7, 7, 0, 0}});
    const QByteArray finished = recording::CursorTrack({}, {{0, 1, 1, 0, 0}});
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-60);
    const struct {
        bool unfinishedNewer;
        const char* taken;
        const char* left;
        QPoint position;
    } cases[] = {
        {true, "screen.tcf.part", "screen.tcf", QPoint(7, 7)},
        {false, "screen.tcf", "screen.tcf.part", QPoint(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken);
        for (const QString& file : QDir(project_->TempFolder).entryList(QDir::Files))
            QFile::remove(Inside(file));
        fixtures::writeVideo(Inside("screen.mp4"), {"mp4", "libx264", 160, 96, 30, 1, 3, 10});
        recording::WriteBytes(Inside("screen.tcf"), finished);
        recording::WriteBytes(Inside("screen.tcf.part"), unfinished);
        QFile older(Inside(c.unfinishedNewer ? "screen.tcf" : "screen.tcf.part"));
        ASSERT_TRUE(older.open(QIODevice::ReadWrite));
        ASSERT_TRUE(older.setFileTime(earlier, QFileDevice::FileModificationTime));
        older.close();
        auto object = Make<TRScreenRecorder>(otScreenRecorder);
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(object->LoadMedia(QString(), w, h, QString()));
        const QString prefix = object->MediaName().chopped(QStringLiteral("screen.mp4").size());
        EXPECT_EQ(object->CursorName(), prefix + c.taken);
        ASSERT_TRUE(object->CursorReader);
        TCursorState state;
        ASSERT_TRUE(object->CursorReader->GetCursor(0, state));
        EXPECT_EQ(state.Cursor.Position, c.position);
        QFile left(Inside(c.left));
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        EXPECT_EQ(left.readAll(), c.unfinishedNewer ? finished : unfinished);
    }
}

// A still screen stores its first picture and no other; the cursor is sampled all along. A
// killed recording's clip lasts until the cursor track's last sample when that comes after the
// last picture; a finished recording keeps the length its screen track states.
TEST_F(ScreenRecording, AKilledRecordingLastsAsLongAsItsCursorTrack) {
    const struct {
        bool finished;
        int frames;
        std::int32_t lastSample;
        std::int32_t length;
        const char* why;
    } cases[] = {
        {false, 1, 3000, 3000, "a killed recording of a still screen"},
        {false, 31, 1000, 3000, "the pictures go on after the pointer stopped"},
        {true, 1, 3000, 100, "a finished recording"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto object = LoadedRecording(c.frames, 100, c.finished, c.lastSample);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->TimeEnd() - object->TimeStart(), c.length);
        EXPECT_EQ(object->MediaEnd(), c.length);
    }
}

// A killed recording's MP4 screen track shows a still screen's picture once a second, so the time
// its pictures lack of the cursor track's was lost by the kill: the clip lasts as long as the
// longest track it holds, its pictures or its sound, never up to a frozen picture beyond both.
TEST_F(ScreenRecording, AKilledMp4RecordingLastsAsLongAsItsLongestTrack) {
    const struct {
        const char* why;
        double soundSeconds; // 0: no sound track
        std::int32_t length;
    } cases[] = {
        {"the sound reaches further than the pictures", 2.5, 2500},
        {"without a sound track", 0, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        for (const QString& file : QDir(project_->TempFolder).entryList(QDir::Files))
            QFile::remove(Inside(file));
        recording::WriteKilledMp4ScreenTrack(project_->TempFolder, 64, 48, 20);
        recording::WriteBytes(
            Inside("screen.tcf.part"),
            recording::UnfinishedCursorTrack({{0, 1, 1, 0, 0}, {3000, 2, 2, 0, 0}}));
        QString sound;
        if (c.soundSeconds > 0) {
            sound = Inside("sound.m4a");
            fixtures::writeTone(sound, {"ipod", "aac", 44100, 2, c.soundSeconds, 440, 0.5, false});
        }
        auto object = Make<TRScreenRecorder>(otScreenRecorder);
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(object->LoadMedia(QString(), w, h, sound));
        // An AAC track may end up to a packet (23 ms) after the tone.
        EXPECT_NEAR(object->TimeEnd() - object->TimeStart(), c.length, 30);
        EXPECT_NEAR(object->MediaEnd(), c.length, 30);
    }
}

// A later recording killed before it journaled its cursor: the unfinished cursor track in the
// folder, an earlier killed recording's (1566 ms long), was last written a minute before the
// screen track and is not its own. The recording is recovered without a pointer, as long as its
// screen track, and the earlier track is left as it was. A finished cursor track written well
// before its screen track is still taken: a recording that ends well may rewrite its screen track
// for longer than that after its cursor track was saved.
TEST_F(ScreenRecording, AnUnfinishedCursorTrackOfAnEarlierRecordingIsNotTaken) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool taken;
    } cases[] = {
        {"screen.tcf.part", recording::UnfinishedCursorTrack({{0, 5, 5, 0, 0}, {1566, 9, 9, 0, 0}}),
         false},
        {"screen.tcf", recording::CursorTrack({}, {{0, 5, 5, 0, 0}, {1566, 9, 9, 0, 0}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& file : QDir(project_->TempFolder).entryList(QDir::Files))
            QFile::remove(Inside(file));
        recording::WriteBytes(Inside(c.name), c.bytes);
        QFile track(Inside(c.name));
        ASSERT_TRUE(track.open(QIODevice::ReadWrite));
        ASSERT_TRUE(track.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60),
                                      QFileDevice::FileModificationTime));
        track.close();
        recording::WriteScreenTrack(
            Inside("screen"), 64, 48, 3, 100, [](int f) { return 0x010101u * f; }, false);
        auto object = Make<TRScreenRecorder>(otScreenRecorder);
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(object->LoadMedia(QString(), w, h, QString()));
        EXPECT_EQ(object->CursorName().isEmpty(), !c.taken);
        EXPECT_EQ(bool(object->CursorReader), c.taken);
        if (c.taken)
            continue;
        EXPECT_EQ(object->TimeEnd() - object->TimeStart(), 200);
        QFile left(Inside(c.name));
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        EXPECT_EQ(left.readAll(), c.bytes);
    }
}

// A killed recording whose cursor track's last sample lies at 2^31 - 1 ms, or a recording whose
// screen track states that length: the clip takes what a description keeps, 536,870,911 ms of
// media, its end snapped to the 30 fps frame 16,106,127 at 536,870,900 ms. It cannot be moved
// or lengthened a second later, past that time, only up to it.
TEST_F(ScreenRecording, ALengthReadFromATrackIsHeldToTheStoredTimeBound) {
    const struct {
        bool finished;
        int frameMs;
        std::int32_t lastSample;
        const char* why;
    } cases[] = {
        {false, 100, INT32_MAX, "the cursor track's last sample"},
        {true, INT32_MAX, 0, "the screen track's stated length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto object = LoadedRecording(1, c.frameMs, c.finished, c.lastSample);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->TimeStart(), 0);
        EXPECT_EQ(object->TimeEnd(), 536870900);
        EXPECT_EQ(object->MediaEnd(), MaxStoredTimeMs);
        EXPECT_FALSE(project_->TestMoveObjectTimeline(object.get(), 1000));
        EXPECT_TRUE(project_->TestMoveObjectTimeline(object.get(), 11));
        EXPECT_FALSE(project_->TestExtendRightObjectTimeline(object.get(), 1000));
        EXPECT_TRUE(project_->TestExtendRightObjectTimeline(object.get(), 11));
    }
}

TEST_F(ScreenRecording, WithoutACursorTrackTheRecordingHasNoPointer) {
    fixtures::writeVideo(Inside("screen.mp4"), {"mp4", "libx264", 160, 96, 30, 1, 3, 10});
    auto object = Make<TRScreenRecorder>(otScreenRecorder);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(object->LoadMedia(QString(), w, h, QString()));
    EXPECT_FALSE(object->CursorReader);
    EXPECT_TRUE(object->CursorName().isEmpty());
    EXPECT_TRUE(object->CursorClickTimes().empty());
    EXPECT_EQ(FolderFiles(), QStringList{object->MediaName()});
}

TEST_F(ScreenRecording, AScreenTrackThatCannotBeOpenedKeepsEveryTrackName) {
    recording::WriteBytes(Inside("screen.tvf"), "damaged");
    recording::WriteBytes(Inside("screen.tcf"), recording::CursorTrack({}, {{0, 1, 1, 0, 0}}));
    fixtures::writeTone(Inside("sound.m4a"), {"ipod", "aac", 44100, 2, 0.2, 440, 0.5, false});
    auto object = Make<TRScreenRecorder>(otScreenRecorder);
    std::int32_t w = 0, h = 0;
    EXPECT_FALSE(object->LoadMedia(QString(), w, h, Inside("sound.m4a")));
    EXPECT_EQ(FolderFiles(), (QStringList{"screen.tcf", "screen.tvf", "sound.m4a"}));
    EXPECT_TRUE(object->MediaName().isEmpty());
    EXPECT_TRUE(object->CursorName().isEmpty());
    EXPECT_TRUE(object->AudioName().isEmpty());
    EXPECT_FALSE(object->CursorReader);
    EXPECT_EQ(SettingsRecord.LastStep.text(), "OpenMedia__End0");
    QFile::remove(Inside("screen.tvf"));
    EXPECT_FALSE(object->LoadMedia(QString(), w, h, QString()));
    EXPECT_EQ(SettingsRecord.LastStep.text(), "LoadMedia_screen.mp4") << "no screen track";
}

// Every name the load of a take could give its sound for ten seconds to come is taken by a
// link to a file not yet made outside the project's folder: no track is renamed onto a link or
// copied through it. The screen track renamed before is put back, both keep their recorder names
// and bytes, the links stay as they were, and nothing is made outside.
TEST_F(ScreenRecording, ATrackIsNeverRenamedOntoATakenName) {
    recording::WriteScreenTrack(Inside("screen"), 64, 48, 3, 100, [](int) { return 0x202020u; });
    fixtures::writeTone(Inside("sound.m4a"), {"ipod", "aac", 44100, 2, 0.2, 440, 0.5, false});
    QFile sound(Inside("sound.m4a"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray recorded = sound.readAll();
    sound.close();
    // Short names: a link's target this short is kept in the link itself, with no block of its
    // own that the file system would have to free at its removal.
    const QTemporaryDir outside(QDir::tempPath() + "/o-XXXXXX");
    ASSERT_TRUE(outside.isValid());
    auto object = Make<TRScreenRecorder>(otScreenRecorder);
    constexpr std::uint32_t Window = 10'000; // milliseconds of names, far more than a load takes
    std::vector<QByteArray> links;
    const std::uint32_t from = platform::system::tickCount();
    for (std::uint32_t tick = from; tick != from + Window; ++tick) {
        const QString name = QStringLiteral("m%1_%2_sound.m4a").arg(object->ObjectId()).arg(tick);
        links.push_back(QFile::encodeName(Inside(name)));
        const QString target =
            QDir(project_->TempFolder).relativeFilePath(outside.filePath(QString::number(tick)));
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), links.back().constData()), 0);
    }
    // The links go one by one at the end: the folder's clean-up looks at each entry at length.
    const auto unlink = qScopeGuard([&] {
        for (const QByteArray& link : links)
            ::unlink(link.constData());
    });
    std::int32_t w = 0, h = 0;
    EXPECT_FALSE(object->LoadMedia(QString(), w, h, Inside("sound.m4a")));
    EXPECT_EQ(FolderFiles().join(", ").toStdString(), "screen.tvf, sound.m4a");
    EXPECT_EQ(QDir(project_->TempFolder).entryList({"m*_sound.m4a"}, QDir::System).size(),
              qsizetype(Window))
        << "the links stay";
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    EXPECT_EQ(sound.readAll(), recorded);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(", "),
              "");
}

} // namespace
