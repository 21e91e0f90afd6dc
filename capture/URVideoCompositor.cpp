/*
 * Builds the output frames of a live recording from the screen, camera, pointer and logo.
 * VideoLayoutFor fixes the sizes from the options at construction, and InitGraphics must succeed
 * before anything is composed. For a frame, ReadSourceFrames picks up newer source pictures,
 * ComposeFrame paints them in layers onto FTargetBitmap, and OutputData exposes the pixels.
 * Sources without a new picture keep their last one, so a frame can be composed at any time.
 * FScreenPixels points at the current screen pixels, which belong either to the held
 * FScreenPicture or to FScreenBitmap.
 */
#include "capture/URVideoCompositor.h"

#include "capture/URScreenSlot.h"
#include "graphics/URCEChromakey.h"
#include "graphics/URCEFisheyelens.h"
#include "graphics/URCEMagnify.h"
#include "graphics/URCursorEffects.h"
#include "graphics/URCustomEffects.h"
#include "media/UCircleBuffer.h"
#include "platform/imaging/ImageFile.h"
#include "platform/render/Blend.h"
#include "platform/render/Brush.h"
#include "platform/render/Geometry.h"
#include "platform/render/StandardEffects.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

using namespace platform::render;

// A recorded screen sets the output size by itself; the camera's scaled size is worked out only
// when there is no screen.
TRVideoLayout VideoLayoutFor(const TRVideoRecorderOptions& o) {
    TRVideoLayout l;
    l.Screen = o.RecordScreen && o.ScreenWidth > 0 && o.ScreenHeight > 0;
    l.Camera = o.RecordCamera && o.CameraWidth > 0 && o.CameraHeight > 0;
    if (l.Screen) {
        l.VideoW = o.ScreenWidth;
        l.VideoH = o.ScreenHeight;
    } else if (l.Camera) {
        // The scale is a step in tenths, so 9 means full size: a 640 × 480 camera at step 4
        // becomes 320 × 240.
        l.CameraW = int(std::trunc((o.CameraScale + 1) * double(o.CameraWidth) / 10));
        l.CameraH = int(std::trunc((o.CameraScale + 1) * double(o.CameraHeight) / 10));
        l.VideoW = l.CameraW;
        l.VideoH = l.CameraH;
        // Masks 3 and 4 cut the output to a square and centre the camera in it by a negative
        // offset: 320 × 240 gives a side of 240 and CameraX -40.
        if (o.CameraMask == 3 || o.CameraMask == 4) {
            const int side = std::min(l.CameraW, l.CameraH);
            l.VideoW = l.VideoH = side;
            l.CameraX = (side - l.CameraW) / 2;
            l.CameraY = (side - l.CameraH) / 2;
        }
    }
    // Odd sides lose one pixel, so 1367 becomes 1366. A side of 1 falls to 0, which leaves Video
    // false and makes InitGraphics fail.
    l.VideoW -= l.VideoW % 2;
    l.VideoH -= l.VideoH % 2;
    l.Video = l.VideoW >= 1 && l.VideoH >= 1 && (l.Screen || l.Camera);
    return l;
}

// Steps 0 to 8 give 0.1 to 0.9, steps 9 to 14 read the table from 1 to 3, and anything outside
// that range leaves the logo at its own size.
float LogoScaleFactor(int step) {
    static constexpr float large[] = {1, 1.25f, 1.5f, 1.75f, 2, 3};
    if (step >= 0 && step <= 8)
        return float(step + 1) / 10;
    if (step >= 9 && step <= 14)
        return large[step - 9];
    return 1;
}

