// The sketch and zoom-source frames: loading shows the group, a change writes it with one undo
// step and a repaint, undo brings the frame back; the sketch's adjust slide, balloon dial,
// kinds without adjust, parallel drawing, the loop and pause rule, easing, the stops written
// as two, the opacity menus and the Play windows; the source's centre refresh after a drag and
// a zoom below 1 kept through edits of the other controls.
#include "FrameTestServices.h"
#include "core/IKAnimation.h"
#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/ui/URDial.h"
#include "core/ui/UREaseMenu.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropProgressBar.h"
#include "objects/URPropSketch.h"
#include "objects/URPropZoomSource.h"
#include "properties/ui/UFramePropProgressBar.h"
#include "properties/ui/UFramePropSketch.h"
#include "properties/ui/UFramePropTransition.h"
#include "properties/ui/UFramePropZoomSource.h"
#include "properties/ui/URBrushControls.h"
#include "properties/ui/URGalleryMenu.h"
#include "properties/ui/URShapeKindControls.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class FramesTest : public ::testing::Test {
protected:
    // Before the fixture's project is made: it takes its groups from the registered kinds.
    static void SetUpTestSuite() { RegisterEngineKinds(); }
    void SetUp() override {
        SetDefaultSettings(SettingsRecord);
        IKSetClock([this] { return now_; });
        services_.project = &project_;
        InstallEditorServices(&services_);
        project_.History_Init();
    }
    void TearDown() override {
        now_ += 1;
        IKAnimationTick();
        InstallTransitionPlay(nullptr);
        InstallEditorServices(nullptr);
        IKSetClock(nullptr);
    }
    // Records since the test's object was made.
    std::size_t Records() { return project_.History().Records().size() - base_; }
    // Runs the animations to their end.
    void Settle() {
        now_ += 1;
        IKAnimationTick();
    }

    double now_ = 50.0;
    std::size_t base_ = 0;
    TestServices services_;
    TRProject project_;
};

// A new object of `type` with its group `kind` shown in a frame.
template <class Frame, class Group, TRObjectType type, TRPropertyType kind>
class ObjectFrameTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        object_ = project_.AddObjectOfType(type);
        ASSERT_NE(object_, nullptr);
        group_ = object_->Get<Group>(kind, true);
        ASSERT_NE(group_, nullptr);
        frame_.Init();
        frame_.ShowProperties(object_, group_);
        Settle();
        base_ = project_.History().Records().size();
    }

    Frame frame_;
    TRObject* object_ = nullptr;
    Group* group_ = nullptr;
};

class SketchFrameTest : public ObjectFrameTest<TFramePropSketch, TRPropSketch, otSketch, ptSketch> {
protected:
    // Loads the group and lets the editors' slides end, as a user's next edit would find them.
    void Show(TRPropSketch* group) {
        frame_.ShowProperties(object_, group);
        Settle();
    }
    void Choose(const char* name) {
        TRGalleryMenu* gallery = frame_.Kind()->Gallery();
        for (int i = 0; i < gallery->ItemCount(); ++i)
            if (gallery->Hint(i) == QLatin1String(name))
                return gallery->Choose(i);
        FAIL() << name << " not offered";
    }
    TRGPEditEx* Edit(const char* name) { return frame_.Editor(name); }
};

} // namespace

