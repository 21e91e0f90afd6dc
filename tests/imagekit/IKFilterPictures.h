#pragma once
// Small pictures for the filter tests, and reading a filter's output back.

#include "imagekit/IKFilter.h"

#include <QImage>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace ikfilters {

// Opaque colours and full transparency, premultiplied.
inline constexpr QRgb kWhite = qRgba(255, 255, 255, 255);
inline constexpr QRgb kBlack = qRgba(0, 0, 0, 255);
inline constexpr QRgb kRed = qRgba(255, 0, 0, 255);
inline constexpr QRgb kGreen = qRgba(0, 255, 0, 255);
inline constexpr QRgb kBlue = qRgba(0, 0, 255, 255);
inline constexpr QRgb kClear = qRgba(0, 0, 0, 0);

// A width x height picture whose premultiplied pixels `pixel(x, y)` gives.
inline std::unique_ptr<TIKImage> Picture(int width, int height,
                                         const std::function<QRgb(int, int)>& pixel) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, pixel(x, y));
    return TIKImage::CreateWithGPBitmap(picture);
}

// Premultiplied pixels of every kind: opaque, translucent and fully transparent.
inline QRgb Speckled(int x, int y) {
    const int alpha = (x * 73 + y * 151) % 5 == 0 ? 0 : (x * 41 + y * 97 + 30) % 256;
    return qRgba((x * 29 + y * 7) % (alpha + 1), (x * 13 + y * 53) % (alpha + 1),
                 (x * 5 + y * 31) % (alpha + 1), alpha);
}

// Red, green, blue and alpha.
inline std::array<int, 4> Channels(QRgb p) {
    return {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
}

// Every channel of every pixel of `out` within `tolerance` of `expected(x, y)` (red, green,
// blue and alpha, 0..255); the first pixel off fails the test, named with `what`.
inline void ExpectPixels(const QImage& out,
                         const std::function<std::array<double, 4>(int, int)>& expected,
                         double tolerance, const std::string& what) {
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const auto got = Channels(out.pixel(x, y));
            const auto want = expected(x, y);
            for (std::size_t k = 0; k < 4; ++k)
                ASSERT_NEAR(got[k], want[k], tolerance)
                    << what << " at " << x << "," << y << " channel " << k;
        }
}

inline std::unique_ptr<TIKImage> Solid(int width, int height, QRgb color) {
    return Picture(width, height, [color](int, int) { return color; });
}

inline TIKValue ImageValue(TIKImage* image) {
    return TIKValue(static_cast<QObject*>(image));
}

// The filter's rendered output, upright.
inline QImage Rendered(TIKFilter& filter) {
    return filter.OutputImage()->Bitmap();
}

inline bool SameRect(const TIKRect& a, const TIKRect& b, float tolerance = 1e-3f) {
    return std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance &&
           std::fabs(a.Width - b.Width) <= tolerance && std::fabs(a.Height - b.Height) <= tolerance;
}

inline std::string Text(const TIKRect& r) {
    return "(" + std::to_string(r.X) + ", " + std::to_string(r.Y) + ", " + std::to_string(r.Width) +
           ", " + std::to_string(r.Height) + ")";
}

// The error text `f` raises, or "no error".
template <class F> std::string ErrorOf(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace ikfilters
