/*
 * Keeps pixels in device textures, draws into them in passes and copies them out to images or
 * packed buffers. A render texture owns its storage and the helper that draws on it, while a map
 * texture lets the CPU write its storage directly. To become an image, a map texture is drawn
 * through the compose program into a temporary render texture, whose rows are then copied. Passes
 * and bindings act on the one shared device, so a BeginRender needs its EndRender and an Activate
 * its Deactivate on the same channel.
 */
#include "imagekit/IKTextures.h"

#include "imagekit/IKTypes.h"
#include "platform/kitdevice/Device.h"
#include "platform/kitdevice/FloatingPointGuard.h"

#include <cmath>
#include <cstring>

namespace kd = platform::kitdevice;
using kd::FloatingPointGuard;

namespace {

constexpr int kMaxVertices = 8000;
constexpr int kMaxIndices = 6000;

// With both taTileRepeat and taClampBorder set, repeating wins; with neither, coordinates clamp to
// the edge.
kd::SamplerState SamplerFor(TIKTextureAttrs attrs) {
    kd::SamplerState s;
    s.filter = attrs.Has(taAntialias) ? kd::Filter::Linear : kd::Filter::Point;
    s.address = attrs.Has(taTileRepeat)    ? kd::Address::Wrap
                : attrs.Has(taClampBorder) ? kd::Address::Border
                                           : kd::Address::Clamp;
    return s;
}

// Turns a null result into an exception, so the methods below can use FTexture without a check.
std::unique_ptr<kd::Texture> CreateTexture(int width, int height) {
    const FloatingPointGuard guard;
    auto texture = kd::Texture::create(width, height);
    if (!texture)
        throw EDXContextException("Can't create texture");
    return texture;
}

// The compose program: the texture of channel 0 at frac(uv), times "Opacity".
void ComposePixels(const kd::PixelSpan& span, kd::Color4* out) {
    // Coordinates change by a fixed step, so when the first and last pixels lie in 0..1 those
    // between do too, and the span can be sampled whole. With u 0.125, du 0.25 and count 4, lastU
    // is 0.875.
    const float lastU = span.u + span.du * float(span.count - 1);
    const float lastV = span.v + span.dv * float(span.count - 1);
    const auto inUnit = [](float a, float b) { return a >= 0 && a < 1 && b >= 0 && b < 1; };
    if (inUnit(span.u, lastU) && inUnit(span.v, lastV)) {
        span.sample(0, out);
    } else {
        // A wrap inside the span breaks the even step, so each pixel is sampled alone: u 0.75 with
        // du 0.5 gives 0.75, then 1.25 wrapped to 0.25.
        for (int i = 0; i < span.count; ++i) {
            kd::PixelSpan one = span;
            one.count = 1;
            one.u = Fraction(span.u + span.du * float(i));
            one.v = Fraction(span.v + span.dv * float(i));
            one.sample(0, out + i);
        }
    }
    const auto opacity = span.constant<float>(0);
    if (opacity == 1.0f)
        return;
    for (int i = 0; i < span.count; ++i)
        out[i] = {out[i].r * opacity, out[i].g * opacity, out[i].b * opacity, out[i].a * opacity};
}

// 1:1 compositing at full opacity: the texels themselves, blended as bytes.
bool ComposeRow(const kd::PixelSpan& span, std::uint8_t* dst, kd::BlendMode blend) {
    if (span.constant<float>(0) != 1.0f)
        return false;
    return kd::drawTexelRow(span, 0, dst, blend);
}

void CopyToImage(const TDXRenderTexture& texture, QImage& dest) {
    dest = QImage(texture.Width(), texture.Height(), QImage::Format_ARGB32_Premultiplied);
    const kd::Texture& base = texture.BaseTexture();
    for (int y = 0; y < texture.Height(); ++y)
        std::memcpy(dest.scanLine(y), base.row(y), std::size_t(base.pitch()));
}

} // namespace

TDXMapTexture::TDXMapTexture(TIKTextureAttrs attrs, int width, int height, TIKPixelFormat format)
    : TIKMapTexture(attrs, width, height, format), FTexture(CreateTexture(width, height)),
      FSampler(SamplerFor(attrs)) {}

// Hands out the texture's own pixel pointer, not a copy, so Unmap has nothing to write back.
void TDXMapTexture::Map(std::uint8_t*& bits, int& pitch) {
    const FloatingPointGuard guard;
    bits = FTexture->bits();
    pitch = FTexture->pitch();
}

void TDXMapTexture::Unmap() {}

void TDXMapTexture::Activate(int channel) const {
    const FloatingPointGuard guard;
    TDXRenderContext::SharedDevice()->setTexture(channel, FTexture.get(), FSampler);
}

