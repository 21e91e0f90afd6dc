// Whole export runs of a small project, checked with ffprobe and a recording reporter.
#include "core/URPropTransition.h"
#include "export/URExportDelivery.h"
#include "graphics/URCustomEffects.h"
#include "graphics/URPropColorAdjust.h"
#include "graphics/URPropFlipOpacity.h"
#include "media/UVideoReader.h"
#include "objects/URPropPlacement.h"
#include "objects/kinds/URImage.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URVideo.h"
#include "tests/export/ExportTestProject.h"
#include "tests/support/audio/AudioFixtures.h"

#include <QImage>
#include <functional>

namespace {

using exporttest::Probe;

class ExportRun : public exporttest::ExportProject {};

TEST_F(ExportRun, DeliversEveryFrameAtAnEvenSizeWithTheIndexFirst) {
    const TRExportOutcome outcome = ExportProjectToFile(project_.get(), reporter_);
    ASSERT_TRUE(outcome.Delivered) << ExportError.toStdString();
    EXPECT_FALSE(outcome.Error);
    EXPECT_EQ(outcome.File, Delivered());
    EXPECT_EQ(Probe(Delivered(), {"stream=width", "height", "nb_read_frames"}), "66,50,10");
    QFile file(Delivered());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(64);
    const int typeSize = int(uint8_t(head[2])) << 8 | int(uint8_t(head[3]));
    EXPECT_EQ(head.mid(typeSize + 4, 4), "moov");
    EXPECT_EQ(reporter_.Steps,
              (QStringList{"Preparing audio...", "Building video...", "Copying file..."}));
    EXPECT_EQ(reporter_.Progress.front(), 0);
    EXPECT_EQ(reporter_.Progress.back(), 100);
    EXPECT_TRUE(WorkFiles().isEmpty()) << WorkFiles().join(' ').toStdString();
}

TEST_F(ExportRun, AnExportIntoTheTemporaryFolderKeepsTheDeliveredFile) {
    project_->ExportOptions().FilePath = project_->TempFolder;
    const TRExportOutcome outcome = ExportProjectToFile(project_.get(), reporter_);
    ASSERT_TRUE(outcome.Delivered) << ExportError.toStdString();
    EXPECT_EQ(Probe(outcome.File, {"stream=nb_read_frames"}), "10");
}

TEST_F(ExportRun, CancelStopsWithinTenFramesAndLeavesNothing) {
    project_->SetTimeEnd(60000);
    reporter_.CancelAtPoll = 1;
    const TRExportOutcome outcome = ExportProjectToFile(project_.get(), reporter_);
    EXPECT_FALSE(outcome.Delivered);
    EXPECT_FALSE(outcome.Error);
    EXPECT_EQ(reporter_.Polls, 2);
    EXPECT_FALSE(QFile::exists(Delivered()));
    EXPECT_TRUE(WorkFiles().isEmpty()) << WorkFiles().join(' ').toStdString();
}

TEST_F(ExportRun, FailuresAreReportedAndKeepAnOlderFile) {
    QFile older(Delivered());
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    project_->ExportOptions().Format = 11;
    TRExportOutcome outcome = ExportProjectToFile(project_.get(), reporter_);
    EXPECT_TRUE(outcome.Error);
    EXPECT_EQ(ExportError, "Cannot create the encoder [11,65x49]");

    project_->ExportOptions().Format = 1;
    project_->ExportOptions().VideoSize = 1;
    project_->ExportOptions().Width = 100000;
    project_->ExportOptions().Height = 100000;
    outcome = ExportProjectToFile(project_.get(), reporter_);
    EXPECT_TRUE(outcome.Error);
    EXPECT_EQ(ExportError, "Cannot create the bitmaps [1,100000x100000]");

    QFile kept(Delivered());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "older");
    EXPECT_TRUE(WorkFiles().isEmpty()) << WorkFiles().join(' ').toStdString();
}

