/*
 * Paints an object's fill and text into bitmaps and repeats the work only when something they
 * depend on has changed. UpdateBitmap builds a byte key with DrawnState, compares it with the key
 * of the last drawing and, on a difference, draws the content, runs an in-bitmap effect over it
 * and renews the border. FamilySteps reuses its flattened image under the same key, so it counts
 * on UpdateBitmap having run first. Whatever newly affects the pixels must enter the key, or the
 * old picture stays.
 */
#include "objects/kinds/URShape.h"

#include "graphics/URPropEffect.h"
#include "objects/URDrawnState.h"
#include "objects/URObjectText.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropShape.h"
#include "objects/URPropText.h"
#include "platform/render/ContextState.h"
#include "platform/render/TileImage.h"

#include <limits>

using namespace platform::render;

namespace {

constexpr float NewShapeRoundness = 0.1f;

bool TextErasesBackground(TRObject& object) {
    auto* text = object.Get<TRPropText>(ptText);
    return text && text->FBrushStyle == brsEraseBackGround;
}

// Falls back to the plain rectangle when the group is no shape source or yields no geometry,
// because DrawContent dereferences the outline without a check.
GeometryPtr Outline(TRPropBase* shape, const QRectF& r) {
    auto* source = dynamic_cast<TRShapeSource*>(shape);
    GeometryPtr g = source ? source->GetGeometry(r, -1) : nullptr;
    return g ? g : Geometry::rectangle(ToRectF(r));
}

QRectF TextRectangle(TRPropBase* shape, const QRectF& r) {
    auto* group = dynamic_cast<TRPropShape*>(shape);
    return group ? group->GetTextRectangle(r) : r;
}

// The layer's bounds are infinite, so the mask alone clips.
LayerParameters MaskedBy(GeometryPtr mask, const Matrix3x2& maskTransform = {}) {
    return LayerParameters{RectF::infinite(), std::move(mask), AntialiasMode::Aliased,
                           maskTransform, 1};
}

} // namespace

TRShape::TRShape(TRProject* project, TRObjectType type) : TRDrawable(project, type) {
    FObjectName = QStringLiteral("Shape ") + QString::number(FObjectId);
    for (TRPropertyType checked : {ptBackgroundFill, ptBackgroundBorder})
        if (TRPropBase* group = GetProperty(checked, true))
            group->SetChecked(true);
    if (auto* shape = Get<TRPropShape>(ptShape, true))
        shape->FRoundness = NewShapeRoundness;
}

TRText::TRText(TRProject* project, TRObjectType type) : TRShape(project, type) {
    FObjectName = QStringLiteral("Text ") + QString::number(FObjectId);
    if (TRPropBase* text = GetProperty(ptText, true)) {
        text->SetUseCheckBox(false);
        text->SetExpanded(true);
    }
}

void TRShape::DrawContent(DeviceContext& dc, const QRectF& r, const GeometryPtr& outline) {
    auto* fill = dynamic_cast<TRBrushSource*>(GetProperty(ptBackgroundFill));
    // A fill of a style without a brush (media library, erase background) paints nothing.
    const BrushPtr brush = fill && GetProperty(ptBackgroundFill)->Checked()
                               ? fill->Brush(float(r.right()), float(r.bottom()), false)
                               : nullptr;
    const RectF text = ToRectF(TextRectangle(GetProperty(ptShape), r));
    if (!TextErasesBackground(*this)) {
        if (brush)
            dc.fillGeometry(*outline, *brush);
        PaintObjectText(*this, text);
        return;
    }
    // Erasing text only cuts holes into a fill; with no brush there is nothing to cut, and the
    // text is not drawn either.
    if (!brush)
        return;
    const GeometryPtr glyphs = DrawObjectText(*this, text);
    if (!glyphs)
        return;
    // Exclude leaves the outline minus the glyphs, so the fill below skips the letters and they
    // stay as transparent as the cleared target.
    dc.pushLayer(MaskedBy(outline->combined(*glyphs, CombineMode::Exclude, {}, 1.0f)));
    dc.fillGeometry(*outline, *brush);
    dc.popLayer();
}

