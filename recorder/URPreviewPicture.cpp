/*
 * Composes the webcam preview into an offscreen bitmap and hands it back as an image. Compose has
 * Prepare size the target and upload the camera frame, then draws either the plain camera or,
 * through ComposeVideo, the masked, mirrored and optionally keyed overlay. All steps draw through
 * one device context and share FTarget and FCamera, so the drawing methods rely on Prepare having
 * succeeded. The background source and its start time outlive a call, which lets a background
 * video go on from one picture to the next.
 */
#include "recorder/URPreviewPicture.h"

#include "graphics/URCEChromakey.h"
#include "graphics/URCursorEffects.h"
#include "graphics/URCustomEffects.h"
#include "platform/render/Brush.h"
#include "platform/render/Geometry.h"
#include "platform/system/Clock.h"
#include "recorder/URPreviewGeometry.h"

#include <algorithm>
#include <cmath>

using namespace platform::render;

namespace {

// The mask in a W × H preview; the circle and the square stand centred in it.
GeometryPtr PreviewMask(int mask, float W, float H) {
    const float side = std::min(W, H);
    switch (mask) {
    case cmRectangle:
        return Geometry::rectangle({0, 0, W, H});
    case cmRoundRect: {
        const float r = float(CameraCornerRadius(int(W), int(H)));
        return Geometry::roundedRectangle({RectF{0, 0, W, H}, r, r});
    }
    case cmEllipse:
        return Geometry::ellipse({{W / 2, H / 2}, W / 2, H / 2});
    case cmCircle:
        return Geometry::ellipse({{W / 2, H / 2}, side / 2, side / 2});
    case cmSquare:
        // In a 320 × 180 preview side is 180, so the square starts at x = (320 − 180) / 2 = 70 and
        // y = 0.
        return Geometry::rectangle(RectF::fromXYWH((W - side) / 2, (H - side) / 2, side, side));
    // An unlisted mask gives null, on which ComposeVideo returns at once and leaves the cleared,
    // transparent picture.
    default:
        return nullptr;
    }
}

// Left-right and top-bottom mirroring within the preview.
Matrix3x2 Mirror(const TRCameraOverlayValues& look, float W, float H) {
    // Negating x alone would throw the picture off the left edge; adding W brings it back: with W
    // = 320, x = 20 lands on 300.
    const Matrix3x2 flipH = look.FlipH ? Matrix3x2{-1, 0, 0, 1, W, 0} : Matrix3x2{};
    const Matrix3x2 flipV = look.FlipV ? Matrix3x2{1, 0, 0, -1, 0, H} : Matrix3x2{};
    return flipH * flipV;
}

// A null bitmap matches no size, so the first call creates it.
bool SameSize(const BitmapPtr& bitmap, int width, int height) {
    return bitmap && bitmap->pixelSize().width == uint32_t(width) &&
           bitmap->pixelSize().height == uint32_t(height);
}

} // namespace

TRPreviewPicture::TRPreviewPicture(TClock clock)
    : FClock(clock ? std::move(clock) : TClock(platform::system::monotonicMilliseconds)),
      FFactory(Factory::create()), FContext(DeviceContext::create(FFactory)), FBackdrop(FFactory) {
    // The effect has to be registered with the factory before the context can create it by its
    // CLSID.
    TRCEChromakey::RegisterEffect(*FFactory, CompiledShaders());
    FChromaKey = FContext->createEffect(CLSID_CEChromakey);
}

TRPreviewPicture::~TRPreviewPicture() = default;

void TRPreviewPicture::CleanUpBackgroundMemory() {
    FBackdrop.Forget();
    FBackground.Close();
}