TEST_F(SketchFrameTest, LoadsTheGroupAndWritesEachChangeAsOneUndoStep) {
    group_->FThickness = 7;
    group_->FDrawTime = 1500;
    group_->FLoop = true;
    group_->FFlipV = true;
    group_->FRotation = -90;
    group_->FBrushStyle = brsGradientLinear;
    group_->FColors.SetColor(1, 0x00FF00, 0.8f, 0.6f);
    Show(group_);
    EXPECT_EQ(frame_.Kind()->Gallery()->ItemCount(), 36);
    EXPECT_EQ(Edit("edBackgroundBorderThickness")->Value(), 7);
    EXPECT_EQ(Edit("edDrawTime")->Value(), 1500);
    EXPECT_TRUE(frame_.Toggle("btnLoop")->isChecked());
    EXPECT_TRUE(frame_.Toggle("btnFlipV")->isChecked());
    EXPECT_EQ(frame_.Brush()->Style(), brsGradientLinear);
    EXPECT_EQ(frame_.Brush()->Rotation(), -90);
    // The second stop's opacity menu marks its opacity.
    for (QAction* item : frame_.Brush()->OpacityMenu(1)->actions())
        EXPECT_EQ(item->isChecked(), item->data().toInt() == 60) << item->text().toStdString();
    EXPECT_EQ(Records(), 0u);

    const std::size_t repaints = services_.repaints;
    Edit("edBackgroundBorderThickness")->Edit()->setValue(12);
    EXPECT_EQ(group_->FThickness, 12);
    EXPECT_EQ(Records(), 1u);
    EXPECT_EQ(project_.History().Records().back().UType, undoSketch);
    EXPECT_EQ(services_.repaints, repaints + 1);
    frame_.Toggle("btnFlipH")->click();
    EXPECT_TRUE(group_->FFlipH);
    EXPECT_EQ(Records(), 1u) << "joined to the step before, as every frame's next change";

    // Undo brings back the group as the history last saw it, before the frame's step.
    project_.History_Undo();
    auto* restored = object_->Get<TRPropSketch>(ptSketch, true);
    Show(restored);
    EXPECT_EQ(Edit("edBackgroundBorderThickness")->Value(), 5);
    EXPECT_FALSE(frame_.Toggle("btnFlipH")->isChecked());
}

TEST_F(SketchFrameTest, AdjustSlidesToALoadedValueIgnoringItsOwnSteps) {
    group_->FShapeName = "Rectangle";
    group_->FRoundness = 0.1f;
    Show(group_);
    group_->FRoundness = 0.4f;
    frame_.ShowProperties(object_, group_);
    EXPECT_TRUE(frame_.Sliding());
    now_ += 0.15;
    IKAnimationTick();
    const int midway = frame_.Kind()->Adjust()->value();
    EXPECT_GT(midway, 10);
    EXPECT_LT(midway, 40);
    Settle();
    EXPECT_FALSE(frame_.Sliding());
    EXPECT_EQ(frame_.Kind()->Adjust()->value(), 40);
    EXPECT_EQ(Records(), 0u) << "the slide records nothing";
    EXPECT_FLOAT_EQ(group_->FRoundness, 0.4f);
    // The preset menu halves its percent: "25%" gives 12.
    frame_.Kind()->AdjustMenu()->actions()[1]->trigger();
    EXPECT_EQ(frame_.Kind()->Adjust()->value(), 12);
    EXPECT_FLOAT_EQ(group_->FRoundness, 0.12f);
    EXPECT_EQ(Records(), 1u);
}

TEST_F(SketchFrameTest, BalloonDialAndKindsWithoutAdjust) {
    Choose("Balloon E");
    EXPECT_TRUE(frame_.Kind()->Adjust()->isHidden());
    ASSERT_FALSE(frame_.Kind()->Angle()->isHidden());
    const struct {
        int degrees;
        float roundness;
    } corners[] = {{135, 0}, {225, 0.125f}, {315, 0.25f}, {45, 0.375f}};
    for (const auto& c : corners) {
        frame_.Kind()->Angle()->SetValue(c.degrees);
        EXPECT_FLOAT_EQ(group_->FRoundness, c.roundness) << c.degrees;
        frame_.Kind()->Angle()->blockSignals(true);
        frame_.Kind()->Angle()->SetValue(0);
        frame_.Kind()->Angle()->blockSignals(false);
        Show(group_);
        EXPECT_EQ(frame_.Kind()->Angle()->Value(), c.degrees) << "and back";
    }
    // "Check" has neither control and keeps the roundness; one sub-path: no parallel drawing.
    group_->FRoundness = 0.3f;
    Choose("Check");
    EXPECT_TRUE(frame_.Kind()->Adjust()->isHidden());
    EXPECT_TRUE(frame_.Kind()->Angle()->isHidden());
    EXPECT_FLOAT_EQ(group_->FRoundness, 0.3f);
    EXPECT_FALSE(frame_.Toggle("btnParallel")->isEnabled());
    Choose("Cross");
    EXPECT_TRUE(frame_.Toggle("btnParallel")->isEnabled());
}

