// Screenshots of camera frames: every format written and read back, the logo's place, size and
// opacity, cleaned names, and shots that write nothing.
#include "platform/imaging/ImageFile.h"
#include "recorder/URScreenCapture.h"
#include "tests/support/ReadAll.h"
#include "tests/support/media/StillWebPScope.h"
#include "tests/support/media/WebPLayout.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

// The HEVC encoder keeps a few process-wide allocations until exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

namespace {

struct ShotFixture {
    StillWebPScope webp;
    QTemporaryDir dir;
    TSettingsRecord s{};
    ShotFixture() {
        SetDefaultSettings(s);
        s.ScreenshotSound = 0;
        AddImagesFolder(s, dir.path());
    }
    QString Shoot(const QImage& frame, const QString& name, bool logo = false) {
        TRScreenCapture shot(s);
        shot.SetParams(QRect(QPoint(0, 0), frame.size()), logo);
        shot.Capture(name, frame);
        return shot.FileName;
    }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

// 16-pixel blocks of six flat colours: few enough for a GIF to keep exactly.
QImage Pattern() {
    const QRgb colours[] = {qRgb(255, 0, 0),     qRgb(0, 200, 30), qRgb(20, 40, 250),
                            qRgb(250, 250, 250), qRgb(0, 0, 0),    qRgb(128, 64, 32)};
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, colours[(x / 16 + y / 16) % 6]);
    return image;
}

double Psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(ScreenCapture, EveryFormatIsWrittenUnderItsExtensionAndReadsBack) {
    struct Case {
        int format;
        const char* extension;
        // 0: every pixel exact. JPEG's and WebP's chroma halving rings at the saturated block
        // edges.
        double minPsnr;
    };
    const Case cases[] = {{0, ".bmp", 0},   {1, ".png", 0}, {2, ".gif", 0},
                          {3, ".jpg", 25},  {4, ".tif", 0}, {5, ".heif", 30},
                          {6, ".webp", 25}, {9, ".bmp", 0}, {-1, ".bmp", 0}};
    const QImage pattern = Pattern();
    for (const Case& c : cases) {
        ShotFixture f;
        f.s.ScreenshotFormat = c.format;
        if (!ScreenshotFormatAvailable(c.format)) {
            EXPECT_EQ(f.Shoot(pattern, "Shot"), QString()) << c.format;
            continue;
        }
        const QString written = f.Shoot(pattern, "Shot");
        EXPECT_EQ(written, QDir(f.dir.path()).filePath(QString("Shot") + c.extension)) << c.format;
        ASSERT_EQ(f.Files(), QStringList{QString("Shot") + c.extension}) << c.format;
        QString error;
        const QImage back = platform::imaging::readImage(written, &error);
        ASSERT_EQ(back.size(), pattern.size()) << c.format << error.toStdString();
        if (c.minPsnr == 0)
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32),
                      pattern.convertToFormat(QImage::Format_RGB32))
                << c.format;
        else
            EXPECT_GE(Psnr(back, pattern), c.minPsnr) << c.format;
    }
}

// A WebP shot is one lossy VP8 key frame: no lossless "VP8L" and no extended "VP8X" chunk.
// Decoded, the middle of each 16-pixel block keeps its colour within what VP8 loses.
TEST(ScreenCapture, AWebPShotIsOneVp8KeyFrame) {
    ShotFixture f;
    f.s.ScreenshotFormat = 6;
    const QString written = f.Shoot(Pattern(), "Shot");
    ASSERT_EQ(written, QDir(f.dir.path()).filePath("Shot.webp"));
    webplayout::expectStillWebP(ReadAll(written), 64, 48);
    const QImage back = platform::imaging::readImage(written);
    ASSERT_EQ(back.size(), QSize(64, 48));
    webplayout::expectKeyPixels(back,
                                {{{8, 8}, qRgb(255, 0, 0)},
                                 {{24, 8}, qRgb(0, 200, 30)},
                                 {{40, 8}, qRgb(20, 40, 250)},
                                 {{56, 8}, qRgb(250, 250, 250)},
                                 {{8, 24}, qRgb(0, 200, 30)},
                                 {{56, 24}, qRgb(0, 0, 0)},
                                 {{56, 40}, qRgb(128, 64, 32)},
                                 {{8, 40}, qRgb(20, 40, 250)}},
                                10);
}

TEST(ScreenCapture, LogoPlaceBySettings) {
    TSettingsRecord s{};
    SetDefaultSettings(s);
    s.LogoMarginsXSS = 10;
    s.LogoMarginsYSS = 10;
    s.LogoScaleSS = 11; // 1.5
    const QSize logo(200, 80), picture(1920, 1080);
    const struct {
        int position;
        QRect place;
    } cases[] = {{0, {10, 10, 300, 120}},  {1, {1610, 10, 300, 120}},  {2, {810, 480, 300, 120}},
                 {3, {10, 950, 300, 120}}, {4, {1610, 950, 300, 120}}, {7, {10, 10, 300, 120}}};
    for (const auto& c : cases) {
        s.LogoPositionSS = c.position;
        EXPECT_EQ(ScreenshotLogoRect(s, logo, picture), c.place) << c.position;
    }
    const struct {
        int index;
        double scale;
    } scales[] = {{0, 0.1},  {8, 0.9},  {9, 1.0},  {10, 1.25},
                  {13, 2.0}, {14, 3.0}, {15, 1.0}, {-1, 1.0}};
    for (const auto& c : scales)
        EXPECT_DOUBLE_EQ(ScreenshotLogoScale(c.index), c.scale) << c.index;
}

