#include "imagekit/IKFilterStylize.h"

#include "imagekit/IKKernelFilter.h"
#include "platform/kitdevice/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace kd = platform::kitdevice;

namespace {

// Weight (dy, dx) is m(dy + 2, dx + 2): column dx + 2 fills the register at 16 (dx + 1), and
// the bias is the fourth float of the third register.
void ConvolutionPixels(const kd::PixelSpan& span, kd::Color4* out) {
    const auto bias = span.constant<float>(44);
    TIKTapSum sum;
    sum.Fill(span.count, bias);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const auto w = span.constant<float>(16 * (dx + 1) + 4 * (dy + 1));
            if (w != 0)
                sum.AddShifted(span, 0, float(dx), float(dy), w);
        }
    sum.Colors(span.count, 1, out);
    for (int k = 0; k < span.count; ++k)
        out[k] = {IKSat(out[k].r), IKSat(out[k].g), IKSat(out[k].b), IKSat(out[k].a)};
}

// The texture coordinate of the centre of block `block` of `scale` texels along a side of `size`.
inline float BlockCentre(float block, float scale, float size) {
    return (block * scale + scale / 2) / size;
}

// The texture coordinate of the centre of the block of `scale` texels holding each of `count`
// coordinates from `start`, `step` apart, along a side of `size` texels.
TAVRIN_VECTOR_CLONES void BlockCentres(float start, float step, float size, float scale, int count,
                                       float* out) {
    for (int k = 0; k < count; ++k)
        out[k] = BlockCentre(std::floor((start + step * float(k)) * size / scale), scale, size);
}

// Samples each block's centre once for the run of pixels inside it.
void PixellatePixels(const kd::PixelSpan& span, kd::Color4* out) {
    const kd::Texture* texture = (*span.textures)[0].texture;
    const auto scale = span.constant<float>(0);
    if (!texture) {
        span.sample(0, out);
        return;
    }
    float u[256];
    float v[256];
    BlockCentres(span.u, span.du, float(texture->width()), scale, span.count, u);
    BlockCentres(span.v, span.dv, float(texture->height()), scale, span.count, v);
    for (int k = 0; k < span.count; ++k) {
        if (k > 0 && u[k] == u[k - 1] && v[k] == v[k - 1]) {
            out[k] = out[k - 1];
            continue;
        }
        kd::PixelSpan one = span;
        one.count = 1;
        one.u = u[k];
        one.v = v[k];
        one.sample(0, out + k);
    }
}

// The block of `scale` texels holding texel `i` along a side of `size` texels: floor(p / scale)
// for p = uv x size, uv being the texture coordinate of the texel's centre, as the pixel
// function works it out.
int BlockOf(int i, float scale, float size) {
    const float uv = (float(i) + 0.5f) / size;
    return int(std::floor(uv * size / scale));
}

// What the rows of one draw share: where the blocks lie along a texel row, and the 8-bit colours
// of the blocks of the block row the thread drew last, each the sample at its block's centre.
class PixellateBlocks {
public:
    // Brings the blocks up to date for the draw and texel row of `texel`: the runs once a draw,
    // the colours once a block row.
    void Prepare(const TIKTexel& texel, float scale, std::uint64_t draw) {
        const kd::Texture& texture = *texel.Texture;
        const int blockRow = BlockOf(texel.Y, scale, float(texture.height()));
        if (draw != FDraw) {
            FDraw = draw;
            Place(texture.width(), scale);
        } else if (blockRow == FBlockRow) {
            return;
        }
        FBlockRow = blockRow;
        Sample(texel, scale);
    }

    // Fills the pixels of texels [x, x + count) of the row with their blocks' colours.
    void Fill(int x, int count, std::uint32_t* out) const {
        const int end = x + count;
        auto run = std::prev(std::upper_bound(FRuns.begin(), FRuns.end(), x,
                                              [](int i, const Run& r) { return i < r.First; }));
        for (int i = x; i < end; ++run) {
            const int next = std::min(std::next(run)->First, end);
            std::fill(out + (i - x), out + (next - x), FPixels[std::size_t(run->Block)]);
            i = next;
        }
    }

private:
    // The texels from First on lie in Block; the last run ends the row.
    struct Run {
        int First;
        int Block;
    };

