// The frame of a screen recording's pointer: loading shows the group and its kinds' controls, a
// user change writes the group with exactly one undo record and repaints, undo brings the old
// values back, and opening a sub-panel restacks the frame.
#include "FrameFixture.h"
#include "core/IKAnimation.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URGlyphs.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropCursor.h"
#include "properties/ui/UFramePropCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs each test on a project with one screen recorder whose pointer group is switched on and
// open. Tests set the stored group first, then call Show, and from there compare the frame's
// controls with the group.
class CursorFrame : public FrameFixture<> {
public:
    void SetUp() override {
        SetUpProject();
        object_ = project_.AddObject(CreateObjectOfType(&project_, otScreenRecorder));
        ASSERT_NE(object_, nullptr);
        // Starting switched on is what lets a click on the header's switch be seen as switching it
        // off.
        Stored().SetChecked(true);
        Stored().SetExpanded(true);
    }
    void TearDown() override {
        // The frame was given the object and its group, so it goes before the base fixture takes
        // its own things down.
        frame_.reset();
        FrameFixture::TearDown();
    }
    // Looks the group up anew at each call, so a test reads what the object holds now, also after
    // an undo.
    TRPropCursor& Stored() { return *object_->Get<TRPropCursor>(ptCursor, true); }
    // The frame showing the group as it is now; what undo returns to.
    TFramePropCursor& Show() {
        project_.History_Init();
        // Records the object as it stands, which gives the undo of a later change a state to go
        // back to. The records are counted after this and before the frame loads, so anything
        // loading wrote would show as a difference.
        project_.History_AddInsertDelete(object_, undoInsert, undoIncrement);
        beforeLoad_ = Records();
        // The cast is unchecked and relies on ptCursor giving this frame class. Calling Show again
        // replaces the earlier frame.
        frame_.reset(static_cast<TFramePropCursor*>(CreatePropertyFrame(ptCursor, nullptr)));
        frame_->ShowProperties(object_, &Stored());
        frame_->show();
        Advance(0.5);
        return *frame_;
    }
    // Finds a control by its object name and gives null when there is none; the tests use the
    // result directly, so the names here must match the frame's.
    template <class W> W* Child(const char* name) { return frame_->findChild<W*>(name); }
    TRGPEditEx* Editor(const char* name) { return Child<TRGPEditEx>(name); }
    QComboBox* Box(const char* name) { return Child<QComboBox>(name); }

    std::size_t beforeLoad_ = 0;
    std::unique_ptr<TFramePropCursor> frame_;
};

TEST_F(CursorFrame, LoadingShowsTheGroupAndTheControlsOfItsKinds) {
    // The values differ from one control to the next, so a control filled from the wrong field
    // would show. Zoom and opacity are stored as factors and shown in percent: 2.5 becomes 250 and
    // 0.3 becomes 30, while the scale and the volume are percentages already.
    TRPropCursor& c = Stored();
    c.FScaleCursor = 150;
    c.FCEChecked = true, c.FCEExpanded = true, c.FCEId = 1, c.FCEZoom = 2.5f;
    c.FCEOpacity = 0.3f;
    c.FLEId = 1, c.FLEThickness = 5, c.FLEDuration = 700;
    c.FRSChecked = true, c.FRSVolume = 40;
    // Pure green reads the same whichever end of the number holds red, so this checks that the
    // colour arrives but not the order of its bytes.
    c.FREColor = 0x00FF00;
    TFramePropCursor& frame = Show();
    EXPECT_EQ(Records(), beforeLoad_) << "loading writes nothing";
    EXPECT_DOUBLE_EQ(Editor("edScaleCursor")->Value(), 150);
    EXPECT_DOUBLE_EQ(Editor("ceffzoom")->Value(), 250);
    EXPECT_DOUBLE_EQ(Editor("ceffopacity")->Value(), 30);
    EXPECT_DOUBLE_EQ(Editor("leffthickness")->Value(), 5);
    EXPECT_DOUBLE_EQ(Editor("leffduration")->Value(), 700);
    EXPECT_DOUBLE_EQ(Editor("rcsoundVolume")->Value(), 40);
    EXPECT_EQ(Box("ceffname")->currentText(), "Magnify");
    EXPECT_EQ(Child<TRColorButton>("reffcolor")->Color(), QColor(0, 255, 0));
    EXPECT_TRUE(frame.SubPanel("panelCursorEffect")->Checked());
    EXPECT_TRUE(frame.SubPanel("panelCursorEffect")->Expanded());
    // Only the right click's sound was switched on above, so the two sound panels must not share a
    // state.
    EXPECT_FALSE(frame.SubPanel("panelLCESound")->Checked());
    EXPECT_TRUE(frame.SubPanel("panelRCESound")->Checked());
    // The kinds loaded decide what shows: the magnifier has a zoom but no colour or opacity,
    // the left ripple greys its colour and opacity, the right rings keep theirs.
    EXPECT_TRUE(Editor("ceffopacity")->isHidden());
    // isHidden tells whether the control itself was hidden, whatever its parents are, so a closed
    // panel does not count as hiding it.
    EXPECT_TRUE(Child<TRColorButton>("ceffColor")->isHidden());
    EXPECT_FALSE(Editor("ceffzoom")->isHidden());
    EXPECT_FALSE(Editor("leffopacity")->isEnabled());
    EXPECT_FALSE(Child<TRColorButton>("leffcolor")->isEnabled());
    EXPECT_TRUE(Editor("reffopacity")->isEnabled());
    EXPECT_TRUE(Child<TRColorButton>("reffcolor")->isEnabled());
}

