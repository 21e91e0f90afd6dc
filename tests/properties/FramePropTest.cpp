// The property-frame protocol on a small frame over the project's size group, the frame
// registry, and the project size frame: presets, original size, aspect lock and Apply.
#include "FrameFixture.h"
#include "core/IKAnimation.h"
#include "core/UREditorServices.h"
#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URProjectEdit.h"
#include "core/URPropProjectSize.h"
#include "core/URSettings.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URGlyphButton.h"
#include "core/ui/URGlyphs.h"
#include "objects/URObjectsRegistry.h"
#include "properties/ui/UFramePropBase.h"
#include "properties/ui/UFramePropProjectSize.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A frame with one value editor bound to the size group's width.
class TFrameWidth : public TFramePropBase {
public:
    // The undo kind handed to the base is undoPlacement although the editor is bound to the size
    // group. The tests build on this: the record of a change must carry the kind the frame was
    // made with.
    TFrameWidth() : TFramePropBase(undoPlacement) {
        edit = new TRGPEditEx(Container());
        edit->SetMinMaxValues(0, 4000);
        // This connection carries a change of the editor to the base's PropertyChanged, which
        // decides whether SaveControls runs. Without it the save counter would stay at 0 whatever
        // the user did.
        connect(edit, &TRGPEditEx::Changed, this, &TFrameWidth::PropertyChanged);
    }
    // Reached through ShowProperties of the base. Setting the value starts a slide of the editor,
    // so a test lets the clock run before it reads the settled value, and the moves of that slide
    // must not count as user changes.
    void LoadControls() override {
        ++loads;
        edit->SetValue(Group()->Width);
    }
    void SaveControls() override {
        ++saves;
        Group()->Width = static_cast<int>(edit->Value());
    }
    // The cast is unchecked and holds only because the tests show nothing but size groups in this
    // frame. With no group shown it yields null, which LoadControls and SaveControls would
    // dereference, so the base may call them only while a group is shown.
    TRPropProjectSize* Group() const { return static_cast<TRPropProjectSize*>(FProperty); }

    TRGPEditEx* edit;
    // The two counters tell a call that was skipped from one that wrote the same value again,
    // which the group alone could not show.
    int loads = 0;
    int saves = 0;
};

// Gives each test a project whose canvas has its original size, 640 x 480. The size group belongs
// to the project; the fixture only keeps a pointer to it.
class FrameTest : public FrameFixture<> {
protected:
    void SetUp() override {
        SetUpProject();
        group_ = project_.Get<TRPropProjectSize>(ptProjectSize, true);
        ASSERT_NE(group_, nullptr);
        // Current and original size start equal, so the project size frame opens on its
        // original-size row. The 4:3 proportions are also what the aspect lock test calculates
        // with.
        group_->Width = group_->OriginalWidth = 640;
        group_->Height = group_->OriginalHeight = 480;
    }
    void TearDown() override {
        // Slides that a test left running get a second to end before the base fixture is taken
        // down. A fixture may still own a living frame here, as ProjectSizeFrameTest does.
        Advance(1);
        FrameFixture::TearDown();
    }

    TRPropProjectSize* group_ = nullptr;
};

TEST_F(FrameTest, LoadingSetsTheControlsWithoutWritingBack) {
    TFrameWidth frame;
    frame.Init();
    frame.show();
    // Writing the field directly tells the frame nothing, so 1280 can reach the editor only
    // through the ShowProperties call below.
    group_->Width = 1280;
    const auto before = Records();
    frame.ShowProperties(&project_, group_);
    Advance(0.5); // the editor's slide ends
    EXPECT_EQ(frame.edit->Value(), 1280);
    EXPECT_EQ(frame.edit->TrackBar()->value(), 1280);
    EXPECT_FALSE(frame.Loading());
    EXPECT_EQ(frame.saves, 0);
    EXPECT_EQ(services_.repaints, 0);
    EXPECT_EQ(Records(), before);
    // The size group has no switch: the header hides it.
    EXPECT_FALSE(frame.Panel()->CheckBox()->isVisibleTo(frame.Panel()));
}

