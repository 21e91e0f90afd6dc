// The drawing annotations group: tool lengths and drawing times, the time budget spread over
// the tools, the group's XML (any child is a tool, missing values are 0, damaged tools are kept
// but never drawn), and the tools rendered over a media frame whole and partly drawn.
#include "core/UREasing.h"
#include "core/URObject.h"
#include "core/URXmlTree.h"
#include "core/URXmlValues.h"
#include "objects/URPropDrawing.h"
#include "tests/objects/SceneTestContext.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SourcePaths.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace platform::render;

namespace {

constexpr TColor Red = 0x0000FF, Blue = 0xFF0000, PaleYellow = 0xA0FFFF;

TRDrawToolEditor Tool(TRDrawTool kind, std::vector<QPoint> points, std::int32_t size = 5,
                      TColor color = Red, std::int32_t number = 1) {
    return {kind, std::move(points), color, size, number};
}

TEST(DrawToolLength, PerKind) {
    const struct {
        TRDrawToolEditor tool;
        float length;
    } cases[] = {
        {Tool(dtLine, {{0, 0}, {30, 40}}), 50},
        {Tool(dtLine, {{7, 7}, {7, 7}}), 0},
        // The arrow's shaft only: 50 less a head of 4 x 5.
        {Tool(dtArrow, {{0, 0}, {30, 40}}), 30},
        {Tool(dtArrow, {{0, 0}, {12, 16}}), 0},
        {Tool(dtArrow, {{0, 0}, {0, 0}}), 0},
        {Tool(dtRectangle, {{10, 10}, {40, 30}}), 100},
        {Tool(dtRectangle, {{40, 30}, {10, 10}}), 100},
        {Tool(dtPen, {{0, 0}, {3, 4}, {3, 10}}), 11},
        {Tool(dtHighlighter, {{0, 0}, {3, 4}, {3, 10}}), 11},
        {Tool(dtNumbering, {{0, 0}, {5, 5}}, 20), 300},
        // A size below 1 counts as 1.
        {Tool(dtNumbering, {{0, 0}, {5, 5}}, 0), 15},
        {Tool(dtNone, {{0, 0}, {30, 40}}), 0},
        {Tool(dtText, {{0, 0}, {30, 40}}), 0},
        {Tool(dtErase, {{-10000, -10000}, {10000, 10000}}), 0},
        // Fewer points than the kind uses: not drawn, so no length.
        {Tool(dtLine, {{30, 40}}), 0},
        {Tool(dtPen, {{30, 40}}), 0},
        {Tool(dtNumbering, {}), 0},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(GetToolLength(c.tool), c.length) << int(c.tool.Tool);
}

TEST(DrawToolLength, EllipsePerimeterEitherWayRound) {
    // Radii 100 and 50: Ramanujan's perimeter pi * (3 (a + b) - sqrt((3a + b)(a + 3b))).
    const double expected = M_PI * (450 - std::sqrt(350.0 * 250.0));
    EXPECT_NEAR(GetToolLength(Tool(dtEllipse, {{0, 0}, {200, 100}})), expected, 0.5);
    EXPECT_NEAR(GetToolLength(Tool(dtEllipse, {{200, 100}, {0, 0}})), expected, 0.5);
}

TEST(DrawTime, RoundsTiesToEvenAndTreatsNoSpeedAsNormal) {
    const struct {
        float length, speed;
        std::int32_t ms;
    } cases[] = {
        {1000, 1, 1000}, {1000, 4, 250},   {1000, 0.25f, 4000}, {300, 2, 150},
        {2.5f, 1, 2},    {3.5f, 1, 4},     {0.5f, 1, 0},        {5, 2, 2},
        {1000, 0, 1000}, {1000, -2, 1000}, {0, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeDrawTime(c.length, c.speed), c.ms) << c.length << " at " << c.speed;
}

TEST(DrawBudget, SpendsWholeToolsThenEndsInsideOne) {
    const TRDrawPace normal{1, 0};
    const struct {
        std::int32_t budget;
        float length;
        TRDrawPace pace;
        double drawn;
        bool partial;
        std::int32_t left;
    } cases[] = {
        // Everything: nothing measured, nothing spent.
        {DrawEverything, 5e7f, normal, 1, false, DrawEverything},
        {500, 300, normal, 1, false, 200},
        // A budget equal to the tool's time completes it and is used up.
        {300, 300, normal, 1, true, 0},
        {150, 300, normal, 0.5, true, 0},
        {0, 300, normal, 0, true, 0},
        {-40, 300, normal, 0, true, 0},
        // A size-20 badge: 300 ms at 100 %, 150 ms at 200 %.
        {300, 300, {2, 0}, 1, false, 150},
        // Even a tool of no length takes a millisecond.
        {1, 0, normal, 1, true, 0},
        {2, 0, normal, 1, false, 1},
        // Eased: Cubic Out at a quarter of the time.
        {75, 300, {1, ecCubicOut}, Ease(0.25, ecCubicOut, 0, 1), true, 0},
        // An unknown curve is linear.
        {75, 300, {1, 99}, 0.25, true, 0},
    };
    for (const auto& c : cases) {
        std::int32_t budget = c.budget;
        const TRToolShare share = SpendToolBudget(budget, c.length, c.pace);
        EXPECT_DOUBLE_EQ(share.Drawn, c.drawn) << c.budget << " for " << c.length;
        EXPECT_EQ(share.Partial, c.partial) << c.budget << " for " << c.length;
        EXPECT_EQ(budget, c.left) << c.budget << " for " << c.length;
    }
}

// ---- XML ----

QDomElement Parse(const QString& text, QDomDocument& doc) {
    EXPECT_TRUE(doc.setContent(text));
    return doc.documentElement();
}

TEST(DrawingXml, WritesToolsAndPointsInOrder) {
    TRPropDrawing group;
    group.FAnimate = true;
    group.FSpeed = 200;
    group.FEase = 10;
    group.FTools = {Tool(dtLine, {{1, 2}, {3, 4}}, 5, 0xFF000000u),
                    Tool(dtNumbering, {{5, 6}, {7, 8}}, 20, Red, 3)};
    QDomDocument doc = XmlNewDocument(QStringLiteral("Root"), QChar('.'));
    const QDomElement e = group.SaveToXML(doc.documentElement());
    EXPECT_EQ(e.attribute("Type"), "37");
    EXPECT_EQ(e.attribute("Animate"), "true");
    EXPECT_EQ(e.attribute("Speed"), "200");
    EXPECT_EQ(e.attribute("Ease"), "10");
    const QDomElement first = e.firstChildElement();
    EXPECT_EQ(first.tagName(), "Tool");
    EXPECT_EQ(first.attribute("Type"), "1");
    EXPECT_EQ(first.attribute("Color"), "-16777216");
    EXPECT_EQ(first.attribute("Size"), "5");
    EXPECT_EQ(first.attribute("Number"), "1");
    const QDomElement p0 = first.firstChildElement(), p1 = p0.nextSiblingElement();
    EXPECT_EQ(p0.tagName(), "Point");
    EXPECT_EQ(p0.attribute("X") + "," + p0.attribute("Y"), "1,2");
    EXPECT_EQ(p1.attribute("X") + "," + p1.attribute("Y"), "3,4");
    const QDomElement second = first.nextSiblingElement();
    EXPECT_EQ(second.attribute("Type"), "7");
    EXPECT_EQ(second.attribute("Number"), "3");
    EXPECT_EQ(second.attribute("Color"), "255");
}

TEST(DrawingXml, AnyChildIsAToolAndMissingValuesAreZero) {
    QDomDocument doc;
    const QDomElement e =
        Parse("<Property Type='37' Speed='150'>"
              "<Tool Color='255' Size='6' Number='2'><Point X='4'/><Foo Y='9'/></Tool>"
              "<Bar Type='1' Size='0'><Point X='1' Y='1'/></Bar>"
              "</Property>",
              doc);
    TRPropDrawing group;
    group.FAnimate = true;
    group.FEase = 15;
    group.FTools = {Tool(dtPen, {{0, 0}, {1, 1}})};
    group.OpenFromXML(e, false);
    // Attributes that are missing keep their values; the tools are replaced.
    EXPECT_TRUE(group.FAnimate);
    EXPECT_EQ(group.FSpeed, 150);
    EXPECT_EQ(group.FEase, 15);
    ASSERT_EQ(group.FTools.size(), 2u);
    EXPECT_EQ(group.FTools[0], (TRDrawToolEditor{dtNone, {{4, 0}, {0, 9}}, Red, 6, 2}));
    EXPECT_EQ(group.FTools[1], (TRDrawToolEditor{dtLine, {{1, 1}}, 0, 0, 0}));
    // Pasting brings the tools along too.
    TRPropDrawing pasted;
    pasted.OpenFromXML(e, true);
    EXPECT_EQ(pasted.FTools, group.FTools);
}

TEST(DrawingXml, DamagedToolsAreKeptAndSavedAgain) {
    TRPropDrawing group;
    group.FTools = {Tool(dtNone, {{1, 1}, {2, 2}}), Tool(dtLine, {{3, 3}}),
                    Tool(dtLine, {{0, 0}, {10, 0}}, 0)};
    QDomDocument doc = XmlNewDocument(QStringLiteral("Root"), QChar('.'));
    TRPropDrawing again;
    again.OpenFromXML(group.SaveToXML(doc.documentElement()), false);
    EXPECT_EQ(again.FTools, group.FTools);
    EXPECT_TRUE(again.HasPoints());
    // Only the size-0 line counts: 10 px at 100 %.
    EXPECT_EQ(again.DrawDuration(), 10);
}

// Every value a file gives is held to what the editor can make: sizes the badge and stroke
// menus fit in, five-digit badge numbers, points far outside any frame but far from the integer
// limits. A speed of 0 or below and an easing outside the curves keep their own meaning (speed
// 100, Linear) and are kept as read.
TEST(DrawingXml, ExtremeValuesAreHeldToTheirRanges) {
    QDomDocument doc;
    const QDomElement e = Parse(
        "<Property Type='37' Speed='-2147483648' Ease='2147483647'>"
        "<Tool Type='2147483647' Color='-1' Size='2147483647' Number='2147483647'>"
        "<Point X='2147483647' Y='-2147483648'/><Point X='-2147483648' Y='2147483647'/></Tool>"
        "<Tool Type='-7' Size='-2147483648' Number='-2147483648'/>"
        "<Tool Type='7' Size='99999999999999' Number='12'><Point X='1' Y='2'/></Tool>"
        "</Property>",
        doc);
    TRPropDrawing group;
    group.OpenFromXML(e, false);
    EXPECT_EQ(group.FSpeed, INT32_MIN);
    EXPECT_EQ(group.FEase, INT32_MAX);
    ASSERT_EQ(group.FTools.size(), 3u);
    EXPECT_EQ(group.FTools[0],
              (TRDrawToolEditor{
                  dtNone, {{1000000, -1000000}, {-1000000, 1000000}}, 0xFFFFFFFF, 255, 99999}));
    EXPECT_EQ(group.FTools[1], (TRDrawToolEditor{dtNone, {}, 0, 0, 0}));
    // A number beyond the integer range is no number: the attribute reads as missing.
    EXPECT_EQ(group.FTools[2], (TRDrawToolEditor{dtNumbering, {{1, 2}}, 0, 0, 12}));
}

// More tools than a drawing holds refuse the description with a message; the group keeps what
// it had.
TEST(DrawingXml, MoreToolsThanADrawingHoldsAreRefused) {
    QDomDocument doc;
    QDomElement e = doc.createElement("Property");
    for (std::size_t i = 0; i <= MaxDrawingTools; ++i)
        e.appendChild(doc.createElement("Tool"));
    TRPropDrawing group;
    group.FTools = {Tool(dtLine, {{0, 0}, {5, 5}})};
    try {
        group.OpenFromXML(e, false);
        ADD_FAILURE() << "read";
    } catch (const TRDamagedProject& damage) {
        EXPECT_STREQ(damage.what(), "A drawing holds more than 10000 tools.");
    }
    EXPECT_EQ(group.FTools, (TRDrawToolEditorArray{Tool(dtLine, {{0, 0}, {5, 5}})}));
}

// A drawing past the bound on points is refused before its points are read: the points of a
// tool are counted first, so the refusal costs no more than walking the description.
TEST(DrawingXml, MorePointsThanADrawingHoldsAreRefusedBeforeTheyAreRead) {
    QByteArray text = "<Property Type='37'><Tool Type='1'><Point X='1' Y='2'/></Tool><Tool>";
    for (std::size_t i = 0; i < MaxDrawingPoints; ++i)
        text += "<P/>";
    text += "</Tool></Property>";
    TRXmlTree tree;
    ASSERT_TRUE(tree.Parse(text));
    TRPropDrawing group;
    group.FTools = {Tool(dtLine, {{0, 0}, {5, 5}})};
    QElapsedTimer clock;
    clock.start();
    try {
        group.ReadXml(tree.Root(), false);
        ADD_FAILURE() << "read";
    } catch (const TRDamagedProject& damage) {
        EXPECT_STREQ(damage.what(), "A drawing holds more than 1000000 points.");
    }
    RecordProperty("RefusalMs", int(clock.elapsed()));
    EXPECT_EQ(group.FTools, (TRDrawToolEditorArray{Tool(dtLine, {{0, 0}, {5, 5}})}));
}

// ---- drawing ----

class DrawingRender : public ::testing::Test {
protected:
    // The tools drawn over a black frame of w x h within `drawTime`.
    QImage Render(const TRDrawToolEditorArray& tools, std::int32_t drawTime, int w = 120,
                  int h = 100, std::int32_t speed = 100, std::int32_t ease = 0) {
        TRPropDrawing group;
        group.FTools = tools;
        group.FSpeed = speed;
        group.FEase = ease;
        BitmapPtr out;
        group.DrawTo(SolidPicture(w, h, Qt::black), drawTime, out);
        return out ? out->image().copy() : QImage();
    }
    static int R(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); }
    static int B(const QImage& image, int x, int y) { return qBlue(image.pixel(x, y)); }
    static bool AnyWhite(const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 240)
                    return true;
        return false;
    }
    static void Golden(const QImage& image, const char* name) {
        ExpectGolden(image, QString::fromUtf8(kTestsSourceDir) + "/objects/golden",
                     QString::fromLatin1(name));
    }
    SceneTestContext scene;
};

TEST_F(DrawingRender, NothingWithoutASourceAndTheDestinationIsKeptWhileItsSizeHolds) {
    TRPropDrawing group;
    group.FTools = {Tool(dtLine, {{0, 0}, {10, 10}})};
    BitmapPtr out;
    group.DrawTo(nullptr, DrawEverything, out);
    EXPECT_FALSE(out);
    const BitmapPtr frame = SolidPicture(40, 30, Qt::black);
    group.DrawTo(frame, DrawEverything, out);
    ASSERT_TRUE(out);
    const Bitmap* first = out.get();
    group.DrawTo(frame, DrawEverything, out);
    EXPECT_EQ(out.get(), first);
    group.DrawTo(SolidPicture(50, 30, Qt::black), DrawEverything, out);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelSize(), (SizeU{50, 30}));
}

