// Opening pictures: the copy into the project's folder under the media name, the size the
// placement takes, the formats read (PNG with alpha, ICO, HEIC, SVG, a GIF's first frame), the
// refusal of metafiles with the exact message, the dialog hooks, and the frame count.
#include "core/URTempFolders.h"
#include "objects/kinds/URImage.h"
#include "objects/kinds/URMediaHooks.h"
#include "platform/imaging/ImageFile.h"
#include "tests/objects/kinds/KindsTestSupport.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Function-local static, so the captureless lambdas installed in SetUp can reach it by name. It
// outlives each test, which is why SetUp has to clear it.
QStringList& ShownMessages() {
    static QStringList messages;
    return messages;
}

QString& ChosenFile() {
    static QString chosen;
    return chosen;
}

// A GIF of three 1 x 1 white frames, 100 ms each.
QByteArray ThreeFrameGif() {
    // fromHex skips characters that are not hex digits, so the spaces only group the bytes. The
    // opening bytes come once, the loop adds one block per frame, and FrameCounts relies on its
    // three passes.
    QByteArray gif = QByteArray::fromHex("474946383961010001008000 00ffffff000000");
    for (int i = 0; i < 3; ++i)
        gif += QByteArray::fromHex("21f904000a000000 2c000000000100010000 0202440100");
    return gif + QByteArray::fromHex("3b");
}

// Fixture that swaps the message box and the file chooser for recorders, so LoadMedia runs without
// any dialog and a test can check both what was shown and what was picked.
class ImageMedia : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        ShownMessages().clear();
        ChosenFile().clear();
        InstallMediaErrorBox([](const QString& text) { ShownMessages() << text; });
        InstallMediaFileChooser([](const QString&) { return ChosenFile(); });
    }
    void TearDown() override {
        // The hooks are process-wide, so they are taken out here; otherwise later tests would
        // still run these lambdas.
        InstallMediaErrorBox(nullptr);
        InstallMediaFileChooser(nullptr);
        KindsTest::TearDown();
    }

    // A file outside the project's folder.
    QString Outside(const QString& name, const QByteArray& bytes) {
        const QString path = source_.filePath(name);
        // The local QFile closes in its destructor, which flushes the bytes before the caller gets
        // the path and opens it.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString Outside(const QString& name, const QImage& image) {
        const QString path = source_.filePath(name);
        // QImage::save picks the format from the suffix of the name, so "icon.ico" is written as a
        // real icon.
        EXPECT_TRUE(image.save(path)) << name.toStdString();
        return path;
    }

    // Separate from the fixture's folder_, so a file found in the project's folder must have been
    // copied there.
    QTemporaryDir source_;
};

} // namespace

TEST_F(ImageMedia, APngIsCopiedUnderItsMediaNameAndSizesThePlacement) {
    // The space and the hyphen are there to be dropped from the media name. The left half has
    // alpha 128, so premultiplied red is 255 x 128 / 255 = 128, the 0x80 expected at pixel (2, 2).
    const QString file = Outside("my pic-1.png", Picture(30, 20, [](int x, int) {
                                     return x < 15 ? qRgba(255, 0, 0, 128) : qRgb(0, 0, 255);
                                 }));
    auto image = Make<TRImage>(otImage);
    // Starts at -1 so the size check passes only if LoadMedia wrote both values.
    std::int32_t w = -1, h = -1;
    ASSERT_TRUE(image->LoadMedia(file, w, h, QString()));
    EXPECT_EQ(QSize(w, h), QSize(30, 20));
    // The name holds the object's id, then some number, then the cleaned base name: "my pic-1"
    // becomes "mypic1".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^m%1_\\d+_mypic1\\.png$").arg(image->ObjectId()))
                    .match(image->MediaName())
                    .hasMatch())
        << image->MediaName().toStdString();
    EXPECT_TRUE(QFile::exists(project_->TempFolder + image->MediaName()));
    const auto* placement = Own<TRPropPlacement>(*image, ptPlacement);
    EXPECT_EQ(placement->FSize, QSizeF(30, 20));
    EXPECT_EQ(placement->FOriginalSize, QSizeF(30, 20));
    EXPECT_TRUE(placement->FAspectRatio);
    // Alpha is kept, premultiplied.
    EXPECT_TRUE(Near(PixelOf(*image->FMediaBitmap, 2, 2), 0x80800000u, 1));
    EXPECT_TRUE(ShownMessages().isEmpty());
}

