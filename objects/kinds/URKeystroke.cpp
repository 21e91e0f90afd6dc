/*
 * Draws a keyboard shortcut as a row of key caps into the object's bitmap and plays or mixes a
 * click to go with it. For painting, KeystrokeRow turns the stored hotkey into caps measured in
 * key units, PlaceKeyRow turns those units into pixels for the badge rectangle, and DrawKeys walks
 * the row from left to right. For sound, playback and export each open the click file lazily
 * through their own object, ClickPlayer or ClickReader, and both go through SoundingGroup, which
 * yields nothing while the sound effect is off. Both also hold the click back until a checked
 * transition in has ended.
 */
#include "objects/kinds/URKeystroke.h"

#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "core/URUtils.h"
#include "media/UAudioPlayer.h"
#include "media/UAudioReader.h"
#include "media/URAudioExporter.h"
#include "objects/URPropBackgroundFill.h"
#include "objects/URPropKeystroke.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropShape.h"
#include "platform/render/Brush.h"
#include "platform/render/ContextState.h"
#include "platform/render/Text.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

using namespace platform::render;

namespace {

// Bits tested in TRHotkey::fsModifiers, with the values of the Win32 MOD_ALT, MOD_CONTROL and
// MOD_SHIFT flags. Any other bit set there draws no cap.
constexpr std::uint32_t ModAlt = 1, ModCtrl = 2, ModShift = 4;
constexpr float Margin = 10;
// The export mixes on a grid of 30 frames per second.
constexpr std::int64_t MixGridPS = 30;

struct TRCapFonts {
    TextFormatPtr Plus, Normal, Small;
};

// Returns null when the format cannot be created, so DrawKeys checks each font before it draws
// with it.
TextFormatPtr CaptionFormat(int weight, float size, ParagraphAlignment paragraph) {
    const std::shared_ptr<TextFormat> format =
        TextFormat::create({QStringLiteral("Segoe UI"), weight, FontStyle::Normal, size});
    if (format) {
        format->setTextAlignment(TextAlignment::Center);
        format->setParagraphAlignment(paragraph);
        format->setWordWrapping(WordWrapping::NoWrap);
    }
    return format;
}

// The "+" sits on the row's bottom line; captions are centred.
TRCapFonts CapFonts(float unit) {
    // The sizes follow the key unit, so captions grow with their caps: a unit of 100 pixels gives
    // 90 for the plus, 70 for normal and 35 for small captions.
    return {CaptionFormat(700, 0.9f * unit, ParagraphAlignment::Far),
            CaptionFormat(400, 0.7f * unit, ParagraphAlignment::Center),
            CaptionFormat(400, 0.35f * unit, ParagraphAlignment::Center)};
}

void DrawCaption(DeviceContext& dc, const QString& text, const TextFormatPtr& format,
                 const RectF& box, const Brush& brush) {
    if (const TextLayoutBoxPtr layout =
            TextLayoutBox::create(text, format, box.width(), box.height()))
        dc.drawTextLayout({box.left, box.top}, *layout, brush, true);
}

// Splits a 0xRRGGBB value into channels from 0 to 1 with full opacity; 0x1E1E1E gives 30 / 255,
// about 0.118, in each.
ColorF Grey(std::uint32_t rgb) {
    return {float((rgb >> 16) & 0xFF) / 255, float((rgb >> 8) & 0xFF) / 255,
            float(rgb & 0xFF) / 255, 1};
}

BrushPtr GreyBrush(std::uint32_t rgb) {
    return SolidColorBrush::create(Grey(rgb));
}

BrushPtr GreyGradient(PointF from, PointF to, std::vector<std::pair<float, std::uint32_t>> stops) {
    std::vector<GradientStop> list;
    for (const auto& [position, rgb] : stops)
        list.push_back({position, Grey(rgb)});
    return LinearGradientBrush::create(from, to, GradientStopCollection::create(std::move(list)));
}

// A light key of shaded plastic with a raised face.
void DrawClassicCap(DeviceContext& dc, const RectF& c, float unit) {
    const RoundedRect cap{c, 0.05f * unit, 0.05f * unit};
    dc.fillRoundedRectangle(
        cap, *GreyGradient({c.left, c.top}, {c.left, c.bottom}, {{0, 0xD8D8D8}, {1, 0xA3A3A3}}));
    dc.drawRoundedRectangle(cap, *GreyBrush(0x8D8D8D), 1);
    // The raised face is inset by fixed pixels, with the widest strip (10) at the bottom, so more
    // of the darker end of the cap's gradient shows below it. The corner radii, in contrast, scale
    // with the unit.
    const RectF f{c.left + 8, c.top + 7, c.right - 8, c.bottom - 10};
    const RoundedRect face{f, 0.07f * unit, 0.07f * unit};
    dc.fillRoundedRectangle(face, *GreyGradient({f.left, f.top}, {f.right, f.top},
                                                {{0, 0xD7D7D7}, {0.5f, 0xE7E7E7}, {1, 0xD7D7D7}}));
    dc.drawRoundedRectangle(face, *GreyBrush(0xF8F8F8), 0.8f);
}

// Draws the cap of `style` and returns the brush of its caption.
BrushPtr DrawCap(DeviceContext& dc, const QString& style, const RectF& c, float unit,
                 const BrushPtr& contrast) {
    const RoundedRect cap{c, 0.05f * unit, 0.05f * unit};
    if (style == QLatin1String("Classic")) {
        DrawClassicCap(dc, c, unit);
        return GreyBrush(0x000000);
    }
    if (style == QLatin1String("Dark")) {
        dc.fillRoundedRectangle(cap, *GreyBrush(0x1E1E1E));
        dc.drawRoundedRectangle(cap, *GreyBrush(0xE1E1E1), 1);
        return GreyBrush(0xFFFFFF);
    }
    if (style == QLatin1String("Outline"))
        dc.drawRoundedRectangle(cap, *contrast, 3);
    // Outline and any style name not matched above end here. An unmatched name draws no cap at
    // all, just the caption in the contrast colour.
    return contrast;
}

void DrawKeys(DeviceContext& dc, const TRPropKeystroke& k, const QRectF& r, const QColor& under) {
    const TRKeyRow row = KeystrokeRow(k.FKeys);
    const TRKeyRowPlace place = PlaceKeyRow(row.Units, r);
    const float u = place.Unit;
    // Written as a negation so that a NaN unit returns as well as zero or a negative one.
    if (!(u > 0))
        return;
    const TRCapFonts fonts = CapFonts(u);
    const BrushPtr contrast = SolidBrush(ContrastColor(under), 1);
    const float top = place.Top, bottom = top + u;
    float x = place.Left;
    for (std::size_t i = 0; i < row.Keys.size(); ++i) {
        // A plus takes a full unit between two neighbours, which is the width KeystrokeRow added
        // for it; the two must agree or the row is no longer centred. The space is used up even if
        // the font is missing.
        if (i > 0) {
            if (fonts.Plus)
                DrawCaption(dc, QStringLiteral("+"), fonts.Plus, {x, top, x + u, bottom},
                            *contrast);
            x += u;
        }
        const TRKeyCap& key = row.Keys[i];
        const RectF c{x, top, x + u * key.Units, bottom};
        const BrushPtr caption = DrawCap(dc, k.FStyle, c, u, contrast);
        // The caption box ends a tenth of a unit above the cap's bottom, which lifts the centred
        // text by a twentieth of a unit.
        if (fonts.Normal && fonts.Small)
            DrawCaption(dc, key.Caption, key.Small ? fonts.Small : fonts.Normal,
                        {c.left, c.top, c.right, c.bottom - 0.1f * u}, *caption);
        x = c.right;
    }
}

} // namespace