bool TRPreviewPicture::Prepare(const QImage& camera, QSize size) {
    if (camera.isNull() || size.isEmpty())
        return false;
    if (!SameSize(FTarget, size.width(), size.height()))
        FTarget = Bitmap::create({uint32_t(size.width()), uint32_t(size.height())},
                                 {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    if (!SameSize(FCamera, camera.width(), camera.height()))
        FCamera = Bitmap::create({uint32_t(camera.width()), uint32_t(camera.height())});
    if (!FTarget || !FCamera)
        return false;
    // Both formats named here are already 32 bits a pixel and are uploaded without conversion. The
    // row length goes along because the rows of a QImage may be padded.
    const QImage pixels = camera.format() == QImage::Format_ARGB32_Premultiplied ||
                                  camera.format() == QImage::Format_RGB32
                              ? camera
                              : camera.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return FCamera->copyFromMemory(pixels.constBits(), int(pixels.bytesPerLine()));
}

const QImage& TRPreviewPicture::Compose(const QImage& camera, QSize size,
                                        const TRPreviewScene& scene) {
    if (!Prepare(camera, size))
        return FNone;
    DeviceContext& dc = *FContext;
    dc.setTarget(FTarget);
    dc.setTransform({});
    dc.beginDraw();
    // The target is reused while the size stays the same, so without clearing, the last picture
    // would remain outside the mask.
    dc.clear({0, 0, 0, 0});
    if (scene.VideoMode)
        ComposeVideo(scene);
    else // the plain camera over the whole window
        dc.drawBitmap(*FCamera, RectF::fromXYWH(0, 0, float(size.width()), float(size.height())), 1,
                      Interpolation::Cubic);
    dc.endDraw();
    dc.setTransform({});
    return FTarget->image();
}

void TRPreviewPicture::ComposeVideo(const TRPreviewScene& scene) {
    DeviceContext& dc = *FContext;
    const TRCameraOverlayValues& look = scene.Look;
    const SizeU size = FTarget->pixelSize();
    const float W = float(size.width), H = float(size.height);
    const GeometryPtr mask = PreviewMask(look.Mask, W, H);
    if (!mask)
        return;
    // Filled before the layer is pushed, so the camera's opacity does not thin this colour: it
    // shows through a half-transparent camera.
    if (!scene.ScreenRecorded)
        dc.fillGeometry(*mask, *SolidColorBrush::create(ColorFromTColor(scene.OutputBkColor)));
    LayerParameters layer;
    layer.geometricMask = mask;
    layer.maskAntialiasMode = AntialiasMode::Aliased;
    layer.opacity = CameraOpacityFor(look.Opacity);
    dc.pushLayer(layer);
    const Matrix3x2 mirror = Mirror(look, W, H);
    // Without a created effect the camera is drawn unkeyed instead.
    if (look.Chroma && FChromaKey) {
        DrawKeyedCamera(look, mirror);
    } else {
        dc.setTransform(mirror);
        dc.drawBitmap(*FCamera, RectF::fromXYWH(0, 0, W, H), 1, Interpolation::Cubic);
    }
    // The outline is already in preview coordinates, so mirror and scale must be off. It is
    // stroked before popLayer because the mask cuts the outer half: a BorderWidth of 3 strokes 6
    // and leaves 3.
    dc.setTransform({});
    if (look.BorderWidth > 0) // centred on the outline: the inner half is the visible ring
        dc.drawGeometry(*mask, *SolidColorBrush::create(ColorFromTColor(look.BorderColor)),
                        2 * float(look.BorderWidth));
    dc.popLayer();
}

void TRPreviewPicture::DrawKeyedCamera(const TRCameraOverlayValues& look, const Matrix3x2& mirror) {
    DeviceContext& dc = *FContext;
    // The background goes first, since the keyed camera is laid over it.
    if (look.Back)
        DrawBackground(look);
    else
        CleanUpBackgroundMemory();
    SetChromaKey(*FChromaKey, look.ChromaTolerance, look.ChromaColor);
    FChromaKey->setInput(0, FCamera);
    // The keyed picture has the camera's own size: the scale brings it to the preview's.
    const SizeU target = FTarget->pixelSize(), camera = FCamera->pixelSize();
    // The scale must come before the mirror, whose offset is in preview units: a 640 × 480 camera
    // in a 320 × 240 preview is halved, then flipped about a width of 320.
    dc.setTransform(Matrix3x2::scale(float(target.width) / float(camera.width),
                                     float(target.height) / float(camera.height)) *
                    mirror);
    dc.drawImage(*FChromaKey, {}, {}, Interpolation::Cubic);
}

void TRPreviewPicture::DrawBackground(const TRCameraOverlayValues& look) {
    // This runs for each keyed picture with a background, so the name before and after Open tells
    // whether the file changed. Only then does the clock restart; restarting it every time would
    // hold a video at its beginning.
    const QString opened = FBackground.FileName();
    if (!FBackground.Open(look.BackFile))
        return;
    if (FBackground.FileName() != opened)
        FBackgroundStart = FClock();
    const auto elapsed = int64_t(std::llround(FClock() - FBackgroundStart));
    const SizeU size = FTarget->pixelSize();
    FBackdrop.Draw(*FContext, FBackground.Frame(elapsed), !FBackground.IsVideo(), int(size.width),
                   int(size.height), look.BackScaleMode, look.BackBlur);
}
