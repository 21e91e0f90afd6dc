// The webcam preview's picture without a window: the chroma key over no background, a picture
// in each scale mode (sharp and blurred) and a looping video background, with key pixels worked
// out by hand, and golden images of the whole picture.

#include "media/UMFEncoderH264.h"
#include "platform/imaging/ImageFile.h"
#include "recorder/URPreviewPicture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SourcePaths.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QColor CamGreen(0, 255, 0), CamRed(255, 0, 0), CamBlue(0, 0, 255), CamWhite(255, 255, 255),
    CamBlack(0, 0, 0), CamYellow(255, 255, 0), CamNearGreen(20, 235, 20);

QImage Picture(int w, int h, const std::function<QColor(int, int)>& colour) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, colour(x, y));
    return image;
}

// 40 × 30, green (the key) except a red square at (15..24, 10..19) and a nearly green one at
// (30..34, 20..24), 20 away from the key in red, green and blue.
QImage Camera() {
    return Picture(40, 30, [](int x, int y) {
        if (x >= 15 && x < 25 && y >= 10 && y < 20)
            return CamRed;
        if (x >= 30 && x < 35 && y >= 20 && y < 25)
            return CamNearGreen;
        return CamGreen;
    });
}

QString SavePicture(const QTemporaryDir& dir, const QString& name, const QImage& image) {
    const QString file = dir.filePath(name);
    EXPECT_TRUE(platform::imaging::writeImage(file, image).isEmpty());
    return file;
}

// A 20 × 10 background: left half blue, right half white.
QString HalvesBackground(const QTemporaryDir& dir) {
    return SavePicture(dir, "back.png",
                       Picture(20, 10, [](int x, int) { return x < 10 ? CamBlue : CamWhite; }));
}

TRPreviewScene KeyedScene() {
    TRPreviewScene s;
    s.VideoMode = true;
    s.ScreenRecorded = true;
    s.Look.Mask = 0;
    s.Look.BorderWidth = 0;
    s.Look.Chroma = true;
    s.Look.ChromaColor = 0x00FF00;
    s.Look.ChromaTolerance = 10;
    return s;
}

// The premultiplied pixel; colours compared within `tolerance` per channel.
void ExpectPixel(const QImage& picture, QPoint at, QColor want, int alpha, int tolerance) {
    ASSERT_FALSE(picture.isNull());
    const QRgb p = picture.pixel(at);
    EXPECT_NEAR(qAlpha(p), alpha, tolerance) << at.x() << "," << at.y();
    EXPECT_NEAR(qRed(p), want.red() * alpha / 255, tolerance) << at.x() << "," << at.y();
    EXPECT_NEAR(qGreen(p), want.green() * alpha / 255, tolerance) << at.x() << "," << at.y();
    EXPECT_NEAR(qBlue(p), want.blue() * alpha / 255, tolerance) << at.x() << "," << at.y();
}

TEST(PreviewPicture, TheKeyMakesGreenTransparentOrTheOutputColourAndKeepsTheRest) {
    struct Case {
        int tolerance;
        bool screen;
        QPoint at;
        QColor want;
        int alpha;
    };
    const Case cases[] = {
        {10, true, {2, 2}, CamBlack, 0},              // pure green: keyed out
        {10, true, {20, 15}, CamRed, 255},            // off the key: kept
        {10, true, {32, 22}, CamNearGreen, 0},        // 20 away, within 10 % (25.5)
        {5, true, {32, 22}, CamNearGreen, 255},       // 20 away, beyond 5 % (12.75)
        {0, true, {2, 2}, CamBlack, 0},               // the key colour itself at tolerance 0
        {0, true, {32, 22}, CamNearGreen, 255},       // anything else stays
        {10, false, {2, 2}, QColor(64, 32, 16), 255}, // no screen: the output colour behind
    };
    for (const Case& c : cases) {
        TRPreviewScene scene = KeyedScene();
        scene.Look.ChromaTolerance = c.tolerance;
        scene.ScreenRecorded = c.screen;
        scene.OutputBkColor = 0x102040; // red 64, green 32, blue 16
        TRPreviewPicture picture;
        SCOPED_TRACE(testing::Message() << "tolerance " << c.tolerance << " screen " << c.screen);
        ExpectPixel(picture.Compose(Camera(), {40, 30}, scene), c.at, c.want, c.alpha, 1);
    }
}

