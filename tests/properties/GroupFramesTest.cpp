// The frames of the fill, border, text, text-layout and media-speed groups: a shown group shows
// its values, a user change writes it with exactly one undo record of the frame's kind, and the
// cases of each frame (styles per object type, the media list, time variables, speed limits).
#include "FrameFixture.h"
#include "core/IKAnimation.h"
#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/URProjectEdit.h"
#include "core/URPropMediaSpeed.h"
#include "core/URSettings.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URDial.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URGradientBar.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropBackgroundBorder.h"
#include "objects/URPropBackgroundFill.h"
#include "objects/URPropBrush.h"
#include "objects/URPropText.h"
#include "objects/URPropTextPath.h"
#include "properties/ui/UFramePropBackgroundBorder.h"
#include "properties/ui/UFramePropBackgroundFill.h"
#include "properties/ui/UFramePropMediaSpeed.h"
#include "properties/ui/UFramePropText.h"
#include "properties/ui/UFramePropTextPath.h"
#include "properties/ui/URBrushControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test starts with a fresh project, and warnings of the editor go into a list that the test
// can read.
class GroupFrames : public FrameFixture<> {
protected:
    void SetUp() override {
        SetUpProject();
        // The hook is global and outlives the test object, so the warnings are kept in a static
        // list and not in a member. The list is cleared here because it is shared by the tests of
        // this fixture.
        EditWarningHook = [](const QString& text) { Warnings().append(text); };
        Warnings().clear();
    }
    void TearDown() override {
        // The hook stays installed while the base is taken down, so a warning raised there still
        // goes to the list.
        FrameFixture::TearDown();
        EditWarningHook = nullptr;
    }
    static QStringList& Warnings() {
        static QStringList warnings;
        return warnings;
    }
    // Needs at least one record, so a test makes a change before it calls this.
    TUndoType LastType() { return project_.History().Records().back().UType; }
    TRObject* Add(TRObjectType type, int start, int end) {
        TRObject* object = project_.AddObjectOfType(type);
        // A function that returns a value cannot use the ASSERT macros, so a null object is
        // reported here but does not end the test.
        EXPECT_NE(object, nullptr);
        // Objects share track 0, with times in milliseconds. The media speed test needs this: the
        // next clip limits how long a slowed one may become.
        object->SetTrack(0);
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
        return object;
    }
    // The widget is shown before the group is loaded, and the clock then runs for a second so that
    // the editors' slides have ended when a test reads their values.
    template <class Frame> void Show(Frame& frame, TRObject* object, TRPropBase* group) {
        frame.Init();
        frame.show();
        frame.ShowProperties(object, group);
        Advance(1);
    }
};