    void Place(int width, float scale) {
        FRuns.clear();
        for (int i = 0; i < width; ++i) {
            const int block = BlockOf(i, scale, float(width));
            if (FRuns.empty() || FRuns.back().Block != block)
                FRuns.push_back({i, block});
        }
        FRuns.push_back({width, FRuns.back().Block + 1});
    }

    void Sample(const TIKTexel& texel, float scale) {
        const kd::Texture& texture = *texel.Texture;
        const auto blocks = std::size_t(FRuns.back().Block);
        FU.resize(blocks);
        FV.assign(blocks, BlockCentre(float(FBlockRow), scale, float(texture.height())));
        for (std::size_t b = 0; b < blocks; ++b)
            FU[b] = BlockCentre(float(b), scale, float(texture.width()));
        FColors.resize(blocks);
        kd::samplePoints(texture, texel.Sampler, FU.data(), FV.data(), int(blocks), FColors.data());
        FPixels.resize(blocks);
        std::transform(FColors.begin(), FColors.end(), FPixels.begin(),
                       [](const kd::Color4& c) { return IKPixelBytes(c); });
    }

    std::uint64_t FDraw = 0;
    int FBlockRow = 0;
    std::vector<Run> FRuns;
    std::vector<float> FU;
    std::vector<float> FV;
    std::vector<kd::Color4> FColors;
    std::vector<std::uint32_t> FPixels;
};

// A run reading the input one to one inside it: each block's colour, worked out once per block
// row, fills the block's pixels.
bool PixellateRow(const kd::PixelSpan& span, std::uint8_t* dst, kd::BlendMode blend) {
    const auto texel = IKShiftedTexel(span, 0, 0, 0);
    if (blend != kd::BlendMode::Disable || !texel || texel->X < 0 || texel->Y < 0 ||
        texel->X + span.count > texel->Texture->width() || texel->Y >= texel->Texture->height())
        return false;
    thread_local PixellateBlocks blocks;
    blocks.Prepare(*texel, span.constant<float>(0), span.draw);
    blocks.Fill(texel->X, span.count, reinterpret_cast<std::uint32_t*>(dst));
    return true;
}

} // namespace

TIKConvolution3X3Filter::TIKConvolution3X3Filter()
    : FKernel(&Kernel("TIKConvolution3X3Filter", [] {
          return IKBuildKernel("TIKConvolution3X3Filter", ConvolutionPixels, 48,
                               {{"InputWeights", 0, 44}, {"InputBias", 44, 4}});
      })) {
    Defaults();
}

void TIKConvolution3X3Filter::Defaults() {
    FInputWeights = IKIdentityKernel;
    FInputBias = 0;
    FInputImage = EmptyImage();
}

QTransform TIKConvolution3X3Filter::InputWeights() const {
    return IKQTransform(FInputWeights);
}

void TIKConvolution3X3Filter::SetInputWeights(const QTransform& weights) {
    FInputWeights = IKMatrixOf(weights);
}

TIKImage* TIKConvolution3X3Filter::GetOutputImage() {
    return RenderOverInput(*FKernel, FInputImage, {"InputImage", "InputWeights", "InputBias"});
}

TIKPixellateFilter::TIKPixellateFilter()
    : FKernel(&Kernel("TIKPixellateFilter", [] {
          return IKBuildKernel("TIKPixellateFilter",
                               {kd::flipVertex, PixellatePixels, PixellateRow}, ptPixel, 16,
                               {{"InputScale", 0, 4}});
      })) {
    Defaults();
}

void TIKPixellateFilter::Defaults() {
    FInputScaleMin = 1;
    FInputScaleMax = 100;
    FInputScale = 8;
    FInputImage = EmptyImage();
}

void TIKPixellateFilter::SetInputScale(float value) {
    FInputScale = IKRangeValue(value, FInputScaleMin, FInputScaleMax);
}

TIKImage* TIKPixellateFilter::GetOutputImage() {
    return RenderOverInput(*FKernel, FInputImage, {"InputImage", "InputScale"});
}

void IKRegisterStylizeFilters() {
    TIKFilter::RegisterFilter<TIKConvolution3X3Filter>("Convolution3X3");
    TIKFilter::RegisterFilter<TIKPixellateFilter>("Pixellate");
}