// The width is the sum of the caps plus one unit for each gap. Ctrl + Shift + K gives 1.5 + 2 + 1
// for the caps and 2 for the pluses, 6.5 units in all.
TRKeyRow KeystrokeRow(const TRHotkey& keys) {
    TRKeyRow row;
    if (keys.fsModifiers & ModCtrl)
        row.Keys.push_back({QStringLiteral("Ctrl"), 1.5f, false});
    if (keys.fsModifiers & ModShift)
        row.Keys.push_back({QStringLiteral("Shift"), 2, false});
    if (keys.fsModifiers & ModAlt)
        row.Keys.push_back({QStringLiteral("Alt"), 1.5f, false});
    // Virtual-key codes of digits and letters equal their ASCII digits and capitals, so the code
    // itself serves as the caption.
    if (IsDigitOrLetterKey(keys.vk))
        row.Keys.push_back({QString(QChar(char16_t(keys.vk))), 1, false});
    else if (const TRKeyCaption* caption = FindKeyCaption(keys.vk))
        row.Keys.push_back(
            {QString::fromLatin1(caption->Caption), caption->WidthUnits, caption->SmallCaption});
    // Leaves Units at its default of 1, so PlaceKeyRow never divides by zero for an empty row. It
    // also keeps the unsigned size() - 1 below from wrapping round.
    if (row.Keys.empty())
        return row;
    row.Units = float(row.Keys.size() - 1);
    for (const TRKeyCap& key : row.Keys)
        row.Units += key.Units;
    return row;
}

