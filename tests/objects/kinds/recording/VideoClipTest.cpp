// The video clip: media times by project time (speed per mille, trim, loop), the frame shown at
// a time through a real decoder, animated pictures that loop, the file import with its error
// message, and the camera overlay of a recording with its scale rule and its tracks, which keep
// their recorder names when the camera cannot be opened.
#include "core/UREditorServices.h"
#include "core/URPropMediaSpeed.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "media/UAudioWaveForm.h"
#include "media/UVideoReaderAnimated.h"
#include "media/UVideoReaderSource.h"
#include "objects/URPropAudio.h"
#include "objects/kinds/URMediaHooks.h"
#include "objects/kinds/URVideo.h"
#include "tests/objects/kinds/KindsTestSupport.h"
#include "tests/objects/kinds/recording/RecordingFiles.h"
#include "tests/support/ScenePlaying.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/media/HostileAnimations.h"
#include "tests/support/media/MediaFixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

TEST(MediaTime, ProjectTimesMapThroughSpeedTrimAndLoop) {
    struct Case {
        std::int32_t time, start, mediaStart, mediaEnd, speed;
        bool loop;
        std::int32_t want;
        const char* why;
    };
    const Case cases[] = {
        {9000, 10000, 2000, 5000, 1000, false, 2000, "before the clip: its media start"},
        {11000, 10000, 2000, 5000, 1000, false, 3000, "1 s in at normal speed"},
        {14000, 10000, 2000, 5000, 1000, false, 5000, "past the media end: held"},
        {11000, 10000, 2000, 5000, 2000, false, 4000, "twice as fast"},
        {11000, 10000, 2000, 5000, 2000, true, 4000, "looping, still in the first pass"},
        {11600, 10000, 2000, 5000, 2000, true, 2200, "loop period 1500 ms: 100 ms into pass 2"},
        {11600, 10000, 2000, 2000, 2000, true, 2000, "start = end: the end"},
        // Per mille, not whole percent: 125.5 % would be 1250 ms at 125 %.
        {11000, 10000, 0, 5000, 1255, false, 1255, "a speed whole percent would round"},
        {10010, 10000, 100, 101, 4000, true, 100, "loop under 1 ms: the media start"},
        // Far into a long project: t x speed passes 32 bits.
        {500000000, 0, 0, 1900000000, 4000, false, 1900000000, "no overflow"},
    };
    for (const Case& c : cases) {
        TRVideo video(nullptr, otVideo);
        video.SetTimeStartField(c.start);
        video.SetMediaStart(c.mediaStart);
        video.SetMediaEnd(c.mediaEnd);
        video.MediaSpeed()->SetSpeed(c.speed);
        video.LoopAnimation = c.loop;
        EXPECT_EQ(video.GetMediaTime(c.time), c.want) << c.why;
    }
}

TEST(CameraOverlay, TheSmallestScaleThatShowsAtLeast240Lines) {
    const std::pair<int, float> cases[] = {{1080, 0.25f}, {720, 0.5f}, {480, 0.5f},
                                           {360, 0.75f},  {240, 1.0f}, {200, 1.0f}};
    for (const auto& [lines, scale] : cases)
        EXPECT_EQ(CameraOverlayScale(lines), scale) << lines;
}

QStringList& Messages() {
    static QStringList messages;
    return messages;
}

