#include "platform/render/Bitmap.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace platform::render;

namespace {

uint32_t at(const Bitmap& b, int x, int y) {
    return reinterpret_cast<const uint32_t*>(b.image().constScanLine(y))[x];
}

TEST(Bitmap, RefusesBadSizesAndPitches) {
    const uint32_t px[4] = {};
    EXPECT_EQ(Bitmap::create({0, 4}), nullptr);
    EXPECT_EQ(Bitmap::create({4, 0}), nullptr);
    EXPECT_EQ(Bitmap::create({100000, 4}), nullptr);
    EXPECT_EQ(Bitmap::create({2, 2}, {}, px, 4), nullptr); // pitch below width * 4
    EXPECT_EQ(Bitmap::fromImage(QImage()), nullptr);
}

TEST(Bitmap, CreatedFromMemoryWithPaddedRows) {
    const uint32_t rows[2][3] = {{0xff000001, 0xff000002, 0xdeadbeef},
                                 {0xff000003, 0xff000004, 0xdeadbeef}};
    const BitmapPtr b = Bitmap::create({2, 2}, {}, rows, 12);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(at(*b, 1, 0), 0xff000002u);
    EXPECT_EQ(at(*b, 0, 1), 0xff000003u);
    EXPECT_EQ(b->size().width, 2); // 96 DPI: one DIP per pixel
}

TEST(Bitmap, MapsOnlyCpuReadCopiesOnce) {
    const BitmapPtr target =
        Bitmap::create({4, 4}, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    EXPECT_FALSE(target->map());
    const BitmapPtr copy =
        Bitmap::create({4, 4}, {AlphaMode::Premultiplied, 96, 96,
                                BitmapOptions::CpuRead | BitmapOptions::CannotDraw});
    const std::vector<uint32_t> red(16, 0xffff0000);
    target->copyFromMemory(red.data(), 16);
    ASSERT_TRUE(copy->copyFromBitmap({0, 0}, *target));
    const auto mapped = copy->map();
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->pitch, 16);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(mapped->bits)[5], 0xffff0000u);
    EXPECT_FALSE(copy->map()); // already mapped
    EXPECT_TRUE(copy->unmap());
    EXPECT_FALSE(copy->unmap());
}

TEST(Bitmap, CopyFromBitmapClipsBothSides) {
    const std::vector<uint32_t> blue(16, 0xff0000ff);
    const BitmapPtr src = Bitmap::create({4, 4}, {}, blue.data(), 16);
    const BitmapPtr dst = Bitmap::create({4, 4});
    EXPECT_TRUE(dst->copyFromBitmap({2, 2}, *src, RectL{0, 0, 4, 4}));
    EXPECT_EQ(at(*dst, 1, 1), 0u);
    EXPECT_EQ(at(*dst, 2, 2), 0xff0000ffu);
    EXPECT_EQ(at(*dst, 3, 3), 0xff0000ffu);
    EXPECT_FALSE(dst->copyFromBitmap({10, 10}, *src));
    EXPECT_FALSE(dst->copyFromMemory(blue.data(), 16, RectL{2, 2, 6, 6})); // outside
}

TEST(Bitmap, RenderGivesTransparentPixelsOutsideAndOpaqueForIgnoredAlpha) {
    const uint32_t raw[1] = {0x00112233};
    const BitmapPtr b = Bitmap::create({1, 1}, {AlphaMode::Ignore}, raw, 4);
    const ImageTile tile = b->render({-1, -1, 2, 2});
    EXPECT_EQ(tile.pixelAt(0, 0), 0xff112233u);
    EXPECT_EQ(tile.pixelAt(-1, -1), 0u);
    EXPECT_EQ(tile.pixelAt(1, 1), 0u);
}

// Large enough to be read on several threads; the one pixel that lets light through is the
// last one of its row or of the whole bitmap.
TEST(Bitmap, IsOpaqueOnlyWhenEveryPixelIs) {
    struct Case {
        const char* name;
        AlphaMode mode;
        int x, y;
        uint32_t pixel;
        bool opaque;
    };
    for (const Case& c :
         {Case{"all opaque", AlphaMode::Premultiplied, 0, 0, 0xff000000u, true},
          Case{"one at 254", AlphaMode::Premultiplied, 1279, 300, 0xfe7f0000u, false},
          Case{"the last clear", AlphaMode::Premultiplied, 1279, 719, 0u, false},
          Case{"alpha ignored", AlphaMode::Ignore, 1279, 719, 0u, true}}) {
        std::vector<uint32_t> pixels(size_t(1280) * 720, 0xff204060u);
        pixels[size_t(c.y) * 1280 + size_t(c.x)] = c.pixel;
        const BitmapPtr b = Bitmap::create({1280, 720}, {c.mode}, pixels.data(), 1280 * 4);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->isOpaque(), c.opaque) << c.name;
    }
}

