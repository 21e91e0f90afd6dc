// The drawing editor on the X server: the canvas shrinks a frame to fit (never enlarging it)
// and stores drags in media pixels; the window's tool, colour and size controls follow the
// settings record; Save hands back the visible tools and Cancel nothing; the preview runs on
// its clock up to the whole drawing and then shows everything again.
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URGPEditEx.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropDrawing.h"
#include "properties/ui/UFramePropDrawing.h"
#include "properties/ui/URDrawerCanvas.h"
#include "properties/ui/URDrawerEditor.h"
#include "tests/objects/SceneTestContext.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/StyleScope.h"

#include <QCheckBox>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace platform::render;

namespace {

// Two fixtures share one pattern: a local settings record is filled with defaults and the canvas
// or the whole window is built on it, so a change made in the record shows in the widget, and a
// choice in the window shows in the record. The canvas tests send mouse events, then read the tool
// history and the back buffer. The window tests mostly press controls on a form that is not on
// screen, after Prepare or inside Execute has loaded a picture. Two golden pictures close the
// file. The function here paints the window tests' picture, ending the painter before the image is
// handed on.
BitmapPtr Landscape(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(110, 160, 220));
    sky.setColorAt(1, QColor(230, 235, 240));
    p.fillRect(image.rect(), sky);
    p.fillRect(QRect(0, h * 2 / 3, w, h / 3), QColor(90, 140, 80));
    p.end();
    return Bitmap::fromImage(image);
}

class DrawerCanvas : public ::testing::Test {
protected:
    // The canvas works on this same record, which is why tests may change settings.SketchTool
    // after construction and have the next drag use it. A failed ASSERT here makes gtest skip the
    // test body.
    void SetUp() override {
        SetDefaultSettings(settings);
        canvas = std::make_unique<TRDrawerEditor>(nullptr, settings);
        canvas->resize(960, 700);
        canvas->setAttribute(Qt::WA_ShowWithoutActivating);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    }
    // The press, two moves and a release give freehand tools an intermediate point. The release
    // repeats the position of the last move, and the expected point lists hold no extra entry for
    // it.
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(canvas.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas.get(), (from + to) / 2);
        QTest::mouseMove(canvas.get(), to);
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, to);
    }
    // repaint() draws at once, where update() would wait for the event loop, so the buffer read
    // next already reflects the latest drag, media or budget.
    QRgb Shown(int x, int y) {
        canvas->repaint();
        return canvas->backBuffer()->image().pixel(x, y);
    }

    SceneTestContext scene;
    // Declared before the canvas, so it is destroyed after it: the canvas keeps using the record
    // for as long as it lives.
    alignas(8) TSettingsRecord settings{};
    std::unique_ptr<TRDrawerEditor> canvas;
};

TEST_F(DrawerCanvas, FullHdFrameAtHalfScaleAndDragsInMediaPixels) {
    canvas->SetMedia(SolidPicture(1920, 1080, Qt::white));
    canvas->repaint();
    // The smaller ratio decides: 960 / 1920 = 0.5 against 700 / 1080, about 0.65. The width fits
    // exactly and the height leaves background above and below.
    EXPECT_FLOAT_EQ(canvas->Scale(), 0.5f);
    // (100, 100) on the control is (100 - 480) / 0.5 + 960 = 200, (100 - 350) / 0.5 + 540 = 40.
    const QPoint from{100, 100}, to{300, 200};
    const QPoint mFrom{200, 40}, mTo{600, 240}, mMid{400, 140};
    // The loop relies on the drawable kinds being consecutive values. From dtLine to dtNumbering
    // there are seven, matching the history size checked at the end, so each drag must add exactly
    // one tool.
    for (int kind = dtLine; kind <= dtNumbering; ++kind) {
        SCOPED_TRACE(kind);
        settings.SketchTool = std::uint8_t(kind);
        Drag(from, to);
        const TRDrawToolEditor& tool = canvas->History().Tools().back();
        EXPECT_EQ(tool.Tool, kind);
        EXPECT_EQ(tool.Color, settings.SketchToolColors[kind]);
        EXPECT_EQ(tool.Size, settings.SketchToolSizes[kind]);
        // Freehand tools begin with the press point twice and then gain one point per move: (200,
        // 40), (200, 40), (400, 140), (600, 240). The other kinds keep just the two ends, so the
        // middle move leaves no trace.
        const bool freeHand = kind == dtPen || kind == dtHighlighter;
        const std::vector<QPoint> expected = freeHand ? std::vector<QPoint>{mFrom, mFrom, mMid, mTo}
                                                      : std::vector<QPoint>{mFrom, mTo};
        EXPECT_EQ(tool.Points, expected);
    }
    EXPECT_EQ(canvas->History().Tools().size(), 7u);
    EXPECT_FALSE(canvas->Dragging());
}