TEST(ScreenCapture, LogoIsStampedOnlyWhenAllowedAtItsOpacity) {
    ShotFixture f;
    QImage red(200, 80, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    const QString logoFile = f.dir.filePath("logo.png");
    ASSERT_TRUE(red.save(logoFile));
    QImage grey(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    grey.fill(qRgb(100, 100, 100));
    f.s.LogoSS = 1;
    f.s.LogoFileNameSS.setText(logoFile);
    f.s.LogoPositionSS = 4;
    f.s.LogoMarginsXSS = 10;
    f.s.LogoMarginsYSS = 10;
    f.s.LogoScaleSS = 11;
    f.s.LogoOpacitySS = 9;
    QImage shot = platform::imaging::readImage(f.Shoot(grey, "Opaque", true));
    ASSERT_EQ(shot.size(), grey.size());
    // 300 x 120 at (1610, 950): its corners are red, just outside is the picture.
    for (QPoint p : {QPoint(1611, 951), QPoint(1908, 1068), QPoint(1760, 1010)})
        EXPECT_EQ(shot.pixel(p), qRgb(255, 0, 0)) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(1608, 1000), QPoint(1760, 948), QPoint(1911, 1000), QPoint(1760, 1071)})
        EXPECT_EQ(shot.pixel(p), qRgb(100, 100, 100)) << p.x() << "," << p.y();
    // Opacity index 0 is 10 %: 0.1 × 255 + 0.9 × 100 = 115.5 red, 90 green and blue.
    f.s.LogoOpacitySS = 0;
    shot = platform::imaging::readImage(f.Shoot(grey, "Faint", true));
    EXPECT_NEAR(qRed(shot.pixel(1760, 1010)), 115.5, 1.0);
    EXPECT_NEAR(qGreen(shot.pixel(1760, 1010)), 90, 1.0);
    // The caller's permission and the setting both count.
    shot = platform::imaging::readImage(f.Shoot(grey, "NotAllowed", false));
    EXPECT_EQ(shot.pixel(1760, 1010), qRgb(100, 100, 100));
    f.s.LogoSS = 0;
    shot = platform::imaging::readImage(f.Shoot(grey, "Off", true));
    EXPECT_EQ(shot.pixel(1760, 1010), qRgb(100, 100, 100));
}

TEST(ScreenCapture, NamesAreCleanedWhenUsed) {
    ShotFixture f;
    const QString written = f.Shoot(Pattern(), "a/b\\c:d*e?f\"g<h>i|j,k");
    EXPECT_EQ(written, QDir(f.dir.path()).filePath("abcdefghijk.bmp"));
    EXPECT_TRUE(QFileInfo::exists(written));
}

// Every name the settings keep (up to 255 bytes of UTF-8) gives a shot: the name is cut at a
// character so that it, a space, the 21-byte stamp and the extension fit 255 bytes (228 bytes
// of name beside ".webp", 229 beside ".bmp").
TEST(ScreenCapture, AnyStoredNameGivesAShotCutAtACharacter) {
    const QString stamp = "26-01-05 12-30-45-123";
    const struct Case {
        const char* label;
        QString name;
        int format;
        qsizetype kept; // bytes of the name in the file's name
    } cases[] = {
        {"short", "Screenshot", 6, 10},
        {"ASCII at the bound", QString(228, 'a'), 6, 228},
        {"ASCII one past", QString(229, 'a'), 6, 228},
        {"ASCII longest", QString(255, 'a'), 0, 229},
        {"two-byte letters, cut inside one", "a" + QString(127, QChar(0xE9)), 6, 227},
        {"three-byte letters, cut inside one", QString(85, QChar(0x20AC)), 0, 228},
        {"four-byte letters, cut inside one", "ab" + QString::fromUtf8("\U0001F600").repeated(63),
         6, 226},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_LE(c.name.toUtf8().size(), 255);
        const QString base = ScreenshotBaseName(c.name, stamp, c.format);
        EXPECT_EQ(base, QString::fromUtf8(c.name.toUtf8().left(c.kept)) + " " + stamp);
        ShotFixture f;
        f.s.ScreenshotFormat = c.format;
        const QString file = base + ScreenshotExtension(c.format);
        EXPECT_LE(file.toUtf8().size(), 255);
        EXPECT_EQ(f.Shoot(Pattern(), base), QDir(f.dir.path()).filePath(file));
        EXPECT_EQ(f.Files(), QStringList{file});
    }
}

TEST(ScreenCapture, ShotsThatCannotBeWrittenLeaveNoFileAndNoName) {
    ShotFixture f;
    // JPEG cannot hold a side of 70,000 pixels: the encoder fails.
    f.s.ScreenshotFormat = 3;
    QImage wide(70000, 1, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::blue);
    EXPECT_EQ(f.Shoot(wide, "Wide"), QString());
    // An empty area prepares nothing.
    TRScreenCapture empty(f.s);
    empty.SetParams(QRect(5, 5, 0, 10), false);
    empty.Capture("Empty", Pattern());
    EXPECT_EQ(empty.FileName, QString());
    EXPECT_EQ(f.Files(), QStringList());
}

} // namespace
