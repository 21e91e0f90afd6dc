// The drawing group's frame: it shows the group (Create or Edit, the duration in the Animate
// caption, the easing), writes a change with exactly one undo record, lets the drawing window
// replace the tools on Save only, and previews the drawing until it is complete at the media
// speed.
#include "FrameTestServices.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/ui/URGPEditEx.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropDrawing.h"
#include "objects/kinds/URKindsRegistry.h"
#include "properties/ui/UFramePropDrawing.h"
#include "properties/ui/URDrawerEditor.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const TRDrawToolEditor Line1000{dtLine, {{0, 0}, {1000, 0}}, 0xFF, 5, 1};

TEST(DrawingPreviewEnd, RunsAtTheMediaSpeedAndStopsAtTheObjectsEnd) {
    const struct {
        std::int32_t start, duration, speed, end, expected;
    } cases[] = {
        {1000, 1000, 1000, 9000, 2000}, {1000, 1000, 2000, 9000, 1500},
        {1000, 1000, 500, 9000, 3000},  {1000, 1000, 500, 2500, 2500},
        {0, 0, 1000, 9000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DrawingPreviewEnd(c.start, c.duration, c.speed, c.end), c.expected) << c.speed;
}

class DrawingFrame : public ::testing::Test {
protected:
    void SetUp() override {
        services_.project = &project_;
        InstallEditorServices(&services_);
        project_.TempFolder = folder_.path() + QLatin1Char('/');
        project_.History_Init();
        image_ = project_.AddObject(CreateObjectOfType(&project_, otImage));
        image_->SetTimeStart(1000);
        image_->SetTimeEnd(9000);
        frame_.Init();
        frame_.show();
        base_ = project_.History().Records().size();
    }
    void TearDown() override {
        InstallDrawingPlay(nullptr);
        InstallEditorServices(nullptr);
    }
    TRPropDrawing* Group() { return image_->Get<TRPropDrawing>(ptDrawing, true); }
    void Show() { frame_.ShowProperties(image_, Group()); }
    // The records since the set-up (adding the object made one).
    std::size_t Records() { return project_.History().Records().size() - base_; }
    QString CheckedEase() {
        for (QAction* item : frame_.EaseMenu()->actions())
            if (item->isChecked())
                return item->text();
        return {};
    }

    struct Registered {
        Registered() {
            SetDefaultSettings(SettingsRecord);
            RegisterEngineKinds();
            RegisterDrawableKinds();
        }
    } registered_;
    TestServices services_;
    QTemporaryDir folder_;
    TRProject project_;
    TRObject* image_ = nullptr;
    std::size_t base_ = 0;
    TFramePropDrawing frame_;
};

TEST_F(DrawingFrame, WithoutToolsOnlyCreateIsOffered) {
    Group()->FAnimate = true;
    Show();
    EXPECT_EQ(frame_.EditButton()->text(), "Create");
    EXPECT_EQ(frame_.AnimateCheck()->text(), "Animate");
    EXPECT_FALSE(frame_.AnimateCheck()->isEnabled());
    EXPECT_FALSE(frame_.SpeedEdit()->isEnabled());
    EXPECT_FALSE(frame_.EaseButton()->isEnabled());
    EXPECT_FALSE(frame_.PlayButton()->isEnabled());
    EXPECT_TRUE(frame_.EditButton()->isEnabled());
}

TEST_F(DrawingFrame, ShowsTheGroupAndAnUnknownEaseAsLinear) {
    TRPropDrawing* group = Group();
    group->FTools = {Line1000};
    group->FAnimate = true;
    group->FEase = 10;
    Show();
    EXPECT_EQ(frame_.EditButton()->text(), "Edit");
    EXPECT_EQ(frame_.AnimateCheck()->text(), "Animate [ 00:01:000 ]");
    EXPECT_TRUE(frame_.AnimateCheck()->isChecked());
    EXPECT_TRUE(frame_.PlayButton()->isEnabled());
    EXPECT_EQ(CheckedEase(), "Cubic");
    group->FEase = 7;
    Show();
    EXPECT_EQ(CheckedEase(), "Linear");
    EXPECT_EQ(group->FEase, 7);
    EXPECT_EQ(Records(), 0u);
}

TEST_F(DrawingFrame, AChangeIsOneUndoRecordAndUndoRestoresIt) {
    Group()->FTools = {Line1000};
    Group()->FAnimate = true;
    // The state that undo goes back to.
    project_.History_Init();
    base_ = project_.History().Records().size();
    Show();
    const int repaints = services_.repaints;
    frame_.SpeedEdit()->Edit()->setValue(200);
    EXPECT_EQ(Group()->FSpeed, 200);
    EXPECT_EQ(frame_.AnimateCheck()->text(), "Animate [ 00:00:500 ]");
    ASSERT_EQ(Records(), 1u);
    EXPECT_EQ(project_.History().Records().back().UType, undoDrawing);
    EXPECT_EQ(services_.repaints, repaints + 1);
    // Unchecking Animate keeps the duration but disables the rest.
    frame_.AnimateCheck()->click();
    EXPECT_FALSE(Group()->FAnimate);
    EXPECT_EQ(frame_.AnimateCheck()->text(), "Animate [ 00:00:500 ]");
    EXPECT_FALSE(frame_.PlayButton()->isEnabled());
    frame_.EaseMenu()->actions()[2]->trigger();
    EXPECT_EQ(Group()->FEase, 15);
    // Further changes of the same group join its record: one undo takes all of them back.
    EXPECT_EQ(Records(), 1u);
    project_.History_Undo();
    Show();
    EXPECT_EQ(Group()->FSpeed, 100);
    EXPECT_EQ(frame_.SpeedEdit()->Value(), 100);
    EXPECT_EQ(frame_.AnimateCheck()->text(), "Animate [ 00:01:000 ]");
    EXPECT_TRUE(frame_.AnimateCheck()->isChecked());
    EXPECT_EQ(Group()->FEase, 0);
}

TEST_F(DrawingFrame, TheDrawingWindowReplacesTheToolsOnSaveOnly) {
    TDrawerEditorForm form;
    frame_.SetEditorForm(&form);
    Group()->FTools = {Line1000};
    Show();
    QTimer::singleShot(0, &form, [&form] { form.CancelButton()->click(); });
    frame_.EditButton()->click();
    EXPECT_EQ(Group()->FTools, TRDrawToolEditorArray{Line1000});
    EXPECT_EQ(Records(), 0u);
    EXPECT_FALSE(form.Canvas());

    QTimer::singleShot(0, &form, [&form] {
        form.OperationButton(3)->click(); // clear
        form.SaveButton()->click();
    });
    frame_.EditButton()->click();
    EXPECT_TRUE(Group()->FTools.empty());
    EXPECT_EQ(frame_.EditButton()->text(), "Create");
    ASSERT_EQ(Records(), 1u);
    EXPECT_EQ(project_.History().Records().back().UType, undoDrawing);
    EXPECT_FALSE(form.Canvas());
}

TEST_F(DrawingFrame, PlayPreviewsFromTheKeyframeUntilTheDrawingIsComplete) {
    std::vector<std::pair<std::int32_t, std::int32_t>> played;
    InstallDrawingPlay([&played](std::int32_t s, std::int32_t e) { played.emplace_back(s, e); });
    Group()->FTools = {Line1000};
    Group()->FAnimate = true;
    Show();
    frame_.PlayButton()->click();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], std::make_pair(1000, 2000));
}

} // namespace