class VideoClip : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        Messages().clear();
        InstallMediaErrorBox([](const QString& text) { Messages() << text; });
    }
    void TearDown() override {
        InstallMediaErrorBox(nullptr);
        KindsTest::TearDown();
    }

    QString Outside(const QString& name) const { return source_.filePath(name); }
    QString Inside(const QString& name) const { return project_->TempFolder + name; }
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

    // A clip of a video whose frames carry their numbers, loaded; null when it does not load.
    std::unique_ptr<TRVideo> StampedClip() {
        fixtures::writeVideo(Outside("clip.mp4"), {});
        auto video = Make<TRVideo>(otVideo);
        std::int32_t w = 0, h = 0;
        return video->LoadMedia(Outside("clip.mp4"), w, h, QString()) ? std::move(video) : nullptr;
    }

    // A clip of LargeGifFrames white frames of LargeGifSide² pixels, none of which tells from its
    // header that it hides the frames below, loaded; null when it does not load.
    static constexpr int LargeGifSide = 2048;
    static constexpr int LargeGifFrames = 24;
    std::unique_ptr<TRVideo> LargeGifClip(const QString& name) {
        QFile gif(Outside(name));
        if (!gif.open(QIODevice::WriteOnly))
            return nullptr;
        gif.write(fixtures::deferredClearGif(
            LargeGifSide, LargeGifFrames,
            fixtures::GifFrameEnd::LeftInPlaceStatingATransparentColour));
        gif.close();
        auto video = Make<TRVideo>(otVideo);
        std::int32_t w = 0, h = 0;
        return video->LoadMedia(Outside(name), w, h, QString()) ? std::move(video) : nullptr;
    }

    // Whether the clip's reader decodes ahead on a worker.
    static bool DecodesAhead(TRVideo& video) {
        return static_cast<TVideoReaderSource*>(video.Reader()->Reader())->Prefetching();
    }

    // The number stamped on the frame the clip shows at project time `time`.
    static int ShownStamp(TRVideo& video, std::int32_t time) {
        video.SetTimePosition(time);
        video.UpdateMediaFrame();
        const QImage& pixels = video.FMediaBitmap->image();
        return fixtures::readStamp(pixels.constBits(), pixels.width(), pixels.height(),
                                   int(pixels.bytesPerLine()));
    }

    QTemporaryDir source_;
};

TEST_F(VideoClip, AnImportedVideoShowsTheFrameOfItsMediaTime) {
    fixtures::writeVideo(Outside("my clip.mp4"), {});
    auto video = Make<TRVideo>(otVideo);
    video->SetTimeStartField(1000);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(video->LoadMedia(Outside("my clip.mp4"), w, h, QString()));
    EXPECT_EQ(QSize(w, h), QSize(fixtures::StampWidth, fixtures::StampHeight));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^m%1_\\d+_myclip\\.mp4$").arg(video->ObjectId()))
                    .match(video->MediaName())
                    .hasMatch())
        << video->MediaName().toStdString();
    EXPECT_TRUE(QFile::exists(Outside("my clip.mp4"))) << "an import copies";
    // 30 frames at 30 fps: the clip lasts 1 s from its start, on the frame grid.
    EXPECT_EQ(video->TimeEnd(), 2000);
    EXPECT_EQ(video->MediaStart(), 0);
    EXPECT_EQ(video->MediaEnd(), 1000);
    EXPECT_EQ(video->ObjectName(), QStringLiteral("Video %1").arg(video->ObjectId()));
    EXPECT_FALSE(video->LoopAnimation);

    EXPECT_EQ(ShownStamp(*video, 500), 0) << "before the clip";
    EXPECT_EQ(ShownStamp(*video, 1500), 15);
    EXPECT_EQ(ShownStamp(*video, 1200), 6) << "backwards";
    video->MediaSpeed()->SetSpeed(2000);
    EXPECT_EQ(ShownStamp(*video, 1300), 18) << "600 ms of media at 200 %";
    EXPECT_EQ(ShownStamp(*video, 1900), 29) << "the last frame holds";
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(VideoClip, AnAnimatedPictureLoopsWhateverTheCaseOfItsExtension) {
    fixtures::writeGif(Outside("spin.GIF"), {{10, 10, 10, 10}, {}, {}});
    auto video = Make<TRVideo>(otVideo);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(video->LoadMedia(Outside("spin.GIF"), w, h, QString()));
    EXPECT_TRUE(video->LoopAnimation);
    EXPECT_EQ(video->MediaEnd(), 400);
    // The GIF's frames are numbered from 1.
    EXPECT_EQ(ShownStamp(*video, 150), 2);
    // Past the end the media time wraps: 950 ms is 150 ms into the third pass of 400 ms.
    EXPECT_EQ(video->GetMediaTime(950), 150);
    EXPECT_EQ(ShownStamp(*video, 950), 2);
    EXPECT_EQ(ShownStamp(*video, 1130), 4);
    EXPECT_EQ(ShownStamp(*video, 1210), 1) << "a new pass starts at the first frame";
}

