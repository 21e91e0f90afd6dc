// What the benchmarks check of the pictures their timed runs made, once after the runs: a key
// pixel against the colour worked out by hand.
#pragma once

#include <QColor>
#include <cstdlib>

// Whether red, green and blue of `got` each lie within `tolerance` of those of `want`.
inline bool NearColour(QRgb got, QRgb want, int tolerance = 2) {
    return std::abs(qRed(got) - qRed(want)) <= tolerance &&
           std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(got) - qBlue(want)) <= tolerance;
}