TEST_F(DrawerCanvas, SmallFrameOneToOneCentredWithTheStrokesOverIt) {
    canvas->SetMedia(SolidPicture(400, 300, Qt::white));
    // Reads the centre pixel and, through Shown, also repaints the canvas with the new media
    // before its scale is checked.
    EXPECT_EQ(qRed(Shown(480, 350)), 255);
    EXPECT_FLOAT_EQ(canvas->Scale(), 1);
    // The frame spans 280..679 x 200..499; outside it the background.
    EXPECT_EQ(Shown(281, 201), qRgb(255, 255, 255));
    EXPECT_EQ(Shown(278, 198), qRgb(43, 51, 62));
    EXPECT_EQ(Shown(681, 501), qRgb(43, 51, 62));
    // A red line of 5 px through the middle, drawn where the mouse went.
    settings.SketchTool = dtLine;
    // With the frame's corner at (280, 200), the press at (300, 350) is stored as (300 - 280, 350
    // - 200) = (20, 150) and the release as (380, 150).
    Drag({300, 350}, {660, 350});
    EXPECT_EQ(canvas->History().Tools().back().Points,
              (std::vector<QPoint>{{20, 150}, {380, 150}}));
    EXPECT_EQ(Shown(480, 350), qRgb(255, 0, 0));
    // A preview budget of 0 begins the line with nothing drawn.
    canvas->MaxDrawTime = 0;
    EXPECT_EQ(Shown(480, 350), qRgb(255, 255, 255));
}

TEST_F(DrawerCanvas, OtherButtonsAndToolsWithoutAButtonDrawNothing) {
    canvas->SetMedia(SolidPicture(400, 300, Qt::white));
    // This comes before the loop, while the default line tool is still selected, so it is the
    // button that is refused and not the tool.
    QTest::mouseClick(canvas.get(), Qt::RightButton, {}, {300, 300});
    for (int kind : {int(dtNone), int(dtText), int(dtErase)}) {
        settings.SketchTool = std::uint8_t(kind);
        Drag({300, 300}, {400, 400});
    }
    EXPECT_TRUE(canvas->History().Tools().empty());
}

class DrawerForm : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings(settings);
        form = std::make_unique<TDrawerEditorForm>(nullptr, settings);
    }
    void Prepare(const TRDrawToolEditorArray& tools = {}, bool animate = true) {
        form->Prepare(Landscape(1920, 1080), animate, 100, 10, tools);
    }
    QStringList SizeCaptions() const {
        QStringList captions;
        for (QAction* item : form->SizeMenu()->actions())
            captions << item->text();
        return captions;
    }
    // Gives an empty string when no size is checked, which no caption equals, so a missing check
    // mark fails the comparison.
    QString CheckedSize() const {
        for (QAction* item : form->SizeMenu()->actions())
            if (item->isChecked())
                return item->text();
        return {};
    }

    SceneTestContext scene;
    StyleScope style;
    alignas(8) TSettingsRecord settings{};
    std::unique_ptr<TDrawerEditorForm> form;
};

TEST_F(DrawerForm, FirstUseIsARedFivePixelLine) {
    Prepare();
    EXPECT_EQ(form->windowTitle(), "Drawing");
    EXPECT_TRUE(form->ToolButton(dtLine)->isChecked());
    EXPECT_EQ(form->ColorButton()->Color(), QColor(255, 0, 0));
    EXPECT_EQ(form->SizeButton()->text(), "5");
    EXPECT_EQ(form->SizeButton()->toolTip(), "Line Width");
    EXPECT_EQ(SizeCaptions(), (QStringList{"1 px", "2 px", "3 px", "5 px", "7 px", "10 px", "15 px",
                                           "20 px", "30 px", "50 px"}));
    EXPECT_EQ(CheckedSize(), "5 px");
    // Nothing drawn: nothing to animate.
    EXPECT_EQ(form->AnimateCheck()->text(), "Animate");
    EXPECT_FALSE(form->AnimateCheck()->isEnabled());
    EXPECT_FALSE(form->PlayButton()->isEnabled());
}