TEST_F(GroupFrames, FillShowsItsGroupAndWritesOneRecordPerChange) {
    TRObject* shape = Add(otShape, 0, 5000);
    auto* fill = shape->Get<TRPropBackgroundFill>(ptBackgroundFill);
    ASSERT_NE(fill, nullptr);
    fill->SetChecked(true);
    fill->FBrushStyle = brsGradientLinear;
    // The fill stores its angle with the opposite sign of the dial: -45 here is shown as 45, and
    // writing it back must give -45 again.
    fill->FRotation = -45;
    fill->FOpacity = 0.5f;
    // Colours are stored with red in the lowest byte, so 0x0000FF is the red that the colour
    // button shows below. The position 0.337 is shown as 33 and the opacity 0.25 as 25.
    fill->FColors.SetColor(0, 0x0000FF, 0.337f, 0.25f);
    fill->FColors.SetColor(1, 0x00FF00, 0.9f, 1);
    TFramePropBackgroundFill frame;
    Show(frame, shape, fill);
    EXPECT_EQ(frame.Brush()->Style(), brsGradientLinear);
    EXPECT_EQ(frame.Brush()->AngleDial()->Value(), 45);
    EXPECT_TRUE(frame.Brush()->AngleDial()->isVisibleTo(&frame));
    EXPECT_FALSE(frame.Brush()->ColorButton()->isVisibleTo(&frame));
    EXPECT_EQ(frame.OpacityEdit()->Value(), 50);
    EXPECT_EQ(frame.Brush()->Track()->Position(0), 33);
    EXPECT_EQ(frame.Brush()->StopOpacity(0), 25);
    // The colour button is hidden while a gradient is set, yet it already holds the colour of stop
    // 0.
    EXPECT_EQ(frame.Brush()->ColorButton()->Color(), QColor(255, 0, 0));
    // The stop-1 opacity menu marks 100 %.
    EXPECT_TRUE(frame.Brush()->OpacityMenu(1)->actions().last()->isChecked());
    // The fill's menu offers three styles.
    EXPECT_EQ(frame.Brush()->TypeMenu()->actions().size(), 3);

    const auto before = Records();
    // One edit writes the fill's controls back together. That is why the test also looks at the
    // angle and the stop position, which the user did not touch.
    frame.OpacityEdit()->TrackBar()->setValue(75);
    EXPECT_EQ(fill->FOpacity, 0.75f);
    EXPECT_EQ(fill->FRotation, -45.0f);
    // Positions are rounded down to whole per cent by any edit.
    EXPECT_EQ(fill->FColors.GetColor(0).Position, 0.33f);
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoBackgroundFill);

    // The styles are picked by their place in the menu, and triggering the action does what a
    // click on the entry does.
    frame.Brush()->TypeMenu()->actions()[0]->trigger(); // "Solid Color"
    EXPECT_EQ(fill->FBrushStyle, brsSolid);
    EXPECT_TRUE(frame.Brush()->ColorButton()->isVisibleTo(&frame));
    EXPECT_FALSE(frame.Brush()->ColorPanel()->isVisibleTo(&frame));
}

// The frame edits two stops. Showing a fill with another number leaves it alone; the first edit of
// the frame's own controls replaces its stops with those two.
TEST_F(GroupFrames, FillWithOtherThanTwoStopsIsGivenTheTwoOfTheFrame) {
    TRObject* shape = Add(otShape, 0, 5000);
    auto* fill = shape->Get<TRPropBackgroundFill>(ptBackgroundFill);
    fill->FColors.AddColor(0x123456, 0.5f, 1);
    TFramePropBackgroundFill frame;
    Show(frame, shape, fill);
    // Fourth entry of the opacity menu of stop 0. The edit writes both stops and so drops the one
    // added above.
    frame.Brush()->OpacityMenu(0)->actions()[3]->trigger(); // "50 %"
    ASSERT_EQ(fill->FColors.GetNrColors(), 2);
    EXPECT_EQ(fill->FColors.GetColor(0).Opacity, 0.5f);
    EXPECT_EQ(LastType(), undoBackgroundFill);
}