struct OrderCase {
    std::int32_t mode, speed;
    std::vector<int> columns; // of the square, frame by frame
};

// The passes of every mode at half, normal and double speed over a 1 s project at 10 fps, seen
// through a square that moves 1 pixel per 10 ms.
TEST_F(ExportRun, FramesComeInTheOrderOfTheModeAndSpeed) {
    project_->SetProjectSize(128, 8);
    project_->AddObject(std::make_unique<exporttest::MovingSquare>(project_.get()));
    const OrderCase cases[] = {
        {0, 1000, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {0, 2000, {0, 20, 40, 60, 80}},
        {0, 500, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95}},
        {1, 1000, {90, 80, 70, 60, 50, 40, 30, 20, 10, 0}},
        {1, 2000, {80, 60, 40, 20, 0}},
        // Forwards 0..800 ms, then backwards from 900 ms down to 100 ms.
        {2, 1000, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        {2, 2000, {0, 20, 40, 60, 80, 60, 40, 20}},
        {2, 500, {0,  5,  10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85,
                  90, 85, 80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 5}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.speed);
        project_->ExportOptions().ExportMode = c.mode;
        project_->ExportOptions().MediaSpeed = c.speed;
        project_->ExportOptions().ReversedSpeed = c.speed;
        ExportExpectingFile();
        std::vector<int> columns;
        for (const QByteArray& picture : exporttest::DecodePictures(Delivered(), 128, 8, 10))
            columns.push_back(exporttest::SquareColumn(picture, 128));
        EXPECT_EQ(columns, c.columns);
    }
}

// A picture that covers the frame and fades in over its first second, over the black of a
// project without a background: the exported video shows it at half its colour half-way through
// the fade, black at the start and whole after it.
TEST_F(ExportRun, TheObjectsTransitionsAreDrawn) {
    RegisterDrawableKinds();
    for (const TRCustomEffectRegistration& effect : CustomEffectRegistrations())
        effect.registerEffect(); // the fade is the opacity effect
    project_->SetProjectSize(64, 48);
    project_->SetTimeEnd(2000);
    const QString file = project_->TempFolder + "orange.png";
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(200, 120, 40));
    ASSERT_TRUE(picture.save(file));
    auto image = std::make_unique<TRImage>(project_.get(), otImage);
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(image->LoadMedia(file, width, height, {}));
    image->SetTimeEnd(2000);
    TRPropTransitionIn* fade = image->TrIn();
    fade->SetChecked(true);
    fade->FName = QStringLiteral("Custom");
    fade->FDuration = 1000;
    fade->FBorderSize = 0; // no blur with the fade
    fade->FFade = true;
    project_->AddObject(std::move(image));
    ExportExpectingFile();
    EXPECT_FALSE(project_->Exporting); // the project is editable again

    TVideoReaderEx reader(Delivered());
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    ASSERT_EQ(reader.GetWidth(), 64);
    std::vector<uint8_t> bgra(64 * 48 * 4);
    struct Key {
        int timeMs;
        int red, green, blue;
    };
    // Linear fade: opacity = time / 1000 ms over black.
    for (const Key key : {Key{0, 0, 0, 0}, Key{500, 100, 60, 20}, Key{1500, 200, 120, 40}}) {
        SCOPED_TRACE(testing::Message() << key.timeMs << " ms");
        reader.GetFrame(key.timeMs, bgra.data());
        for (const QPoint at : {QPoint(32, 24), QPoint(8, 8), QPoint(56, 40)}) {
            const uint8_t* pixel = &bgra[size_t(at.y() * 64 + at.x()) * 4];
            EXPECT_NEAR(pixel[2], key.red, 4) << at.x() << ',' << at.y();
            EXPECT_NEAR(pixel[1], key.green, 4) << at.x() << ',' << at.y();
            EXPECT_NEAR(pixel[0], key.blue, 4) << at.x() << ',' << at.y();
        }
    }
}

