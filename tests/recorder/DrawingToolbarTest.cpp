// The drawing tool bar: which sizes its menu offers per tool, what it writes back into the
// settings, the greyed colour and size of the tools without them, and its Undo, Redo and Clear
// reaching the drawing through the capture-area frame; and the recorder's Draw button that
// follows the screen source.

#include "core/ui/URColorButton.h"
#include "recorder/URDrawer.h"
#include "recorder/ui/URRecordDrawer.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

class DrawingToolbarTest : public ::testing::Test {
protected:
    DrawingToolbarTest() {
        SetDefaultSettings(SettingsRecord);
        frame.drawer = &drawer;
    }
    ~DrawingToolbarTest() override { SettingsRecord = saved; }

    QStringList sizeCaptions() const {
        QStringList texts;
        for (QAction* a : bar.SizeMenu()->actions())
            texts << a->text();
        return texts;
    }
    QString checkedSize() const {
        for (QAction* a : bar.SizeMenu()->actions())
            if (a->isChecked())
                return a->text();
        return {};
    }

    TSettingsRecord saved = SettingsRecord;
    TrecordWindow frame;
    TRDrawer drawer{SettingsRecord};
    Tdrawerbuttons bar;
};

const QStringList LineWidths = {"1 px",  "2 px",  "3 px",  "5 px",  "7 px",
                                "10 px", "15 px", "20 px", "30 px", "50 px"};
const QStringList FontSizes = {"10 px", "12 px", "16 px", "20 px", "30 px",
                               "40 px", "50 px", "60 px", "70 px", "80 px"};

