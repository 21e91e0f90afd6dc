#include "platform/media/YuvRecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace platform::media {

namespace {

constexpr int Shift = 14;
constexpr double One = 1 << Shift;

using Vector = std::array<double, 3>;

struct Weights {
    double Kr, Kb;
};

Weights WeightsOf(ColourMatrix matrix) {
    return matrix == ColourMatrix::Bt709 ? Weights{0.2126, 0.0722} : Weights{0.299, 0.114};
}

// Black level, luma and chroma excursions of a range in 8-bit codes.
struct Levels {
    double Black, Luma, Chroma;
};

Levels LevelsOf(ColourRange range) {
    return range == ColourRange::Full ? Levels{0, 255, 255} : Levels{16, 219, 224};
}

// Normalised (y, cb, cr) of one encoding to RGB and RGB back to another's.
Vector ToRgb(const Vector& ycc, Weights w) {
    const double r = ycc[0] + 2 * (1 - w.Kr) * ycc[2];
    const double b = ycc[0] + 2 * (1 - w.Kb) * ycc[1];
    const double g = (ycc[0] - w.Kr * r - w.Kb * b) / (1 - w.Kr - w.Kb);
    return {r, g, b};
}

Vector FromRgb(const Vector& rgb, Weights w) {
    const double y = w.Kr * rgb[0] + (1 - w.Kr - w.Kb) * rgb[1] + w.Kb * rgb[2];
    return {y, (rgb[2] - y) / (2 * (1 - w.Kb)), (rgb[0] - y) / (2 * (1 - w.Kr))};
}

int32_t Fixed(double value) {
    return int32_t(std::lround(value * One));
}

uint8_t Clip(int32_t fixed) {
    return uint8_t(std::clamp((fixed + (1 << (Shift - 1))) >> Shift, 0, 255));
}

} // namespace

YuvRecoder::YuvRecoder(ColourEncoding from, ColourEncoding to) {
    const Weights wf = WeightsOf(from.matrix), wt = WeightsOf(to.matrix);
    const Levels lf = LevelsOf(from.range), lt = LevelsOf(to.range);
    // Column k: what one code of input k (Y, U, V) becomes in each output, in codes.
    std::array<Vector, 3> columns;
    for (int k = 0; k < 3; ++k) {
        Vector unit{0, 0, 0};
        unit[size_t(k)] = 1 / (k == 0 ? lf.Luma : lf.Chroma);
        columns[size_t(k)] = FromRgb(ToRgb(unit, wf), wt);
    }
    const auto row = [&](int out, double scale, double offset) {
        return Row{Fixed(columns[0][size_t(out)] * scale), Fixed(columns[1][size_t(out)] * scale),
                   Fixed(columns[2][size_t(out)] * scale), Fixed(offset)};
    };
    FY = row(0, lt.Luma, lt.Black);
    FU = row(1, lt.Chroma, 128);
    FV = row(2, lt.Chroma, 128);
    FLumaOffset = int32_t(lf.Black);
}

namespace {

// One chroma plane's row: output = offset + weight U × (U − 128) + weight V × (V − 128).
void ChromaRow(const uint8_t* __restrict cb, const uint8_t* __restrict cr, int32_t offset,
               int32_t wu, int32_t wv, int n, int32_t* __restrict sums) {
    for (int x = 0; x < n; ++x)
        sums[x] = offset + wu * (cb[x] - 128) + wv * (cr[x] - 128);
}

void ClipRow(const int32_t* __restrict sums, int n, uint8_t* __restrict out) {
    for (int x = 0; x < n; ++x)
        out[x] = Clip(sums[x]);
}

// A luma row with each column's chroma term, `gain` times the luma.
void LumaRow(const uint8_t* __restrict luma, const int32_t* __restrict terms, int32_t gain, int n,
             uint8_t* __restrict out) {
    for (int x = 0; x < n; ++x)
        out[x] = Clip(gain * luma[x] + terms[x]);
}

// The same when the gain is 1, the usual case of a matrix change within one range: each column
// adds its rounded term, in 16 bits, which runs eight pixels to a vector step.
void ShiftRow(const uint8_t* __restrict luma, const int16_t* __restrict shifts, int n,
              uint8_t* __restrict out) {
    for (int x = 0; x < n; ++x)
        out[x] = uint8_t(std::clamp(int16_t(luma[x] + shifts[x]), int16_t(0), int16_t(255)));
}

} // namespace

void YuvRecoder::recode(const PictureView& source, uint8_t* const planes[3],
                        const int pitches[3]) const {
    const int width = source.width, height = source.height;
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    const bool unity = FY.Y == int32_t(One);
    std::vector<int32_t> sums(static_cast<size_t>(cw)), terms(static_cast<size_t>(cw) * 2);
    std::vector<int16_t> shifts(unity ? terms.size() : 0);
    for (int cy = 0; cy < ch; ++cy) {
        const uint8_t* cb = source.planes[1] + ptrdiff_t(cy) * source.pitches[1];
        const uint8_t* cr = source.planes[2] + ptrdiff_t(cy) * source.pitches[2];
        ChromaRow(cb, cr, FU.Offset, FU.U, FU.V, cw, sums.data());
        ClipRow(sums.data(), cw, planes[1] + ptrdiff_t(cy) * pitches[1]);
        ChromaRow(cb, cr, FV.Offset, FV.U, FV.V, cw, sums.data());
        ClipRow(sums.data(), cw, planes[2] + ptrdiff_t(cy) * pitches[2]);
        // What the chroma of each column's block adds to its luma, offsets included.
        ChromaRow(cb, cr, FY.Offset - FY.Y * FLumaOffset, FY.U, FY.V, cw, sums.data());
        for (int x = 0; x < cw; ++x) {
            const int32_t term = sums[size_t(x)];
            if (unity)
                shifts[size_t(x) * 2] = shifts[size_t(x) * 2 + 1] =
                    int16_t((term + (1 << (Shift - 1))) >> Shift);
            else
                terms[size_t(x) * 2] = terms[size_t(x) * 2 + 1] = term;
        }
        for (int y = cy * 2; y < std::min(cy * 2 + 2, height); ++y) {
            const uint8_t* luma = source.planes[0] + ptrdiff_t(y) * source.pitches[0];
            uint8_t* out = planes[0] + ptrdiff_t(y) * pitches[0];
            if (unity)
                ShiftRow(luma, shifts.data(), width, out);
            else
                LumaRow(luma, terms.data(), FY.Y, width, out);
        }
    }
}

} // namespace platform::media
