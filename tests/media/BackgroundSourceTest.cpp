// A replacement background from a file: an animated picture shows its first frame, as a picture
// does, never an empty bitmap.
#include "media/UBackgroundSource.h"
#include "tests/support/media/MediaFixtures.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(BackgroundSource, AnimatedPicturesShowTheirFirstFrame) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each case can carry its
        // own writer.
        void (*write)(const QString&);
    } cases[] = {
        {"back.gif",
         [](const QString& path) {
             fixtures::writeGif(path, {{100, 100}, {}, {}});
         }},
        {"back.webp",
         [](const QString& path) {
             fixtures::writeWebP(path, {100, 100});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        c.write(path);
        TRBackgroundSource background;
        ASSERT_TRUE(background.Open(path));
        EXPECT_FALSE(background.IsVideo());
        // 150 lies past the first frame's 100, so a source that played the animation would return
        // the second frame here and the stamp would not be 1.
        const platform::render::BitmapPtr frame = background.Frame(150);
        ASSERT_NE(frame, nullptr);
        const QImage& image = frame->image();
        // The image is a reference into the bitmap, so frame must stay alive until the stamp is
        // read. The row length is passed because rows may be padded.
        EXPECT_EQ(fixtures::readStamp(image.constBits(), image.width(), image.height(),
                                      int(image.bytesPerLine())),
                  1);
    }
}

} // namespace