TEST_F(DrawingToolbarTest, SizeMenuFollowsTheToolAndStoresWhatItShows) {
    struct Case {
        int tool;
        int stored;
        QStringList offered;
        const char* hint;
        const char* checked;
        int storedAfter;
    };
    const Case cases[] = {
        {dtLine, 5, LineWidths, "Line Width", "5 px", 5},
        {dtText, 14, FontSizes, "Font Size", "10 px", 10}, // not offered: the first item
        {dtNumbering, 40, FontSizes, "Font Size", "40 px", 40},
        {dtHighlighter, 12, LineWidths, "Line Width", "1 px", 1},
        {dtPen, 50, LineWidths, "Line Width", "50 px", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        SettingsRecord.DrawToolSizes[c.tool] = std::uint8_t(c.stored);
        bar.ToolButton(c.tool)->click();
        EXPECT_EQ(SettingsRecord.DrawTool, c.tool);
        EXPECT_EQ(sizeCaptions(), c.offered);
        EXPECT_EQ(bar.SizeButton()->toolTip(), c.hint);
        EXPECT_EQ(checkedSize(), c.checked);
        EXPECT_EQ(bar.SizeButton()->text(), QString(c.checked).chopped(3));
        EXPECT_EQ(SettingsRecord.DrawToolSizes[c.tool], c.storedAfter);
    }
    // A size chosen from the menu is the tool's from then on.
    bar.SizeMenu()->actions()[2]->trigger();
    EXPECT_EQ(SettingsRecord.DrawToolSizes[dtPen], 3);
    EXPECT_EQ(bar.SizeButton()->text(), "3");
    EXPECT_EQ(checkedSize(), "3 px");
}

TEST_F(DrawingToolbarTest, AStoredToolBeyondTheEraserIsTheLine) {
    SettingsRecord.DrawTool = 12;
    bar.Init();
    EXPECT_EQ(SettingsRecord.DrawTool, dtLine);
    EXPECT_TRUE(bar.ToolButton(dtLine)->isChecked());
    EXPECT_FALSE(bar.ToolButton(dtNone)->isChecked());
}

TEST_F(DrawingToolbarTest, ToolsWithoutColourAndSizeGreyThemAndColoursAreStoredPerTool) {
    SettingsRecord.DrawToolColors[dtRectangle] = 0x0000FF; // red as 0x00BBGGRR
    bar.ToolButton(dtRectangle)->click();
    EXPECT_TRUE(bar.ColorButton()->isEnabled());
    EXPECT_TRUE(bar.SizeButton()->isEnabled());
    EXPECT_EQ(bar.ColorEdit()->Color(), QColor(255, 0, 0));
    bar.ColorEdit()->SetColor(QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(SettingsRecord.DrawToolColors[dtRectangle], 0x302010u);
    for (int tool : {int(dtErase), int(dtNone)}) {
        bar.ToolButton(tool)->click();
        EXPECT_FALSE(bar.ColorButton()->isEnabled()) << tool;
        EXPECT_FALSE(bar.SizeButton()->isEnabled()) << tool;
    }
    EXPECT_EQ(SettingsRecord.DrawToolColors[dtRectangle], 0x302010u);
}

TEST_F(DrawingToolbarTest, NoDrawingLetsClicksThroughTheFrame) {
    frame.winId(); // a native window to carry the flag
    frame.SetDrawMode(true);
    bar.ToolButton(dtNone)->click();
    EXPECT_TRUE(frame.windowHandle()->flags() & Qt::WindowTransparentForInput);
    bar.ToolButton(dtArrow)->click();
    EXPECT_FALSE(frame.windowHandle()->flags() & Qt::WindowTransparentForInput);
    frame.SetDrawMode(false);
}

// While drawing, the frame shows its panel and points only with a drawing tool: with "No
// Drawing" the window lets every click through, and shows only its border and the drawing.
TEST_F(DrawingToolbarTest, NoDrawingShowsNeitherThePanelNorThePoints) {
    frame.setGeometry(100, 100, 602, 402);
    frame.SetDrawMode(true);
    const QPoint border(300, 0), panel = frame.Panel()->geometry().center(), topPoint(301, 4);
    for (const int tool : {int(dtNone), int(dtLine)}) {
        SCOPED_TRACE(tool);
        SettingsRecord.DrawTool = tool;
        frame.UpdateDrawerTool(0);
        const QRegion shape = frame.mask();
        EXPECT_TRUE(shape.contains(border));
        EXPECT_EQ(shape.contains(panel), tool != dtNone);
        EXPECT_EQ(shape.contains(topPoint), tool != dtNone);
    }
    frame.SetDrawMode(false);
}

TEST_F(DrawingToolbarTest, UndoRedoAndClearReachTheDrawing) {
    SettingsRecord.DrawTool = dtLine;
    for (int x : {10, 40}) {
        drawer.MouseDown(true, x, 10);
        drawer.MouseMove(x + 20, 30);
        drawer.MouseUp();
    }
    ASSERT_EQ(drawer.NrOfObjects(), 2);
    bar.OperationButton(1)->click();
    EXPECT_EQ(drawer.UndoPosition(), 0);
    bar.OperationButton(2)->click();
    EXPECT_EQ(drawer.UndoPosition(), 1);
    bar.OperationButton(3)->click();
    EXPECT_EQ(drawer.NrOfObjects(), 3); // the clear is an eraser over everything
    EXPECT_EQ(drawer.Objects().back().Tool, dtErase);
}

TEST_F(DrawingToolbarTest, TextBoxGrowsNeverNarrowsAndHandsItsTextToTheDrawing) {
    SettingsRecord.DrawTool = dtText;
    SettingsRecord.DrawToolSizes[dtText] = 20;
    SettingsRecord.DrawToolColors[dtText] = 0xFFFFFF;
    frame.setGeometry(100, 100, 602, 402);
    frame.SetDrawMode(true);
    QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(100, 100));
    QPlainTextEdit* box = frame.TextBox();
    ASSERT_TRUE(box->isVisibleTo(&frame));
    EXPECT_EQ(box->pos(), QPoint(100, 100));
    // White text on a black box.
    EXPECT_TRUE(box->styleSheet().contains("#80000000")) << box->styleSheet().toStdString();
    const int opened = box->width();
    box->setPlainText("Hello there");
    const QSize grown = box->size();
    EXPECT_GT(grown.width(), opened);
    box->setPlainText("Hi");
    EXPECT_EQ(box->width(), grown.width());
    box->setPlainText("Hi\nthere\nagain");
    EXPECT_GT(box->height(), grown.height());
    // A click elsewhere finishes the box into the last drawing object.
    QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_FALSE(box->isVisibleTo(&frame));
    ASSERT_EQ(drawer.NrOfObjects(), 1);
    EXPECT_EQ(drawer.Objects()[0].Text, "Hi\nthere\nagain");
    EXPECT_EQ(drawer.Objects()[0].Points[0], QPoint(101, 101));
    EXPECT_FALSE(drawer.Dragging());
    frame.SetDrawMode(false);
}

// The drawing key (drawing off and on again) or Undo, Redo or Clear pressed while a line is
// dragged end the drag: moves with the button still held, its release (which drawing off hides
// from the drawing) and a later move over the frame's border with no button held leave every
// object as the key or operation left it.
TEST_F(DrawingToolbarTest, TheDrawingKeyOrAnOperationDuringADragEndsIt) {
    struct Case {
        const char* what;
        std::function<void(TrecordWindow&)> cut;
    };
    const Case cases[] = {
        {"drawing off and on", [](TrecordWindow& f) { f.SetDrawMode(false); }},
        {"undo", [](TrecordWindow& f) { f.UpdateDrawerTool(1); }},
        {"redo", [](TrecordWindow& f) { f.UpdateDrawerTool(2); }},
        {"clear", [](TrecordWindow& f) { f.UpdateDrawerTool(3); }},
    };
    const auto move = [this](QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), frame.mapToGlobal(QPointF(at)),
                          Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(&frame, &event);
    };
    const auto points = [this] {
        std::vector<std::vector<QPoint>> all;
        for (const TRDrawObject& o : drawer.Objects())
            all.push_back(o.Points);
        return all;
    };
    SettingsRecord.DrawTool = dtLine;
    frame.setGeometry(100, 100, 602, 402);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawer.ClearObjects();
        frame.SetDrawMode(true);
        QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(100, 100));
        move({200, 150}, Qt::LeftButton);
        ASSERT_TRUE(drawer.Dragging());
        c.cut(frame);
        const auto cut = points();
        EXPECT_FALSE(drawer.Dragging());
        move({250, 200}, Qt::LeftButton);
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(250, 200));
        frame.SetDrawMode(true);
        move({300, 1}, Qt::NoButton);
        EXPECT_EQ(points(), cut);
        EXPECT_EQ(drawer.Objects().front().Points[1], QPoint(200, 150));
        frame.SetDrawMode(false);
    }
}