// The header of the fill, border and text frames opens or closes its group and switches it on
// or off, and writes nothing else: the frame's controls hold two stops and whole per cents, so
// writing them back would drop a third stop and round what the project holds.
TEST_F(GroupFrames, HeaderWritesOnlyTheHeaderState) {
    // One row per frame: the object and group to show, a function that makes a new frame, and the
    // undo kind its records must have.
    struct Case {
        const char* name;
        TRObjectType type;
        TRPropertyType group;
        std::function<std::unique_ptr<TFramePropBase>()> make;
        TUndoType undo;
    };
    const Case cases[] = {
        {"fill", otShape, ptBackgroundFill,
         [] { return std::make_unique<TFramePropBackgroundFill>(); }, undoBackgroundFill},
        {"border", otShape, ptBackgroundBorder,
         [] { return std::make_unique<TFramePropBackgroundBorder>(); }, undoBackgroundBorder},
        {"text of a picture", otImage, ptText, [] { return std::make_unique<TFramePropText>(); },
         undoText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRObject* object = Add(c.type, 0, 5000);
        // The three groups share TRPropBrush, which holds the opacity and the stops, so one loop
        // can fill and check them all.
        auto* group = dynamic_cast<TRPropBrush*>(object->GetProperty(c.group));
        ASSERT_NE(group, nullptr);
        group->SetChecked(true);
        group->SetExpanded(false);
        // These values cannot survive a trip through the controls: 0.337 would come back as a
        // whole per cent, and the third stop has no place in the frame. Unchanged values at the
        // end prove that nothing was written back.
        group->FOpacity = 0.337f;
        // Stops added between Begin and End replace those the group had, so exactly three remain.
        group->FColors.BeginAddColors();
        group->FColors.AddColor(0x0000FF, 0.337f, 0.255f);
        group->FColors.AddColor(0x00FF00, 0.5f, 1);
        group->FColors.AddColor(0xFF0000, 0.9f, 1);
        group->FColors.EndAddColors();
        const std::unique_ptr<TFramePropBase> frame = c.make();
        Show(*frame, object, group);
        // Counted after the load and separately for each case, as the project collects the records
        // of the whole loop.
        const auto before = Records();

        QTest::mouseClick(frame->Panel()->ExpandButton(), Qt::LeftButton);
        EXPECT_TRUE(group->Expanded());
        EXPECT_EQ(Records(), before) << "opening a group changes nothing in the project";

        // Switching the group off also closes it. Both changes together make one record.
        frame->Panel()->CheckBox()->click();
        EXPECT_FALSE(group->Checked());
        EXPECT_FALSE(group->Expanded());
        ASSERT_EQ(Records(), before + 1);
        EXPECT_EQ(LastType(), c.undo);

        // Exact comparison of the floats is intended: the very same numbers must still be there,
        // not ones that were rounded and turned back.
        EXPECT_EQ(group->FOpacity, 0.337f);
        ASSERT_EQ(group->FColors.GetNrColors(), 3);
        EXPECT_EQ(group->FColors.GetColor(0).Position, 0.337f);
        EXPECT_EQ(group->FColors.GetColor(0).Opacity, 0.255f);
        EXPECT_EQ(group->FColors.GetColor(2).Position, 0.9f);
    }
}

TEST_F(GroupFrames, BorderWritesItsStrokeWithTheBorderRecord) {
    TRObject* shape = Add(otShape, 0, 5000);
    auto* border = shape->Get<TRPropBackgroundBorder>(ptBackgroundBorder);
    ASSERT_NE(border, nullptr);
    border->SetChecked(true);
    border->FThickness = 7;
    // Dash and cap styles are stored as numbers, 3 for Dash Dot and 2 for Round. The edit of the
    // blur below writes the combo boxes back too and must give the same numbers.
    border->FDashStyle = 3;
    border->FCapStyle = 2;
    // Inflate may be negative, which makes the border smaller than its object; the editor has to
    // show the sign.
    border->FInflate = -10;
    border->FBlur = 4;
    TFramePropBackgroundBorder frame;
    Show(frame, shape, border);
    EXPECT_EQ(frame.ThicknessEdit()->Value(), 7);
    EXPECT_EQ(frame.DashCombo()->currentText(), "Dash Dot");
    EXPECT_EQ(frame.CapCombo()->currentText(), "Round");
    EXPECT_EQ(frame.InflateEdit()->Value(), -10);
    EXPECT_EQ(frame.BlurEdit()->Value(), 4);
    EXPECT_EQ(frame.Brush()->TypeButton()->toolTip(), "Solid Color");

    const auto before = Records();
    frame.BlurEdit()->TrackBar()->setValue(10);
    EXPECT_EQ(border->FBlur, 10.0f);
    EXPECT_EQ(border->FThickness, 7.0f);
    EXPECT_EQ(border->FDashStyle, 3);
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoBackgroundBorder);
}