// Margins count from the edges the logo sits at, and the centred position 2 ignores them. A 200 ×
// 100 logo at scale step 4 is 100 × 50; at position 4 of a 1920 × 1080 output with margins of 10
// it starts at 1810, 1020.
QRect LogoRect(int pw, int ph, int W, int H, const TRVideoRecorderOptions& o) {
    const double f = LogoScaleFactor(o.LogoScale);
    const int w = int(std::lrint(pw * f)), h = int(std::lrint(ph * f));
    const int mx = o.LogoMarginsX, my = o.LogoMarginsY;
    switch (o.LogoPosition) {
    case 1:
        return {W - mx - w, my, w, h};
    case 2:
        return {(W - w) / 2, (H - h) / 2, w, h};
    case 3:
        return {mx, H - my - h, w, h};
    case 4:
        return {W - mx - w, H - my - h, w, h};
    default:
        return {mx, my, w, h};
    }
}

// Step 4 gives 0.5 and steps from 9 up give full opacity; -1 gives 0, while lower steps count as
// 0.1.
float LogoOpacityFor(int step) {
    int sum = step + 1;
    if (sum < 0)
        sum = 1;
    return float(std::min(sum, 10)) / 10;
}

namespace {

// Copies BGRA pixels with every one made opaque: the sources' alpha bytes carry nothing.
// Both sides are whole pictures of 32-bit pixels, so they are aligned for them.
void CopyOpaque(uint8_t* dest, const uint8_t* source, size_t bytes) {
    copyOpaque(reinterpret_cast<uint32_t*>(dest), reinterpret_cast<const uint32_t*>(source),
               bytes / 4);
}

// The picture's rows are packed (width × 4 bytes), as are the bitmap's. `seen` is the number
// of the mailbox's picture the bitmap holds: an unchanged picture is not copied again.
void ReadPicture(const TRBufferThread* buffer, const BitmapPtr& bitmap, uint64_t& seen) {
    if (buffer && bitmap)
        seen = buffer->ReadNewer(bitmap->image().bits(), seen, CopyOpaque);
}

// The byte count comes from the bitmap, so `picture` must hold at least that many bytes in packed
// rows.
void CopyPicture(const uint8_t* picture, const BitmapPtr& bitmap) {
    if (!picture || !bitmap)
        return;
    const QImage& image = bitmap->image();
    CopyOpaque(bitmap->image().bits(), picture, size_t(image.sizeInBytes()));
}

BitmapPtr CreatePicture(int width, int height) {
    return width > 0 && height > 0 ? Bitmap::create({uint32_t(width), uint32_t(height)}) : nullptr;
}

BitmapPtr DecodeImage(const QString& fileName) {
    const QImage image = platform::imaging::readImage(fileName);
    return image.isNull() ? nullptr : Bitmap::fromImage(image);
}

// The shapes are in output coordinates. Masks 3 and 4 start at 0, 0 with the shorter side, which
// matches the square that VideoLayoutFor cuts for them.
GeometryPtr CameraMask(const TRVideoLayout& l, int mask) {
    const float w = float(l.CameraW), h = float(l.CameraH);
    const float s = float(std::min(l.CameraW, l.CameraH));
    switch (mask) {
    case 1: {
        const float r = float(CameraCornerRadius(l.CameraW, l.CameraH));
        return Geometry::roundedRectangle({RectF{0, 0, w, h}, r, r});
    }
    case 2:
        return Geometry::ellipse({{w / 2, h / 2}, w / 2, h / 2});
    case 3:
        return Geometry::ellipse({{s / 2, s / 2}, s / 2, s / 2});
    case 4:
        return Geometry::rectangle({0, 0, s, s});
    default:
        return Geometry::rectangle({0, 0, w, h});
    }
}

} // namespace

TRVideoCompositor::TRVideoCompositor(const TRVideoRecorderOptions& options)
    : FData(options), FLayout(VideoLayoutFor(options)) {}

TRVideoCompositor::~TRVideoCompositor() = default;