// Opens the text box at (100, 100) of a 602 x 402 frame with `text` typed into it.
QPlainTextEdit* openTextBox(TrecordWindow& frame, const QString& text) {
    SettingsRecord.DrawTool = dtText;
    frame.setGeometry(100, 100, 602, 402);
    frame.SetDrawMode(true);
    QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(100, 100));
    QPlainTextEdit* box = frame.TextBox();
    box->setPlainText(text);
    return box;
}

// Drags the box by `by` with a press in it, two moves and a release.
void dragBox(QPlainTextEdit* box, QPoint by) {
    QWidget* area = box->viewport();
    const QPoint local(5, 5);
    const QPoint start = area->mapToGlobal(local);
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button,
                    Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + by / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + by, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + by, Qt::LeftButton, Qt::NoButton);
}

TEST_F(DrawingToolbarTest, TextBoxIsDraggedInsideTheFrameAndItsTextLandsThere) {
    QPlainTextEdit* box = openTextBox(frame, "Note");
    ASSERT_TRUE(box->isVisibleTo(&frame));
    const QSize boxSize = box->size();
    struct Case {
        const char* what;
        QPoint by;
        QPoint lands;
    };
    const Case cases[] = {
        {"follows the pointer", {30, -20}, {130, 80}},
        {"stops 1 px inside the left and top edges", {-500, -500}, {1, 1}},
        {"stops 1 px inside the right and bottom edges",
         {2000, 2000},
         {602 - boxSize.width() - 1, 402 - boxSize.height() - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->move(100, 100);
        dragBox(box, c.by);
        EXPECT_EQ(box->pos(), c.lands);
        EXPECT_TRUE(box->isVisibleTo(&frame));
        EXPECT_EQ(box->toPlainText(), "Note");
    }
    box->move(100, 100);
    dragBox(box, {40, 60});
    QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(400, 300));
    ASSERT_EQ(drawer.NrOfObjects(), 1);
    EXPECT_EQ(drawer.Objects()[0].Text, "Note");
    EXPECT_EQ(drawer.Objects()[0].Points[0], QPoint(141, 161));
    frame.SetDrawMode(false);
}

TEST_F(DrawingToolbarTest, TextBoxFinishesWhenTheKeyboardGoesElsewhere) {
    struct Case {
        const char* what;
        bool toFrame; // else to the box
        QEvent::Type type;
        Qt::FocusReason reason;
        bool finishes;
    };
    const Case cases[] = {
        {"focus moves on", false, QEvent::FocusOut, Qt::TabFocusReason, true},
        {"another window takes the focus", false, QEvent::FocusOut, Qt::ActiveWindowFocusReason,
         true},
        {"the box's own menu opens", false, QEvent::FocusOut, Qt::PopupFocusReason, false},
        {"the frame stops being the active window", true, QEvent::ActivationChange,
         Qt::OtherFocusReason, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawer.ClearObjects();
        QPlainTextEdit* box = openTextBox(frame, "Hello");
        ASSERT_TRUE(box->isVisibleTo(&frame));
        if (c.toFrame) {
            QEvent event(c.type);
            QApplication::sendEvent(&frame, &event);
        } else {
            QFocusEvent event(c.type, c.reason);
            QApplication::sendEvent(box, &event);
        }
        EXPECT_EQ(box->isVisibleTo(&frame), !c.finishes);
        ASSERT_EQ(drawer.NrOfObjects(), 1);
        EXPECT_EQ(drawer.Objects()[0].Text, c.finishes ? "Hello" : "");
        frame.CancelEditTexttMode();
        frame.SetDrawMode(false);
    }
}

class DrawButtonTest : public ::testing::Test {
protected:
    DrawButtonTest() { SetDefaultSettings(SettingsRecord); }
    ~DrawButtonTest() override { SettingsRecord = saved; }

    void screen(bool down) {
        recorder.ScreenButton()->setChecked(down);
        recorder.UpdateBtnDrawState();
    }

    TSettingsRecord saved = SettingsRecord;
    TRRecorder recorder;
    Tdrawerbuttons bar;
};

TEST_F(DrawButtonTest, DrawingFollowsTheScreenSourceAndEndsWhenItsToolBarCloses) {
    TrecordWindow* frame = recorder.Frame();
    screen(true);
    recorder.DrawButton()->click();
    EXPECT_TRUE(frame->DrawMode());
    EXPECT_TRUE(bar.isVisible());
    screen(false);
    EXPECT_FALSE(recorder.DrawButton()->isEnabled());
    EXPECT_FALSE(recorder.DrawButton()->isChecked());
    EXPECT_FALSE(frame->DrawMode());
    EXPECT_FALSE(bar.isVisible());
    screen(true); // comes back as it was
    EXPECT_TRUE(recorder.DrawButton()->isChecked());
    EXPECT_TRUE(frame->DrawMode());
    EXPECT_TRUE(bar.isVisible());
    bar.close();
    EXPECT_FALSE(recorder.DrawButton()->isChecked());
    EXPECT_FALSE(frame->DrawMode());
    screen(false);
    screen(true); // closing the tool bar forgot the Draw button
    EXPECT_FALSE(recorder.DrawButton()->isChecked());
    EXPECT_FALSE(frame->DrawMode());
}

} // namespace