TEST_F(DrawerForm, NumberingOffersFontSizesAndChoicesGoToTheSettings) {
    Prepare();
    form->ToolButton(dtNumbering)->click();
    EXPECT_EQ(settings.SketchTool, dtNumbering);
    EXPECT_EQ(form->SizeButton()->toolTip(), "Font Size");
    EXPECT_EQ(SizeCaptions(), (QStringList{"10 px", "12 px", "16 px", "20 px", "30 px", "40 px",
                                           "50 px", "60 px", "70 px", "80 px"}));
    EXPECT_EQ(CheckedSize(), "20 px");
    // Index 5 of the font sizes listed above is "40 px". The menu is read again here because its
    // entries depend on the tool that was just chosen.
    form->SizeMenu()->actions()[5]->trigger();
    EXPECT_EQ(settings.SketchToolSizes[dtNumbering], 40);
    EXPECT_EQ(form->SizeButton()->text(), "40");
    form->ColorButton()->SetColor(QColor(0, 0, 255));
    // Stored colours keep red in the lowest byte, so pure blue becomes 0xFF0000 and the line's
    // default red is 0x0000FF. Colours and sizes are kept per tool, hence the line's entry stays
    // as it was.
    EXPECT_EQ(settings.SketchToolColors[dtNumbering], 0xFF0000u);
    EXPECT_EQ(settings.SketchToolColors[dtLine], 0x0000FFu);
}

TEST_F(DrawerForm, StoredSizesAndToolsWithoutButtons) {
    settings.SketchToolSizes[dtLine] = 6;
    Prepare();
    // A stored size of 6 is not among the line widths, so preparing the window selects the first
    // entry, 1 px, and writes it back to the record.
    EXPECT_EQ(CheckedSize(), "1 px");
    EXPECT_EQ(settings.SketchToolSizes[dtLine], 1);
    // 0 and 9 press no button and disable colour and size; 8 keeps them with font sizes; 10
    // and above become the line.
    const struct {
        std::uint8_t stored, tool;
        bool colorAndSize;
    } cases[] = {{0, 0, false}, {9, 9, false}, {8, 8, true}, {10, 1, true}, {200, 1, true}};
    for (const auto& c : cases) {
        settings.SketchTool = c.stored;
        Prepare();
        // Preparing normalises the stored tool in the record itself, for example 200 to 1. The
        // cast to int makes a failure message print a number where a std::uint8_t would print as a
        // character.
        EXPECT_EQ(settings.SketchTool, c.tool) << int(c.stored);
        EXPECT_EQ(form->ColorButton()->isEnabled(), c.colorAndSize) << int(c.stored);
        EXPECT_EQ(form->SizeButton()->isEnabled(), c.colorAndSize) << int(c.stored);
    }
    // The last case ended on the line, so the caption must have returned to line widths after the
    // font sizes of case 8.
    EXPECT_EQ(form->SizeButton()->toolTip(), "Line Width");
}

TEST_F(DrawerForm, SaveHandsBackTheVisibleToolsAndCancelNothing) {
    const TRDrawToolEditorArray tools = {{dtLine, {{0, 0}, {1000, 0}}, 0xFF, 5, 1},
                                         {dtPen, {{5, 5}, {50, 50}}, 0, 5, 1}};
    const BitmapPtr media = Landscape(640, 360);
    // Execute does not return until the window is closed, so the clicks are queued first and run
    // from its event loop. Queued after the call, they would come too late to close it.
    QTimer::singleShot(0, form.get(), [this] {
        form->OperationButton(1)->click(); // undo the pen stroke
        form->SaveButton()->click();
    });
    ASSERT_TRUE(form->Execute(media, true, 150, 15, tools));
    bool animate = false;
    std::int32_t speed = 0, ease = 0;
    TRDrawToolEditorArray result;
    form->RetrieveData(animate, speed, ease, result);
    EXPECT_TRUE(animate);
    EXPECT_EQ(speed, 150);
    EXPECT_EQ(ease, 15);
    // The undone pen stroke is not handed back, even though it was among the tools passed in. The
    // speed and ease come back as they were given.
    EXPECT_EQ(result, TRDrawToolEditorArray{tools[0]});
    form->ReleaseCanvas();
    EXPECT_FALSE(form->Canvas());

    QTimer::singleShot(0, form.get(), [this] { form->CancelButton()->click(); });
    // The same form runs again after its canvas was released, so releasing must not leave it
    // unusable. Escape, tried next, has to count as cancelling too.
    EXPECT_FALSE(form->Execute(media, true, 150, 15, tools));
    QTimer::singleShot(0, form.get(), [this] { QTest::keyClick(form.get(), Qt::Key_Escape); });
    EXPECT_FALSE(form->Execute(media, true, 150, 15, tools));
    // Save with nothing drawn still saves.
    QTimer::singleShot(0, form.get(), [this] { form->SaveButton()->click(); });
    EXPECT_TRUE(form->Execute(media, false, 100, 0, {}));
}