TEST_F(GroupFrames, TextOffersEraseBackgroundForTextObjectsOnly) {
    TRObject* text = Add(otText, 0, 5000);
    TFramePropText frame;
    frame.Init();
    // Counts the entries that are visible, not those that exist. A style that is not offered is
    // hidden but stays in the menu, so the places by which the tests pick entries do not shift.
    const auto visibleStyles = [&frame] {
        int n = 0;
        for (QAction* item : frame.Brush()->TypeMenu()->actions())
            n += item->isVisible();
        return n;
    };
    EXPECT_EQ(visibleStyles(), 4); // an image's text
    // Switching the frame to text objects uncovers the fifth style, which erases the background.
    frame.InitForObjectType(otText);
    EXPECT_EQ(visibleStyles(), 5);
    // No other picture, video or recording: the media list is empty and its style disabled.
    frame.show();
    frame.ShowProperties(text, text->Get<TRPropText>(ptText));
    EXPECT_EQ(frame.Bitmaps()->count(), 0);
    // The fourth entry fills the text from the media list. With no media in the project it stays
    // visible but cannot be chosen.
    EXPECT_FALSE(frame.Brush()->TypeMenu()->actions()[3]->isEnabled());
}

TEST_F(GroupFrames, TextShowsItsGroupAndWritesTheWholeGroup) {
    TRObject* image = Add(otImage, 0, 5000);
    // The media list shows objects by their names, so the picture gets one that can be recognised.
    image->SetObjectName("Picture");
    TRObject* text = Add(otText, 0, 5000);
    auto* group = text->Get<TRPropText>(ptText);
    group->FText = "Hello";
    group->FFontSize = 64;
    group->FBold = true;
    group->FUnderline = true;
    // The stored number does not follow the order of the buttons: 1 means right, which is the
    // third button. The edit below must turn button 2 back into 1.
    group->FAlignmentH = 1;
    group->FAlignmentV = 0;
    group->FBrushStyle = brsMediaLibrary;
    // The source is stored by type and id. The frame has to find the matching row of its list, and
    // must write the same id again when another control changes.
    group->SetMediaSource(otImage, image->ObjectId());
    TFramePropText frame;
    frame.InitForObjectType(otText);
    Show(frame, text, group);
    EXPECT_EQ(frame.TextEdit()->toPlainText(), "Hello");
    EXPECT_EQ(frame.SizeEdit()->Value(), 64);
    EXPECT_TRUE(frame.StyleButton(0)->isChecked());
    EXPECT_FALSE(frame.StyleButton(1)->isChecked());
    EXPECT_TRUE(frame.AlignButton(2)->isChecked()); // right
    EXPECT_TRUE(frame.VAlignButton(0)->isChecked());
    // Only the picture is listed; the text object itself is no source of media.
    ASSERT_EQ(frame.Bitmaps()->count(), 1);
    EXPECT_EQ(frame.Bitmaps()->currentText(), "Picture");
    EXPECT_TRUE(frame.Bitmaps()->isVisibleTo(&frame));
    EXPECT_TRUE(frame.UnderlineColor()->isVisibleTo(&frame));
    EXPECT_FALSE(frame.OutlineColor()->isVisibleTo(&frame)) << "outline width 0";

    const auto before = Records();
    // Clicking italic writes all controls of the frame into the group. A control that was loaded
    // wrongly would therefore damage a value the user never touched, so text, alignment and media
    // are checked as well.
    frame.StyleButton(1)->click();
    EXPECT_TRUE(group->FItalic);
    EXPECT_EQ(group->FText, "Hello");
    EXPECT_EQ(group->FAlignmentH, 1);
    EXPECT_EQ(group->MediaId(), image->ObjectId());
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoText);

    // Erasing the background hides underline and strikethrough with their colours.
    frame.Brush()->TypeMenu()->actions()[4]->trigger();
    EXPECT_EQ(group->FBrushStyle, brsEraseBackGround);
    EXPECT_FALSE(frame.StyleButton(2)->isVisibleTo(&frame));
    EXPECT_FALSE(frame.UnderlineColor()->isVisibleTo(&frame));
    EXPECT_FALSE(frame.StyleButton(3)->isVisibleTo(&frame));
}