TEST_F(CursorFrame, AChangeWritesTheGroupWithOneUndoRecord) {
    struct Case {
        const char* why;
        std::function<void(CursorFrame&)> change;
        // Asked twice, and must be true after the change and false after the undo, so a new case
        // has to pick a value that differs from the group's starting one.
        std::function<bool(const TRPropCursor&)> written;
    };
    // The changes go through the widgets, as a user's would. Zoom and opacity are compared
    // exactly, so 250 and 60 on the track bar must be converted to the very floats 2.5f and 0.6f.
    const Case cases[] = {
        {"zoom 250 % is stored as 2.5",
         [](CursorFrame& t) { t.Editor("ceffzoom")->TrackBar()->setValue(250); },
         [](const TRPropCursor& c) { return c.FCEZoom == 2.5f; }},
        {"opacity 60 % as 0.6",
         [](CursorFrame& t) { t.Editor("ceffopacity")->TrackBar()->setValue(60); },
         [](const TRPropCursor& c) { return c.FCEOpacity == 0.6f; }},
        {"scale in percent",
         [](CursorFrame& t) { t.Editor("edScaleCursor")->TrackBar()->setValue(300); },
         [](const TRPropCursor& c) { return c.FScaleCursor == 300; }},
        {"volume in percent",
         [](CursorFrame& t) { t.Editor("lcsoundVolume")->TrackBar()->setValue(50); },
         [](const TRPropCursor& c) { return c.FLSVolume == 50; }},
        {"duration in ms",
         [](CursorFrame& t) { t.Editor("reffduration")->TrackBar()->setValue(900); },
         [](const TRPropCursor& c) { return c.FREDuration == 900; }},
        {"the right click's kind", [](CursorFrame& t) { t.Box("reffname")->setCurrentIndex(1); },
         [](const TRPropCursor& c) { return c.FREId == 1; }},
        {"a sub-panel's switch",
         [](CursorFrame& t) { t.frame_->SubPanel("panelLCESound")->CheckBox()->click(); },
         [](const TRPropCursor& c) { return c.FLSChecked; }},
        {"the header's switch", [](CursorFrame& t) { t.frame_->Panel()->CheckBox()->click(); },
         [](const TRPropCursor& c) { return !c.Checked(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        // Set before Show, so that it belongs to the state undo returns to and does not count as a
        // change.
        Stored().FCEChecked = true, Stored().FCEExpanded = true;
        Show();
        // Counted after loading, so the differences below belong to the change alone.
        const auto before = Records();
        const int repaints = services_.repaints;
        k.change(*this);
        EXPECT_TRUE(k.written(Stored()));
        EXPECT_EQ(services_.repaints, repaints + 1);
        // Stops the test here if the count is off, because the next steps read the last record as
        // this change's and undo exactly one.
        ASSERT_EQ(Records(), before + 1);
        EXPECT_EQ(project_.History().Records().back().UType, undoCursor);
        EXPECT_TRUE(project_.Modified());
        project_.History_Undo();
        EXPECT_FALSE(k.written(Stored())) << "undo restores the group";
        // The group is loaded into the frame again so that the editors can be compared with the
        // restored values. Whatever the case changed, they show the starting ones: zoom 2.0 as
        // 200, scale 100 and the first kind.
        frame_->ShowProperties(object_, &Stored());
        EXPECT_DOUBLE_EQ(Editor("ceffzoom")->Value(), 200);
        EXPECT_DOUBLE_EQ(Editor("edScaleCursor")->Value(), 100);
        EXPECT_EQ(Box("reffname")->currentIndex(), 0);
    }
}

TEST_F(CursorFrame, KindsShowTheirControlsAndKeepTheOthersValues) {
    Stored().FCEChecked = true, Stored().FCEExpanded = true;
    Stored().FLEChecked = true, Stored().FLEExpanded = true;
    // Values set by hand so that the end of the test can tell whether choosing another kind
    // overwrote them.
    Stored().FLEOpacity = 0.4f, Stored().FLEColor = 0x00FFFF;
    Show();
    // The cursor effect swaps its controls: the second kind hides opacity and colour and shows the
    // zoom, and going back to the first reverses all three.
    Box("ceffname")->setCurrentIndex(1);
    EXPECT_TRUE(Editor("ceffopacity")->isHidden());
    EXPECT_TRUE(Child<TRColorButton>("ceffColor")->isHidden());
    EXPECT_FALSE(Editor("ceffzoom")->isHidden());
    EXPECT_EQ(Stored().FCEId, 1);
    Box("ceffname")->setCurrentIndex(0);
    EXPECT_FALSE(Editor("ceffopacity")->isHidden());
    EXPECT_FALSE(Child<TRColorButton>("ceffColor")->isHidden());
    EXPECT_TRUE(Editor("ceffzoom")->isHidden());
    // The left click's effect greys the controls its kind has no use for instead of hiding them,
    // and its size stays open to change.
    Box("leffname")->setCurrentIndex(1);
    EXPECT_FALSE(Editor("leffopacity")->isEnabled());
    EXPECT_FALSE(Child<TRColorButton>("leffcolor")->isEnabled());
    EXPECT_TRUE(Editor("leffsize")->isEnabled());
    // Greyed controls keep their stored values, so they are still there if the earlier kind is
    // chosen again.
    EXPECT_FLOAT_EQ(Stored().FLEOpacity, 0.4f);
    EXPECT_EQ(Stored().FLEColor, 0x00FFFFu);
}

TEST_F(CursorFrame, AKindTheListDoesNotHoldIsKept) {
    // No entry of the list stands for 7, so the box shows no selection, which Qt reports as index
    // -1.
    Stored().FCEId = 7;
    Show();
    EXPECT_EQ(Box("ceffname")->currentIndex(), -1);
    // Changing another control writes the group while the box has no selection. Were the kind
    // taken from the box at that moment, the stored 7 would be lost.
    Editor("ceffsize")->TrackBar()->setValue(40);
    EXPECT_FLOAT_EQ(Stored().FCESize, 40);
    EXPECT_EQ(Stored().FCEId, 7);
}

TEST_F(CursorFrame, OpeningASubPanelRestacksTheFrame) {
    TFramePropCursor& frame = Show();
    TRGPPanelEx* effect = frame.SubPanel("panelCursorEffect");
    TRGPPanelEx* sound = frame.SubPanel("panelRCESound");
    // Measured while the effect panel is still closed; both are the starting points for the growth
    // checked below.
    const int height = frame.height(), soundTop = sound->y();
    EXPECT_EQ(frame.height(), frame.Panel()->height());
    // The effect is switched on but left closed, and loaded again, so that the click below is what
    // opens it.
    Stored().FCEChecked = true;
    frame.ShowProperties(object_, &Stored());
    QTest::mouseClick(effect->ExpandButton(), Qt::LeftButton);
    Advance(1);
    // What opening added: a panel 130 high with a compact height of 30 has grown by 100, so the
    // frame must be 100 higher and the sound panel below must start 100 lower.
    const int grown = effect->height() - effect->HeightCompact();
    EXPECT_GT(grown, 0);
    EXPECT_EQ(frame.height(), height + grown);
    EXPECT_EQ(sound->y(), soundTop + grown);
    // Being open is part of the stored group, not only of the widget.
    EXPECT_TRUE(Stored().FCEExpanded);
}

} // namespace