TEST(PreviewPicture, APictureBackgroundInEachScaleModeShowsWhereTheKeyIs) {
    QTemporaryDir dir;
    const QString back = HalvesBackground(dir);
    struct Case {
        int mode, blur;
        QPoint at;
        QColor want;
        int alpha;
    };
    // The preview is 40 × 30. Stretch: scales 2, 3; background x 10 lands at 20. Natural: the
    // 20 × 10 picture at (10, 10). Fit: scale 2, 40 × 20 at (0, 5). Fill: scale 3, 60 × 30 at
    // (-10, 0): preview x 12 is picture x 7.3 (blue), x 36 is 15.3 (white).
    const Case cases[] = {
        {0, 0, {2, 2}, CamBlue, 255},
        {0, 0, {36, 26}, CamWhite, 255},
        {0, 0, {20, 15}, CamRed, 255},
        {1, 0, {2, 2}, CamBlack, 0},
        {1, 0, {12, 12}, CamBlue, 255},
        {1, 0, {28, 18}, CamWhite, 255},
        {2, 0, {2, 2}, CamBlack, 0},
        {2, 0, {2, 8}, CamBlue, 255},
        {3, 0, {12, 2}, CamBlue, 255},
        {3, 0, {36, 2}, CamWhite, 255},
        {3, 0, {20, 15}, CamRed, 255},
        // Blurred by 2 background pixels: 8 pixels (4 deviations) from the edge nothing mixes.
        {0, 2, {2, 2}, CamBlue, 255},
        {0, 2, {38, 26}, CamWhite, 255},
        {2, 2, {2, 8}, CamBlue, 255},
        {0, 2, {20, 15}, CamRed, 255},
    };
    for (const Case& c : cases) {
        TRPreviewScene scene = KeyedScene();
        scene.Look.Back = true;
        scene.Look.BackFile = back;
        scene.Look.BackScaleMode = c.mode;
        scene.Look.BackBlur = c.blur;
        TRPreviewPicture picture;
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " blur " << c.blur);
        ExpectPixel(picture.Compose(Camera(), {40, 30}, scene), c.at, c.want, c.alpha, 3);
    }
}

TEST(PreviewPicture, TheBlurMixesTheBackgroundOnlyNearItsEdges) {
    QTemporaryDir dir;
    TRPreviewScene scene = KeyedScene();
    scene.Look.Back = true;
    scene.Look.BackFile = HalvesBackground(dir);
    TRPreviewPicture picture;
    const QImage green = Picture(40, 30, [](int, int) { return CamGreen; });
    // Sharp, the halves meet between preview x 19 and 20; blurred, x 20 mixes both.
    EXPECT_EQ(qRed(picture.Compose(green, {40, 30}, scene).pixel(21, 5)), 255);
    scene.Look.BackBlur = 3;
    const QRgb edge = picture.Compose(green, {40, 30}, scene).pixel(20, 5);
    EXPECT_GT(qRed(edge), 40);
    EXPECT_LT(qRed(edge), 215);
    EXPECT_EQ(qBlue(edge), 255);
    EXPECT_EQ(qAlpha(edge), 255);
    // Changing the blur back redraws the background sharp.
    scene.Look.BackBlur = 0;
    EXPECT_EQ(qRed(picture.Compose(green, {40, 30}, scene).pixel(21, 5)), 255);
}

TEST(PreviewPicture, OpacityAndMirroringApplyToTheKeyedCameraAndItsBackground) {
    QTemporaryDir dir;
    TRPreviewScene scene = KeyedScene();
    scene.Look.Back = true;
    scene.Look.BackFile = HalvesBackground(dir);
    // The camera: left half green, right half red.
    const QImage camera = Picture(40, 30, [](int x, int) { return x < 20 ? CamGreen : CamRed; });
    TRPreviewPicture picture;
    ExpectPixel(picture.Compose(camera, {40, 30}, scene), {5, 5}, CamBlue, 255, 2);
    ExpectPixel(picture.Compose(camera, {40, 30}, scene), {35, 5}, CamRed, 255, 2);
    scene.Look.FlipH = true; // the camera mirrored, the background not
    ExpectPixel(picture.Compose(camera, {40, 30}, scene), {5, 5}, CamRed, 255, 2);
    ExpectPixel(picture.Compose(camera, {40, 30}, scene), {35, 5}, CamWhite, 255, 2);
    scene.Look.Opacity = 50; // the background keyed in is as transparent as the camera
    ExpectPixel(picture.Compose(camera, {40, 30}, scene), {35, 5}, CamWhite, 128, 2);
    ExpectPixel(picture.Compose(camera, {40, 30}, scene), {5, 5}, CamRed, 128, 2);
}