TEST_F(FrameTest, EachUserChangeWritesOnceWithOneUndoRecord) {
    TFrameWidth frame;
    frame.Init();
    frame.show();
    frame.ShowProperties(&project_, group_);
    Advance(0.5); // the load's slide ends
    const auto before = Records();
    // QSlider signals only a real change of value. The loaded width is 640, so 700 does emit and
    // takes the same path as a drag.
    frame.edit->TrackBar()->setValue(700); // a drag
    EXPECT_EQ(group_->Width, 700);
    EXPECT_EQ(frame.saves, 1);
    EXPECT_EQ(services_.repaints, 1);
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(project_.History().Records().back().UType, undoPlacement);
    EXPECT_TRUE(project_.History().Records().back().UMStream.contains("Width=\"700\""));
    frame.edit->TrackBar()->setValue(800);
    EXPECT_EQ(frame.saves, 2);
    EXPECT_EQ(Records(), before + 1); // consecutive changes of one object and kind merge
    EXPECT_TRUE(project_.History().Records().back().UMStream.contains("Width=\"800\""));
}

// Slides started by a load move the slider step by step, just as a user would. The frame must tell
// the two apart even when a second load interrupts the first slide; the single save expected at
// the end is the one for 700.
TEST_F(FrameTest, AProgramSlideDuringAChangeDoesNotWriteAgain) {
    TFrameWidth frame;
    frame.Init();
    frame.show();
    frame.ShowProperties(&project_, group_);
    Advance(0.5);
    frame.edit->TrackBar()->setValue(700);
    group_->Width = 100;
    frame.ShowProperties(&project_, group_); // slides back to 100
    Advance(0.1);
    group_->Width = 300;
    frame.ShowProperties(&project_, group_); // a second slide while the first runs
    // Forty steps of 16 ms make 0.64 s, longer than the 0.5 s the other tests allow for a slide.
    // Small steps are used instead of one jump so that the slider passes through values in
    // between, each of which could wrongly be written.
    for (int i = 0; i < 40; ++i)
        Advance(0.016);
    EXPECT_EQ(frame.saves, 1);
    // A write from the middle of the slide would have replaced 300 with a value between the old
    // and the new width.
    EXPECT_EQ(group_->Width, 300);
}

TEST_F(FrameTest, HeaderChangesWriteTheExpandedState) {
    TFrameWidth frame;
    frame.Init();
    frame.show();
    // The group is opened before it is shown, so the one click on the header has to close it.
    group_->SetExpanded(true);
    frame.ShowProperties(&project_, group_);
    const auto before = Records();
    QTest::mouseClick(frame.Panel()->ExpandButton(), Qt::LeftButton);
    EXPECT_FALSE(group_->Expanded());
    // In this frame closing the group is recorded. The project size frame differs:
    // ThePanelStoresOnlyItsExpandedState expects no record for the same click.
    EXPECT_EQ(Records(), before + 1);
    Advance(0.5);
    EXPECT_EQ(frame.height(), frame.Panel()->HeightCompact());
}

TEST_F(FrameTest, NothingIsWrittenWithoutProjectOrGroup) {
    TFrameWidth frame;
    frame.Init();
    frame.show();
    frame.ShowProperties(nullptr, group_);
    frame.ShowProperties(&project_, nullptr);
    // Both incomplete calls must stop before LoadControls, which uses the group without a null
    // check.
    EXPECT_EQ(frame.loads, 0);
    frame.edit->TrackBar()->setValue(700); // nothing shown yet
    EXPECT_EQ(frame.saves, 0);
    frame.ShowProperties(&project_, group_);
    // The frame still shows a valid group, but a write also needs an active project. Taking the
    // services away leaves the editor movable and the group untouched.
    InstallEditorServices(nullptr); // no active project
    frame.edit->TrackBar()->setValue(900);
    EXPECT_EQ(frame.saves, 0);
    EXPECT_NE(group_->Width, 900);
}

TEST_F(FrameTest, FramesAreCreatedByPropertyType) {
    RegisterPropertyFrames();
    QWidget page;
    // The page becomes the Qt parent and so deletes the frame with itself; the test must not
    // delete it.
    TFramePropBase* frame = CreatePropertyFrame(ptProjectSize, &page);
    ASSERT_NE(dynamic_cast<TFramePropProjectSize*>(frame), nullptr);
    EXPECT_EQ(frame->parentWidget(), &page);
    EXPECT_EQ(CreatePropertyFrame(ptBase, &page), nullptr);
    EXPECT_EQ(CreatePropertyFrame(ptEnd, &page), nullptr);
    // Registering null for a type takes its frame out of the registry, after which creation yields
    // null as for a type that has none.
    RegisterPropertyFrame(ptProjectSize, nullptr);
    EXPECT_EQ(CreatePropertyFrame(ptProjectSize, &page), nullptr);
    RegisterPropertyFrames(); // the later tests find the frame again
}

// ---- the project size frame ----