void TDXMapTexture::Deactivate(int channel) const {
    const FloatingPointGuard guard;
    TDXRenderContext::SharedDevice()->setTexture(channel, nullptr, {});
}

void TDXMapTexture::AssignTo(QImage& dest) const {
    TDXRenderTexture target({taAntialias, taClampBorder}, Width(), Height(), pfBGRA);
    TDXRenderHelper& render = target.Render();
    render.BeginRender();
    try {
        render.Clear();
        render.ComposeRect({0, 0, float(Width()), float(Height())}, *this);
    } catch (...) {
        // The device must get its previous target back before the exception destroys `target`, or
        // it would keep pointing at a dead texture.
        render.EndRender();
        throw;
    }
    render.EndRender();
    target.AssignTo(dest);
}

// FRender holds a bare pointer to FTexture; the member order creates the texture before the helper
// and destroys it after.
TDXRenderTexture::TDXRenderTexture(TIKTextureAttrs attrs, int width, int height,
                                   TIKPixelFormat format)
    : TIKRenderTexture(attrs, width, height, format), FTexture(CreateTexture(width, height)),
      FSampler(SamplerFor(attrs)),
      FRender(std::make_unique<TDXRenderHelper>(FTexture.get(), width, height)) {}

TDXRenderTexture::~TDXRenderTexture() = default;

void TDXRenderTexture::Activate(int channel) const {
    const FloatingPointGuard guard;
    TDXRenderContext::SharedDevice()->setTexture(channel, FTexture.get(), FSampler);
}

void TDXRenderTexture::Deactivate(int channel) const {
    const FloatingPointGuard guard;
    TDXRenderContext::SharedDevice()->setTexture(channel, nullptr, {});
}

// `bits` is the start of a packed image of the whole texture, not of `rect`: each pixel lands at
// its own x and y, and bytes outside the clipped rectangle stay untouched. In a pfBGRA texture 10
// wide, a rectangle at Left 2, Top 1 starts at byte 1 x 40 + 2 x 4 = 48.
void TDXRenderTexture::ReadPixels(std::uint8_t* bits, const TIKIntRect& rect, bool flip) const {
    const FloatingPointGuard guard;
    // IKConvertPixels raises for pfNone, so a texture without a format is read as BGRA.
    const TIKPixelFormat format = FPixelFormat == pfNone ? pfBGRA : FPixelFormat;
    const int left = std::max(rect.Left, 0);
    const int top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, FWidth);
    const int bottom = std::min(rect.Bottom, FHeight);
    if (left >= right || top >= bottom)
        return;
    if (left == 0 && top == 0 && right == FWidth && bottom == FHeight && !flip &&
        format == pfBGRA) {
        std::memcpy(bits, FTexture->bits(), std::size_t(IKPixelBytes(format, FWidth)) * FHeight);
        return;
    }
    for (int y = top; y < bottom; ++y) {
        // The mirror is taken over the full height, not over `rect`: at height 100, output row 10
        // reads row 89.
        const int source = flip ? FHeight - 1 - y : y;
        IKConvertPixels(FTexture->row(source) + std::size_t(left) * 4,
                        IKPackedPixel(bits, format, FWidth, left, y), right - left, pfBGRA, format);
    }
}

void TDXRenderTexture::AssignTo(QImage& dest) const {
    const FloatingPointGuard guard;
    CopyToImage(*this, dest);
}

TDXRenderHelper::TDXRenderHelper(kd::Texture* target, int width, int height)
    : FTarget(target), FWidth(width), FHeight(height) {}

void TDXRenderHelper::BeginRender() {
    // A nested call just raises the count, so it leaves the outer pass's viewport and blend mode
    // as they are.
    if (FRenderCount++ > 0)
        return;
    if (!FTarget) {
        // Undoes the increment, so that the next call raises again instead of passing for a nested
        // one.
        --FRenderCount;
        throw EDXContextException("Invalid calling conditions");
    }
    kd::Device* device = TDXRenderContext::SharedDevice();
    {
        const FloatingPointGuard guard;
        FSavedTarget = device->renderTarget();
        device->setRenderTarget(FTarget);
    }
    {
        const FloatingPointGuard guard;
        FSavedViewport = device->viewport();
        device->setViewport({0, 0, FWidth, FHeight});
    }
    SetBlendMode(bmNormal);
    SetCullMode(cmNone);
    SetDepthTest(dtDisabled);
}

void TDXRenderHelper::EndRender() {
    // After two BeginRender calls the count is 2, so the first EndRender lowers it to 1 and the
    // second restores. An extra call at 0 does nothing.
    if (FRenderCount == 1) {
        kd::Device* device = TDXRenderContext::SharedDevice();
        const FloatingPointGuard guard;
        if (FSavedViewport.width != 0 && FSavedViewport.height != 0)
            device->setViewport(FSavedViewport);
        device->setRenderTarget(FSavedTarget);
        FSavedTarget = nullptr;
    }
    if (FRenderCount > 0)
        --FRenderCount;
}