TEST_F(SketchFrameTest, OneStopGetsTwoLoopEnablesPauseAndEasingIsAnUndoStep) {
    group_->FColors.BeginAddColors();
    group_->FColors.AddColor(0x0000FF, 0.2f, 0.5f);
    Show(group_);
    // Choosing a curve is a change like any other: written, repainted, one undo step.
    const int repaints = services_.repaints;
    QAction* cubicOut = nullptr;
    for (QAction* family : frame_.EaseMenu()->actions())
        if (family->menu() && family->text() == "Cubic")
            cubicOut = family->menu()->actions()[1];
    ASSERT_TRUE(cubicOut);
    cubicOut->trigger();
    EXPECT_EQ(group_->FEase, 10);
    EXPECT_EQ(Records(), 1u);
    EXPECT_EQ(project_.History().Records().back().UType, undoSketch);
    EXPECT_EQ(services_.repaints, repaints + 1);
    EXPECT_EQ(CheckedEase(*frame_.EaseMenu()), 10);
    // That first change wrote the one stop as two.
    ASSERT_EQ(group_->FColors.GetNrColors(), 2);
    EXPECT_EQ(group_->FColors.GetColor(0).Color, 0x0000FFu);
    EXPECT_FLOAT_EQ(group_->FColors.GetColor(0).Position, 0.2f);
    EXPECT_FLOAT_EQ(group_->FColors.GetColor(0).Opacity, 0.5f);

    EXPECT_FALSE(Edit("edPauseTime")->isEnabled());
    frame_.Toggle("btnLoop")->click();
    EXPECT_TRUE(Edit("edPauseTime")->isEnabled());
    EXPECT_TRUE(group_->FLoop);
    frame_.Toggle("btnLoop")->click();
    EXPECT_FALSE(Edit("edPauseTime")->isEnabled());
}

TEST_F(SketchFrameTest, HeaderStoresOnlyItsExpandedState) {
    frame_.Panel()->SetExpanded(true);
    // The panel reports a user's toggle through Changed.
    Q_EMIT frame_.Panel()->Changed();
    EXPECT_TRUE(group_->Expanded());
    EXPECT_EQ(Records(), 0u);
    EXPECT_EQ(services_.repaints, 0);
}

TEST_F(SketchFrameTest, PlayPreviewsTheDrawTimeOrTheWholeObject) {
    std::vector<std::pair<int, int>> spans;
    InstallTransitionPlay([&](std::int32_t start, std::int32_t end) {
        spans.push_back({start, end});
    });
    object_->SetTimeStartField(1000);
    object_->SetTimeEnd(4000);
    struct Case {
        int drawTime;
        bool loop, revert;
        int end;
    } cases[] = {{1500, false, false, 2500},
                 {1500, true, false, 4000},
                 {1500, false, true, 4000},
                 {5000, false, false, 4000}};
    for (const Case& c : cases) {
        group_->FDrawTime = float(c.drawTime);
        group_->FLoop = c.loop;
        group_->FRevert = c.revert;
        Show(group_);
        spans.clear();
        frame_.Toggle("btnPlay")->click();
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0], std::make_pair(1000, c.end)) << c.drawTime << c.loop << c.revert;
    }
}

namespace {

using ZoomSourceFrameTest =
    ObjectFrameTest<TFramePropZoomSource, TRPropZoomSource, otZoomArea, ptZoomSource>;

} // namespace

TEST_F(ZoomSourceFrameTest, CentreInPercentAndTheRefreshAfterADrag) {
    const float startX = group_->FCenterX; // the new area's, which depends on its kind
    EXPECT_FALSE(frame_.Panel()->UseCheckBox());
    EXPECT_EQ(frame_.Editor("edZoom")->Value(), 200);
    frame_.Editor("edZoomCenterX")->Edit()->setValue(50);
    EXPECT_FLOAT_EQ(group_->FCenterX, 0.5f);
    EXPECT_EQ(Records(), 1u);
    EXPECT_EQ(project_.History().Records().back().UType, undoZoomSource);
    frame_.Editor("edRotation")->Edit()->setValue(-45);
    EXPECT_FLOAT_EQ(group_->FRotation, -45);
    EXPECT_EQ(Records(), 1u);

    // A drag past the edge stops at -1; the refresh shows it at once and records nothing.
    group_->FCenterX = -1;
    group_->FCenterY = 1;
    group_->FZoom = 4; // not refreshed: only the centre moves on the canvas
    frame_.UpdateProperties(object_, group_);
    EXPECT_EQ(frame_.Editor("edZoomCenterX")->Value(), -100);
    EXPECT_EQ(frame_.Editor("edZoomCenterY")->Value(), 100);
    EXPECT_EQ(IKAnimationRunCount(), 0) << "no slide";
    EXPECT_EQ(frame_.Editor("edZoom")->Value(), 200);
    EXPECT_EQ(Records(), 1u);
    EXPECT_TRUE(frame_.Editor("edZoomCenterX")->Animate());

    project_.History_Undo();
    frame_.ShowProperties(object_, object_->Get<TRPropZoomSource>(ptZoomSource, true));
    Settle();
    EXPECT_EQ(frame_.Editor("edRotation")->Value(), 0);
    EXPECT_EQ(frame_.Editor("edZoomCenterX")->Value(), std::round(startX * 100));
}

