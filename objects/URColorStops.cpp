/*
 * Keeps an ordered list of colour stops, stores it as XML, blends it between two states and turns
 * it into brushes for drawing. GetColor and SetColor accept an index outside the list, and the
 * easing, copying and brush code relies on this instead of checking the count. Colours hold red in
 * the lowest byte, then green, then blue.
 */
#include "objects/URColorStops.h"

#include "core/URXmlOut.h"
#include "core/URXmlValues.h"

#include <algorithm>

void TRColorStops::AddColor(TColor color, float position, float opacity) {
    FColors.push_back({color, position, opacity});
}

TRColor TRColorStops::GetColor(int index) const {
    return index >= 0 && index < GetNrColors() ? FColors[index] : TRColor{};
}

void TRColorStops::SetColor(int index, TColor color, float position, float opacity) {
    if (index >= 0 && index < GetNrColors())
        FColors[index] = {color, position, opacity};
}

void TRColorStops::WriteXml(TRXmlOut& out) const {
    for (const TRColor& stop : FColors) {
        out.Start(QStringLiteral("Color"));
        out.Int(QLatin1String("Color"), static_cast<std::int32_t>(stop.Color));
        out.Float(QLatin1String("Position"), stop.Position);
        out.Float(QLatin1String("Opacity"), stop.Opacity);
        out.End();
    }
}

void TRColorStops::ReadXml(const TRXmlNode& element, bool padSingle) {
    // An element without children leaves the present stops as they are.
    if (element.FirstChild().IsNull())
        return;
    FColors.clear();
    // Carries values from child to child: one without a Color takes the colour of the child before
    // it. The first starts from colour 0, position 0 and full opacity.
    TRColor running{0, 0, 1};
    for (TRXmlNode child = element.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        std::int32_t color = static_cast<std::int32_t>(running.Color);
        if (XmlReadInt(child, QLatin1String("Color"), color))
            running.Color = static_cast<TColor>(color);
        if (XmlReadFloat(child, QLatin1String("Position"), running.Position))
            running.Position = std::clamp(running.Position, 0.0f, 1.0f);
        if (XmlReadFloat(child, QLatin1String("Opacity"), running.Opacity))
            running.Opacity = std::clamp(running.Opacity, 0.0f, 1.0f);
        FColors.push_back(running);
    }
    // Repeats the only stop, so that code working on the first two finds both.
    if (padSingle && FColors.size() == 1)
        FColors.push_back(running);
}

QColor StopColor(const TRColor& stop) {
    // 0xFF8000 gives red 0, green 128 and blue 255. The stop's opacity is not passed on.
    return QColor(int(stop.Color & 0xFF), int((stop.Color >> 8) & 0xFF),
                  int((stop.Color >> 16) & 0xFF));
}

// Only position and opacity are blended; the colour is taken from the starting state. SetColor
// ignores missing entries, so this list must already hold two stops for both to change.
void TRColorStops::EaseFirstTwo(const TRColorStops& from, const TRColorStops& to, float pos) {
    for (int i = 0; i < 2; ++i) {
        const TRColor a = from.GetColor(i), b = to.GetColor(i);
        SetColor(i, a.Color, EaseFloat(a.Position, b.Position, pos),
                 EaseFloat(a.Opacity, b.Opacity, pos));
    }
}

void TRColorStops::CopyFirstTwo(const TRColorStops& source) {
    // Overwrites existing stops only; the list never grows here.
    for (int i = 0, n = std::min(2, source.GetNrColors()); i < n; ++i) {
        const TRColor stop = source.GetColor(i);
        SetColor(i, stop.Color, stop.Position, stop.Opacity);
    }
}

float EaseFloat(float a, float b, float pos) {
    // From 2 to 4 at pos 0.5 gives 3. A pos outside 0..1 goes beyond the end values.
    return static_cast<float>(double(a) + double(pos) * (double(b) - double(a)));
}

namespace {

using namespace platform::render;

ColorF StopColorF(const TRColor& stop, float alpha) {
    return {float(stop.Color & 0xFF) / 255, float((stop.Color >> 8) & 0xFF) / 255,
            float((stop.Color >> 16) & 0xFF) / 255, std::clamp(alpha, 0.0f, 1.0f)};
}

GradientStopsPtr GradientStops(const TRColorStops& stops) {
    const int n = stops.GetNrColors();
    std::vector<GradientStop> list;
    list.reserve(std::size_t(n) + 2);
    // For an empty list both indexes are out of range and give a default stop, so the collection
    // still gets its two ends.
    const TRColor first = stops.GetColor(0), last = stops.GetColor(n - 1);
    // The outer stops are repeated at 0 and 1: stops at 0.25 and 0.75 become 0, 0.25, 0.75 and 1,
    // with plain colour at both ends.
    list.push_back({0, StopColorF(first, first.Opacity)});
    for (int i = 0; i < n; ++i) {
        const TRColor stop = stops.GetColor(i);
        list.push_back({stop.Position, StopColorF(stop, stop.Opacity)});
    }
    list.push_back({1, StopColorF(last, last.Opacity)});
    return GradientStopCollection::create(std::move(list), ExtendMode::Clamp);
}

} // namespace

BrushPtr ColorStopsBrush(const TRColorStops& stops, TRBrushStyle style, float rotation,
                         float opacity, float width, float height, bool translate) {
    // With translate, coordinates count from the middle of the area: 200 by 100 starts at (-100,
    // -50) and has its centre at (0, 0).
    const float tx = translate ? width / 2 : 0, ty = translate ? height / 2 : 0;
    const PointF centre{width / 2 - tx, height / 2 - ty};
    BrushPtr brush;
    switch (style) {
    case brsSolid:
        // Here opacity replaces the stop's own, and the early return keeps it from being applied
        // again below.
        return SolidColorBrush::create(StopColorF(stops.GetColor(0), opacity));
    case brsGradientLinear:
        brush = LinearGradientBrush::create(PointF{-tx, -ty}, PointF{width - tx, -ty},
                                            GradientStops(stops));
        // The line runs from left to right at a rotation of 90; other values turn it around the
        // centre.
        brush->setTransform(Matrix3x2::rotation(-(rotation - 90), centre));
        break;
    case brsGradientRadial:
        brush = RadialGradientBrush::create(centre, PointF{}, width, height, GradientStops(stops));
        break;
    case brsMediaLibrary:
    case brsEraseBackGround:
        // These styles have no colour brush, so callers must expect null.
        return nullptr;
    }
    if (brush)
        brush->setOpacity(opacity);
    return brush;
}