QByteArray TRShape::DrawnState() {
    QByteArray state = GroupsState(*this);
    const bool animating = TextAnimationRunning(FProject);
    // The project time only where the text reads it: a still object is drawn once, not for
    // every frame played.
    const qint64 time =
        ObjectTextReadsTime(*this) ? qint64(FTimePosition) : std::numeric_limits<qint64>::min();
    // The bitmaps enter by address: one that was recreated at another address holds none of the
    // old pixels, and the changed key forces a redraw.
    for (const qint64 value :
         {time, qint64(FTimeStart), qint64(FTimeEnd), qint64(GetCurrentTransfTimeStart()),
          qint64(animating), qint64(quintptr(FBitmap.get())), qint64(quintptr(FBitmapBorder.get())),
          qint64(quintptr(FMediaBitmap.get()))})
        state.append(reinterpret_cast<const char*>(&value), sizeof value);
    // Between two keyframes the groups are eased by this position, also where what it makes
    // of them is never saved: an animated object is drawn at every step.
    const float eased = AnimationPosition().value_or(-1);
    // -1 stands for having no eased position.
    state.append(reinterpret_cast<const char*>(&eased), sizeof eased);
    return state;
}

ImagePtr TRShape::FamilySteps(ImagePtr image, float w, float h) {
    const TRPropBase* effect = GetProperty(ptEffect);
    // An effect applied outside the bitmap bypasses the cache, as does an empty key, which means
    // UpdateBitmap has drawn nothing yet.
    if ((effect && effect->Checked() && !EffectInBitmap(effect)) || FDrawnState.isEmpty())
        return TRDrawable::FamilySteps(std::move(image), w, h);
    if (FSteps && FStepsState == FDrawnState)
        return FSteps;
    const ImagePtr steps = TRDrawable::FamilySteps(image, w, h);
    // Getting the same image back means no step added anything, so there is nothing worth
    // flattening.
    if (!steps || steps == image)
        return steps;
    const RectL bounds = steps->bounds();
    // Rendering to pixels over the image's own bounds keeps its offset, so the flattened copy lies
    // where the steps did.
    FSteps = TileImage::create(steps->render(bounds), bounds);
    FStepsState = FDrawnState;
    return FSteps;
}

void TRShape::UpdateBitmap() {
    DeviceContext* dc = SceneContext();
    auto* placement = Get<TRPropPlacement>(ptPlacement);
    if (!dc || !placement)
        return;
    TRPropBase* effect = GetProperty(ptEffect);
    const bool effectPass = EffectInBitmap(effect);
    // Has to come before DrawnState, whose key includes the addresses of the bitmaps made here.
    const float bs = CreateBitmaps(effectPass);
    if (!FBitmap)
        return;
    QByteArray state = DrawnState();
    if (state == FDrawnState)
        return;
    FDrawnState = std::move(state);
    const ContextStateGuard guard(*dc);
    const QRectF r = placement->GetZeroBoundsRect();
    TRPropBase* shape = GetProperty(ptShape);
    const bool pixelate =
        effectPass && static_cast<TRPropEffect*>(effect)->FEffectName == QStringLiteral("Pixelate");
    // With an effect pass the content goes to FMediaBitmap first, and FBitmap then receives the
    // effect's result.
    dc->setTarget(effectPass ? FMediaBitmap : FBitmap);
    dc->beginDraw();
    dc->setTransform(Matrix3x2::translation(bs, bs));
    dc->clear({0, 0, 0, 0});
    // Pixelating the whole rectangle keeps the outline sharp: it clips afterwards.
    DrawContent(*dc, r, pixelate ? Geometry::rectangle(ToRectF(r)) : Outline(shape, r));
    dc->endDraw();
    if (effectPass) {
        dc->setTarget(FBitmap);
        dc->beginDraw();
        dc->setTransform({});
        dc->clear({0, 0, 0, 0});
        if (FMediaBitmap) {
            const SizeU m = FMediaBitmap->pixelSize();
            // The effect is given half the bitmap's size, for example 320 and 180 for 640 by 360
            // pixels.
            const ImagePtr image = static_cast<TRPropEffect*>(effect)->Draw(
                FMediaBitmap, TREffectPlace{float(m.width) / 2, float(m.height) / 2, true, 0, 0});
            // This pass draws with the identity transform, so the mask carries the margin itself:
            // with bs at 4, an outline corner at 0,0 lands at 4,4, where the first pass put it.
            dc->pushLayer(MaskedBy(Outline(shape, r), Matrix3x2::translation(bs, bs)));
            if (image)
                dc->drawImage(*image, {}, {}, Interpolation::Cubic);
            dc->popLayer();
        }
        dc->endDraw();
    }
    UpdateBitmapBorder(r, shape);
}