// A zoom below 1 (only from a file: the editor offers 100 % and up) stays stored through edits
// of the source's other controls; an edit of the zoom itself writes the zoom chosen.
TEST_F(ZoomSourceFrameTest, AZoomBelowOneOutlivesEditsOfTheOtherControls) {
    for (const float zoom : {0.5f, 0.0f})
        for (const char* other : {"edZoomCenterX", "edZoomCenterY", "edRotation"}) {
            group_->FZoom = zoom;
            frame_.ShowProperties(object_, group_);
            Settle();
            EXPECT_EQ(frame_.Editor("edZoom")->Edit()->value(), 100) << zoom;
            QDoubleSpinBox* edit = frame_.Editor(other)->Edit();
            edit->setValue(edit->value() == 10 ? 20 : 10);
            EXPECT_EQ(group_->FZoom, zoom) << other;
            frame_.Editor("edZoom")->Edit()->setValue(150);
            EXPECT_FLOAT_EQ(group_->FZoom, 1.5f) << other;
        }
}

namespace {

class ProgressBarFrameTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        group_ = project_.Get<TRPropProgressBar>(ptProgressBar, true);
        ASSERT_NE(group_, nullptr);
        frame_.Init();
        frame_.ShowProperties(&project_, group_);
        Settle();
    }
    TFramePropProgressBar frame_;
    TRPropProgressBar* group_ = nullptr;
};

} // namespace

TEST_F(ProgressBarFrameTest, SevenKindsTheCheckBoxAndOneUndoStepPerChange) {
    TRGalleryMenu* gallery = frame_.Kind()->Gallery();
    ASSERT_EQ(gallery->ItemCount(), 7);
    EXPECT_EQ(gallery->Hint(0), "Rectangle AB");
    EXPECT_EQ(gallery->Hint(6), "Bottom RL");
    EXPECT_EQ(frame_.Kind()->Button()->toolTip(), "Bottom LR");
    EXPECT_TRUE(frame_.Panel()->UseCheckBox());
    EXPECT_FALSE(frame_.Panel()->Checked());
    // The bar's adjust value is its progress: no track bar, no dial.
    EXPECT_TRUE(frame_.Kind()->Adjust()->isHidden());
    EXPECT_TRUE(frame_.Kind()->Angle()->isHidden());

    const std::size_t before = project_.History().Records().size();
    frame_.Panel()->SetChecked(true);
    Q_EMIT frame_.Panel()->Changed();
    EXPECT_TRUE(group_->Checked());
    ASSERT_EQ(project_.History().Records().size(), before + 1);
    EXPECT_EQ(project_.History().Records().back().UType, undoProgressBar);
    gallery->Choose(3);
    EXPECT_EQ(group_->FShapeName, "Top LR");
    frame_.Editor("edOpacity")->Edit()->setValue(40);
    EXPECT_FLOAT_EQ(group_->FOpacity, 0.4f);
    EXPECT_TRUE(frame_.Kind()->Adjust()->isHidden());
    EXPECT_EQ(services_.repaints, 3);

    project_.History_Undo();
    auto* restored = project_.Get<TRPropProgressBar>(ptProgressBar, true);
    frame_.ShowProperties(&project_, restored);
    Settle();
    EXPECT_FALSE(frame_.Panel()->Checked());
    EXPECT_EQ(frame_.Kind()->Button()->toolTip(), "Bottom LR");
    EXPECT_EQ(frame_.Editor("edOpacity")->Value(), 100);
}