bool TRVideoCompositor::InitGraphics() {
    if (!FLayout.Video)
        return false;
    FFactory = Factory::create();
    FTargetBitmap = Bitmap::create({uint32_t(FLayout.VideoW), uint32_t(FLayout.VideoH)},
                                   {AlphaMode::Ignore, 96, 96, BitmapOptions::Target});
    auto context = DeviceContext::create(FFactory);
    if (!FTargetBitmap || !context)
        return false;
    context->setTarget(FTargetBitmap);
    if (FLayout.Screen && !(FScreenBitmap = CreatePicture(FData.ScreenWidth, FData.ScreenHeight)))
        return false;
    if (FLayout.Camera && !(FCameraBitmap = CreatePicture(FData.CameraWidth, FData.CameraHeight)))
        return false;
    // FContext is set only after the target and the needed source bitmaps exist, so an earlier
    // failure leaves it untouched. It has to be set before InitCamera and CreateEffect, which
    // create effects through it.
    FContext = std::move(context);
    const auto shaders = CompiledShaders();
    if (FLayout.Camera)
        InitCamera();
    LoadLogo();
    // An effect is registered with the factory before it is created by its id. A lens that could
    // not be created does not fail the start; DrawCursorEffect then skips it.
    TRCEMagnify::RegisterEffect(*FFactory, shaders);
    m_magnifyeffect = CreateEffect(CLSID_CEMagnify);
    TRCEFisheyelens::RegisterEffect(*FFactory, shaders);
    m_fisheyelenseffect = CreateEffect(CLSID_CEFisheyelens);
    return true;
}

EffectPtr TRVideoCompositor::CreateEffect(const QUuid& id) {
    return FContext->createEffect(id);
}

void TRVideoCompositor::InitCamera() {
    m_camerageom = CameraMask(FLayout, FData.CameraMask);
    if (FData.CameraBorderWidth > 0)
        m_camerabrush = SolidColorBrush::create(ColorFromTColor(FData.CameraBorderColor));
    const float k = float(FData.CameraScale + 1) / 10;
    // A flip mirrors within the output, not within the camera picture: x becomes VideoW - x, so at
    // a width of 640 the point 100 lands on 540.
    const Matrix3x2 flipH =
        FData.CameraFlipH ? Matrix3x2{-1, 0, 0, 1, float(FLayout.VideoW), 0} : Matrix3x2{};
    const Matrix3x2 flipV =
        FData.CameraFlipV ? Matrix3x2{1, 0, 0, -1, 0, float(FLayout.VideoH)} : Matrix3x2{};
    TRCEChromakey::RegisterEffect(*FFactory, CompiledShaders());
    m_chromakeyeffect = CreateEffect(CLSID_CEChromakey);
    // The keyed picture is drawn at its own size, so the scale goes into the matrix.
    const Matrix3x2 scale =
        FData.CameraChroma && m_chromakeyeffect ? Matrix3x2::scale(k, k) : Matrix3x2{};
    // Scaling comes before the flips because the flips' offsets are in output pixels and must not
    // be scaled themselves.
    m_cameramatrix = scale * flipH * flipV;
    if (FData.CameraBack)
        FBackground.Open(FData.CameraBackFile);
    FBackdrop = std::make_unique<TRCameraBackdrop>(FFactory);
}

void TRVideoCompositor::LoadLogo() {
    // Cleared first, so a logo that is switched off, missing or unreadable leaves no bitmap and
    // ComposeFrame draws none.
    FLogoBitmap.reset();
    if (FData.Logo && !FData.LogoFileName.isEmpty() && QFileInfo(FData.LogoFileName).isFile())
        FLogoBitmap = DecodeImage(FData.LogoFileName);
}

// Effects 1 and 2 take FScreenBitmap as their input, so with them a new picture has to be copied
// into that bitmap; otherwise holding the shared picture is enough.
bool TRVideoCompositor::LensReadsScreen() const {
    return FData.CursorEffect && (FData.CEId == 1 || FData.CEId == 2);
}