class ProjectSizeFrameTest : public FrameTest {
protected:
    // The base has to run first, since it creates the project and its size group. The frame is
    // shown but gets no group yet; ANewFrameShowsCustomSizeWithTheFieldsDisabled depends on that.
    void SetUp() override {
        FrameTest::SetUp();
        frame_.Init();
        frame_.show();
    }
    // Changing the index emits the combo box's signal as a user's choice would. Choosing the row
    // that is already current emits nothing.
    void Choose(int row) { frame_.Presets()->setCurrentIndex(row); }

    TFramePropProjectSize frame_;
};

TEST_F(ProjectSizeFrameTest, ANewFrameShowsCustomSizeWithTheFieldsDisabled) {
    EXPECT_EQ(frame_.Presets()->currentText(), "Custom Size");
    EXPECT_FALSE(frame_.WidthEdit()->isEnabled());
    EXPECT_FALSE(frame_.HeightEdit()->isEnabled());
    // Other tests choose presets by row number, 10 and 17 among them. The count and the texts of
    // single rows pin the order of the list, so a row added or moved shows up here first.
    ASSERT_EQ(frame_.Presets()->count(), 18);
    EXPECT_EQ(frame_.Presets()->itemText(1), "Original Size");
    EXPECT_EQ(frame_.Presets()->itemText(6), "1920 x 1080  [16:9]  Full HD");
    EXPECT_EQ(frame_.Presets()->itemText(17), "1080 x 1920  [9:16]  Large");
    EXPECT_EQ(frame_.Panel()->Caption()->text(), "Project Size");
    EXPECT_EQ(frame_.WidthEdit()->suffix(), " px");
}

TEST_F(ProjectSizeFrameTest, AProjectAtItsCreationSizeOpensOnOriginalSize) {
    frame_.ShowProperties(&project_, group_);
    EXPECT_EQ(frame_.Presets()->currentText(), "Original Size");
    // 800 x 480 no longer equals the original 640 x 480, so the next load must leave the
    // original-size row and enable the fields.
    group_->Width = 800;
    frame_.ShowProperties(&project_, group_);
    EXPECT_EQ(frame_.Presets()->currentText(), "Custom Size");
    EXPECT_TRUE(frame_.WidthEdit()->isEnabled());
    EXPECT_EQ(frame_.WidthEdit()->value(), 800);
}