void TDXRenderHelper::Clear(const TIKColorF& color) {
    const FloatingPointGuard guard;
    FTarget->clear({color.R, color.G, color.B, color.A});
}

void TDXRenderHelper::SetBlendMode(TIKBlendMode mode) {
    // `mode` is the index into this table, so its order has to follow TIKBlendMode, and a new mode
    // needs an entry here.
    static constexpr kd::BlendMode modes[] = {kd::BlendMode::Disable, kd::BlendMode::Normal,
                                              kd::BlendMode::Additive};
    TDXRenderContext::SharedDevice()->setBlendMode(modes[mode]);
}

void TDXRenderHelper::SetViewport(const TIKRect& viewport) {
    // The position is truncated but the size is rounded: X 10.7 becomes 10, Width 10.7 becomes 11.
    TDXRenderContext::SharedDevice()->setViewport({int(viewport.X), int(viewport.Y),
                                                   int(std::nearbyint(viewport.Width)),
                                                   int(std::nearbyint(viewport.Height))});
}

// Maps 0..FWidth and 0..FHeight to -1..1: X 50 of 200 gives -0.5. Y isn't negated here, so the top
// row is at -1.
TIKPoint TDXRenderHelper::Transform(const TIKPoint& p) const {
    return {p.X / float(FWidth) * 2 - 1, p.Y / float(FHeight) * 2 - 1};
}

void TDXRenderHelper::FillTriangles(const void* vertices, const std::uint16_t* indices,
                                    int vertexCount, int indexCount, int stride) {
    if (vertexCount < 0 || vertexCount > kMaxVertices || indexCount < 0 ||
        indexCount > kMaxIndices || stride < int(sizeof(TIKVertex)))
        throw EDXContextException("Can't upload device buffers");
    std::vector<kd::Vertex> copied(static_cast<std::size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
        std::memcpy(&copied[std::size_t(i)],
                    static_cast<const std::uint8_t*>(vertices) + i * stride, sizeof(kd::Vertex));
    std::vector<std::uint16_t> safe;
    safe.reserve(std::size_t(indexCount));
    // Stops before an incomplete last triangle: of 8 indices, the first 6 are drawn.
    for (int i = 0; i + 2 < indexCount; i += 3)
        if (indices[i] < vertexCount && indices[i + 1] < vertexCount &&
            indices[i + 2] < vertexCount)
            safe.insert(safe.end(), {indices[i], indices[i + 1], indices[i + 2]});
    TDXRenderContext::SharedDevice()->drawIndexed(copied.data(), safe.data(), int(safe.size()));
}

void TDXRenderHelper::TexRect(const TIKRect& r, const TIKRect& t) {
    const auto vertex = [&](float x, float y, float u, float v) {
        return TIKVertex{Transform(x, y), {u, v}};
    };
    const TIKVertex quad[4] = {
        vertex(r.X, r.Y, t.X, t.Y),
        vertex(r.X + r.Width, r.Y, t.X + t.Width, t.Y),
        vertex(r.X + r.Width, r.Y + r.Height, t.X + t.Width, t.Y + t.Height),
        vertex(r.X, r.Y + r.Height, t.X, t.Y + t.Height),
    };
    // Corners run clockwise from the top left, and the two triangles share the diagonal from 0 to
    // 2.
    static constexpr std::uint16_t indices[6] = {0, 2, 3, 0, 1, 2};
    FillTriangles(quad, indices, 4, 6, sizeof(TIKVertex));
}

void TDXRenderHelper::ComposeRect(const TIKRect& r, const TIKTexture& texture) {
    TIKProgram& compose = ComposeShader();
    compose.Activate();
    // Every helper shares this program, so the opacity is set for each draw rather than taken from
    // the last use.
    compose.SetValue("Opacity", 1.0f, 0);
    texture.Activate(0);
    TexRect(r, {0, 0, 1, 1});
    texture.Deactivate(0);
    compose.Deactivate();
}

TIKProgram& TDXRenderHelper::ComposeShader() {
    static const std::unique_ptr<TDXShader> shader = [] {
        // Registration has to come first, because the TDXShader constructor raises when the name
        // has no functions.
        kd::registerProgram("Compose", {kd::flipVertex, ComposePixels, ComposeRow});
        auto s = std::make_unique<TDXShader>("Compose");
        s->DefineBuffer(ptPixel, 16);
        // ComposePixels and ComposeRow read the opacity at byte 0, so this offset must agree with
        // them.
        s->DefineVariable(ptPixel, "Opacity", 0, 4);
        return s;
    }();
    return *shader;
}
