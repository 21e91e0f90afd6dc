#pragma once
// Shape and text objects: the outline of the Shape group filled with the Background group,
// stroked by the border, with the text of a text object laid out inside; an inverted effect or
// "Colorize" acts on the finished content clipped to the outline.

#include "objects/kinds/URDrawable.h"

class TRShape : public TRDrawable {
public:
    TRShape(TRProject* project, TRObjectType type);
    void UpdateBitmap() override;

protected:
    TRSceneFamily SceneFamily() const override { return {}; }
    // Without a scene-side effect the steps (the border laid over the content) depend on the
    // bitmaps alone: a still shape's are worked out once.
    platform::render::ImagePtr FamilySteps(platform::render::ImagePtr image, float w,
                                           float h) override;

private:
    // Fills `outline` (and lays the text over it, or cuts the glyphs out of the fill when the
    // text erases the background) on the current target.
    void DrawContent(platform::render::DeviceContext& dc, const QRectF& r,
                     const platform::render::GeometryPtr& outline);
    // Everything the bitmaps are drawn from: the groups, the eased position between two
    // keyframes, the times the text reads (the project time only when ObjectTextReadsTime) and
    // the bitmaps drawn into. The same state draws the same pixels.
    QByteArray DrawnState();

    // The state the bitmaps hold, empty when unknown: a still object is drawn once.
    QByteArray FDrawnState;
    // The family's steps over the bitmaps of FStepsState, as pixels.
    platform::render::ImagePtr FSteps;
    QByteArray FStepsState;
};

// A shape with a Text group that cannot be switched off.
class TRText : public TRShape {
public:
    TRText(TRProject* project, TRObjectType type);
};