// When nothing newer was posted, TakeNewer gives null and the picture already held stays in use,
// so the frame repeats it.
void TRVideoCompositor::ReadSourceFrames(TRScreenSlot* screen, const TRBufferThread* camera) {
    if (screen)
        if (std::shared_ptr<const uint8_t> picture = screen->TakeNewer(FScreenSeen))
            HoldScreenPicture(std::move(picture));
    ReadPicture(camera, FCameraBitmap, FCameraSeen);
}

void TRVideoCompositor::SetScreenPicture(const uint8_t* picture) {
    if (!picture || !FScreenBitmap)
        return;
    CopyPicture(picture, FScreenBitmap);
    // Let go only after the copy, and FScreenPixels is moved to the bitmap at once, since it may
    // still point into the released picture.
    FScreenPicture.reset();
    FScreenPixels = FScreenBitmap->image().constBits();
}

void TRVideoCompositor::HoldScreenPicture(std::shared_ptr<const uint8_t> picture) {
    if (!picture || !FScreenBitmap)
        return;
    if (LensReadsScreen()) {
        SetScreenPicture(picture.get());
        return;
    }
    // Holding the shared pointer keeps the pixels alive and unchanged for as long as FScreenPixels
    // refers to them, until the next picture replaces it.
    FScreenPicture = std::move(picture);
    FScreenPixels = FScreenPicture.get();
}

void TRVideoCompositor::SetCameraPicture(const uint8_t* picture) {
    CopyPicture(picture, FCameraBitmap);
}

// The pointer refers to the target bitmap itself, so the next ComposeFrame overwrites what it
// shows; null until the compositor is ready.
const uint8_t* TRVideoCompositor::OutputData() const {
    return Ready() ? FTargetBitmap->image().constBits() : nullptr;
}

void TRVideoCompositor::ComposeFrame(int ATime, TRCursorSource* cursor) {
    if (!Ready())
        return;
    DeviceContext& dc = *FContext;
    const Matrix3x2 remembered = dc.transform();
    // The screen covers the whole output opaquely: copying it in replaces clearing and
    // drawing it.
    if (FLayout.Screen)
        CopyScreenIn();
    // Drawing begins after the direct pixel copy, so the pointer, camera and logo land on top of
    // the screen.
    dc.beginDraw();
    dc.setTransform({});
    if (FLayout.Screen)
        DrawScreen(ATime, cursor);
    else
        dc.clear(ColorFromTColor(FData.OutputBkColor));
    if (FLayout.Camera)
        DrawCamera(ATime);
    if (FLogoBitmap)
        DrawLogo();
    dc.endDraw();
    dc.setTransform(remembered);
}

void TRVideoCompositor::CopyScreenIn() {
    // Before the first picture arrives FScreenPixels is null, and the compositor's own bitmap
    // stands in for it.
    const uint8_t* pixels = FScreenPixels ? FScreenPixels : FScreenBitmap->image().constBits();
    // The source pitch follows the full screen width, not the output's: a screen 1367 wide has
    // rows of 5468 bytes, of which 1366 pixels are copied.
    const size_t pitch = size_t(FData.ScreenWidth) * 4;
    QImage& target = FTargetBitmap->image();
    uint8_t* bits = target.bits();
    const qsizetype targetPitch = target.bytesPerLine();
    // The output is the screen cut to even sides: every output row is a screen row. One
    // thread copies: the copy is bound by memory, and waking helpers for it every frame would
    // cost more than it saves.
    for (int y = 0; y < FLayout.VideoH; ++y)
        copyOpaque(reinterpret_cast<uint32_t*>(bits + y * targetPitch),
                   reinterpret_cast<const uint32_t*>(pixels + size_t(y) * pitch),
                   size_t(FLayout.VideoW));
}

