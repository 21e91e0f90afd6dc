// What the benchmarks check of the pictures their timed runs made, once after the runs: a key
// pixel against the colour worked out by hand.
#pragma once

#include "platform/render/Image.h"

#include <QColor>
#include <cstdlib>

// Whether red, green and blue of `got` each lie within `tolerance` of those of `want`.
inline bool NearColour(QRgb got, QRgb want, int tolerance = 2) {
    return std::abs(qRed(got) - qRed(want)) <= tolerance &&
           std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(got) - qBlue(want)) <= tolerance;
}

// Whether some pixel of `image` within `region`, looked at every 16th row and column, is not
// transparent: an effect's output that shows anything of its input.
inline bool ShowsAnything(const platform::render::Image& image,
                          const platform::render::RectL& region) {
    const platform::render::ImageTile tile = image.render(region);
    for (int32_t y = region.top; y < region.bottom; y += 16)
        for (int32_t x = region.left; x < region.right; x += 16)
            if (qAlpha(tile.pixelAt(x, y)) > 0)
                return true;
    return false;
}