TRKeyRowPlace PlaceKeyRow(float units, const QRectF& r) {
    const float w = float(r.width()), h = float(r.height());
    // The tighter of width and height decides the unit. Ctrl + K is 3.5 units wide, so a 370 x 120
    // badge gives min(350 / 3.5, 100) = 100 pixels, with the row starting at 10, 10. At 6.5 units
    // the width limits it to about 53.8, and the row is centred vertically.
    const float u = std::min((w - 2 * Margin) / units, h - 2 * Margin);
    return {u, float(r.left()) + (w - u * units - 2 * Margin) / 2 + Margin,
            float(r.top()) + (h - u - 2 * Margin) / 2 + Margin};
}

QColor ContrastColor(const QColor& under) {
    // Dividing by 3.0 keeps the fraction: a channel sum of 375 still gives white, while 376 gives
    // black.
    return (under.red() + under.green() + under.blue()) / 3.0 <= 125 ? Qt::white : Qt::black;
}

TRKeystroke::TRKeystroke(TRProject* project, TRObjectType type) : TRDrawable(project, type) {
    FObjectName = QStringLiteral("Keystroke ") + QString::number(FObjectId);
    FTimeEnd = FTimeStart + 2000;
    FMarker = false;
    FMediaName.clear();
    // The casts give both pointers one type so that they can share the braced list. With the
    // transition in unchecked, the click is due right at FTimeStart.
    for (TRPropTransition* transition :
         {static_cast<TRPropTransition*>(TrIn()), static_cast<TRPropTransition*>(TrOut())})
        if (transition)
            transition->SetChecked(false);
    SetFlags(true, true, true, true);
    if (auto* placement = Get<TRPropPlacement>(ptPlacement, true))
        placement->FSize = placement->FOriginalSize = QSizeF(370, 120);
    if (auto* fill = Get<TRPropBackgroundFill>(ptBackgroundFill, true)) {
        fill->SetChecked(true);
        fill->FColors.SetColor(0, 0x000000, 0, 1);
        fill->FOpacity = 0.25f;
    }
    if (TRPropBase* border = GetProperty(ptBackgroundBorder, true))
        border->SetChecked(false);
    if (auto* shape = Get<TRPropShape>(ptShape, true))
        shape->FRoundness = 0;
}

namespace {

// The click's sound file; empty when there is none.
QString KeystrokeClickFile() {
    // The file name is appended directly, so CursorFolder has to end with a separator.
    const QString click = CursorFolder.isEmpty() ? QString() : CursorFolder + "keystroke.wav";
    return !click.isEmpty() && QFileInfo(click).isFile() ? click : QString();
}

} // namespace

// The player is made when the click is first played, the reader when it is first mixed: a
// badge never played or exported holds neither.
TAudioPlayer* TRKeystroke::ClickPlayer() {
    // The flag is set before the attempt, so a missing or unreadable file is tried once in this
    // object's lifetime and not again on each playback call.
    if (!std::exchange(FPlayerTried, true))
        if (const QString click = KeystrokeClickFile(); !click.isEmpty()) {
            auto player = std::make_unique<TAudioPlayer>();
            if (player->SetFile(click))
                FAudioPlayerK = std::move(player);
        }
    return FAudioPlayerK.get();
}

TAudioReader* TRKeystroke::ClickReader() {
    if (!std::exchange(FReaderTried, true))
        if (const QString click = KeystrokeClickFile(); !click.isEmpty()) {
            auto reader = std::make_unique<TAudioReader>();
            // The reader is kept only if it also accepts the exporter's sample rate and channels
            // at 16 bits; otherwise it is dropped and the badge adds no sound to the export.
            if (reader->OpenFile(click) &&
                reader->SetFormat(TRAudioExporter::SampleRate, TRAudioExporter::Channels, 16))
                FAudioReaderK = std::move(reader);
        }
    return FAudioReaderK.get();
}

// Defined here because the header only forward-declares the player and reader, and unique_ptr
// needs the complete types to delete them.
TRKeystroke::~TRKeystroke() {
    FAudioPlayerK.reset();
    FAudioReaderK.reset();
}

QColor TRKeystroke::BackgroundColor() {
    auto* fill = Get<TRPropBackgroundFill>(ptBackgroundFill);
    return fill && fill->Checked() ? StopColor(fill->FColors.GetColor(0)) : QColor(Qt::black);
}