void TRVideoCompositor::DrawScreen(int ATime, TRCursorSource* cursor) {
    TCursorRecord sample, left, right;
    TPointerShape shape;
    // Without a cursor source, or while it has too few samples, the screen is left as copied, with
    // no effects, clicks or pointer.
    if (!cursor || !cursor->GetCursor(ATime, sample, shape, left, right))
        return;
    const PointF at{float(sample.Position.x()), float(sample.Position.y())};
    // The effect goes first because a lens redraws part of the screen from FScreenBitmap and would
    // cover click rings and the pointer drawn before it.
    if (FData.CursorEffect)
        DrawCursorEffect(at);
    if (FData.LeftClick)
        DrawClick(ATime, left, FData.LEColor, FData.LEOpacity, FData.LESize, FData.LEThickness,
                  FData.LEDuration);
    if (FData.RightClick)
        DrawClick(ATime, right, FData.REColor, FData.REOpacity, FData.RESize, FData.REThickness,
                  FData.REDuration);
    if (FData.ShowCursor)
        DrawCursorImage(at, shape);
}

void TRVideoCompositor::DrawCursorEffect(PointF at) {
    const bool magnifier = FData.CEId == 1, fisheye = FData.CEId == 2;
    if (!magnifier && !fisheye) {
        DrawCursorHighlight(*FContext, at, FData.CESize, FData.CESize, FData.CEColor,
                            FData.CEOpacity);
        return;
    }
    const EffectPtr& lens = magnifier ? m_magnifyeffect : m_fisheyelenseffect;
    if (!lens)
        return;
    lens->setInput(0, FScreenBitmap);
    if (magnifier)
        SetMagnifyLens(*lens, at, FData.CEZoom, FData.CESize);
    else
        SetFisheyeLens(*lens, at, FData.CEZoom, FData.CESize);
    // Outside its radius a lens leaves the picture as it is: only the lens's square is drawn.
    std::optional<RectL> area;
    // The square reaches one pixel past the rounded-up radius: a size of 50 gives r = 51 and a
    // side of 103. With a size of 0 or less the area stays unset and the drawing is not limited to
    // a square.
    if (FData.CESize > 0) {
        const int r = int(std::ceil(FData.CESize)) + 1;
        area = RectL::fromXYWH(int(at.x) - r, int(at.y) - r, 2 * r + 1, 2 * r + 1);
    }
    FContext->drawImage(*lens, {}, area, Interpolation::Cubic);
}

void TRVideoCompositor::DrawClick(int ATime, const TCursorRecord& click, uint32_t color,
                                  float opacity, float size, float thickness, float duration) {
    // The ring depends on the click's age: a click at 1200 ms seen in a frame at 1450 ms is 250 ms
    // old. No ring returned means nothing is drawn.
    const auto ring = ClickRingAt(float(ATime - click.Time), size, thickness, duration, opacity);
    if (ring)
        DrawClickRing(*FContext, {float(click.Position.x()), float(click.Position.y())}, *ring,
                      color);
}

void TRVideoCompositor::DrawCursorImage(PointF at, const TPointerShape& shape) {
    const int w = int(shape.Width), h = int(shape.Height);
    const int pitch = std::max(int(shape.Pitch), w * 4);
    // The last row needs only its pixels, not a full pitch: 32 × 32 with a pitch of 256 needs 256
    // × 31 + 128 = 8064 bytes. A hidden pointer, with sides of 0, also ends here.
    if (w <= 0 || h <= 0 || shape.PointerShapeBuffer.size() < qsizetype(pitch) * (h - 1) + w * 4)
        return;
    // The bitmap is kept between frames and made anew only when the shape's size changes; its
    // pixels are refreshed each time.
    if (!FCursorBitmap || FCursorBitmap->pixelSize().width != uint32_t(w) ||
        FCursorBitmap->pixelSize().height != uint32_t(h))
        FCursorBitmap = CreatePicture(w, h);
    if (!FCursorBitmap)
        return;
    // The shapes are stored with straight alpha; the engine draws premultiplied pixels.
    const QImage straight(reinterpret_cast<const uchar*>(shape.PointerShapeBuffer.constData()), w,
                          h, pitch, QImage::Format_ARGB32);
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    FCursorBitmap->copyFromMemory(premultiplied.constBits(), int(premultiplied.bytesPerLine()));
    // ScaleCursor is a percentage, and the hot spot scales with the picture so that it stays on
    // the pointer's position: at 150, a hot spot of 10 moves the left edge from 400 to 385.
    const float s = FData.ScaleCursor / 100;
    const float x = at.x - float(shape.HotSpot.x()) * s, y = at.y - float(shape.HotSpot.y()) * s;
    FContext->drawBitmap(*FCursorBitmap, RectF::fromXYWH(x, y, float(w) * s, float(h) * s), 1,
                         Interpolation::Cubic);
}