// Sixteen frames of 256 × 256 pixels, each stating a transparent colour it never draws: nothing
// in their headers tells that they hide the frames below, so without a survey a first seek to the
// last frame draws all sixteen. Surveyed in the background once loaded, it draws one (the last
// frame was seen to cover the picture).
TEST_F(VideoClip, AnAnimatedPictureIsSurveyedSoThatNoSeekDrawsItFromItsStart) {
    QFile gif(Outside("steps.gif"));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(fixtures::deferredClearGif(
        256, 16, fixtures::GifFrameEnd::LeftInPlaceStatingATransparentColour));
    gif.close();
    auto video = Make<TRVideo>(otVideo);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(video->LoadMedia(Outside("steps.gif"), w, h, QString()));
    auto* reader = dynamic_cast<TVideoReaderAnimated*>(video->Reader()->Reader());
    ASSERT_NE(reader, nullptr);
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    while (!reader->Surveyed() && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_TRUE(reader->Surveyed()) << "no survey within a minute";
    const int64_t drawn = reader->FramesDrawn();
    video->SetTimePosition(video->MediaEnd() - 50);
    video->UpdateMediaFrame();
    EXPECT_EQ(reader->FramesDrawn() - drawn, 1);
    const QImage& pixels = video->FMediaBitmap->image();
    EXPECT_EQ(pixels.pixel(0, 0), 0xFFFFFFFFu) << "the frames are white";
}

// Counts the repaints of the canvas asked for.
struct RepaintsAsked : TREditorServices {
    RepaintsAsked() { InstallEditorServices(this); }
    ~RepaintsAsked() override { InstallEditorServices(nullptr); }
    TRProject* ActiveProject() const override { return nullptr; }
    void RepaintScene() override { ++count; }
    int count = 0;
};

// Twenty-four frames of 2048 × 2048 pixels, none of which tells from its header that it hides the
// frames below: a seek to the last frame before the survey got there would draw all of them on
// the thread that paints. It draws at most one (two would pass its bound) and shows it; the
// clip's thread draws the rest and asks for a repaint, for which the reader holds the last frame.
TEST_F(VideoClip, AFarSeekBeforeTheSurveyDrawsABoundedAmountThenTheFrameIsRepainted) {
    constexpr int Side = LargeGifSide;
    RepaintsAsked repaints;
    const auto video = LargeGifClip("large.gif");
    ASSERT_TRUE(video);
    auto* reader = dynamic_cast<TVideoReaderAnimated*>(video->Reader()->Reader());
    ASSERT_NE(reader, nullptr);
    const int64_t drawn = reader->FramesDrawn();
    const std::int32_t time = video->MediaEnd() - 50;
    video->SetTimePosition(time);
    video->UpdateMediaFrame();
    EXPECT_LE(reader->FramesDrawn() - drawn, 1);

    // Whether the reader holds the frame (asking with no work draws nothing).
    std::vector<uint8_t> scratch(size_t(Side) * Side * 4);
    const auto held = [&] {
        return reader->GetFrameWithin(video->GetMediaTime(time),
                                      {scratch.data(), Side * 4, Side, Side}, 0);
    };
    if (!held()) {
        const QDeadlineTimer deadline(std::chrono::minutes(10));
        while (repaints.count == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        ASSERT_GT(repaints.count, 0) << "no repaint asked for within ten minutes";
    }
    // The frame waits for the repaint's fetch.
    EXPECT_TRUE(held());
    video->UpdateMediaFrame();
    const QImage& pixels = video->FMediaBitmap->image();
    EXPECT_EQ(pixels.pixel(0, 0), 0xFFFFFFFFu) << "the frames are white";
    EXPECT_EQ(pixels.pixel(Side - 1, Side - 1), 0xFFFFFFFFu);
}

// A frame the clip's thread reached waits for the repaint's fetch; when none comes (the playhead
// left the clip before the repaint), the survey goes on without it rather than wait for ever.
TEST_F(VideoClip, AFrameReachedThatNoRepaintFetchesHoldsTheSurveyOnlyForAWhile) {
    const auto video = LargeGifClip("held.gif");
    ASSERT_TRUE(video);
    auto* reader = dynamic_cast<TVideoReaderAnimated*>(video->Reader()->Reader());
    ASSERT_NE(reader, nullptr);
    // Half-way: the clip's thread surveys up to the frame and holds it there. No event is
    // processed, so the repaint it asks for never fetches the frame.
    const std::int32_t time = video->MediaEnd() / 2;
    video->SetTimePosition(time);
    video->UpdateMediaFrame();
    ASSERT_FALSE(reader->Surveyed()) << "the seek itself surveyed the clip";
    const QDeadlineTimer deadline(std::chrono::minutes(5));
    while (!reader->Surveyed() && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    EXPECT_TRUE(reader->Surveyed()) << "the frame held the survey for five minutes";
}

// While an animated clip plays, its fetches survey the frames in order and the clip's thread
// leaves them; once the play stops (the editor stops every clip's sound then), the survey goes on
// to its end, so that the seeks the user makes next are bounded.
TEST_F(VideoClip, AnAnimatedClipsSurveyGoesOnOnceThePlayStops) {
    QFile gif(Outside("long.gif"));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(fixtures::deferredClearGif(384, 300, fixtures::GifFrameEnd::LeftInPlace));
    gif.close();
    auto video = Make<TRVideo>(otVideo);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(video->LoadMedia(Outside("long.gif"), w, h, QString()));
    auto* reader = dynamic_cast<TVideoReaderAnimated*>(video->Reader()->Reader());
    ASSERT_NE(reader, nullptr);
    SetScenePlaying(true);
    video->UpdateMediaFrame();
    SetScenePlaying(false);
    ASSERT_FALSE(reader->Surveyed()) << "surveyed before the play began";
    video->StopAudio();
    const QDeadlineTimer deadline(std::chrono::minutes(5));
    while (!reader->Surveyed() && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    EXPECT_TRUE(reader->Surveyed()) << "the survey did not go on within five minutes";
}

// The bytes the calling thread has read so far, from files and pipes alike.
int64_t BytesReadByThisThread() {
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// An animated picture holds no sound: opening a clip's sound does not read a long animation
// through looking for one (the sound probes read the whole of a WebP, and as many GIF frames as
// fill seconds), which froze the editor for seconds at each import.
TEST_F(VideoClip, AnAnimatedPictureIsNotReadThroughForASound) {
    std::vector<int> durations(400, 40);
    fixtures::writeWebP(Outside("long.webp"), durations);
    fixtures::writeGif(Outside("long.gif"), {std::vector<int>(400, 4), {}, {}});
    for (const QString& name : {QStringLiteral("long.webp"), QStringLiteral("long.gif")}) {
        auto video = Make<TRVideo>(otVideo);
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(video->LoadMedia(Outside(name), w, h, QString())) << name.toStdString();
        const int64_t before = BytesReadByThisThread();
        ASSERT_GE(before, 0) << "no count of the bytes read";
        EXPECT_FALSE(video->OpenMediaAudio()) << name.toStdString();
        EXPECT_LT(BytesReadByThisThread() - before, QFileInfo(Outside(name)).size() / 8)
            << name.toStdString();
        EXPECT_FALSE(video->HasAudio());
    }
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(VideoClip, AFileThatIsNoVideoIsReportedOnce) {
    QFile bad(Outside("notes.mp4"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is not a video");
    bad.close();
    auto video = Make<TRVideo>(otVideo);
    std::int32_t w = -1, h = -1;
    EXPECT_FALSE(video->LoadMedia(Outside("notes.mp4"), w, h, QString()));
    EXPECT_EQ(Messages(), QStringList{"Cannot open notes.mp4 file."});
    EXPECT_EQ(QSize(w, h), QSize(0, 0));
    EXPECT_FALSE(video->FMediaBitmap);
    video->UpdateMediaFrame(); // nothing to fetch
    // Without a chooser no file is picked: no message.
    EXPECT_FALSE(video->LoadMedia(QString(), w, h, QString()));
    EXPECT_EQ(Messages().size(), 1);
}

// Playing a clip paints frame after frame: its reader decodes ahead on a worker, which hands
// over the frame of each project time; jumping back shows the right frame and stops the worker,
// and the clip can be reopened or freed while a worker runs.
TEST_F(VideoClip, PlayingForwardShowsEachFrameFromTheDecoderAhead) {
    auto video = StampedClip();
    ASSERT_TRUE(video);
    const auto prefetching = [&video] { return DecodesAhead(*video); };
    // The playhead on the 30 fps grid, one frame of the clip per step.
    for (int frame = 0; frame < 30; ++frame)
        EXPECT_EQ(ShownStamp(*video, frame * 100 / 3 + 1), frame) << "playing";
    EXPECT_TRUE(prefetching());
    EXPECT_EQ(ShownStamp(*video, 205), 6) << "back";
    EXPECT_FALSE(prefetching());
    EXPECT_EQ(ShownStamp(*video, 240), 7);
    EXPECT_EQ(ShownStamp(*video, 270), 8);
    ASSERT_TRUE(prefetching());
    ASSERT_TRUE(video->OpenMedia()) << "reopened while the worker runs";
    EXPECT_EQ(ShownStamp(*video, 300), 9);
    EXPECT_EQ(ShownStamp(*video, 340), 10);
    EXPECT_TRUE(prefetching());
    video.reset();
}

// While the editor plays, the clip's first frame already starts decoding ahead, so that the
// second frame does not wait for the decoder; a still frame does not.
TEST_F(VideoClip, PlayingDecodesAheadFromTheFirstFrame) {
    auto video = StampedClip();
    ASSERT_TRUE(video);
    const auto prefetching = [&video] { return DecodesAhead(*video); };
    EXPECT_EQ(ShownStamp(*video, 100), 3);
    EXPECT_EQ(ShownStamp(*video, 34), 1) << "still, back: sought";
    EXPECT_FALSE(prefetching());
    SetScenePlaying(true);
    EXPECT_EQ(ShownStamp(*video, 34), 1) << "playing from the frame shown";
    EXPECT_TRUE(prefetching());
    EXPECT_EQ(ShownStamp(*video, 67), 2);
    SetScenePlaying(false);
    video.reset();
}

// With the settings asking for new clips to be normalised, a video's volume group is switched
// to normalisation when the analysis of its sound ends; a video without sound has no analysis,
// so its group stays as the user set it and its volume is the group's own.
TEST_F(VideoClip, OnlyAVideoWithSoundIsNormalisedWhenItsAnalysisEnds) {
    struct NormalizeNewClips {
        NormalizeNewClips() { SettingsRecord.NormalizeLoudness = 1; }
        ~NormalizeNewClips() { SettingsRecord.NormalizeLoudness = saved; }
        decltype(SettingsRecord.NormalizeLoudness) saved = SettingsRecord.NormalizeLoudness;
    } normalize;
    fixtures::writeVideo(Outside("silent.mp4"), {});
    fixtures::writeTone(Outside("voiced.mp4"),
                        {.muxer = "mp4", .encoder = "aac", .withVideo = true});
    std::int32_t w = 0, h = 0;

    auto silent = Make<TRVideo>(otVideo);
    ASSERT_TRUE(silent->LoadMedia(Outside("silent.mp4"), w, h, QString()));
    auto* silentGroup = static_cast<TRPropAudio*>(silent->AudioV());
    silentGroup->FVolume = 0.5f;
    QCoreApplication::processEvents();
    EXPECT_FALSE(silent->HasAudio());
    EXPECT_FALSE(silent->CanUseLoudness());
    EXPECT_EQ(silent->GetLoudness(), -70.0f);
    EXPECT_EQ(silent->GetMaxGainVolume(), 200);
    EXPECT_FALSE(silentGroup->FNormalizeLoudness);
    EXPECT_EQ(silent->GetVolume(), 0.5f);
    silentGroup->FNormalizeLoudness = true;
    EXPECT_EQ(silent->GetVolume(), 0.5f) << "nothing to measure: the group's volume";

    auto voiced = Make<TRVideo>(otVideo);
    ASSERT_TRUE(voiced->LoadMedia(Outside("voiced.mp4"), w, h, QString()));
    ASSERT_TRUE(voiced->HasAudio());
    ASSERT_TRUE(voiced->AudioTrack().WaveForm()->WaitCompleted(20000));
    EXPECT_TRUE(static_cast<TRPropAudio*>(voiced->AudioV())->FNormalizeLoudness);
    EXPECT_TRUE(voiced->CanUseLoudness());
}

TEST_F(VideoClip, ACameraSitsInTheBottomRightCornerOfTheScreen) {
    fixtures::writeVideo(Inside("camera.mp4"), {"mp4", "libx264", 1280, 720, 30, 1, 3, 10});
    fixtures::writeTone(Inside("mic.m4a"), {"ipod", "aac", 44100, 2, 0.2, 440, 0.5, false});
    auto camera = Make<TRVideo>(otVideo);
    std::int32_t w = 1920, h = 1080;
    ASSERT_TRUE(camera->LoadCamera(w, h, 1920, 1080, Inside("mic.m4a")));
    EXPECT_EQ(QSize(w, h), QSize(1280, 720));
    const auto* placement = Own<TRPropPlacement>(*camera, ptPlacement);
    EXPECT_EQ(placement->FScale, 0.5f);
    EXPECT_EQ(placement->FPosition, QPointF(640, 360));
    EXPECT_EQ(placement->FSize, QSizeF(1280, 720));
    EXPECT_EQ(placement->FOriginalSize, QSizeF(1280, 720));
    EXPECT_TRUE(placement->FAspectRatio);
    EXPECT_EQ(camera->MediaEnd(), 100);
    // Both tracks moved under the object's names, with one prefix.
    const QString prefix = camera->MediaName().chopped(QStringLiteral("camera.mp4").size());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^m%1_\\d+_$").arg(camera->ObjectId()))
                    .match(prefix)
                    .hasMatch());
    EXPECT_EQ(camera->AudioName(), prefix + "mic.m4a");
    EXPECT_EQ(FolderFiles(), (QStringList{prefix + "camera.mp4", prefix + "mic.m4a"}));
    EXPECT_EQ(TakenTrackNames(project_->TempFolder),
              (QSet<QString>{prefix + "camera.mp4", prefix + "mic.m4a"}));
}

TEST_F(VideoClip, ACameraTrackInTheScreenFormatIsTakenWithoutAScreen) {
    recording::WriteScreenTrack(Inside("camera"), 64, 48, 3, 100, [](int) { return 0x00FF00u; });
    auto camera = Make<TRVideo>(otVideo);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(camera->LoadCamera(w, h, 0, 0, QString()));
    EXPECT_EQ(QSize(w, h), QSize(64, 48));
    EXPECT_TRUE(camera->MediaName().endsWith("_camera.tvf"));
    const auto* placement = Own<TRPropPlacement>(*camera, ptPlacement);
    EXPECT_EQ(placement->FScale, 1.0f) << "no screen: no overlay placement";
    EXPECT_EQ(placement->FPosition, QPointF(0, 0));
}

TEST_F(VideoClip, ACameraThatCannotBeOpenedKeepsEveryTrackName) {
    recording::WriteBytes(Inside("camera.mp4"), "damaged");
    fixtures::writeTone(Inside("mic.m4a"), {"ipod", "aac", 44100, 2, 0.2, 440, 0.5, false});
    auto camera = Make<TRVideo>(otVideo);
    std::int32_t w = 0, h = 0;
    EXPECT_FALSE(camera->LoadCamera(w, h, 0, 0, Inside("mic.m4a")));
    EXPECT_EQ(FolderFiles(), (QStringList{"camera.mp4", "mic.m4a"}));
    EXPECT_TRUE(camera->MediaName().isEmpty());
    EXPECT_TRUE(camera->AudioName().isEmpty());
    EXPECT_FALSE(camera->LoadCamera(w, h, 0, 0, QString())) << "damaged again";
    QFile::remove(Inside("camera.mp4"));
    EXPECT_FALSE(camera->LoadCamera(w, h, 0, 0, QString())) << "no camera track";
}

} // namespace