TEST(PreviewPicture, ABackgroundThatCannotBeReadGivesNone) {
    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QFile noVideo(dir.filePath("clip.mp4"));
    ASSERT_TRUE(noVideo.open(QIODevice::WriteOnly));
    noVideo.write("not a video either");
    noVideo.close();
    const QString files[] = {dir.filePath("missing.png"), broken.fileName(), noVideo.fileName(),
                             QString()};
    for (const QString& file : files) {
        TRPreviewScene scene = KeyedScene();
        scene.Look.Back = true;
        scene.Look.BackFile = file;
        TRPreviewPicture picture;
        SCOPED_TRACE(file.toStdString());
        const QImage& composed = picture.Compose(Camera(), {40, 30}, scene);
        ExpectPixel(composed, {2, 2}, CamBlack, 0, 0);
        ExpectPixel(composed, {20, 15}, CamRed, 255, 0);
    }
    // A missing picture that appears later is shown then.
    TRPreviewScene scene = KeyedScene();
    scene.Look.Back = true;
    scene.Look.BackFile = dir.filePath("later.png");
    TRPreviewPicture picture;
    ExpectPixel(picture.Compose(Camera(), {40, 30}, scene), {2, 2}, CamBlack, 0, 0);
    SavePicture(dir, "later.png", Picture(4, 4, [](int, int) { return CamYellow; }));
    ExpectPixel(picture.Compose(Camera(), {40, 30}, scene), {2, 2}, CamYellow, 255, 0);
}

TEST(PreviewPicture, AnotherBackgroundFileReplacesTheKeptPicture) {
    QTemporaryDir dir;
    const QString yellow =
        SavePicture(dir, "a.png", Picture(8, 8, [](int, int) { return CamYellow; }));
    const QString blue = SavePicture(dir, "b.png", Picture(8, 8, [](int, int) { return CamBlue; }));
    TRPreviewScene scene = KeyedScene();
    scene.Look.Back = true;
    scene.Look.BackBlur = 1;
    TRPreviewPicture picture;
    for (int round = 0; round < 2; ++round) {
        scene.Look.BackFile = yellow;
        ExpectPixel(picture.Compose(Camera(), {40, 30}, scene), {2, 2}, CamYellow, 255, 0);
        scene.Look.BackFile = blue;
        ExpectPixel(picture.Compose(Camera(), {40, 30}, scene), {2, 2}, CamBlue, 255, 0);
    }
    scene.Look.Back = false; // switched off: nothing behind the key
    ExpectPixel(picture.Compose(Camera(), {40, 30}, scene), {2, 2}, CamBlack, 0, 0);
}

TEST(PreviewPicture, NoCameraPictureOrNoSizeComposesNothing) {
    TRPreviewPicture picture;
    EXPECT_TRUE(picture.Compose(QImage(), {40, 30}, KeyedScene()).isNull());
    EXPECT_TRUE(picture.Compose(Camera(), {0, 30}, KeyedScene()).isNull());
}

// A 10-second video at 2 frames a second whose colour tells the second: 4 red, 5 blue, 6
// white, the others black.
QString TenSecondVideo(const QTemporaryDir& dir) {
    TMFEncoderH264Ex encoder;
    encoder.SetParams(32, 32, 2, 0, false, 44100, 16000, dir.filePath("back"));
    EXPECT_EQ(encoder.StartEncode(), MF_S_OK);
    for (int frame = 0; frame < 20; ++frame) {
        const int second = frame / 2;
        const QColor c = second == 4   ? CamRed
                         : second == 5 ? CamBlue
                         : second == 6 ? CamWhite
                                       : CamBlack;
        const QImage image = Picture(32, 32, [c](int, int) { return c; });
        encoder.AddVideoFrame(image.constBits());
    }
    EXPECT_EQ(encoder.StopEncode(), MF_S_OK);
    return encoder.FileName();
}

TEST(PreviewPicture, AVideoBackgroundLoopsOnTheClockFromItsOpening) {
    QTemporaryDir dir;
    double now = 7000; // any start
    TRPreviewPicture picture([&now] { return now; });
    TRPreviewScene scene = KeyedScene();
    scene.Look.Back = true;
    scene.Look.BackFile = TenSecondVideo(dir);
    const QImage green = Picture(40, 30, [](int, int) { return CamGreen; });
    ExpectPixel(picture.Compose(green, {40, 30}, scene), {20, 15}, CamBlack, 255, 24);
    // Elapsed since the opening: the 10-s video shows at 25 s its frame at 5 s.
    const std::pair<double, QColor> times[] = {{5250, CamBlue},  {25250, CamBlue},
                                               {24250, CamRed},  {26250, CamWhite},
                                               {35250, CamBlue}, {1250, CamBlack}};
    for (const auto& [elapsed, colour] : times) {
        now = 7000 + elapsed;
        SCOPED_TRACE(elapsed);
        ExpectPixel(picture.Compose(green, {40, 30}, scene), {20, 15}, colour, 255, 24);
    }
    // Freed at the end of a run, the video starts again from its beginning.
    now = 7000 + 25250;
    picture.CleanUpBackgroundMemory();
    ExpectPixel(picture.Compose(green, {40, 30}, scene), {20, 15}, CamBlack, 255, 24);
    now += 5250;
    ExpectPixel(picture.Compose(green, {40, 30}, scene), {20, 15}, CamBlue, 255, 24);
}