// The layer is pushed while the transform is still the identity that ComposeFrame set, so the mask
// stays in output coordinates whatever flip or scale the camera picture gets.
void TRVideoCompositor::DrawCamera(int ATime) {
    DeviceContext& dc = *FContext;
    LayerParameters layer;
    layer.geometricMask = m_camerageom;
    layer.maskAntialiasMode = AntialiasMode::Aliased;
    layer.opacity = CameraOpacityFor(FData.CameraOpacity);
    dc.pushLayer(layer);
    if (FData.CameraChroma && m_chromakeyeffect) {
        // The backdrop is drawn before the camera matrix is set, so it is masked and faded with
        // the camera but neither flipped nor scaled by it.
        DrawCameraBackground(ATime);
        Effect& key = *m_chromakeyeffect;
        key.setInput(0, FCameraBitmap);
        SetChromaKey(key, FData.CameraChTol, FData.CameraChColor);
        // This shift is applied after the flip, so its sign turns with it. With a camera 320 wide,
        // a side of 240 and CameraX -40, the flip puts the picture at -80 to 240, and +40 centres
        // it at -40 to 280.
        const float tx = FData.CameraFlipH ? -float(FLayout.CameraX) : float(FLayout.CameraX);
        const float ty = FData.CameraFlipV ? -float(FLayout.CameraY) : float(FLayout.CameraY);
        dc.setTransform(m_cameramatrix * Matrix3x2::translation(tx, ty));
        dc.drawImage(key, {}, {}, Interpolation::Cubic);
    } else {
        // On this path the matrix holds flips alone, since InitCamera adds the scale under the
        // same condition as the keyed path; the target rectangle does the scaling.
        dc.setTransform(m_cameramatrix);
        dc.drawBitmap(*FCameraBitmap,
                      RectF::fromXYWH(float(FLayout.CameraX), float(FLayout.CameraY),
                                      float(FLayout.CameraW), float(FLayout.CameraH)),
                      1, Interpolation::Cubic);
    }
    dc.setTransform({});
    // The stroke is centred on the mask's outline and the layer clips its outer half, so the width
    // is doubled: a border of 4 is stroked at 8 and shows 4.
    if (m_camerabrush)
        dc.drawGeometry(*m_camerageom, *m_camerabrush, 2 * float(FData.CameraBorderWidth));
    dc.popLayer();
}

void TRVideoCompositor::DrawCameraBackground(int ATime) {
    if (!FData.CameraBack || !FBackdrop)
        return;
    const BitmapPtr background = FBackground.Frame(ATime);
    FBackdrop->Draw(*FContext, background, !FBackground.IsVideo(), FLayout.VideoW, FLayout.VideoH,
                    FData.CameraBackScaleMode, FData.CameraBackBlur);
}

// Drawn after the camera's layer is popped, so the camera's mask and opacity do not touch the
// logo. The caller has checked that FLogoBitmap exists.
void TRVideoCompositor::DrawLogo() {
    const auto size = FLogoBitmap->pixelSize();
    const QRect r =
        LogoRect(int(size.width), int(size.height), FLayout.VideoW, FLayout.VideoH, FData);
    FContext->drawBitmap(
        *FLogoBitmap,
        RectF::fromXYWH(float(r.left()), float(r.top()), float(r.width()), float(r.height())),
        LogoOpacityFor(FData.LogoOpacity), Interpolation::Cubic);
}