// The group's text separates its lines with CR LF, as a project file holds them: an edit in the
// memo, or of any other control, writes them so, and reading the project back changes nothing.
TEST_F(GroupFrames, TextKeepsItsLinesSeparatedByCrLf) {
    TRObject* text = Add(otText, 0, 5000);
    auto* group = text->Get<TRPropText>(ptText);
    group->FText = "One\r\nTwo";
    TFramePropText frame;
    frame.InitForObjectType(otText);
    Show(frame, text, group);
    // The memo separates lines with a single LF, so the CR has to be removed on loading and put
    // back on writing.
    EXPECT_EQ(frame.TextEdit()->toPlainText(), "One\nTwo");

    // Bold has nothing to do with the text, but its click writes the whole group. Without the
    // conversion, the stored text would lose its CR here.
    frame.StyleButton(0)->click();
    EXPECT_EQ(group->FText, "One\r\nTwo");

    frame.TextEdit()->setPlainText("One\nTwo\nThree");
    EXPECT_EQ(group->FText, "One\r\nTwo\r\nThree");
}

TEST_F(GroupFrames, AddVariableReplacesTheSelection) {
    TRObject* text = Add(otText, 0, 5000);
    auto* group = text->Get<TRPropText>(ptText);
    group->FText = "Left: XX";
    TFramePropText frame;
    Show(frame, text, group);
    QTextCursor cursor = frame.TextEdit()->textCursor();
    // Positions 6 and 8 enclose the two letters X, as "Left: " takes places 0 to 5. The first call
    // sets the anchor and the second moves only the end.
    cursor.setPosition(6);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    // textCursor() returned a copy, so the selection has no effect until it is handed back to the
    // memo.
    frame.TextEdit()->setTextCursor(cursor);
    ASSERT_EQ(frame.TagMenu()->actions().size(), 6);
    // The tab in the entry's text parts the name of the variable from the sample shown in the
    // right column of the menu.
    EXPECT_EQ(frame.TagMenu()->actions()[4]->text(), "Time Remaining [ms]\t00:00:000");
    frame.TagMenu()->actions()[4]->trigger();
    EXPECT_EQ(group->FText, "Left: <$trms>");
    EXPECT_EQ(LastType(), undoText);
}

TEST_F(GroupFrames, UseTextColorChoosesTheTextFillForTheUnderline) {
    TRObject* text = Add(otText, 0, 5000);
    auto* group = text->Get<TRPropText>(ptText);
    group->FUnderline = true;
    // The underline starts with a colour of its own, so the first entry of the gallery has
    // something to change.
    group->FUnderlineTC = false;
    TFramePropText frame;
    Show(frame, text, group);
    QAction* automatic = frame.UnderlineColor()->Gallery()->actions().constFirst();
    EXPECT_EQ(automatic->text(), "Use Text Color");
    automatic->trigger();
    EXPECT_TRUE(group->FUnderlineTC);
    // Choosing a colour switches the use of the text colour off again. Blue is stored as 0xFF0000,
    // because red sits in the lowest byte.
    frame.UnderlineColor()->SetColor(QColor(0, 0, 255));
    EXPECT_FALSE(group->FUnderlineTC);
    EXPECT_EQ(group->FUnderlineColor, 0xFF0000u);
}

