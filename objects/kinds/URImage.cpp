/*
 * Loads a picture or SVG from the project's temporary folder and renders it into the object's
 * bitmap. UpdateBitmap drives each frame: PrepareMedia builds a chain of image steps and notes how
 * the result must be clipped, then DrawMedia draws fill, picture, text and pointer in that order.
 * When the chain changes nothing, FBitmap is pointed at FMediaBitmap and the drawing is skipped,
 * with the object's own bitmap parked in FOwnBitmap until the next frame. The pointer's positions
 * travel beside the image and go through the same fit and zoom, so they stay on the same spot of
 * the picture.
 */
#include "objects/kinds/URImage.h"

#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URTempFolders.h"
#include "graphics/URDX12Base.h"
#include "graphics/UREffectGroup.h"
#include "graphics/URPropChromaKey.h"
#include "graphics/URPropColorAdjust.h"
#include "graphics/URPropEffect.h"
#include "graphics/URPropFlipOpacity.h"
#include "graphics/URPropZoomAndPan.h"
#include "objects/URObjectText.h"
#include "objects/URPropCursor.h"
#include "objects/URPropDrawing.h"
#include "objects/URPropMask.h"
#include "objects/URPropPlacement.h"
#include "objects/kinds/URMediaHooks.h"
#include "platform/imaging/ImageFile.h"
#include "platform/render/BuiltinEffects.h"
#include "platform/render/ContextState.h"
#include "platform/render/StandardEffects.h"
#include "platform/system/Clock.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace platform::render;

