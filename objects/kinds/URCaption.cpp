/*
 * Lays out one caption near the bottom of the canvas and paints it in the project's closed-caption
 * style. PaintOnScene builds the layout in CaptionBox, fills the window rectangle, then the bands
 * from CaptionBands, and last draws the text, so each step covers the one before. The style (font,
 * colours, opacities, alignment) belongs to the project, while the text, bold and italic belong to
 * the object. The sound side is inherited from TRAudio, and SpeechOn gates each of its three
 * overrides.
 */
#include "objects/kinds/URCaption.h"

#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "core/URScenePaint.h"
#include "graphics/URCursorEffects.h"
#include "graphics/URCustomCaption.h"
#include "objects/URObjectText.h"
#include "objects/URPropCaption.h"
#include "objects/URPropClosedCaptioning.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Text.h"

using namespace platform::render;

namespace {

constexpr float PadX = 10; // the bands' padding beside the text
constexpr float PadY = 5;  // and above and below it

// The padded rectangle behind the whole text.
RectF WholeTextRect(const TextMetrics& m, const RectF& box) {
    // The top is measured up from the box's bottom, which holds only because PaintOnScene aligns
    // the text to the bottom. With a bottom of 525 and a text 40 high the rectangle runs from 480
    // to 530.
    const float left = box.left + m.left - PadX;
    return {left, box.bottom - m.height - PadY,
            left + m.widthIncludingTrailingWhitespace + 2 * PadX, box.bottom + PadY};
}

} // namespace

// A 1920 x 1080 canvas gives -672 to 672 across and 0 to 525 down, where the canvas edge is at
// 540.
RectF CaptionBox(std::int32_t width, std::int32_t height) {
    return {-0.35f * float(width), 0, 0.35f * float(width), float(height) / 2 - 15};
}

std::vector<RectF> CaptionBands(const TextLayoutBox& layout, const RectF& box) {
    const TextMetrics metrics = layout.metrics();
    if (metrics.lineCount == 1)
        return {WholeTextRect(metrics, box)};
    const std::vector<LineMetrics> lines = layout.lineMetrics();
    std::vector<RectF> bands;
    int position = 0;
    // The position counts characters from the start of the text and marks where the current line
    // begins.
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineMetrics& line = lines[i];
        const int visible = line.length - line.trailingWhitespaceLength;
        if (visible > 0) {
            const TextPositionHit first = layout.hitTestTextPosition(position);
            const TextPositionHit last = layout.hitTestTextPosition(position + visible - 1);
            // An odd bidi level means right to left. The hit point is then the character's right
            // edge, so the padding changes sign and the last character's width is subtracted
            // instead of added.
            const bool firstRtl = first.bidiLevel % 2 != 0, lastRtl = last.bidiLevel % 2 != 0;
            RectF band;
            band.left = box.left + first.point.x + (firstRtl ? PadX : -PadX);
            // The padding goes by line index, not by band: when the first line is blank, the
            // second line's band still gets no padding above.
            band.top = box.top + first.point.y - (i == 0 ? PadY : 0);
            band.bottom =
                box.top + first.point.y + line.height + (i + 1 == lines.size() ? PadY : 0);
            band.right = lastRtl ? box.left + last.point.x - last.width - PadX
                                 : box.left + last.point.x + last.width + PadX;
            bands.push_back(band);
        }
        // Blank lines are counted as well, otherwise the hit tests of the lines after them would
        // look up the wrong characters.
        position += line.length;
    }
    return bands;
}

TRCaption::TRCaption(TRProject* project, TRObjectType type) : TRAudio(project, type) {
    FObjectName = QStringLiteral("Caption ") + QString::number(FObjectId);
    SetFlags(false, FCanResizeTimeline, false, false);
    FTrIn->SetChecked(false);
    FTrOut->SetChecked(false);
}

QString TRCaption::GetText() const {
    // The look-up only reads the keyframes (and refreshes the interpolated cache).
    const auto* caption =
        dynamic_cast<const TRPropCaption*>(const_cast<TRCaption*>(this)->GetProperty(ptCaption));
    return caption ? caption->FCaption : QString();
}

// A missing caption group counts as on, so the object then behaves as plain audio. With the group,
// both the switch and usable speech audio are required.
bool TRCaption::SpeechOn() {
    const auto* caption = Get<TRPropCaption>(ptCaption);
    return !caption || (caption->FTTS && caption->FTTSAudioOk);
}

void TRCaption::PaintWaveForm() {
    if (SpeechOn())
        TRAudio::PaintWaveForm();
}

void TRCaption::PlayAudio() {
    if (SpeechOn())
        TRAudio::PlayAudio();
}

void TRCaption::AddAudioToVideoExporter(TRAudioExporter& exporter) {
    if (SpeechOn())
        TRAudio::AddAudioToVideoExporter(exporter);
}

void TRCaption::PaintOnScene(bool, bool) {
    DeviceContext* dc = SceneContext();
    if (!dc || !FProject || FTimePosition < FTimeStart || FTimePosition > FTimeEnd)
        return;
    const auto* style =
        dynamic_cast<const TRPropClosedCaptioning*>(FProject->GetProperty(ptClosedCaptioning));
    const auto* caption = Get<TRPropCaption>(ptCaption);
    if (!style || !style->Checked() || !caption || caption->FCaption.isEmpty())
        return;
    std::int32_t width = 0, height = 0;
    FProject->GetProjectSize(width, height);
    const RectF box = CaptionBox(width, height);
    auto format = TextFormat::create({style->FFontName, caption->FBold ? 700 : 400,
                                      caption->FItalic ? FontStyle::Italic : FontStyle::Normal,
                                      style->FFontSize});
    if (!format)
        return;
    // Far puts the last line at the bottom of the box, so longer captions grow upwards.
    // WholeTextRect depends on this.
    format->setParagraphAlignment(ParagraphAlignment::Far);
    format->setTextAlignment(textAlignmentFromByte(style->FAlignmentH));
    format->setWordWrapping(WordWrapping::Wrap);
    const TextLayoutBoxPtr layout = TextLayoutBox::create(ExpandTimeVariables(caption->FCaption),
                                                          format, box.width(), box.height());
    if (!layout)
        return;
    // The window lies behind the whole text, and the bands are then filled over it. For a single
    // line both cover the same rectangle.
    if (style->FWindowOpacity > 0)
        dc->fillRectangle(WholeTextRect(layout->metrics(), box),
                          *SolidColorBrush::create(ColorFromTColor(style->FWindowColor),
                                                   style->FWindowOpacity / 100));
    if (style->FBackOpacity > 0) {
        const auto back =
            SolidColorBrush::create(ColorFromTColor(style->FBackColor), style->FBackOpacity / 100);
        for (const RectF& band : CaptionBands(*layout, box))
            dc->fillRectangle(band, *back);
    }
    TRCustomCaptionRenderer renderer;
    renderer.FillBrush = SolidColorBrush::create(ColorFromTColor(style->FFontColor));
    renderer.OutlineBrush = SolidColorBrush::create(ColorFromTColor(style->FOutlineColor));
    // The outlined pass goes first and the pass with size 0 on top, so that the stroke does not
    // cover the plain letters.
    if (style->FOutlineSize > 0) {
        renderer.OutlineSize = style->FOutlineSize;
        layout->draw(renderer, dc, {box.left, box.top});
    }
    renderer.OutlineSize = 0;
    layout->draw(renderer, dc, {box.left, box.top});
}