TEST_F(ImageMedia, IcoHeicAndTheFirstFrameOfAGifAreRead) {
    const QImage green = Picture(16, 16, [](int, int) { return qRgb(0, 200, 0); });
    const QString heic = source_.filePath("photo.heic");
    // writeImage returns an empty string on success; a failed write stops the test here, before a
    // missing file could send LoadMedia to the chooser.
    ASSERT_EQ(platform::imaging::writeImage(
                  heic, Picture(64, 32, [](int, int) { return qRgb(0, 200, 0); })),
              QString());
    struct Case {
        QString file;
        QSize size;
    };
    const Case cases[] = {{Outside("icon.ico", green), {16, 16}},
                          {heic, {64, 32}},
                          {Outside("moving.gif", ThreeFrameGif()), {1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        auto image = Make<TRImage>(otImage);
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(image->LoadMedia(c.file, w, h, QString()));
        EXPECT_EQ(QSize(w, h), c.size);
    }
    EXPECT_TRUE(ShownMessages().isEmpty());
}

TEST_F(ImageMedia, MetafilesAreRefusedWithTheMessage) {
    for (const QString& name : {QStringLiteral("drawing.emf"), QStringLiteral("Old Chart.WMF")}) {
        auto image = Make<TRImage>(otImage);
        // Non-zero start values show that a refusal resets both to 0.
        std::int32_t w = 5, h = 5;
        EXPECT_FALSE(image->LoadMedia(Outside(name, QByteArray(64, '\1')), w, h, QString()));
        EXPECT_EQ(QSize(w, h), QSize(0, 0));
        // Must be an ASSERT, since takeFirst needs a non-empty list. Taking the message out also
        // lets the second pass expect a size of 1 again.
        ASSERT_EQ(ShownMessages().size(), 1);
        EXPECT_EQ(ShownMessages().takeFirst(), QStringLiteral("Cannot open ") + name + " file.");
    }
}

TEST_F(ImageMedia, AMissingFileAsksTheChooser) {
    auto image = Make<TRImage>(otImage);
    std::int32_t w = 0, h = 0;
    // Cancelled: false and no message.
    EXPECT_FALSE(image->LoadMedia(source_.filePath("gone.png"), w, h, QString()));
    EXPECT_TRUE(ShownMessages().isEmpty());
    // The chooser lambda reads this at call time, so the same missing path that was just cancelled
    // now loads the 8 x 6 picture.
    ChosenFile() = Outside("chosen.png", Picture(8, 6, [](int, int) { return qRgb(1, 2, 3); }));
    EXPECT_TRUE(image->LoadMedia(source_.filePath("gone.png"), w, h, QString()));
    EXPECT_EQ(QSize(w, h), QSize(8, 6));
    // An undecodable file that was chosen gets the message.
    ChosenFile() = Outside("broken.png", QByteArray("not a picture"));
    // An empty path goes to the chooser as well. The message names only the file, without its
    // folder.
    EXPECT_FALSE(image->LoadMedia(QString(), w, h, QString()));
    EXPECT_EQ(ShownMessages(), QStringList{QStringLiteral("Cannot open broken.png file.")});
}

TEST_F(ImageMedia, OpenMediaFailsWithoutItsFile) {
    auto image = Make<TRImage>(otImage);
    image->SetMediaName("missing.png");
    EXPECT_FALSE(image->OpenMedia());
    EXPECT_FALSE(image->FMediaBitmap);
    // An SVG without a size is no picture.
    QFile svg(project_->TempFolder + "empty.svg");
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg"></svg>)");
    // Closed explicitly because OpenMedia reads the file while svg is still in scope; unflushed
    // bytes would make it fail for the wrong reason.
    svg.close();
    image->SetMediaName("empty.svg");
    EXPECT_FALSE(image->OpenMedia());
    EXPECT_FALSE(image->FSVG);
}

TEST_F(ImageMedia, FrameCounts) {
    // The file does not exist, yet the count is 1, as it is below for a truncated WebP and an
    // absent GIF. The upper-case THREE.GIF still counts its 3 frames.
    EXPECT_EQ(GetImageFrameCount(source_.filePath("never-written.PNG")), 1);
    EXPECT_EQ(GetImageFrameCount(Outside("THREE.GIF", ThreeFrameGif())), 3);
    EXPECT_EQ(GetImageFrameCount(Outside("bad.webp", QByteArray("RIFF"))), 1);
    EXPECT_EQ(GetImageFrameCount(source_.filePath("absent.gif")), 1);
}

TEST_F(ImageMedia, TheDialogFilterListsSvgOnlyWhenSupported) {
    // The filter is pairs of label and patterns joined by "|", compared as a whole, so order and
    // spacing matter.
    EXPECT_EQ(ImageFileFilter(false),
              "All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.webp;*.heic;*.heif)|*.gif;"
              "*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.webp;*.heic;*.heif|GIF Image "
              "(*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Image File "
              "(*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced "
              "Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|WebP (*.webp)|*.webp|High "
              "Efficiency Image File Format (*.heic;*.heif)|*.heic;*.heif");
    // With SVG on, "*.svg" appears after "*.wmf" in both halves of the "All" pair, and its own
    // pair sits between Metafiles and WebP.
    EXPECT_EQ(ImageFileFilter(true),
              "All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.svg;*.webp;*.heic;*.heif)|"
              "*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.svg;*.webp;*.heic;*.heif|GIF "
              "Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Image File "
              "(*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced "
              "Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|Scalable Vector Graphics "
              "(*.svg)|*.svg|WebP (*.webp)|*.webp|High Efficiency Image File Format "
              "(*.heic;*.heif)|*.heic;*.heif");
}
