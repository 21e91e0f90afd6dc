// The on-screen drawing: the object list with undo, redo and clear, and what each tool paints.
// Pixels are checked at hand-computed places; integer coordinates are pixel centres.

#include "recorder/URDrawer.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t Red = 0x0000FF, Green = 0x008000, Blue = 0xFF0000, Black = 0;

class DrawerTest : public ::testing::Test {
protected:
    DrawerTest() { SetDefaultSettings(settings); }

    void use(TRDrawTool tool, std::uint32_t color, int size) {
        settings.DrawTool = tool;
        settings.DrawToolColors[tool] = color;
        settings.DrawToolSizes[tool] = std::uint8_t(size);
    }
    void drag(QPoint from, QPoint to) {
        drawer.MouseDown(true, from.x(), from.y());
        drawer.MouseMove(to.x(), to.y());
        drawer.MouseUp();
    }
    void draw(TRDrawTool tool, QPoint from, QPoint to) {
        settings.DrawTool = tool;
        drag(from, to);
    }
    void click(TRDrawTool tool, QPoint at) {
        settings.DrawTool = tool;
        drawer.MouseDown(true, at.x(), at.y());
        drawer.MouseUp();
    }
    // `part`: a repaint of only that part, as the frame does for a change.
    QImage render(QRect part = {}) const {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        if (!part.isNull())
            painter.setClipRect(part);
        drawer.DrawTo(&painter, 0, 0);
        return image;
    }
    // The x of the visible objects' first points, in drawing order.
    std::vector<int> visibleStarts() const {
        std::vector<int> starts;
        for (int i = 0; i <= drawer.UndoPosition() && i < drawer.NrOfObjects(); ++i)
            starts.push_back(drawer.Objects()[std::size_t(i)].Points[0].x());
        return starts;
    }
    void line(int id) { draw(dtLine, {id, 0}, {id, 50}); }

    TSettingsRecord settings{};
    TRDrawer drawer{settings};
};

bool opaque(const QImage& image, int x, int y, std::uint32_t color) {
    const QColor c = image.pixelColor(x, y);
    return c.alpha() == 255 && c.red() == int(color & 0xFF) &&
           c.green() == int((color >> 8) & 0xFF) && c.blue() == int(color >> 16);
}
int alphaAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).alpha();
}

TEST_F(DrawerTest, UndoRedoAndClearMoveTheVisibleEnd) {
    // A, B, C, two undos, then D: A and D remain and redo has nothing to bring back.
    line(1), line(2), line(3);
    drawer.DoSpecialOperation(1), drawer.DoSpecialOperation(1);
    line(4);
    EXPECT_EQ(visibleStarts(), (std::vector<int>{1, 4}));
    EXPECT_EQ(drawer.NrOfObjects(), 2);
    drawer.DoSpecialOperation(2);
    EXPECT_EQ(drawer.UndoPosition(), 1);

    // Clear then undo: everything before the clear is visible again.
    drawer.DoSpecialOperation(3);
    const TRDrawObject& marker = drawer.Objects().back();
    EXPECT_EQ(marker.Tool, dtErase);
    EXPECT_EQ(marker.Color, 0x1FFFFFFFu);
    EXPECT_EQ(marker.Size, 1);
    EXPECT_EQ(marker.Points, (std::vector<QPoint>{{-10000, -10000}, {10000, 10000}}));
    drawer.DoSpecialOperation(1);
    EXPECT_EQ(visibleStarts(), (std::vector<int>{1, 4}));

    // Clear, draw, undo twice: the earlier objects come back, the new one waits for redo.
    drawer.DoSpecialOperation(3);
    line(5);
    drawer.DoSpecialOperation(1), drawer.DoSpecialOperation(1);
    EXPECT_EQ(visibleStarts(), (std::vector<int>{1, 4}));
    EXPECT_EQ(drawer.NrOfObjects(), 4);
    drawer.DoSpecialOperation(2), drawer.DoSpecialOperation(2);
    EXPECT_EQ(drawer.UndoPosition(), 3);

    // Other operation numbers change nothing.
    drawer.DoSpecialOperation(0), drawer.DoSpecialOperation(4);
    EXPECT_EQ(drawer.NrOfObjects(), 4);
    EXPECT_EQ(drawer.UndoPosition(), 3);
}