namespace {

bool GroupChecked(const TRPropBase* group) {
    return group && group->Checked();
}

QString LowerSuffix(const QString& fileName) {
    return QFileInfo(fileName).suffix().toLower();
}

// Metafiles have no decoder here; they are refused like an unreadable picture.
bool IsMetafile(const QString& suffix) {
    return suffix == QStringLiteral("emf") || suffix == QStringLiteral("wmf");
}

// Scales first, then shifts, and cuts towards zero: x = 100 with a scale of 0.5 and a shift of 10
// gives 60.
QPoint MapFit(QPoint p, float sx, float sy, float dx, float dy) {
    return QPoint(int(std::trunc(dx + float(p.x()) * sx)), int(std::trunc(dy + float(p.y()) * sy)));
}

// Moves a point away from the zoom's centre by the zoom factor, then adds the pan. With the centre
// at 200, a zoom of 2 and no pan, x = 300 becomes 400: its distance from the centre grows from 100
// to 200.
QPoint MapZoom(QPoint p, float zoom, const TRZoomAndPanPlace& place) {
    return QPoint(
        int(std::trunc(float(p.x()) + (float(p.x()) - place.cx) * (zoom - 1) + place.dx)),
        int(std::trunc(float(p.y()) + (float(p.y()) - place.cy) * (zoom - 1) + place.dy)));
}

// The fit's scale after the animation of a change of the media's Scale switch.
float AnimatedScale(float s, float p) {
    // A positive p runs from the fitted scale to 1, a negative one from 1 to the fitted scale at
    // -1, and 0 means no animation. For s = 0.5, p = 0.25 gives 0.625, p = -0.25 gives 0.875 and p
    // = -1 gives 0.5.
    if (p > 0)
        return s + (1 - s) * p;
    if (p < 0)
        return (1 - s) * p + 1;
    return s;
}

// Whether `r` lands unturned on whole pixels under `toDevice`: clipping to those pixels then
// keeps exactly the pixels an aliased mask of the rectangle keeps.
bool OnWholePixels(const Matrix3x2& toDevice, const RectF& r) {
    const RectF device = toDevice.transformRect(r);
    const auto whole = [](float v) { return v == std::round(v); };
    // The comparison is exact on purpose: an edge even slightly off a whole pixel needs the layer,
    // as a plain clip might then keep other pixels than the mask.
    return toDevice.m12 == 0 && toDevice.m21 == 0 && whole(device.left) && whole(device.top) &&
           whole(device.right) && whole(device.bottom);
}

// The pointer shape as premultiplied rows of width x 4 bytes, read row by row with its own
// pitch; empty when the buffer is shorter than its rows say.
QImage PointerImage(const TPointerShape& shape) {
    const qsizetype rows = qsizetype(shape.Height);
    // Both tests must precede the QImage, which reads the buffer in place and does not know its
    // length.
    if (shape.Pitch < shape.Width * 4 || shape.PointerShapeBuffer.size() < rows * shape.Pitch)
        return {};
    const QImage straight(reinterpret_cast<const uchar*>(shape.PointerShapeBuffer.constData()),
                          int(shape.Width), int(shape.Height), qsizetype(shape.Pitch),
                          QImage::Format_ARGB32);
    // The conversion makes a copy of the pixels, so the result does not depend on the shape's
    // buffer afterwards.
    return straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QString ImageFileFilter(bool withSvg) {
    const QString svgAll = withSvg ? QStringLiteral("*.svg;") : QString();
    // This list serves twice in the first entry, as the text shown and as the pattern, so that the
    // two cannot differ. Each entry is a text and a pattern parted by a bar.
    const QString all = QStringLiteral("*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;") +
                        svgAll + QStringLiteral("*.webp;*.heic;*.heif");
    return QStringLiteral("All (") + all + QStringLiteral(")|") + all +
           QStringLiteral("|GIF Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|"
                          "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|"
                          "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|"
                          "Metafiles (*.wmf)|*.wmf|") +
           (withSvg ? QStringLiteral("Scalable Vector Graphics (*.svg)|*.svg|") : QString()) +
           QStringLiteral("WebP (*.webp)|*.webp|"
                          "High Efficiency Image File Format (*.heic;*.heif)|*.heic;*.heif");
}

int GetImageFrameCount(const QString& fileName) {
    // An unreadable file counts as one frame, so callers get at least 1.
    return std::max(platform::imaging::imageFrameCount(fileName), 1);
}

TRImage::TRImage(TRProject* project, TRObjectType type) : TRDrawable(project, type) {
    FObjectName = QStringLiteral("Image ") + QString::number(FObjectId);
    // The fill starts switched off. Switched on, it makes NeedsLayer answer yes and so rules out
    // showing the media as it is.
    FMediaName.clear();
    if (TRPropBase* fill = GetProperty(ptBackgroundFill, true))
        fill->SetChecked(false);
}

TRImage::~TRImage() = default;

// Makes nothing here, so DrawPointer stops at its null test unless FCursorBitmap has been made
// elsewhere.
void TRImage::CreateCursorBitmap(int, int) {}

bool TRImage::OpenMedia() {
    // Both forms are dropped first, so a failed open leaves no earlier picture behind. On success
    // exactly one is set: FSVG for an SVG, whose bitmap RasterizeSVG makes later, else
    // FMediaBitmap.
    FMediaBitmap.reset();
    FSVG.reset();
    if (!FProject)
        return false;
    // The two parts are simply joined, so TempFolder has to end with its separator.
    const QString path = FProject->TempFolder + FMediaName;
    if (FMediaName.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const QString suffix = LowerSuffix(path);
    if (suffix == QStringLiteral("svg")) {
        FSVG = std::make_unique<TD2DSVG>();
        FSVG->LoadFromFile(path);
        if (FSVG->GetWidth() > 0 && FSVG->GetHeight() > 0)
            return true;
        FSVG.reset();
        return false;
    }
    if (IsMetafile(suffix))
        return false;
    FMediaBitmap = Bitmap::fromImage(platform::imaging::readImage(path));
    return FMediaBitmap != nullptr;
}

bool TRImage::LoadMedia(const QString& fileName, std::int32_t& width, std::int32_t& height,
                        const QString&) {
    width = 0;
    height = 0;
    // A path that is not an existing file leads to the file dialog. Cancelling it returns false
    // with a size of 0 x 0 and no error message.
    const QString chosen = QFileInfo(fileName).isFile()
                               ? fileName
                               : ChooseMediaFile(ImageFileFilter(IsSVGSupported()));
    if (chosen.isEmpty())
        return false;
    const QString name = QFileInfo(chosen).fileName();
    bool result = false;
    if (FProject && !FProject->TempFolder.isEmpty()) {
        // The object's id and the tick count keep copies apart when two objects load files of the
        // same name, or one object loads a file again later.
        FMediaName = QStringLiteral("m%1_%2_%3")
                         .arg(FObjectId)
                         .arg(platform::system::tickCount())
                         .arg(FilterFileNameChars(name));
        result = CopyIntoTempFolder(chosen, FProject->TempFolder, FMediaName) && OpenMedia();
    }
    if (result) {
        if (EnsurePropertiesPageHook)
            EnsurePropertiesPageHook(otImage);
        // An SVG has no bitmap yet at this point, so its size comes from the drawing itself,
        // rounded to whole pixels.
        const QSize size =
            FSVG ? QSize(int(std::lround(FSVG->GetWidth())), int(std::lround(FSVG->GetHeight())))
                 : QSize(int(FMediaBitmap->pixelSize().width),
                         int(FMediaBitmap->pixelSize().height));
        if (auto* placement = Get<TRPropPlacement>(ptPlacement, true)) {
            placement->FSize = size;
            placement->FOriginalSize = size;
            placement->FAspectRatio = true;
        }
        width = size.width();
        height = size.height();
    } else {
        ShowMediaError(QStringLiteral("Cannot open ") + name + QStringLiteral(" file."));
    }
    return result;
}

// Draws the SVG at the size it is shown at, so it stays sharp instead of being enlarged as a
// bitmap. For whole sizes FitToPlacement then finds nothing left to scale. The bitmap is kept as
// long as its size stays the same.
void TRImage::RasterizeSVG(const TRPropPlacement& placement) {
    const QSizeF scaled = placement.GetScaledSize();
    // Rounds to whole pixels with a minimum of 1, as a bitmap needs some area: 0.4 gives 1 and
    // 100.6 gives 101.
    const auto side = [](double v) { return std::uint32_t(v < 1 ? 1 : std::lround(v)); };
    const SizeU size{side(scaled.width()), side(scaled.height())};
    if (FMediaBitmap && FMediaBitmap->pixelSize() == size)
        return;
    FMediaBitmap = Bitmap::create(size, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    DeviceContext* dc = D2DContext.get();
    if (!FMediaBitmap || !dc)
        return;
    const ContextStateGuard guard(*dc);
    dc->setTarget(FMediaBitmap);
    dc->beginDraw();
    dc->clear({0, 0, 0, 0});
    // Stays the identity when Scale is off: the SVG is then drawn at its own size from the top
    // left corner.
    Matrix3x2 transform;
    auto* media = Get<TRPropFlipOpacity>(ptFlipOpacity);
    if (media && media->FScale && FSVG->GetWidth() > 0 && FSVG->GetHeight() > 0) {
        const float p = media->ScaleProcAnimation;
        transform = Matrix3x2::scale(AnimatedScale(float(scaled.width()) / FSVG->GetWidth(), p),
                                     AnimatedScale(float(scaled.height()) / FSVG->GetHeight(), p));
    }
    dc->setTransform(transform);
    FSVG->Draw();
    dc->endDraw();
}

void TRImage::UpdateBitmap() {
    DeviceContext* dc = SceneContext();
    auto* placement = Get<TRPropPlacement>(ptPlacement);
    if (!dc || !placement)
        return;
    // The bitmap of our own comes back when the last frame showed the media as it is.
    if (FOwnBitmap)
        FBitmap = std::move(FOwnBitmap);
    // The result is the inset of the picture within the bitmap, used below as the shift of the
    // drawing's origin.
    const float bs = CreateBitmaps(false);
    if (!FBitmap)
        return;
    // Must come before beginDraw below, as it opens and closes a drawing of its own on another
    // target.
    if (FSVG)
        RasterizeSVG(*placement);
    const ContextStateGuard guard(*dc);
    dc->setTarget(FBitmap);
    dc->beginDraw();
    dc->setTransform(Matrix3x2::translation(bs, bs));
    const QRectF r = placement->GetZeroBoundsRect();
    std::optional<MediaDraw> media;
    if (FMediaBitmap)
        media = PrepareMedia(*dc, *placement, r);
    if (media && ShowsMediaAsIs(*media)) {
        // Cleared and drawn over, our bitmap would hold exactly the media's pixels.
        dc->endDraw();
        // FBitmap and FMediaBitmap are now the same bitmap. The swap at the start of the next call
        // undoes this; without it, that frame would be drawn over the media itself.
        FOwnBitmap = std::move(FBitmap);
        FBitmap = FMediaBitmap;
        return;
    }
    // Cleared only now, since the shortcut above does not need it.
    dc->clear({0, 0, 0, 0});
    if (media)
        DrawMedia(*dc, *media, r);
    dc->endDraw();
    if (FBitmapBorder)
        UpdateBitmapBorder(r, GetProperty(ptMask));
}

ImagePtr TRImage::Annotated() {
    auto* drawing = Get<TRPropDrawing>(ptDrawing);
    // Returns the media bitmap itself when there is nothing to draw, since ShowsMediaAsIs compares
    // pointers to see that no step changed it.
    if (!GroupChecked(drawing) || !drawing->HasPoints())
        return FMediaBitmap;
    std::int32_t drawTime = DrawEverything;
    // Strokes appear over time only during playback or export; otherwise the whole drawing is
    // shown.
    if (drawing->FAnimate && (ScenePlaybackActive() || (FProject && FProject->Exporting))) {
        const double speed = MediaSpeed() ? MediaSpeed()->Speed() : 1000;
        // A speed of 1000 is normal. At 2000, a playhead 1500 past the start gives a draw time of
        // 3000.
        drawTime = std::int32_t(
            std::nearbyint(speed * (FTimePosition - GetCurrentTransfTimeStart()) / 1000));
    }
    drawing->DrawTo(FMediaBitmap, drawTime, FMediaDrawing);
    return FMediaDrawing ? ImagePtr(FMediaDrawing) : ImagePtr(FMediaBitmap);
}

TRImage::CursorSteps TRImage::CursorSample() {
    CursorSteps cursor;
    cursor.Group = Get<TRPropCursor>(ptCursor);
    if (!CursorReader || !GroupChecked(cursor.Group) || CursorReader->FNrCursors <= 0)
        return cursor;
    cursor.Time = GetMediaTime(FTimePosition);
    cursor.On = CursorReader->GetCursor(cursor.Time, cursor.State);
    // The positions are copied out so that fit and zoom can move them, while State keeps the
    // values as read.
    cursor.Pointer = cursor.State.Cursor.Position;
    cursor.Left = cursor.State.LastLCcursor.Position;
    cursor.Right = cursor.State.LastRCcursor.Position;
    return cursor;
}

ImagePtr TRImage::FitToPlacement(ImagePtr image, const TRPropPlacement& placement, Fit& fit) {
    const float mw = float(FMediaBitmap->pixelSize().width);
    const float mh = float(FMediaBitmap->pixelSize().height);
    const QSizeF scaled = placement.GetScaledSize();
    // Nothing to scale or shift: the image goes back untouched, which keeps the pointer test in
    // ShowsMediaAsIs possible, and fit keeps its initial values.
    if (scaled.width() == mw && scaled.height() == mh)
        return image;
    auto* media = Get<TRPropFlipOpacity>(ptFlipOpacity);
    if (media && media->FScale && SceneEffect(m_scaleEffect, effects::Scale)) {
        const float p = media->ScaleProcAnimation;
        fit.sx = AnimatedScale(float(scaled.width()) / mw, p);
        fit.sy = AnimatedScale(float(scaled.height()) / mh, p);
        m_scaleEffect->setInput(0, image);
        m_scaleEffect->setValue(effects::ScaleAmount, Vector2{fit.sx, fit.sy});
        m_scaleEffect->setValue(effects::ScaleInterpolation, uint32_t(Interpolation::Cubic));
        image = m_scaleEffect->output();
        fit.Fitted = true;
        // Without an animation the scaled picture fills the placement exactly and needs no shift.
        if (p == 0)
            return image;
        // During the animation the picture is larger or smaller than the placement and is kept
        // centred. A width of 1000 shown at 500 with p = 0.5 has a scale of 0.75, so it is 750
        // wide and shifted by -125.
        fit.dx = std::trunc((float(scaled.width()) - mw * fit.sx) / 2);
        fit.dy = std::trunc((float(scaled.height()) - mh * fit.sy) / 2);
    } else {
        // Unscaled media is centred at its own size: 400 pixels in a width of 300 shift by -50,
        // and the clip in DrawMedia cuts both sides.
        fit.dx = std::trunc((float(scaled.width()) - mw) / 2);
        fit.dy = std::trunc((float(scaled.height()) - mh) / 2);
    }
    if (!SceneEffect(affineTransform, effects::AffineTransform2D))
        return image;
    affineTransform->setInput(0, image);
    affineTransform->setValue(effects::AffineMatrix, Matrix3x2::translation(fit.dx, fit.dy));
    return affineTransform->output();
}

ImagePtr TRImage::ZoomAndPan(ImagePtr image, QSizeF shown, const Fit& fit, CursorSteps& cursor) {
    auto* zoom = Get<TRPropZoomAndPan>(ptZoomAndPan);
    if (!GroupChecked(zoom))
        return image;
    // The image coming in has the shown size once it was scaled, else still the media's own size.
    const QSizeF bitmap =
        fit.Fitted ? shown
                   : QSizeF(FMediaBitmap->pixelSize().width, FMediaBitmap->pixelSize().height);
    TRZoomAndPanPlace place;
    image = zoom->Draw(image, float(shown.width()), float(shown.height()), float(bitmap.width()),
                       float(bitmap.height()), place);
    // Must follow Draw, which fills in place. The positions have been through MapFit by now, so
    // both are in the same coordinates.
    if (cursor.On)
        for (QPoint* p : {&cursor.Pointer, &cursor.Left, &cursor.Right})
            *p = MapZoom(*p, zoom->FZoom, place);
    return image;
}

ImagePtr TRImage::ColorSteps(ImagePtr image, QSizeF shown) {
    // The key comes first, so it compares colours that the adjustment has not yet changed.
    if (auto* key = Get<TRPropChromaKey>(ptChromaKey); GroupChecked(key))
        image = key->Draw(image);
    if (auto* colour = Get<TRPropColorAdjust>(ptColorAdjust); GroupChecked(colour))
        image = colour->Draw(image);
    TRPropBase* effect = GetProperty(ptEffect);
    // Effects refused here are applied later by FamilySteps. The test also covers null and the
    // type, which the cast below relies on.
    if (EffectInBitmap(effect))
        image = static_cast<TRPropEffect*>(effect)->Draw(
            image, TREffectPlace{float(shown.width()) / 2, float(shown.height()) / 2, true, 0, 0});
    return image;
}

// Needs a non-null group, which both callers ensure by testing cursor.On. The pointer's effect
// comes first and the click effects work on its result.
ImagePtr TRImage::CursorDistortions(ImagePtr image, const CursorSteps& cursor, const Fit& fit) {
    const TRPropCursor& group = *cursor.Group;
    const TCursorState& s = cursor.State;
    image = group.DrawCursorEffect(image, fit.sx, fit.sy, cursor.Pointer.x(), cursor.Pointer.y());
    // A time of -1 means there was no such click. Otherwise the effect gets the time since the
    // click: 200 for a click at 4800 seen at 5000.
    if (s.LastLCTime != -1)
        image = group.DrawLeftClickEffect(image, fit.sx, fit.sy, cursor.Left.x(), cursor.Left.y(),
                                          cursor.Time - s.LastLCTime);
    if (s.LastRCTime != -1)
        image = group.DrawRightClickEffect(image, fit.sx, fit.sy, cursor.Right.x(),
                                           cursor.Right.y(), cursor.Time - s.LastRCTime);
    return image;
}

void TRImage::DrawPointer(DeviceContext& dc, const CursorSteps& cursor, const Fit& fit) {
    // The image is null and the result is dropped here; the picture itself already went through
    // these steps in PrepareMedia.
    CursorDistortions(nullptr, cursor, fit);
    const TPointerShape& shape = cursor.State.Pointer;
    CreateCursorBitmap(int(shape.Width), int(shape.Height));
    if (!FCursorBitmap || shape.Width == 0 || shape.Height == 0)
        return;
    const QImage pixels = PointerImage(shape);
    if (pixels.isNull() ||
        !FCursorBitmap->copyFromMemory(pixels.constBits(), int(pixels.bytesPerLine())))
        return;
    const float k = cursor.Group->FScaleCursor / 100;
    // The hot spot is scaled along with the shape, so it stays on the pointer's position. With k =
    // 2, a fit of 0.5, the pointer at 200, a hot spot at 10 and a width of 32, the shape runs from
    // 190 to 222.
    const float left = float(cursor.Pointer.x()) - float(shape.HotSpot.x()) * k * fit.sx;
    const float top = float(cursor.Pointer.y()) - float(shape.HotSpot.y()) * k * fit.sy;
    dc.drawBitmap(*FCursorBitmap,
                  RectF{left, top, left + float(shape.Width) * k * fit.sx,
                        top + float(shape.Height) * k * fit.sy},
                  1, Interpolation::Cubic);
}

TRImage::MediaDraw TRImage::PrepareMedia(const DeviceContext& dc, const TRPropPlacement& placement,
                                         const QRectF& r) {
    // Comes first because it may change FMediaBitmap, and everything below takes its size from
    // that; the null test therefore follows it.
    UpdateMediaFrame();
    MediaDraw draw;
    if (!FMediaBitmap)
        return draw;
    ImagePtr image = Annotated();
    const float mw = float(FMediaBitmap->pixelSize().width);
    const float mh = float(FMediaBitmap->pixelSize().height);
    draw.Cursor = CursorSample();
    CursorSteps& cursor = draw.Cursor;
    auto* media = Get<TRPropFlipOpacity>(ptFlipOpacity);
    if (GroupChecked(media))
        image = media->DrawFlip(image, mw, mh);
    image = FitToPlacement(image, placement, draw.MediaFit);
    // The points move from media to fitted coordinates here, before ZoomAndPan moves them on. In
    // the other order the zoom's centre would not match them.
    if (cursor.On)
        for (QPoint* p : {&cursor.Pointer, &cursor.Left, &cursor.Right})
            *p = MapFit(*p, draw.MediaFit.sx, draw.MediaFit.sy, draw.MediaFit.dx, draw.MediaFit.dy);
    const QSizeF shown = placement.GetScaledSize();
    image = ColorSteps(ZoomAndPan(image, shown, draw.MediaFit, cursor), shown);
    auto* mask = Get<TRPropMask>(ptMask);
    // A square rectangle clips exactly as the rectangle the picture is drawn in.
    draw.Masked = GroupChecked(mask) && !mask->IsPlainRectangle();
    // Decided once and stored, so that ShowsMediaAsIs and DrawMedia act on the same answer.
    draw.Layered = NeedsLayer(dc, cursor, draw.Masked, r);
    // True only when the picture's rectangle covers exactly the media's pixels from 0, 0. An inset
    // of 4 for a border already makes it false.
    draw.Whole = dc.deviceTransform().transformRect(ToRectF(r)) == RectF{0, 0, mw, mh};
    // Follows the zoom, because it uses the final pointer positions, and comes before the opacity,
    // so that the distortions fade with the picture.
    if (cursor.On)
        image = CursorDistortions(image, cursor, draw.MediaFit);
    if (GroupChecked(media))
        image = media->DrawOpacity(image);
    draw.Image = std::move(image);
    return draw;
}

bool TRImage::ShowsMediaAsIs(const MediaDraw& draw) const {
    // The same pointer proves that no step replaced the image. The remaining tests make sure that
    // the media bitmap can stand in for our own: no layer, same area, same size, 96 dpi and
    // premultiplied alpha.
    return draw.Image.get() == FMediaBitmap.get() && !draw.Layered && draw.Whole &&
           FBitmap->pixelSize() == FMediaBitmap->pixelSize() && FMediaBitmap->dpiX() == 96 &&
           FMediaBitmap->dpiY() == 96 && FMediaBitmap->alphaMode() == AlphaMode::Premultiplied;
}

void TRImage::DrawMedia(DeviceContext& dc, const MediaDraw& draw, const QRectF& r) {
    auto* mask = Get<TRPropMask>(ptMask);
    // Masked is set only when the group exists and is switched on, so mask is not null here.
    // Should it give no geometry, the plain rectangle serves, both as clip and as the area of the
    // fill.
    GeometryPtr clip = draw.Masked ? mask->GetGeometry(r, -1) : nullptr;
    if (!clip)
        clip = Geometry::rectangle(ToRectF(r));
    if (draw.Layered)
        dc.pushLayer(LayerParameters{RectF::infinite(), clip, AntialiasMode::Aliased, {}, 1});
    else
        dc.pushAxisAlignedClip(ToRectF(r));
    // The fill goes beneath the picture and shows through where that is transparent or does not
    // reach.
    if (auto* fill = dynamic_cast<TRBrushSource*>(GetProperty(ptBackgroundFill));
        fill && GetProperty(ptBackgroundFill)->Checked())
        if (const BrushPtr brush = fill->Brush(float(r.right()), float(r.bottom()), false))
            dc.fillGeometry(*clip, *brush);
    if (draw.Image)
        dc.drawImage(*draw.Image, {}, {}, Interpolation::Cubic);
    const QRectF text = mask ? mask->GetTextRectangle(r) : r;
    // Text lies over the picture and the pointer over the text. Both are drawn before the pop, so
    // the clip cuts them as well.
    PaintObjectText(*this, ToRectF(text));
    if (draw.Cursor.On)
        DrawPointer(dc, draw.Cursor, draw.MediaFit);
    // The pop has to match the push above, so it depends on the same flag.
    if (draw.Layered)
        dc.popLayer();
    else
        dc.popAxisAlignedClip();
}

// A plain clip is enough only for a bare picture on whole pixels. The answer also stops
// ShowsMediaAsIs from taking its shortcut when a pointer, mask, fill or text would add or remove
// pixels.
bool TRImage::NeedsLayer(const DeviceContext& dc, const CursorSteps& cursor, bool masked,
                         const QRectF& r) {
    return cursor.On || masked || GroupChecked(GetProperty(ptBackgroundFill)) ||
           HasObjectText(*this) || !OnWholePixels(dc.deviceTransform(), ToRectF(r));
}