// A 2 s clip of 64 x 48 at 30 fps, orange (200, 120, 40) on its left half and blue
// (40, 80, 160) on its right, shown whole over a project of its size; exported at 10 fps.
class BareClipExport : public ExportRun {
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 48;
    struct Colour {
        int red, green, blue;
    };
    static constexpr Colour Orange{200, 120, 40};
    static constexpr Colour Blue{40, 80, 160};

    void SetUp() override {
        ExportRun::SetUp();
        RegisterDrawableKinds();
        for (const TRCustomEffectRegistration& effect : CustomEffectRegistrations())
            effect.registerEffect();
        project_->SetProjectSize(Width, Height);
        project_->SetTimeEnd(2000);
    }

    // The clip in the encoding `matrix` ("bt601" or "bt709"), its file stating it when `tagged`.
    QString MakeClip(const QString& matrix, bool tagged) {
        const QString file = dir_.filePath(matrix + (tagged ? "-tagged.mp4" : ".mp4"));
        QStringList arguments{"-v",
                              "error",
                              "-y",
                              "-filter_complex",
                              "color=c=0xC87828:s=32x48:r=30:d=2[a];"
                              "color=c=0x2850A0:s=32x48:r=30:d=2[b];[a][b]hstack,format=rgb24,"
                              "scale=out_color_matrix=" +
                                  matrix + ":out_range=tv,format=yuv420p",
                              "-c:v",
                              "libx264",
                              "-crf",
                              "8"};
        const QString tag = matrix == "bt601" ? QStringLiteral("smpte170m") : matrix;
        if (tagged)
            arguments << "-colorspace" << tag << "-color_primaries" << tag << "-color_trc" << tag;
        if (QProcess::execute("ffmpeg", arguments << file) != 0)
            return {};
        return file;
    }

    // The clip over the whole project, without the transitions new objects take by default.
    TRVideo* AddClip(const QString& file) {
        std::int32_t width = 0, height = 0;
        auto* clip = dynamic_cast<TRVideo*>(project_->AddMedia(otVideo, file, width, height));
        if (!clip)
            return nullptr;
        clip->SetTimeEnd(2000);
        clip->TrIn()->SetChecked(false);
        clip->TrOut()->SetChecked(false);
        return clip;
    }

    template <class Group> Group* Base(TRObject& object, TRPropertyType type) {
        return object.TransformationAt(0).Properties->Get<Group>(type);
    }

    // The pixel at (x, y) of the picture at `timeMs` of a video file, decoded by our reader.
    static Colour PixelAt(const QString& file, int timeMs, int x, int y) {
        TVideoReaderEx reader(file);
        if (!reader.IsValid() || reader.GetWidth() != Width || reader.GetHeight() != Height)
            return {-1, -1, -1};
        std::vector<uint8_t> bgra(size_t(Width) * Height * 4);
        if (file.endsWith(".mp4"))
            reader.GetFrame(timeMs, bgra.data());
        else // the animated pictures' reader draws into a premultiplied target
            reader.GetFrame(timeMs, TFrameTarget{bgra.data(), Width * 4, Width, Height});
        const uint8_t* pixel = &bgra[size_t(y * Width + x) * 4];
        return {pixel[2], pixel[1], pixel[0]};
    }

    static void ExpectNear(Colour actual, Colour expected, int tolerance) {
        EXPECT_NEAR(actual.red, expected.red, tolerance);
        EXPECT_NEAR(actual.green, expected.green, tolerance);
        EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    }

    TRExportOutcome Export() {
        const TRExportOutcome outcome = ExportProjectToFile(project_.get(), reporter_);
        EXPECT_TRUE(outcome.Delivered) << ExportError.toStdString();
        return outcome;
    }
};

