#include "objects/URObjectText.h"

#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URPropProjectSize.h"
#include "core/URScenePaint.h"
#include "core/URUtils.h"
#include "graphics/URCustomText.h"
#include "graphics/URDX12Base.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropText.h"
#include "objects/URPropTextAnimation.h"
#include "objects/URPropTextPath.h"
#include "platform/render/Brush.h"
#include "platform/render/Text.h"

#include <algorithm>

using namespace platform::render;

bool TextAnimationRunning(const TRProject* project) {
    return ScenePlaybackActive() || (project && project->Exporting);
}

namespace {

bool LaidAlongCurve(int pathType) {
    return pathType == tpCircle || pathType == tpEllipse || pathType == tpSpiral;
}

TextFormatPtr ObjectTextFormat(const TRPropText& text, int pathType, float scale) {
    auto format = TextFormat::create({text.FFontName, text.FBold ? 700 : 400,
                                      text.FItalic ? FontStyle::Italic : FontStyle::Normal,
                                      text.FFontSize * scale});
    if (!format)
        return nullptr;
    format->setTextAlignment(textAlignmentFromByte(text.FAlignmentH));
    const bool curve = LaidAlongCurve(pathType);
    format->setParagraphAlignment(curve ? ParagraphAlignment::Near
                                        : paragraphAlignmentFromByte(text.FAlignmentV));
    format->setWordWrapping(curve ? WordWrapping::NoWrap : WordWrapping::Wrap);
    return format;
}

// How far a margin may move a side of the text box, and how far the bend may go, as the text
// routine uses them: a file may hold any value, and beyond these the text lies far outside
// every picture while its path would cost ever more to measure.
constexpr float MaxMarginReach = 4 * MaxProjectSide;
constexpr float MaxPathAdjust = 2;

float Margin(float value) {
    return std::clamp(value, -MaxMarginReach, MaxMarginReach);
}

RectF MarginRect(const RectF& rect, const TRPropTextPath& path) {
    RectF r{rect.left + Margin(path.FMLeft), rect.top + Margin(path.FMTop),
            rect.right - Margin(path.FMRight), rect.bottom - Margin(path.FMBottom)};
    if (r.right <= r.left)
        r.right = r.left + 1;
    if (r.bottom <= r.top)
        r.bottom = r.top + 1;
    return r;
}

} // namespace

bool HasObjectText(TRObject& object) {
    auto* text = object.Get<TRPropText>(ptText);
    return text && text->Checked() && !text->FText.trimmed().isEmpty() &&
           object.Get<TRPropTextPath>(ptTextPath) &&
           object.Get<TRPropTextAnimation>(ptTextAnimation);
}

bool ObjectTextReadsTime(TRObject& object) {
    if (!HasObjectText(object))
        return false;
    const auto* text = object.Get<TRPropText>(ptText);
    return text->FBrushStyle == brsMediaLibrary ||
           (TextAnimationRunning(object.Project()) &&
            object.GetProperty(ptTextAnimation)->Checked()) ||
           object.ExpandTimeVariables(text->FText) != text->FText;
}

GeometryPtr DrawObjectText(TRObject& object, const RectF& rect) {
    if (!D2DContext || !HasObjectText(object))
        return nullptr;
    auto* text = object.Get<TRPropText>(ptText);
    auto* path = object.Get<TRPropTextPath>(ptTextPath);
    auto* animation = object.Get<TRPropTextAnimation>(ptTextAnimation);
    const auto* placement = object.Get<TRPropPlacement>(ptPlacement);
    const TextFormatPtr format =
        ObjectTextFormat(*text, path->FPathType, placement ? placement->FScale : 1);
    if (!format)
        return nullptr;
    const RectF box = MarginRect(rect, *path);
    const TextLayoutBoxPtr layout = TextLayoutBox::create(object.ExpandTimeVariables(text->FText),
                                                          format, box.width(), box.height());
    layout->setUnderline(text->FUnderline);
    layout->setStrikethrough(text->FStrike);

    TRCustomTextRenderer renderer;
    renderer.m_Erase = text->FBrushStyle == brsEraseBackGround;
    renderer.FillBrush = text->Brush(rect.right, rect.bottom, false, object.Project());
    renderer.OffsetOnPath = path->FOffset;
    renderer.PathRect = renderer.destRect = box;
    renderer.PathType = path->FPathType;
    renderer.PathAdjust = std::clamp(path->FAdjust, -MaxPathAdjust, MaxPathAdjust);
    renderer.m_Underline = text->FUnderline;
    renderer.m_UnderlineBrush = text->FUnderlineTC ? renderer.FillBrush : text->UnderlineBrush();
    renderer.m_Strike = text->FStrike;
    renderer.m_StrikeBrush = text->FStrikeTC ? renderer.FillBrush : text->StrikeBrush();
    renderer.letter_height = text->FFontSize;
    renderer.Current_Time = object.TimePosition() - object.GetCurrentTransfTimeStart();
    renderer.propTextAnimation = TextAnimationRunning(object.Project()) ? animation : nullptr;

    const PointF origin{0, box.top};
    if (text->FOutlineSize != 0) {
        renderer.OutlineSize = text->FOutlineSize;
        renderer.OutlineBrush = text->OutlineBrush();
        layout->draw(renderer, D2DContext.get(), origin);
        renderer.ResetCounters();
        renderer.OutlineSize = 0;
        renderer.OutlineBrush.reset();
    }
    layout->draw(renderer, D2DContext.get(), origin);
    return renderer.m_Geometry;
}

void PaintObjectText(TRObject& object, const RectF& layoutRect) {
    DrawObjectText(object, layoutRect);
}

void InstallObjectTextPainter() {
    ObjectTextPainter = PaintObjectText;
}
