// Every shape kind and the partial borders drawn by the 2-D engine: filled blue, bordered red
// 4 DIPs wide on black, compared with golden images that were looked at, and key pixels
// checked against positions worked out by hand from the constructions.
#include "objects/URPropShape.h"
#include "objects/URShapeKinds.h"
#include "platform/render/Brush.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Factory.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>
#include <string>

using namespace platform::render;

namespace {

// Each cell is 100 x 70 with the shape's rectangle (10, 10, 90, 60) in it: w 80, h 50.
constexpr int kCellW = 100, kCellH = 70, kInset = 10;

QString GoldenFolder() {
    return QString::fromUtf8(kTestsSourceDir) + "/objects/golden";
}

struct Cell {
    const char* kind;
    float adjust;
};

// Draws the cells in rows of `columns` and returns the picture.
QImage DrawCells(const std::vector<Cell>& cells, int columns) {
    const int rows = int(cells.size() + columns - 1) / columns;
    auto context = DeviceContext::create(Factory::create());
    auto target = Bitmap::create({uint32_t(columns * kCellW), uint32_t(rows * kCellH)},
                                 {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    const auto fill = SolidColorBrush::create({0, 0, 1, 1});
    const auto border = SolidColorBrush::create({1, 0, 0, 1});
    context->setTarget(target);
    context->beginDraw();
    context->clear({0, 0, 0, 1});
    TRPropShape shape;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const double x = double(i % columns) * kCellW + kInset;
        const double y = double(i / columns) * kCellH + kInset;
        shape.FShapeName = cells[i].kind;
        shape.FRoundness = cells[i].adjust;
        const GeometryPtr g = shape.GetGeometry(QRectF(x, y, 80, 50), -1);
        context->fillGeometry(*g, *fill);
        context->drawGeometry(*g, *border, 4);
    }
    EXPECT_TRUE(context->endDraw());
    return target->image().convertToFormat(QImage::Format_RGB32);
}

enum Colour { Background, Fill, Border };

const char* Name(Colour c) {
    return c == Background ? "background" : c == Fill ? "fill" : "border";
}

// The pixel at (dx, dy) from the top-left of the shape's rectangle in cell `index`.
testing::AssertionResult PixelIs(const QImage& image, int columns, int index, int dx, int dy,
                                 Colour expected) {
    const int x = index % columns * kCellW + kInset + dx;
    const int y = index / columns * kCellH + kInset + dy;
    const QRgb p = image.pixel(x, y);
    const Colour found = qRed(p) > 200 && qBlue(p) < 55   ? Border
                         : qBlue(p) > 200 && qRed(p) < 55 ? Fill
                         : qRed(p) < 55 && qBlue(p) < 55  ? Background
                                                          : Colour(-1);
    if (found == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "at (" << dx << ", " << dy << ") " << Name(expected) << " expected, found rgb "
           << qRed(p) << "," << qGreen(p) << "," << qBlue(p);
}

struct KeyPixel {
    int dx, dy;
    Colour colour;
};

TEST(ShapeGolden, EveryKindFilledAndBordered) {
    std::vector<Cell> cells;
    for (const TRShapeKind& k : ShapeKinds)
        cells.push_back({k.Name, k.DefaultAdjust});
    const QImage image = DrawCells(cells, 6);
    ExpectGolden(image, GoldenFolder(), "shape_kinds.png");

    // Every closed kind covers the centre (40, 25).
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE(PixelIs(image, 6, i, 40, 25, Fill)) << cells[i].kind;
    const struct {
        const char* kind;
        std::vector<KeyPixel> pixels;
    } keys[] = {
        // Radius 0.25 * 50 = 12.5: the corner is cut, the middle of the top edge bordered.
        {"Rectangle", {{1, 1, Background}, {40, 0, Border}, {79, 25, Border}}},
        // Radii 40 and 25 round (40, 25).
        {"Ellipse", {{1, 1, Background}, {0, 25, Border}, {40, 49, Border}, {76, 4, Background}}},
        // Radius 25: the circle spans x 15 .. 65.
        {"Circle", {{40, 0, Border}, {10, 25, Background}, {70, 25, Background}}},
        // Side 50 from x 15.
        {"Square",
         {{10, 25, Background}, {15, 25, Border}, {64, 49, Border}, {70, 25, Background}}},
        // s = 28.87, a = 25: the left vertex at x 11.1.
        {"Hexagon", {{5, 25, Background}, {40, 0, Border}, {2, 2, Background}}},
        // Shaft 10 .. 40 high, head from x 40; tail notch 6 deep.
        {"Arrow R", {{20, 2, Background}, {20, 10, Border}, {20, 40, Border}, {2, 25, Background}}},
        // Straight line along y 25; the fill of an open line is empty.
        {"Line", {{40, 25, Border}, {40, 20, Background}, {40, 30, Background}}},
        // A bow tie: its right edge is the unstroked line, filled but not bordered.
        {"Cross", {{40, 25, Border}, {40, 5, Background}, {70, 25, Fill}, {79, 25, Fill}}},
    };
    for (const auto& key : keys) {
        const int index = ShapeKindIndex(QString::fromLatin1(key.kind));
        for (const KeyPixel& p : key.pixels)
            EXPECT_TRUE(PixelIs(image, 6, index, p.dx, p.dy, p.colour)) << key.kind;
    }
}

// The border pixel just inside each side: top row 0, right column 79, bottom row 49, left
// column 0 of the rectangle.
TEST(ShapeGolden, PartialBordersAtFiveAdjustValues) {
    const float values[] = {0, 0.125f, 0.25f, 0.375f, 0.5f};
    std::vector<Cell> cells;
    for (int kind = 1; kind <= 14; ++kind) {
        if (kind == 9 || kind == 10) // the notched and scooped rectangles
            continue;
        for (float a : values)
            cells.push_back({ShapeKinds[kind].Name, a});
    }
    const QImage image = DrawCells(cells, 5);
    ExpectGolden(image, GoldenFolder(), "partial_borders.png");

    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The fill is always the whole rectangle.
        EXPECT_TRUE(PixelIs(image, 5, int(i), 40, 25, Fill)) << cells[i].kind;
        EXPECT_TRUE(PixelIs(image, 5, int(i), 3, 3, Fill)) << cells[i].kind;
        if (cells[i].adjust != 0)
            continue;
        // At 0 nothing is bordered.
        for (KeyPixel p : {KeyPixel{40, 0, Fill}, {79, 25, Fill}, {40, 49, Fill}, {0, 25, Fill}})
            EXPECT_TRUE(PixelIs(image, 5, int(i), p.dx, p.dy, p.colour)) << cells[i].kind;
    }
    const struct {
        const char* kind;
        float adjust;
        std::vector<KeyPixel> pixels;
    } keys[] = {
        // One, two, three and four whole sides clockwise from the top-left corner.
        {"Rectangle AB", 0.125f, {{40, 0, Border}, {79, 25, Fill}}},
        {"Rectangle AB", 0.25f, {{79, 25, Border}, {40, 49, Fill}}},
        {"Rectangle AB", 0.375f, {{40, 49, Border}, {0, 25, Fill}}},
        {"Rectangle AB",
         0.5f,
         {{40, 0, Border}, {79, 25, Border}, {40, 49, Border}, {0, 25, Border}}},
        // The whole top side, then also the upper halves (25) of both vertical sides.
        {"Rectangle TB", 0.25f, {{40, 0, Border}, {5, 0, Border}, {0, 25, Fill}, {79, 25, Fill}}},
        {"Rectangle TB",
         0.5f,
         {{40, 0, Border}, {0, 10, Border}, {79, 10, Border}, {0, 40, Fill}, {40, 49, Fill}}},
        // f = 2 * 0.125 * 50 = 12.5 either side of the middle of the left side.
        {"Rectangle LB", 0.125f, {{0, 25, Border}, {0, 5, Fill}, {0, 45, Fill}}},
        // The left side and 20 of the top and bottom from the left.
        {"Rectangle LB",
         0.375f,
         {{0, 5, Border}, {10, 0, Border}, {10, 49, Border}, {40, 0, Fill}}},
        {"Rectangle RB", 0.25f, {{79, 5, Border}, {79, 45, Border}, {40, 0, Fill}}},
        // The bottom side and 12.5 up both vertical sides.
        {"Rectangle BB",
         0.375f,
         {{40, 49, Border}, {0, 45, Border}, {79, 45, Border}, {0, 25, Fill}, {40, 0, Fill}}},
        {"Rectangle LRB",
         0.125f,
         {{0, 25, Border}, {79, 25, Border}, {0, 5, Fill}, {79, 45, Fill}}},
        // f = 2 * 0.25 * 80 = 40 along the top and bottom from each side: the whole border.
        {"Rectangle LRB", 0.5f, {{20, 0, Border}, {60, 49, Border}, {0, 25, Border}}},
        {"Rectangle TBB",
         0.375f,
         {{40, 0, Border},
          {40, 49, Border},
          {0, 5, Border},
          {79, 45, Border},
          {0, 25, Fill},
          {79, 25, Fill}}},
        // Arms of 0.25 * 50 = 12.5 round each corner.
        {"Rectangle CB",
         0.25f,
         {{5, 0, Border},
          {0, 5, Border},
          {75, 0, Border},
          {79, 45, Border},
          {40, 0, Fill},
          {0, 25, Fill}}},
        // Runs of 2 * A * 80 along one horizontal side from the named end.
        {"Bottom LR", 0.25f, {{20, 49, Border}, {60, 49, Fill}, {20, 0, Fill}}},
        {"Top RL", 0.375f, {{30, 0, Border}, {75, 0, Border}, {10, 0, Fill}, {40, 49, Fill}}},
        {"Bottom RL", 0.125f, {{70, 49, Border}, {50, 49, Fill}}},
        {"Top LR", 0.5f, {{5, 0, Border}, {75, 0, Border}, {0, 25, Fill}}},
    };
    for (const auto& key : keys) {
        std::size_t index = 0;
        while (index < cells.size() &&
               !(cells[index].kind == std::string(key.kind) && cells[index].adjust == key.adjust))
            ++index;
        ASSERT_LT(index, cells.size()) << key.kind;
        for (const KeyPixel& p : key.pixels)
            EXPECT_TRUE(PixelIs(image, 5, int(index), p.dx, p.dy, p.colour))
                << key.kind << " " << key.adjust;
    }
}

} // namespace