// Every frame of a clip shown as it is goes to the encoder as decoded, whether its matrix is the
// encoder's (BT.709) or another one (BT.601, stated or not) that is re-encoded on the way: the
// exported pictures have the clip's colours as our reader decodes them from the clip itself.
// The first frame is painted: the clip holds its first picture converted since it was opened.
TEST_F(BareClipExport, AClipShownAsItIsIsEncodedAsDecoded) {
    for (const auto& [matrix, tagged] :
         {std::pair{"bt709", true}, std::pair{"bt601", false}, std::pair{"bt601", true}}) {
        SCOPED_TRACE(testing::Message() << matrix << (tagged ? " stated" : " unstated"));
        SetUp();
        const QString clip = MakeClip(matrix, tagged);
        ASSERT_FALSE(clip.isEmpty());
        ASSERT_TRUE(AddClip(clip));
        const TRExportOutcome outcome = Export();
        EXPECT_EQ(outcome.BareFrames, 19);
        for (const int timeMs : {0, 1000, 1900})
            for (const auto& [x, colour] : {std::pair{8, Orange}, std::pair{56, Blue}}) {
                SCOPED_TRACE(testing::Message() << timeMs << " ms, x " << x);
                const Colour exported = PixelAt(Delivered(), timeMs, x, 24);
                ExpectNear(exported, PixelAt(clip, timeMs, x, 24), 3);
                ExpectNear(exported, colour, 5);
            }
        project_.reset();
    }
}

// The animated formats take the clip's picture converted straight into the frame, unpainted.
TEST_F(BareClipExport, GifAndWebPTakeTheDecodedPictureUnpainted) {
    const QString clip = MakeClip("bt601", false);
    ASSERT_FALSE(clip.isEmpty());
    for (const auto& [format, ext] : {std::pair{6, ".gif"}, std::pair{7, ".webp"}}) {
        SCOPED_TRACE(ext);
        SetUp();
        ASSERT_TRUE(AddClip(clip));
        project_->ExportOptions().Format = format;
        project_->ExportOptions().FramePSGIF = 10;
        const TRExportOutcome outcome = Export();
        EXPECT_EQ(outcome.BareFrames, 19);
        ExpectNear(PixelAt(Delivered(ext), 1500, 8, 24), Orange, 8);
        ExpectNear(PixelAt(Delivered(ext), 1500, 56, 24), Blue, 8);
        project_.reset();
    }
}