// `src` over `dst` as the raster engine blends premultiplied pixels: each channel of `dst`
// weighed by the alpha `src` leaves, divided by 255 as (t + t / 256 + 128) / 256.
uint32_t drawnOver(uint32_t src, uint32_t dst) {
    const uint32_t alpha = src >> 24;
    if (alpha == 255)
        return src;
    uint32_t weighed = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t t = ((dst >> shift) & 0xff) * (255 - alpha);
        weighed |= (((t + (t >> 8) + 0x80) >> 8) & 0xff) << shift;
    }
    return src + weighed;
}

// A premultiplied pixel: clear, opaque or see-through by turns, its colour never above its
// alpha.
uint32_t premultipliedPixel(uint32_t seed) {
    const uint32_t hash = seed * 2654435761u;
    const uint32_t alpha = seed % 3 == 0 ? 0 : seed % 3 == 1 ? 255 : (hash >> 24) % 254 + 1;
    uint32_t pixel = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8)
        pixel |= ((hash >> shift) & 0xff) * alpha / 255 << shift;
    return pixel;
}

// Odd sizes, single rows and columns, and a picture tall enough to be split into bands, drawn
// over an opaque backdrop.
TEST(Bitmap, CompositeDrawsOverOverUnder) {
    for (const SizeU size :
         {SizeU{1, 1}, SizeU{1, 7}, SizeU{9, 1}, SizeU{37, 23}, SizeU{640, 301}}) {
        const size_t count = size_t(size.width) * size.height;
        std::vector<uint32_t> under(count), over(count);
        for (size_t i = 0; i < count; ++i) {
            under[i] = 0xff000000u | uint32_t(i * 40503u);
            over[i] = premultipliedPixel(uint32_t(i * 7 + size.width));
        }
        const int pitch = int(size.width) * 4;
        const BitmapPtr backdrop = Bitmap::create(size, {AlphaMode::Ignore}, under.data(), pitch);
        const BitmapPtr picture = Bitmap::create(size, {}, over.data(), pitch);
        const BitmapPtr target =
            Bitmap::create(size, {AlphaMode::Ignore, 96, 96, BitmapOptions::Target});
        ASSERT_TRUE(target->composite(*backdrop, *picture));
        for (size_t i = 0; i < count; ++i) {
            const int x = int(i % size.width), y = int(i / size.width);
            if (at(*target, x, y) != drawnOver(over[i], under[i])) {
                ADD_FAILURE() << std::hex << at(*target, x, y) << " for " << over[i] << " over "
                              << under[i] << std::dec << " at " << x << ", " << y << " of "
                              << size.width << " x " << size.height;
                break;
            }
        }
    }
}

TEST(Bitmap, CompositeRefusesWhatItCannotDraw) {
    const std::vector<uint32_t> grey(16, 0xff808080u);
    const BitmapPtr under = Bitmap::create({4, 4}, {}, grey.data(), 16);
    const BitmapPtr over = Bitmap::create({4, 4});
    const BitmapPtr target = Bitmap::create({4, 4});
    EXPECT_FALSE(target->composite(*under, *Bitmap::create({4, 3})));
    EXPECT_FALSE(Bitmap::create({3, 4})->composite(*under, *over));
    EXPECT_FALSE(target->composite(*under, *target));
    EXPECT_FALSE(target->composite(*under, *Bitmap::create({4, 4}, {AlphaMode::Ignore})));
    EXPECT_FALSE(target->composite(
        *under,
        *Bitmap::create({4, 4}, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::CannotDraw})));
    EXPECT_EQ(at(*target, 3, 3), 0u); // untouched
}

// A decoder's picture shown as it is: the bitmap reads the decoder's memory and writes only to
// a copy of it.
TEST(Bitmap, SharesPixelsOfItsSizeAndFormatAndWritesToACopy) {
    const std::vector<uint32_t> red(16, 0xffff0000u);
    const QImage decoded(reinterpret_cast<const uchar*>(red.data()), 4, 4, 16,
                         QImage::Format_ARGB32_Premultiplied);
    const BitmapPtr b =
        Bitmap::create({4, 4}, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    EXPECT_FALSE(b->sharePixels(decoded.copy(0, 0, 4, 3)));
    EXPECT_FALSE(b->sharePixels(decoded.convertToFormat(QImage::Format_RGB32)));
    EXPECT_EQ(at(*b, 0, 0), 0u);
    const uint64_t before = b->stamp();
    ASSERT_TRUE(b->sharePixels(decoded));
    EXPECT_NE(b->stamp(), before);
    EXPECT_EQ(std::as_const(*b).image().constBits(), decoded.constBits());
    const uint32_t blue = 0xff0000ffu;
    ASSERT_TRUE(b->copyFromMemory(&blue, 4, RectL{1, 1, 2, 2}));
    EXPECT_EQ(at(*b, 1, 1), blue);
    EXPECT_EQ(at(*b, 0, 0), 0xffff0000u);
    EXPECT_EQ(red[5], 0xffff0000u);
}

} // namespace