TEST_F(GroupFrames, TextLayoutWritesPathAndMargins) {
    TRObject* text = Add(otText, 0, 5000);
    auto* path = text->Get<TRPropTextPath>(ptTextPath);
    ASSERT_NE(path, nullptr);
    path->FPathType = 0;
    // The bend is shown in per cent, 0.3 as 30. Path type 0 is a straight line, which cannot bend,
    // so the slider is disabled.
    path->FAdjust = 0.3f;
    path->FMLeft = 12;
    TFramePropTextPath frame;
    Show(frame, text, path);
    EXPECT_EQ(frame.PathCombo()->currentText(), "Line");
    EXPECT_EQ(frame.PathCombo()->itemText(1), "Bézier curve ");
    EXPECT_EQ(frame.AdjustTrack()->value(), 30);
    EXPECT_FALSE(frame.AdjustTrack()->isEnabled()) << "a line has no bend";
    EXPECT_EQ(frame.MarginEdit(0)->Value(), 12);

    const auto before = Records();
    // Margin 3 is the bottom one and margin 0 the left. The write covers the whole group and still
    // has to leave the stored bend at exactly 0.3.
    frame.MarginEdit(3)->TrackBar()->setValue(25);
    EXPECT_EQ(path->FMBottom, 25.0f);
    EXPECT_EQ(path->FAdjust, 0.3f) << "a disabled bend keeps its value";
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoTextPath);
}

TEST_F(GroupFrames, MediaSpeedAppliesOrRefusesWithOneRecordEitherWay) {
    TRObject* video = Add(otVideo, 0, 10000);
    // Starts on the same track, 2 s after the first clip ends. This gap limits how much the first
    // clip may be slowed down.
    TRObject* next = Add(otVideo, 12000, 15000);
    ASSERT_NE(next, nullptr);
    TRPropMediaSpeed* speed = video->MediaSpeed();
    TFramePropMediaSpeed frame;
    Show(frame, video, speed);
    // The group stores the speed per mille and the editor shows per cent: 1000 is shown as 100.
    EXPECT_EQ(frame.SpeedEdit()->Value(), 100);
    EXPECT_FALSE(frame.PreservePitch()->isEnabled()) << "normal speed keeps its pitch anyway";
    EXPECT_TRUE(frame.PreservePitch()->isChecked());

    // 50 % would need 20 s before the next clip at 12 s: refused, the old speed shows again,
    // and the change is still recorded.
    const auto before = Records();
    // A refusal has to undo itself in the group, in the editor and in the clip's length, and has
    // to tell the user why; the warning arrives through the hook set in SetUp.
    frame.SpeedEdit()->TrackBar()->setValue(50);
    EXPECT_EQ(speed->Speed(), 1000);
    EXPECT_EQ(frame.SpeedEdit()->Value(), 100);
    EXPECT_EQ(video->TimeEnd(), 10000);
    EXPECT_FALSE(Warnings().isEmpty());
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoMediaSpeed);

    // 243 % snaps to 250 % and is stored per mille; the clip becomes 4 s long. The record of
    // the same object and kind takes the new state. Playback stops (its sound would drift from
    // the picture) and the timeline and the header's time frame show the new length.
    const int stops = services_.stops, repaints = services_.timelineRepaints;
    const int headers = services_.nameUpdates;
    frame.SpeedEdit()->TrackBar()->setValue(243);
    EXPECT_GT(services_.stops, stops);
    EXPECT_GT(services_.timelineRepaints, repaints);
    EXPECT_GT(services_.nameUpdates, headers);
    EXPECT_EQ(speed->Speed(), 2500);
    // 10000 ms at 2.5 times the speed last 10000 / 2.5 = 4000 ms. The clip gets shorter, so the
    // next one is not in its way.
    EXPECT_EQ(video->TimeEnd(), 4000);
    EXPECT_TRUE(frame.PreservePitch()->isEnabled());
    EXPECT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoMediaSpeed);
    EXPECT_TRUE(project_.History().Records().back().UMStream.contains("Speed=\"2500\""));

    // Pitch is written together with the speed, which has to stay at 2500 and not be worked out
    // again.
    frame.PreservePitch()->click();
    EXPECT_FALSE(speed->PreservePitch());
    EXPECT_EQ(speed->Speed(), 2500);
}

} // namespace