// HEVC is encoded at the project's full-HD size, not rounded up to 1088 rows with a band
// below, and a clip shown as it is goes to the encoder unpainted as it does for H.264. The clip
// is orange above its last eight rows and blue on them, so a band or a lost row shows.
TEST_F(BareClipExport, HevcHasTheProjectSizeAndTakesTheClipUnpainted) {
    if (!fixtures::hasEncoder("libx265"))
        GTEST_SKIP() << "no HEVC encoder";
    const QString clip = dir_.filePath("hd.mp4");
    ASSERT_EQ(QProcess::execute(
                  "ffmpeg", {"-v", "error", "-y", "-filter_complex",
                             "color=c=0xC87828:s=1920x1072:r=30:d=0.5[a];"
                             "color=c=0x2850A0:s=1920x8:r=30:d=0.5[b];[a][b]vstack,format=yuv420p",
                             "-c:v", "libx264", "-crf", "8", clip}),
              0);
    project_->SetProjectSize(1920, 1080);
    project_->SetTimeEnd(500);
    project_->ExportOptions().Format = 3;
    TRVideo* video = AddClip(clip);
    ASSERT_TRUE(video);
    video->SetTimeEnd(500);
    const TRExportOutcome outcome = Export();
    EXPECT_EQ(outcome.BareFrames, 4) << "every frame after the first";
    EXPECT_EQ(Probe(Delivered(), {"stream=codec_name", "width", "height"}), "hevc,1920,1080");
    const QByteArray rgb = exporttest::Ffmpeg(
        Delivered(), {"-frames:v", "1", "-ss", "0.3", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(rgb.size(), 1920 * 1080 * 3);
    const auto pixel = [&rgb](int x, int y) {
        const char* p = rgb.constData() + (std::size_t(y) * 1920 + x) * 3;
        return Colour{std::uint8_t(p[0]), std::uint8_t(p[1]), std::uint8_t(p[2])};
    };
    for (const int x : {0, 960, 1919}) {
        SCOPED_TRACE(testing::Message() << "column " << x);
        ExpectNear(pixel(x, 1060), Orange, 8);
        for (const int y : {1075, 1077, 1079})
            ExpectNear(pixel(x, y), Blue, 8);
    }
}

struct PaintedCase {
    const char* name;
    std::function<void(TRProject&, TRVideo&)> change;
    std::int64_t bareFrames; // of the 19 after the first
    int timeMs;
    QPoint at;
    int red, green, blue; // painted there, hand-computed
};

// Whatever changes a pixel of the clip's picture makes the run paint the frame, and the
// exported pixels show the painted picture.
TEST_F(BareClipExport, AnythingThatChangesAPixelIsPainted) {
    const QString clip = MakeClip("bt601", false);
    ASSERT_FALSE(clip.isEmpty());
    const auto placement = [this](TRVideo& video) {
        return Base<TRPropPlacement>(video, ptPlacement);
    };
    const PaintedCase cases[] = {
        {"a square over the clip",
         [](TRProject& project, TRVideo&) {
             auto square = std::make_unique<exporttest::MovingSquare>(&project);
             square->PixelsPerSecond = 0;
             square->SetTimeEnd(2000);
             project.AddObject(std::move(square));
         },
         0,
         1500,
         {1, 1},
         255,
         255,
         255},
        {"a clip moved 8 pixels right",
         [&](TRProject&, TRVideo& video) { placement(video)->FPosition = QPointF(8, 0); },
         0,
         1500,
         {4, 24},
         0,
         0,
         0},
        {"a clip shown at half its size",
         [&](TRProject&, TRVideo& video) { placement(video)->FSize = QSizeF(32, 24); },
         0,
         1500,
         {4, 4},
         0,
         0,
         0},
        {"a clip at half opacity",
         [&](TRProject&, TRVideo& video) { placement(video)->FOpacity = 0.5f; },
         0,
         1500,
         {8, 24},
         100,
         60,
         20},
        {"a mirrored clip",
         [&](TRProject&, TRVideo& video) {
             Base<TRPropFlipOpacity>(video, ptFlipOpacity)->FFlipH = true;
         },
         0,
         1500,
         {8, 24},
         Blue.red,
         Blue.green,
         Blue.blue},
        // Luminance 0.213 R + 0.715 G + 0.072 B of the orange.
        {"a colour adjustment",
         [&](TRProject&, TRVideo& video) {
             auto* colour = Base<TRPropColorAdjust>(video, ptColorAdjust);
             colour->SetChecked(true);
             colour->FSaturation = 0;
         },
         0,
         1500,
         {8, 24},
         131,
         131,
         131},
        // Half-way through a one-second fade in over black; the frames after it are bare.
        {"a transition in progress",
         [](TRProject&, TRVideo& video) {
             TRPropTransitionIn* fade = video.TrIn();
             fade->SetChecked(true);
             fade->FDuration = 1000;
             fade->FBorderSize = 0;
             fade->FFade = true;
         },
         10,
         500,
         {8, 24},
         100,
         60,
         20},
        {"a pointer track",
         [](TRProject&, TRVideo& video) { video.CursorReader = std::make_unique<TCursorReader>(); },
         0,
         1500,
         {8, 24},
         Orange.red,
         Orange.green,
         Orange.blue},
    };
    for (const PaintedCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        TRVideo* video = AddClip(clip);
        ASSERT_TRUE(video);
        c.change(*project_, *video);
        const TRExportOutcome outcome = Export();
        EXPECT_EQ(outcome.BareFrames, c.bareFrames);
        ExpectNear(PixelAt(Delivered(), c.timeMs, c.at.x(), c.at.y()), {c.red, c.green, c.blue}, 6);
        project_.reset();
    }
}

} // namespace