// ---- golden images ----

// 160 × 120: a green screen with a red disc (radius 30) in the middle; a yellow square at the
// bottom left corner.
QImage GoldenCamera() {
    return Picture(160, 120, [](int x, int y) {
        const int dx = x - 80, dy = y - 60;
        if (dx * dx + dy * dy <= 30 * 30)
            return CamRed;
        if (x < 40 && y >= 100)
            return CamYellow;
        return CamGreen;
    });
}

// 64 × 48: the top half blue, the bottom half white, with a black bar at x 24..39.
QString GoldenBackground(const QTemporaryDir& dir) {
    return SavePicture(dir, "golden_back.png", Picture(64, 48, [](int x, int y) {
                           if (x >= 24 && x < 40)
                               return CamBlack;
                           return y < 24 ? CamBlue : CamWhite;
                       }));
}

// 96 × 40, wider than the preview so that each scale mode places it differently: the top half
// blue, the bottom half white, with a black bar at x 12..23.
QString GoldenWideBackground(const QTemporaryDir& dir) {
    return SavePicture(dir, "golden_wide.png", Picture(96, 40, [](int x, int y) {
                           if (x >= 12 && x < 24)
                               return CamBlack;
                           return y < 20 ? CamBlue : CamWhite;
                       }));
}

// The picture over mid grey, as it would look over a grey desktop.
QImage OverGrey(const QImage& picture) {
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(QColor(128, 128, 128));
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}

TEST(PreviewPicture, GoldenKeyedCameraOverABlurredBackgroundInEachMode) {
    QTemporaryDir dir;
    const QString back = GoldenWideBackground(dir);
    const QString folder = QString::fromUtf8(kTestsSourceDir) + "/recorder/golden";
    for (int mode = 0; mode <= 3; ++mode) {
        TRPreviewScene scene = KeyedScene();
        scene.Look.Mask = 3; // circle of diameter 120, centred
        scene.Look.BorderWidth = 3;
        scene.Look.BorderColor = 0xFFFFFF;
        scene.Look.Back = true;
        scene.Look.BackFile = back;
        scene.Look.BackScaleMode = mode;
        scene.Look.BackBlur = 2;
        TRPreviewPicture picture;
        const QImage& composed = picture.Compose(GoldenCamera(), {160, 120}, scene);
        SCOPED_TRACE(mode);
        // Outside the circle nothing; the disc stays red; the border ring is white.
        ExpectPixel(composed, {5, 5}, CamBlack, 0, 0);
        ExpectPixel(composed, {80, 60}, CamRed, 255, 0);
        ExpectPixel(composed, {80, 1}, CamWhite, 255, 2);
        ExpectGolden(OverGrey(composed), folder,
                     QString("preview_chroma_mode%1_blur2.png").arg(mode));
    }
}

TEST(PreviewPicture, GoldenKeyPixelsOfTheStretchedBackground) {
    QTemporaryDir dir;
    TRPreviewScene scene = KeyedScene();
    scene.Look.Mask = 3;
    scene.Look.BorderWidth = 0;
    scene.Look.Back = true;
    scene.Look.BackFile = GoldenBackground(dir);
    scene.Look.BackBlur = 2;
    TRPreviewPicture picture;
    const QImage& composed = picture.Compose(GoldenCamera(), {160, 120}, scene);
    // Stretched by 2.5: the background's row 24 lands at preview y 60, its bar at x 60..100.
    // At least 4 deviations (8 background pixels, 20 preview pixels) from every edge the
    // colours are pure; on the edge between the halves they mix. The yellow corner of the
    // camera is off the key: where it reaches into the circle it stays.
    ExpectPixel(composed, {30, 40}, CamBlue, 255, 2);
    ExpectPixel(composed, {125, 85}, CamWhite, 255, 2);
    ExpectPixel(composed, {80, 20}, CamBlack, 255, 2);
    ExpectPixel(composed, {120, 60}, QColor(128, 128, 255), 255, 40);
    ExpectPixel(composed, {38, 101}, CamYellow, 255, 0);
    ExpectPixel(composed, {80, 60}, CamRed, 255, 0);
}

} // namespace