void TRKeystroke::UpdateBitmap() {
    DeviceContext* dc = SceneContext();
    auto* placement = Get<TRPropPlacement>(ptPlacement);
    if (!dc || !placement)
        return;
    // The returned offset shifts all drawing right and down through the transform below, so the
    // code can work in the placement's own coordinates.
    const float bs = CreateBitmaps(false);
    if (!FBitmap)
        return;
    const ContextStateGuard guard(*dc);
    dc->setTarget(FBitmap);
    dc->beginDraw();
    dc->setTransform(Matrix3x2::translation(bs, bs));
    dc->clear({0, 0, 0, 0});
    const QRectF r = placement->GetZeroBoundsRect();
    TRPropBase* shape = GetProperty(ptShape);
    TRPropBase* fill = GetProperty(ptBackgroundFill);
    auto* outline = dynamic_cast<TRShapeSource*>(shape);
    auto* brushes = dynamic_cast<TRBrushSource*>(fill);
    // The keys do not depend on this fill. With the background unchecked they are drawn on the
    // cleared bitmap, and BackgroundColor reports black, which makes the contrast colour white.
    if (outline && brushes && fill->Checked())
        if (const GeometryPtr g = outline->GetGeometry(r, -1))
            if (const BrushPtr brush = brushes->Brush(float(r.right()), float(r.bottom()), false))
                dc->fillGeometry(*g, *brush);
    if (auto* keys = Get<TRPropKeystroke>(ptKeystroke))
        DrawKeys(*dc, *keys, r, BackgroundColor());
    dc->endDraw();
    UpdateBitmapBorder(r, shape);
}

TRPropKeystroke* TRKeystroke::SoundingGroup() {
    auto* keys = Get<TRPropKeystroke>(ptKeystroke);
    return keys && keys->FSoundEffect ? keys : nullptr;
}

void TRKeystroke::PlayAudio() {
    TRDrawable::PlayAudio();
    TRPropKeystroke* keys = SoundingGroup();
    if (!keys)
        return;
    // This has to come before the range test below, which would return without stopping a click
    // that has run past FTimeEnd.
    if (FAudioPlayerK && FAudioPlayerK->Running()) {
        if (FTimePosition > FTimeEnd)
            FAudioPlayerK->Stop();
        return;
    }
    if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd)
        return;
    // The click sounds once the badge has finished appearing.
    if (TrIn() && TrIn()->Checked() && FTimePosition < FTimeStart + TrIn()->FDuration)
        return;
    TAudioPlayer* player = ClickPlayer();
    if (!player)
        return;
    player->Stop();
    player->SetPosition(0);
    player->SetVolume(keys->FSoundVolume / 100);
    const TRProjectInterfaceOptions options =
        FProject ? FProject->InterfaceOptions : TRProjectInterfaceOptions{};
    player->Play(options.Timeline_PlaybackSpeed, options.Timeline_PreserverPitch);
}

void TRKeystroke::StopAudio() {
    TRDrawable::StopAudio();
    // Uses the member and not ClickPlayer(), so stopping never opens the sound file.
    if (FAudioPlayerK)
        FAudioPlayerK->Stop();
}

void TRKeystroke::AddAudioToVideoExporter(TRAudioExporter& exporter) {
    TRPropKeystroke* keys = SoundingGroup();
    TAudioReader* reader = keys ? ClickReader() : nullptr;
    if (!reader)
        return;
    reader->SetPosition(0);
    const std::int64_t delay =
        TrIn() && TrIn()->Checked() ? std::max<std::int64_t>(TrIn()->FDuration, 0) : 0;
    const std::int64_t start = std::max<std::int64_t>(FTimeStart, 0) + delay;
    const std::int64_t end = std::min<std::int64_t>(FTimeEnd, start + reader->Duration());
    // Times in milliseconds become whole grid frames, rounded down. A badge from 1000 to 3000 with
    // a 500 transition in and a 250 click sounds from 1500 to 1750, frames 45 to 52. Clamping
    // `first` to `last` makes the span empty, not reversed, when the transition outlasts the
    // badge.
    const auto last = std::uint32_t(std::max<std::int64_t>(end, 0) * MixGridPS / 1000);
    const auto first = std::min(std::uint32_t(start * MixGridPS / 1000), last);
    // The exporter gets a raw pointer; the reader stays owned by this object.
    exporter.AddSound(reader, first, last, first, last, keys->FSoundVolume / 100);
}

QString TRKeystroke::GetText() const {
    // The look-up only reads the keyframes.
    auto* keys = const_cast<TRKeystroke*>(this)->Get<TRPropKeystroke>(ptKeystroke);
    return keys ? HotkeyToText(keys->FKeys) : QString();
}