TEST_F(ProjectSizeFrameTest, APresetFillsTheFieldsAndApplyStoresThem) {
    frame_.ShowProperties(&project_, group_);
    const auto before = Records();
    Choose(17);
    EXPECT_EQ(frame_.WidthEdit()->value(), 1080);
    EXPECT_EQ(frame_.HeightEdit()->value(), 1920);
    EXPECT_FALSE(frame_.WidthEdit()->isEnabled());
    EXPECT_EQ(group_->Width, 640); // only Apply changes the canvas
    QTest::mouseClick(frame_.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(group_->Width, 1080);
    EXPECT_EQ(group_->Height, 1920);
    EXPECT_TRUE(project_.Modified());
    // Exactly one repaint in the whole test so far: neither loading the frame nor choosing a
    // preset may touch the scene.
    EXPECT_EQ(services_.repaints, 1);
    EXPECT_EQ(Records(), before + 1);
    Choose(TFramePropProjectSize::OriginalSizeRow);
    EXPECT_EQ(frame_.WidthEdit()->value(), 640);
    Choose(TFramePropProjectSize::CustomSizeRow);
    // The custom row shows the canvas as it now is, 1080 wide after Apply, and not the original
    // 640 that the row before it put into the field.
    EXPECT_EQ(frame_.WidthEdit()->value(), 1080);
}

// Apply is one undo step of its own: undone, the canvas and every object are as before it;
// redone, the applied size is back. An Apply that changes nothing records nothing.
TEST_F(ProjectSizeFrameTest, ApplyIsOneUndoStep) {
    TRObject* shape = project_.AddObject(CreateObjectOfType(&project_, otShape));
    ASSERT_NE(shape, nullptr);
    // Adding the shape must not count as a step. Starting the history here leaves Apply as the
    // only thing to undo, which the check after the undo needs.
    project_.History_Init();
    const auto state = [&] {
        std::int32_t w = 0, h = 0;
        project_.GetProjectSize(w, h);
        return QString("%1 x %2, %3 object(s)").arg(w).arg(h).arg(project_.Objects().size());
    };
    const QString before = state();
    // The count in the state text would miss a shape that was altered, so its full snapshot is
    // compared too. The check after the undo asks the project for its first object again and does
    // not use the old pointer.
    const QByteArray shapeBefore = ObjectSnapshot(*project_.Objects().front());
    frame_.ShowProperties(&project_, group_);
    Choose(10); // 720 x 720  [1:1]  Medium
    ASSERT_EQ(frame_.Presets()->currentText(), "720 x 720  [1:1]  Medium");
    QTest::mouseClick(frame_.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(state(), "720 x 720, 1 object(s)");
    ASSERT_TRUE(project_.History_CanUndo());
    EXPECT_EQ(project_.History().Records().back().UType, undoProjectSize);

    project_.History_Undo();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(ObjectSnapshot(*project_.Objects().front()), shapeBefore);
    EXPECT_FALSE(project_.History_CanUndo());
    project_.History_Redo();
    EXPECT_EQ(state(), "720 x 720, 1 object(s)");

    // Two Applies are two steps; the second of the same size adds none.
    auto* group = project_.Get<TRPropProjectSize>(ptProjectSize, true);
    // The group was fetched anew for this call, because group_ dates from before the undo and redo
    // and need not be the project's current one.
    frame_.ShowProperties(&project_, group);
    Choose(TFramePropProjectSize::OriginalSizeRow);
    QTest::mouseClick(frame_.ApplyButton(), Qt::LeftButton);
    const auto records = Records();
    QTest::mouseClick(frame_.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(Records(), records);
    project_.History_Undo();
    EXPECT_EQ(state(), "720 x 720, 1 object(s)");
    // The steps were 640 x 480 to 720 x 720 and back to 640 x 480. The first undo returns to 720 x
    // 720 and this one to the start, so a step recorded by the repeated Apply would leave this
    // undo one state short.
    project_.History_Undo();
    EXPECT_EQ(state(), before);
}

TEST_F(ProjectSizeFrameTest, TypedSizesAreHeldToTheFieldsRange) {
    // A width unlike the original opens the frame on the custom row, where the size fields are
    // enabled.
    group_->Width = 800;
    frame_.ShowProperties(&project_, group_);
    frame_.WidthEdit()->setValue(5000);
    frame_.HeightEdit()->setValue(10);
    QTest::mouseClick(frame_.ApplyButton(), Qt::LeftButton);
    // The spin boxes limit the value as it is set: 5000 becomes 3840 and 10 becomes 100, so Apply
    // reads values already in range.
    EXPECT_EQ(group_->Width, 3840);
    EXPECT_EQ(group_->Height, 100);
}

TEST_F(ProjectSizeFrameTest, TheAspectLockKeepsTheOriginalProportions) {
    group_->Width = 800;
    frame_.ShowProperties(&project_, group_);
    QTest::mouseClick(frame_.AspectLock(), Qt::LeftButton);
    ASSERT_TRUE(frame_.AspectLock()->isChecked());
    // The height follows as 1280 * 480 / 640 = 960. In the other direction below, a height of 300
    // gives 300 * 640 / 480 = 400. Each field sets the other, so the change must not bounce back.
    frame_.WidthEdit()->setValue(1280);
    EXPECT_EQ(frame_.HeightEdit()->value(), 960); // 640 x 480
    frame_.HeightEdit()->setValue(300);
    EXPECT_EQ(frame_.WidthEdit()->value(), 400);
    // A project without an original size has no proportions to keep, and nothing divides.
    group_->OriginalWidth = 0;
    group_->OriginalHeight = 0;
    // Nothing was applied, so the reload puts 800 x 480 back into the fields. With an original
    // size of zero, the new width then leaves the height at 480.
    frame_.ShowProperties(&project_, group_);
    frame_.WidthEdit()->setValue(1000);
    EXPECT_EQ(frame_.HeightEdit()->value(), 480);
}

TEST_F(ProjectSizeFrameTest, ThePanelStoresOnlyItsExpandedState) {
    frame_.ShowProperties(&project_, group_);
    const auto before = Records();
    // The width is changed in the field but not applied. The click on the header saves the panel's
    // state and must not carry 999 into the group.
    frame_.WidthEdit()->setValue(999);
    QTest::mouseClick(frame_.Panel()->ExpandButton(), Qt::LeftButton);
    EXPECT_FALSE(group_->Expanded());
    EXPECT_EQ(group_->Width, 640);
    EXPECT_EQ(Records(), before);
}

TEST_F(ProjectSizeFrameTest, TheFrameFollowsTheHeadersHeight) {
    frame_.ShowProperties(&project_, group_);
    EXPECT_EQ(frame_.height(), frame_.Panel()->HeightExpanded());
    const QRect container = frame_.Container()->geometry();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. The
    // container has to end within the panel, and may overlap the header by one pixel at most.
    EXPECT_LE(container.bottom(), frame_.Panel()->height());
    EXPECT_GE(container.top(), frame_.Panel()->Header()->height() - 1);
}

} // namespace