TEST_F(DrawerTest, EmptyListAndOtherButtonsStartNothing) {
    drawer.DoSpecialOperation(1);
    EXPECT_EQ(drawer.UndoPosition(), -1);
    drawer.DoSpecialOperation(2);
    EXPECT_EQ(drawer.UndoPosition(), -1);
    EXPECT_EQ(drawer.NrOfObjects(), 0);

    EXPECT_FALSE(drawer.MouseDown(false, 5, 5));
    EXPECT_FALSE(drawer.MouseMove(6, 6));
    EXPECT_FALSE(drawer.MouseUp());
    EXPECT_EQ(drawer.NrOfObjects(), 0);
    // Undo all the way down hides everything; the objects stay for redo.
    line(1);
    drawer.DoSpecialOperation(1);
    EXPECT_EQ(drawer.UndoPosition(), -1);
    EXPECT_EQ(drawer.NrOfObjects(), 1);
    EXPECT_EQ(alphaAt(render(), 1, 25), 0);
}

TEST_F(DrawerTest, BadgesCountOnFromTheLastVisibleBadgeUntilAClear) {
    const auto badge = [&](int x) {
        click(dtNumbering, {x, 10});
        return drawer.Objects().back().Number;
    };
    EXPECT_EQ(badge(10), 1);
    EXPECT_EQ(badge(20), 2);
    EXPECT_EQ(badge(30), 3);
    drawer.DoSpecialOperation(1);
    EXPECT_EQ(badge(40), 3);
    line(50); // other objects between badges do not break the count
    EXPECT_EQ(badge(60), 4);
    drawer.DoSpecialOperation(3);
    EXPECT_EQ(badge(70), 1);
}