TEST_F(DrawingRender, LeavesTheCallersPassAsItWas) {
    DeviceContext& dc = *SceneContext();
    const BitmapPtr target =
        Bitmap::create({20, 20}, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    dc.setTarget(target);
    dc.setTransform(Matrix3x2::translation(3, 4));
    dc.beginDraw();
    TRPropDrawing group;
    group.FTools = {Tool(dtLine, {{0, 0}, {10, 10}})};
    BitmapPtr out;
    group.DrawTo(SolidPicture(40, 30, Qt::black), DrawEverything, out);
    EXPECT_TRUE(dc.isDrawing());
    EXPECT_EQ(dc.target(), target);
    EXPECT_EQ(dc.transform().dx, 3);
    EXPECT_TRUE(dc.endDraw());
}

TEST_F(DrawingRender, ToolsWholeAndHalf) {
    // A pixel of the tool's colour channel, in the picture drawn whole or in the one drawn up to
    // the half time.
    struct Spot {
        bool half;
        int x, y, value;
    };
    const struct {
        const char* golden;
        TRDrawToolEditor tool;
        std::int32_t halfTime;
        std::vector<Spot> spots;
    } cases[] = {
        // 100 px at 100 %: 100 ms. Half of it reaches x = 60 (with a round cap of 3 px).
        {"drawing_line",
         Tool(dtLine, {{10, 50}, {110, 50}}, 6),
         50,
         {{false, 100, 50, 255}, {true, 40, 50, 255}, {true, 70, 50, 0}, {true, 100, 50, 0}}},
        // The arrow's head only once the shaft is complete: shaft 10..90 (80 ms), head from
        // x = 90 to the tip at 110, 10 px to either side.
        {"drawing_arrow",
         Tool(dtArrow, {{10, 50}, {110, 50}}, 5, Blue),
         40,
         {{false, 100, 50, 255},
          {false, 95, 56, 255},
          {true, 30, 50, 255},
          {true, 70, 50, 0},
          {true, 100, 50, 0}}},
        // Perimeter 280: half of it runs along the top and down the right side.
        {"drawing_rectangle",
         Tool(dtRectangle, {{20, 20}, {100, 80}}, 4),
         140,
         {{false, 60, 20, 255},
          {false, 100, 50, 255},
          {false, 60, 80, 255},
          {false, 20, 50, 255},
          {true, 60, 20, 255},
          {true, 100, 50, 255},
          {true, 60, 80, 0},
          {true, 20, 50, 0}}},
        // 50 px along, then 40 down: half (45 ms) stops on the first leg.
        {"drawing_pen",
         Tool(dtPen, {{10, 50}, {60, 50}, {60, 90}}, 4, Blue),
         45,
         {{false, 60, 80, 255}, {true, 30, 50, 255}, {true, 60, 80, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        const QImage whole = Render({c.tool}, DrawEverything), half = Render({c.tool}, c.halfTime);
        const auto channel = c.tool.Color == Blue ? B : R;
        for (const Spot& spot : c.spots)
            EXPECT_EQ(channel(spot.half ? half : whole, spot.x, spot.y), spot.value)
                << (spot.half ? "half " : "whole ") << spot.x << "," << spot.y;
        Golden(whole, (std::string(c.golden) + ".png").c_str());
        Golden(half, (std::string(c.golden) + "_half.png").c_str());
    }
}

TEST_F(DrawingRender, ShortArrowDrawsNothingAndTakesNoTime) {
    // 20 px with a head of 20: nothing; the line after it has the whole 100 ms.
    const QImage image = Render(
        {Tool(dtArrow, {{10, 20}, {30, 20}}, 5, Blue), Tool(dtLine, {{10, 60}, {110, 60}}, 6)},
        101);
    EXPECT_EQ(B(image, 20, 20), 0);
    EXPECT_EQ(B(image, 29, 20), 0);
    EXPECT_EQ(R(image, 105, 60), 255);
}

TEST_F(DrawingRender, EllipseWholeAndHalf) {
    const TRDrawToolEditorArray ellipse = {Tool(dtEllipse, {{20, 20}, {100, 80}}, 4)};
    const std::int32_t t = ComputeDrawTime(GetToolLength(ellipse[0]), 1);
    const QImage whole = Render(ellipse, DrawEverything), half = Render(ellipse, t / 2);
    const QPoint extremes[] = {{100, 50}, {60, 80}, {20, 50}, {60, 20}};
    int drawn = 0;
    for (const QPoint p : extremes) {
        EXPECT_EQ(R(whole, p.x(), p.y()), 255) << p.x() << "," << p.y();
        drawn += R(half, p.x(), p.y()) == 255;
    }
    // Half the outline covers two or three of its four extreme points, never all.
    EXPECT_GE(drawn, 2);
    EXPECT_LE(drawn, 3);
    EXPECT_EQ(R(whole, 60, 50), 0);
    Golden(whole, "drawing_ellipse.png");
    Golden(half, "drawing_ellipse_half.png");
}

TEST_F(DrawingRender, HighlightersAddUpWhereTheyOverlapButNotWhereOneCrossesItself) {
    // Pale yellow (blue 160) at 0.6 over black: 96 once; a second stroke over the first
    // gives 0.6 x 160 + 0.4 x 96 = 134.4.
    const QImage image =
        Render({Tool(dtHighlighter, {{10, 30}, {110, 30}}, 10, PaleYellow),
                Tool(dtHighlighter, {{60, 10}, {60, 90}}, 10, PaleYellow),
                Tool(dtHighlighter, {{20, 60}, {50, 90}, {50, 60}, {20, 90}}, 10, PaleYellow)},
               DrawEverything);
    EXPECT_NEAR(B(image, 20, 30), 96, 1);
    EXPECT_NEAR(B(image, 60, 30), 134, 1);
    // The third stroke crosses itself at (35, 75).
    EXPECT_NEAR(B(image, 35, 75), 96, 1);
    Golden(image, "drawing_highlighters.png");
}

TEST_F(DrawingRender, BadgeGrowsAndShowsItsNumberWhenComplete) {
    // Size 20: a disc of radius 30 at half opacity, 300 ms; half the time, radius 15.
    const TRDrawToolEditorArray badge = {Tool(dtNumbering, {{0, 0}, {60, 50}}, 20, Red, 7)};
    const QImage whole = Render(badge, DrawEverything), half = Render(badge, 150),
                 none = Render(badge, 0);
    EXPECT_NEAR(R(whole, 85, 50), 128, 1);
    EXPECT_TRUE(AnyWhite(whole));
    EXPECT_NEAR(R(half, 70, 50), 128, 1);
    EXPECT_EQ(R(half, 80, 50), 0);
    EXPECT_FALSE(AnyWhite(half));
    EXPECT_EQ(R(none, 60, 50), 0);
    Golden(whole, "drawing_badge.png");
    Golden(half, "drawing_badge_half.png");
}

TEST_F(DrawingRender, BudgetEndsAfterTheToolThatUsesItUp) {
    const TRDrawToolEditorArray lines = {Tool(dtLine, {{10, 20}, {110, 20}}, 6),
                                         Tool(dtLine, {{10, 60}, {110, 60}}, 6)};
    // Exactly the first line's time: it is complete and the second is not begun.
    const QImage exact = Render(lines, 100);
    EXPECT_EQ(R(exact, 105, 20), 255);
    EXPECT_EQ(R(exact, 10, 60), 0);
    // Everything, whatever speed and easing say.
    const QImage all = Render(lines, DrawEverything, 120, 100, 1, ecExpoOut);
    EXPECT_EQ(R(all, 105, 60), 255);
    // Speed 0 from a file draws at 100 %.
    const QImage slow = Render(lines, 150, 120, 100, 0);
    EXPECT_EQ(R(slow, 50, 60), 255);
    EXPECT_EQ(R(slow, 80, 60), 0);
}

TEST_F(DrawingRender, DamagedToolsAreSkippedWithoutTakingTime) {
    const QImage image = Render({Tool(dtNone, {{10, 20}, {110, 20}}), Tool(dtLine, {{10, 40}}, 6),
                                 Tool(dtLine, {{10, 60}, {110, 60}}, 0)},
                                50);
    EXPECT_EQ(R(image, 50, 20), 0);
    EXPECT_EQ(R(image, 10, 40), 0);
    // Size 0 draws 1 px wide, half of it within 50 ms.
    EXPECT_GT(R(image, 40, 60), 100);
    EXPECT_EQ(R(image, 80, 60), 0);
}

// Every kind at the ends of what a file can give, and arrows straight from the editor at the
// ends of the integer range: drawn whole and partly without overflow or crash, the huge badge
// included.
TEST_F(DrawingRender, ExtremeToolsDrawWithoutOverflow) {
    QDomDocument doc;
    QString xml = "<Property Type='37'>";
    for (int kind = dtLine; kind <= dtNumbering; ++kind)
        xml += QString("<Tool Type='%1' Size='2147483647' Number='-2147483648'>"
                       "<Point X='-2147483648' Y='2147483647'/><Point X='60' Y='50'/>"
                       "<Point X='2147483647' Y='-2147483648'/></Tool>")
                   .arg(kind);
    TRPropDrawing group;
    group.OpenFromXML(Parse(xml + "</Property>", doc), false);
    TRDrawToolEditorArray tools = group.FTools;
    tools.push_back(Tool(dtArrow, {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}}, INT32_MAX));
    tools.push_back(Tool(dtArrow, {{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}}, INT32_MIN));
    tools.push_back(Tool(dtNumbering, {{0, 0}, {60, 50}}, INT32_MAX, Red, INT32_MIN));
    for (const std::int32_t time : {DrawEverything, 1, 100000})
        EXPECT_FALSE(Render(tools, time).isNull()) << time;
    EXPECT_GT(group.DrawDuration(), 0);
}

} // namespace