TEST_F(DrawerForm, PreviewRunsOnItsClockToTheWholeDrawing) {
    std::uint32_t now = 5000;
    // The test clock replaces real time before Play is pressed, so the start is taken as 5000 and
    // progress depends on the value of now alone.
    form->Clock = [&now] { return now; };
    // 1000 px at 200 %: 500 ms.
    form->Prepare(Landscape(1920, 1080), true, 200, 0, {{dtLine, {{0, 0}, {1000, 0}}, 0xFF, 5, 1}});
    EXPECT_EQ(form->AnimateCheck()->text(), "Animate [ 00:00:500 ]");
    EXPECT_TRUE(form->PlayButton()->isEnabled());
    form->PlayButton()->click();
    EXPECT_TRUE(form->PlayTimer()->isActive());
    EXPECT_EQ(form->PlayTimer()->interval(), 30);
    const struct {
        std::uint32_t elapsed;
        int bar;
        std::int32_t budget;
    } ticks[] = {{0, 0, 0}, {250, 50, 250}, {500, 100, 500}};
    // Ticks are called directly and no event loop runs in between, so the 30 ms timer cannot add
    // its own. The bar is elapsed / 500 in percent, 250 giving 50, and the canvas budget is the
    // elapsed milliseconds.
    for (const auto& t : ticks) {
        now = 5000 + t.elapsed;
        form->PlayTick();
        EXPECT_EQ(form->Progress()->value(), t.bar) << t.elapsed;
        EXPECT_EQ(form->Canvas()->MaxDrawTime, t.budget) << t.elapsed;
    }
    // At exactly 500 ms the preview is still running with a full bar; the first tick beyond that
    // ends it, here at 501.
    now = 5501;
    form->PlayTick();
    EXPECT_FALSE(form->PlayTimer()->isActive());
    EXPECT_EQ(form->Progress()->value(), 0);
    EXPECT_EQ(form->Canvas()->MaxDrawTime, DrawEverything);
    // Unchecking Animate disables the preview.
    form->AnimateCheck()->click();
    EXPECT_FALSE(form->PlayButton()->isEnabled());
}

TEST_F(DrawerForm, WindowWithADrawing) {
    // Red is the low byte in these colours: 0xFF0000 is a blue rectangle, 0x008000 a green arrow
    // and 0xA0FFFF a pale yellow highlighter. The last field is what differs between the two
    // numbering marks, 1 and 2.
    Prepare({{dtRectangle, {{300, 200}, {900, 600}}, 0xFF0000, 7, 1},
             {dtArrow, {{1500, 150}, {1000, 380}}, 0x008000, 10, 1},
             {dtHighlighter, {{200, 800}, {700, 780}, {1200, 820}}, 0xA0FFFF, 40, 1},
             {dtNumbering, {{0, 0}, {1300, 650}}, 0x0000FF, 50, 1},
             {dtNumbering, {{0, 0}, {1500, 800}}, 0x0000FF, 50, 2}});
    form->setAttribute(Qt::WA_ShowWithoutActivating);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    WaitForAnimations();
    ExpectGolden(RenderWidget(*form, 1.0),
                 QString::fromUtf8(kTestsSourceDir) + "/properties/golden", "drawing_editor.png");
}

// The group stands alone and is not taken from the image, which is just the object the frame is
// shown for. Both are declared before the frame and so outlive it.
TEST(DrawingFrameShot, GroupWithADrawingExpanded) {
    SetDefaultSettings(SettingsRecord);
    RegisterEngineKinds();
    StyleScope style;
    TRProject project;
    std::unique_ptr<TRObject> image = CreateObjectOfType(&project, otImage);
    TRPropDrawing group;
    group.SetChecked(true);
    group.SetExpanded(true);
    group.FAnimate = true;
    group.FSpeed = 150;
    group.FTools = {{dtLine, {{0, 0}, {1200, 500}}, 0xFF, 5, 1}};
    TFramePropDrawing frame;
    frame.Init();
    frame.ShowProperties(image.get(), &group);
    frame.setAttribute(Qt::WA_ShowWithoutActivating);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    WaitForAnimations();
    ExpectGolden(RenderWidget(frame, 1.0),
                 QString::fromUtf8(kTestsSourceDir) + "/properties/golden", "drawing_frame.png");
}

} // namespace