TEST_F(DrawerTest, UnusedLastObjectsAreReusedByTheNextPress) {
    struct Case {
        const char* what;
        TRDrawTool tool;
        bool moved;
        QString text;
        bool reused;
    };
    const Case cases[] = {
        {"line click", dtLine, false, {}, true},
        {"line drag", dtLine, true, {}, false},
        {"eraser click", dtErase, false, {}, true},
        {"pen click", dtPen, false, {}, false},
        {"badge", dtNumbering, false, {}, false},
        {"text box without text", dtText, true, "  ", true},
        {"text box with text", dtText, true, "Hi", false},
        {"no tool", dtNone, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawer.ClearObjects();
        if (c.moved)
            draw(c.tool, {10, 10}, {40, 30});
        else
            click(c.tool, {10, 10});
        drawer.UpdateLastText(c.text, 10, 10, 40, 30);
        draw(dtLine, {50, 50}, {60, 60});
        EXPECT_EQ(drawer.NrOfObjects(), c.reused ? 1 : 2);
        EXPECT_EQ(drawer.UndoPosition(), drawer.NrOfObjects() - 1);
    }
}

// The drawing holds no more than a project's drawing: past the objects or the points a press
// or a pen's point is refused, once reported, and room an undo gives back counts again.
TEST_F(DrawerTest, PressesAndPointsPastTheDrawingsLimitAreRefused) {
    for (std::size_t i = 0; i < MaxDrawingTools; ++i)
        draw(dtLine, {1, 1}, {2, int(i % 50) + 2});
    ASSERT_EQ(std::size_t(drawer.NrOfObjects()), MaxDrawingTools);
    EXPECT_FALSE(drawer.TakeRefusal());
    EXPECT_FALSE(drawer.MouseDown(true, 5, 5));
    EXPECT_FALSE(drawer.Dragging());
    EXPECT_TRUE(drawer.TakeRefusal());
    EXPECT_FALSE(drawer.TakeRefusal()) << "reported once";
    drawer.DoSpecialOperation(std::uint8_t(TRDrawOperation::Undo));
    EXPECT_TRUE(drawer.MouseDown(true, 5, 5));
    drawer.MouseUp();
    EXPECT_EQ(std::size_t(drawer.NrOfObjects()), MaxDrawingTools);

    drawer.ClearObjects();
    use(dtPen, Black, 2);
    ASSERT_TRUE(drawer.MouseDown(true, 0, 0));
    std::size_t gained = 0;
    while (drawer.MouseMove(int(gained % 90), 3))
        ++gained;
    EXPECT_EQ(gained, MaxDrawingPoints - 2);
    EXPECT_EQ(drawer.Objects().back().Points.size(), MaxDrawingPoints);
    EXPECT_FALSE(drawer.Dragging()) << "the stroke ends where the drawing is full";
    EXPECT_TRUE(drawer.TakeRefusal());
}

TEST_F(DrawerTest, PenStrokesCollectPointsAndTextTakesTheBoxResult) {
    use(dtPen, Black, 2);
    drawer.MouseDown(true, 1, 2);
    drawer.MouseMove(3, 4);
    drawer.MouseMove(5, 6);
    EXPECT_EQ(drawer.Objects().back().Points,
              (std::vector<QPoint>{{1, 2}, {1, 2}, {3, 4}, {5, 6}}));
    EXPECT_TRUE(drawer.MouseUp());
    EXPECT_FALSE(drawer.MouseMove(7, 8));

    drawer.UpdateLastText("ignored", 0, 0, 9, 9); // the last object is no text box
    EXPECT_TRUE(drawer.Objects().back().Text.isEmpty());
    draw(dtText, {20, 20}, {20, 20});
    drawer.UpdateLastText("Note", 20, 21, 120, 61);
    const TRDrawObject& text = drawer.Objects().back();
    EXPECT_EQ(text.Text, "Note");
    EXPECT_EQ(text.Points, (std::vector<QPoint>{{20, 21}, {120, 61}}));
}

TEST_F(DrawerTest, LinesShapesAndStrokesPaintWhereTheirGeometryLies) {
    use(dtLine, Red, 5);
    draw(dtLine, {10, 50}, {90, 50}); // covers rows 47.5 .. 52.5
    use(dtRectangle, Blue, 1);
    draw(dtRectangle, {80, 90}, {20, 70}); // corners given in reverse
    use(dtEllipse, Green, 3);
    draw(dtEllipse, {20, 10}, {80, 40});
    use(dtPen, Black, 2);
    drawer.MouseDown(true, 5, 5);
    drawer.MouseMove(5, 30);
    drawer.MouseMove(15, 30);
    drawer.MouseUp();
    const QImage image = render();

    EXPECT_TRUE(opaque(image, 50, 50, Red));
    EXPECT_TRUE(opaque(image, 50, 48, Red));
    EXPECT_TRUE(opaque(image, 50, 52, Red));
    EXPECT_EQ(alphaAt(image, 50, 54), 0);
    EXPECT_EQ(alphaAt(image, 50, 45), 0);

    EXPECT_TRUE(opaque(image, 20, 80, Blue));
    EXPECT_TRUE(opaque(image, 50, 90, Blue));
    EXPECT_EQ(alphaAt(image, 50, 80), 0); // an outline, not filled

    EXPECT_TRUE(opaque(image, 50, 10, Green)); // top of the ellipse
    EXPECT_TRUE(opaque(image, 80, 25, Green)); // its right end
    EXPECT_EQ(alphaAt(image, 50, 25), 0);
    EXPECT_EQ(alphaAt(image, 22, 12), 0); // the box's corner is outside the ellipse

    EXPECT_TRUE(opaque(image, 5, 20, Black));
    EXPECT_TRUE(opaque(image, 10, 30, Black));
    EXPECT_EQ(alphaAt(image, 12, 12), 0); // straight segments, no curve between them
}

TEST_F(DrawerTest, ArrowsHaveAHeadOfFourSizesAndAShaftOnlyWhenLonger) {
    use(dtArrow, Green, 5);
    // 80 long: head base B = (70, 50), corners (70, 60) and (70, 40).
    draw(dtArrow, {10, 50}, {90, 50});
    QImage image = render();
    EXPECT_TRUE(opaque(image, 40, 50, Green)); // shaft
    EXPECT_EQ(alphaAt(image, 40, 45), 0);
    EXPECT_TRUE(opaque(image, 75, 55, Green)); // filled head
    EXPECT_TRUE(opaque(image, 70, 59, Green));
    EXPECT_EQ(alphaAt(image, 70, 66), 0);

    // 15 long (< 20): B = (5, 50) lies behind the start, corners (5, 60), (5, 40); no shaft.
    drawer.ClearObjects();
    draw(dtArrow, {10, 50}, {25, 50});
    image = render();
    EXPECT_TRUE(opaque(image, 5, 58, Green));
    EXPECT_TRUE(opaque(image, 20, 50, Green));
    EXPECT_EQ(alphaAt(image, 20, 41), 0);

    // Length 0 draws nothing.
    drawer.ClearObjects();
    click(dtArrow, {50, 50});
    image = render();
    EXPECT_EQ(image, [] {
        QImage empty(100, 100, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }());
}

TEST_F(DrawerTest, ClicksOfPenAndHighlighterAreDotsOfThePenWidth) {
    use(dtPen, Black, 10);
    click(dtPen, {20, 20});
    use(dtHighlighter, 0xA0FFFF, 10);
    click(dtHighlighter, {60, 60});
    const QImage image = render();
    EXPECT_TRUE(opaque(image, 20, 20, Black));
    EXPECT_TRUE(opaque(image, 24, 20, Black)); // radius 5
    EXPECT_EQ(alphaAt(image, 27, 20), 0);
    const QColor highlight = image.pixelColor(60, 60);
    EXPECT_NEAR(highlight.alpha(), 150, 1);
    EXPECT_EQ(highlight.red(), 255);
    EXPECT_EQ(highlight.green(), 255);
    EXPECT_NEAR(highlight.blue(), 0xA0, 2);
    EXPECT_EQ(alphaAt(image, 67, 60), 0);
}

TEST_F(DrawerTest, AnEraserHidesWhatCameBeforeItInItsRectangleOnly) {
    use(dtLine, Red, 5);
    draw(dtLine, {10, 50}, {90, 50});
    use(dtErase, NoColor, 0);
    drawer.MouseDown(true, 40, 30);
    drawer.MouseMove(60, 70);
    // While it is dragged the eraser shows its rectangle grown by 2 px in translucent red.
    QImage image = render();
    EXPECT_NEAR(alphaAt(image, 38, 35), 150, 1);
    EXPECT_EQ(alphaAt(image, 50, 50), 0);
    drawer.MouseUp();

    use(dtLine, Green, 5);
    draw(dtLine, {50, 10}, {50, 90});
    image = render();
    EXPECT_EQ(alphaAt(image, 38, 35), 0);
    EXPECT_EQ(alphaAt(image, 45, 50), 0); // the red line under the eraser
    EXPECT_TRUE(opaque(image, 30, 50, Red));
    EXPECT_TRUE(opaque(image, 50, 50, Green)); // drawn after the eraser: whole again
    EXPECT_TRUE(opaque(image, 50, 40, Green));
    // A repaint of the left half leaves the right half untouched, erasers or not.
    image = render(QRect(0, 0, 48, 100));
    EXPECT_TRUE(opaque(image, 30, 50, Red));
    EXPECT_EQ(alphaAt(image, 50, 40), 0);
    EXPECT_EQ(alphaAt(image, 70, 50), 0);

    // A clear hides everything; its undo brings it back.
    drawer.DoSpecialOperation(3);
    EXPECT_EQ(alphaAt(render(), 30, 50), 0);
    drawer.DoSpecialOperation(1);
    EXPECT_TRUE(opaque(render(), 30, 50, Red));
}

TEST_F(DrawerTest, BadgesAndTextsAreDrawnInTheirBoxes) {
    use(dtNumbering, Red, 20); // a circle of diameter 60 on the release point
    click(dtNumbering, {50, 50});
    QImage image = render();
    const QColor ring = image.pixelColor(50, 23);
    EXPECT_NEAR(ring.alpha(), 125, 1);
    EXPECT_EQ(ring.red(), 255);
    EXPECT_EQ(alphaAt(image, 50, 17), 0);
    int white = 0;
    for (int y = 35; y < 65; ++y)
        for (int x = 40; x < 60; ++x)
            white += image.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(white, 10); // the number "1" in white

    drawer.ClearObjects();
    use(dtText, Blue, 20);
    draw(dtText, {10, 10}, {90, 60});
    drawer.UpdateLastText("  W  ", 10, 10, 90, 60);
    image = render();
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inBox = x >= 10 && x < 90 && y >= 10 && y < 60;
            (inBox ? inside : outside) += opaque(image, x, y, Blue) ? 1 : 0;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // Leading blanks are trimmed: the letter starts at the box's left edge.
    int leftmost = 100;
    for (int y = 10; y < 60; ++y)
        for (int x = 10; x < 90; ++x)
            if (alphaAt(image, x, y) > 0)
                leftmost = std::min(leftmost, x);
    EXPECT_LT(leftmost, 16);
}

TEST(DrawerFrameTest, BorderAndHandles) {
    QImage border(41, 31, QImage::Format_ARGB32_Premultiplied);
    border.fill(Qt::transparent);
    {
        QPainter painter(&border);
        TRDrawer::DrawBorder(&painter, 40, 30);
    }
    for (QPoint p : {QPoint(10, 0), QPoint(0, 10), QPoint(10, 30), QPoint(40, 10)})
        EXPECT_TRUE(opaque(border, p.x(), p.y(), Red)) << p.x() << "," << p.y();
    EXPECT_EQ(alphaAt(border, 10, 10), 0);

    // 64 x 40 with corner 8 and border 1: dashes at 8..16, 24..32, ...; handles 8 px square.
    QImage handles(64, 40, QImage::Format_ARGB32_Premultiplied);
    handles.fill(Qt::transparent);
    {
        QPainter painter(&handles);
        TRDrawer::DrawHandles(&painter, 64, 40, 8, 1);
    }
    const std::uint32_t White = 0xFFFFFF;
    struct Pixel {
        int x, y;
        std::uint32_t color; // NoColor: untouched
    };
    const Pixel pixels[] = {
        {12, 0, White}, {20, 0, NoColor}, {12, 39, White}, {20, 39, NoColor}, {0, 12, White},
        {0, 20, Red},   {0, 26, White},   {63, 12, White}, {0, 0, Red},       {3, 3, White},
        {7, 7, Red},    {8, 8, NoColor},  {28, 0, Red},    {31, 3, White},    {35, 7, Red},
        {56, 16, Red},  {60, 20, White},  {56, 32, Red},   {63, 39, Red},     {60, 36, White},
        {28, 32, Red},  {0, 32, Red},     {3, 19, White},  {12, 20, NoColor},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        if (p.color == NoColor)
            EXPECT_EQ(alphaAt(handles, p.x, p.y), 0);
        else
            EXPECT_TRUE(opaque(handles, p.x, p.y, p.color));
    }
}

} // namespace
