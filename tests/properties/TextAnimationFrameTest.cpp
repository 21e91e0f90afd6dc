// The text animation frame: loading a group, the rows each kind shows, a change written with one
// undo step, the movement buttons of which all may be up, a stored kind or code no control
// stands for, a duration of 0 kept through other edits, the easing menu (a recorded edit), the
// preview's span, and the greying with the object's text.
#include "FrameFixture.h"
#include "core/IKAnimation.h"
#include "core/UREditorServices.h"
#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropText.h"
#include "objects/URPropTextAnimation.h"
#include "properties/ui/UFramePropTextAnimation.h"
#include "properties/ui/UFramePropTransition.h"
#include "properties/ui/URPropertiesPages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The editor may be playing; stopping it is counted.
class PlayingServices : public TestServices {
public:
    bool Playing() const override { return playing; }
    void Stop() override { ++stops; }
    bool playing = false;
    int stops = 0;
};

class TextAnimationFrame : public FrameFixture<PlayingServices> {
protected:
    void SetUp() override {
        InsertObject(otText);
        InstallTransitionPlay([this](std::int32_t start, std::int32_t end) {
            span_ = std::pair{start, end};
        });
        frame_.Init();
    }
    void TearDown() override {
        FrameFixture::TearDown();
        InstallTransitionPlay(nullptr);
    }
    TRPropTextAnimation* Group() {
        return dynamic_cast<TRPropTextAnimation*>(object_->GetProperty(ptTextAnimation, true));
    }
    void Show(TRPropTextAnimation* group = nullptr) {
        group = group ? group : Group();
        group->SetChecked(true);
        group->SetExpanded(true);
        frame_.ShowProperties(object_, group);
        frame_.show();
        Advance(0.5);
    }
    void Choose(const char* kind) {
        const int index = frame_.NameBox()->findText(kind);
        frame_.NameBox()->setCurrentIndex(index);
        Q_EMIT frame_.NameBox()->activated(index);
    }
    bool Shown(const char* row) { return !frame_.Row(row)->isHidden(); }

    TFramePropTextAnimation frame_;
    std::optional<std::pair<int, int>> span_;
};

TEST_F(TextAnimationFrame, ListsTheKindsAndLoadsTheGroup) {
    QStringList kinds;
    for (int i = 0; i < frame_.NameBox()->count(); ++i)
        kinds << frame_.NameBox()->itemText(i);
    EXPECT_EQ(kinds, (QStringList{"Custom In", "Reveal", "Slide In", "Custom Out", "Wipe",
                                  "Slide Out", "Line Custom In", "Line Custom Out"}));
    TRPropTextAnimation* group = Group();
    group->FName = "Wipe";
    group->FInterval = 120;
    group->FDuration = 700;
    group->FDirection = 6;
    group->FOutline = 1;
    group->FScale = 2.5f;
    group->FFade = true;
    group->FMoveDirection = 3;
    Show();
    EXPECT_EQ(frame_.NameBox()->currentText(), "Wipe");
    EXPECT_EQ(frame_.Row("edInterval")->property("Value").toDouble(), 120);
    EXPECT_EQ(frame_.Row("edDuration")->property("Value").toDouble(), 700);
    EXPECT_EQ(frame_.Row("edScale")->property("Value").toDouble(), 250);
    EXPECT_TRUE(frame_.DirectionButton(6)->isChecked());
    EXPECT_EQ(frame_.OutlineBox()->currentText(), "Draw in animation");
    EXPECT_TRUE(frame_.findChild<QCheckBox*>("edfade")->isChecked());
    EXPECT_FALSE(frame_.findChild<QCheckBox*>("edspin")->isChecked());
    EXPECT_TRUE(frame_.MovementButton(3)->isChecked());
    EXPECT_EQ(frame_.Panel()->Caption()->text(), "Text Animation");
}

TEST_F(TextAnimationFrame, EachKindShowsItsRows) {
    struct Case {
        const char* kind;
        bool custom, centres;
    } cases[] = {
        {"Custom In", true, false},      {"Custom Out", true, false},
        {"Line Custom In", true, false}, {"Line Custom Out", true, false},
        {"Reveal", false, true},         {"Wipe", false, true},
        {"Slide In", false, false},      {"Slide Out", false, false},
    };
    TRPropTextAnimation* group = Group();
    for (const Case& c : cases) {
        group->FName = c.kind;
        Show();
        for (const char* row : {"pMovement", "edScale", "pfade"})
            EXPECT_EQ(Shown(row), c.custom) << c.kind << " " << row;
        for (const char* row : {"pDirection", "poutline"})
            EXPECT_EQ(Shown(row), !c.custom) << c.kind << " " << row;
        if (!c.custom) {
            EXPECT_EQ(!frame_.DirectionButton(5)->isHidden(), c.centres) << c.kind;
            EXPECT_EQ(!frame_.DirectionButton(6)->isHidden(), c.centres) << c.kind;
        }
    }
}

TEST_F(TextAnimationFrame, AChangeWritesTheGroupWithOneUndoStepAndUndoRestoresIt) {
    Group()->FName = "Reveal";
    Group()->FDirection = 2;
    project_.History_Init(); // undo goes back to the object as it is now
    project_.History_AddInsertDelete(object_, undoInsert, undoIncrement);
    Show();
    const auto before = Records();
    const int repaints = services_.repaints;
    QTest::mouseClick(frame_.DirectionButton(4), Qt::LeftButton);
    EXPECT_EQ(Group()->FDirection, 4);
    EXPECT_EQ(Group()->FName, "Reveal");
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(project_.History().Records().back().UType, undoTextAnimation);
    EXPECT_GT(services_.repaints, repaints);
    project_.History_Undo();
    Show();
    EXPECT_EQ(Group()->FDirection, 2);
    EXPECT_TRUE(frame_.DirectionButton(2)->isChecked());
}

TEST_F(TextAnimationFrame, MovementButtonsMayAllBeUp) {
    TRPropTextAnimation moving, still;
    moving.FMoveDirection = 2;
    still.FMoveDirection = 0;
    Show(&moving);
    EXPECT_TRUE(frame_.MovementButton(2)->isChecked());
    Show(&still);
    for (int code = 1; code <= 5; ++code)
        EXPECT_FALSE(frame_.MovementButton(code)->isChecked()) << code;
    QTest::mouseClick(frame_.findChild<QCheckBox*>("edspin"), Qt::LeftButton);
    EXPECT_TRUE(still.FSpin);
    EXPECT_EQ(still.FMoveDirection, 0);
    // A press chooses one, a second press on it chooses none.
    QTest::mouseClick(frame_.MovementButton(4), Qt::LeftButton);
    QTest::mouseClick(frame_.MovementButton(5), Qt::LeftButton);
    EXPECT_EQ(still.FMoveDirection, 5);
    EXPECT_FALSE(frame_.MovementButton(4)->isChecked());
    QTest::mouseClick(frame_.MovementButton(5), Qt::LeftButton);
    EXPECT_EQ(still.FMoveDirection, 0);
}

// Values no control stands for (only from a file): an unknown kind shows and becomes "Custom
// In"; a direction or outline mode out of range stays stored through other changes.
TEST_F(TextAnimationFrame, StoredValuesWithoutAControl) {
    TRPropTextAnimation* group = Group();
    group->FName = "Fly Away";
    group->FDirection = 9;
    group->FOutline = 7;
    Show();
    EXPECT_EQ(frame_.NameBox()->currentText(), "Custom In");
    for (int code = 1; code <= 6; ++code)
        EXPECT_FALSE(frame_.DirectionButton(code)->isChecked()) << code;
    QTest::mouseClick(frame_.findChild<QCheckBox*>("edfade"), Qt::LeftButton);
    EXPECT_EQ(group->FName, "Custom In");
    EXPECT_EQ(group->FDirection, 9);
    EXPECT_EQ(group->FOutline, 7);
    EXPECT_TRUE(group->FFade);
}

// A duration of 0 (only from a file: the editor offers 100 ms and up) stays stored through
// edits of the frame's other controls; an edit of the duration itself writes the one chosen.
TEST_F(TextAnimationFrame, ADurationOfZeroOutlivesEditsOfTheOtherControls) {
    const struct {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"interval", [this] { frame_.Editor("edInterval")->Edit()->setValue(250); }},
        {"scale", [this] { frame_.Editor("edScale")->Edit()->setValue(300); }},
        {"fade",
         [this] { QTest::mouseClick(frame_.findChild<QCheckBox*>("edfade"), Qt::LeftButton); }},
        {"movement", [this] { QTest::mouseClick(frame_.MovementButton(2), Qt::LeftButton); }},
        {"kind", [this] { Choose("Reveal"); }},
        {"curve", [this] { frame_.EaseMenu()->actions().first()->trigger(); }},
    };
    for (const auto& e : edits) {
        Group()->FName = "Custom In";
        Group()->FDuration = 0;
        Show();
        e.edit();
        EXPECT_EQ(Group()->FDuration, 0) << e.what;
        frame_.Editor("edDuration")->Edit()->setValue(250);
        EXPECT_EQ(Group()->FDuration, 250) << e.what;
    }
}

// A centre direction chosen for "Reveal" stays stored after switching to a slide, which hides
// the centre buttons, until another direction button is pressed.
TEST_F(TextAnimationFrame, ACentreDirectionOutlivesTheSwitchToASlide) {
    Group()->FName = "Reveal";
    Show();
    QTest::mouseClick(frame_.DirectionButton(5), Qt::LeftButton);
    EXPECT_EQ(Group()->FDirection, 5);
    Choose("Slide In");
    EXPECT_EQ(Group()->FName, "Slide In");
    EXPECT_TRUE(frame_.DirectionButton(5)->isHidden());
    EXPECT_TRUE(frame_.DirectionButton(6)->isHidden());
    EXPECT_EQ(Group()->FDirection, 5);
    QTest::mouseClick(frame_.DirectionButton(3), Qt::LeftButton);
    EXPECT_EQ(Group()->FDirection, 3);
}

TEST_F(TextAnimationFrame, ChoosingACurveIsARecordedEdit) {
    Group()->FEase = 0;
    Show();
    EXPECT_TRUE(frame_.EaseMenu()->actions().first()->isChecked());
    project_.SetModified(false);
    const auto before = Records();
    const int repaints = services_.repaints;
    QAction* expo = nullptr;
    for (QAction* action : frame_.EaseMenu()->actions())
        if (action->text() == "Expo")
            expo = action;
    ASSERT_TRUE(expo && expo->menu());
    QAction* out = nullptr;
    for (QAction* action : expo->menu()->actions())
        if (action->text() == "Out")
            out = action;
    ASSERT_NE(out, nullptr);
    out->trigger();
    EXPECT_EQ(Group()->FEase, 15);
    EXPECT_TRUE(out->isChecked());
    EXPECT_TRUE(expo->isChecked());
    EXPECT_FALSE(frame_.EaseMenu()->actions().first()->isChecked());
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(project_.History().Records().back().UType, undoTextAnimation);
    EXPECT_GT(services_.repaints, repaints);
    EXPECT_TRUE(project_.Modified());
}

// The preview plays from the keyframe's start one interval per character (three for the
// line kinds) plus one letter's duration, or up to the object's end.
TEST_F(TextAnimationFrame, PreviewSpan) {
    object_->SetTimeStartField(1000);
    object_->SetTimeEnd(9000);
    auto* text = dynamic_cast<TRPropText*>(object_->GetProperty(ptText, true));
    ASSERT_NE(text, nullptr);
    TRPropTextAnimation* group = Group();
    group->FInterval = 50;
    group->FDuration = 500;
    struct Case {
        const char* kind;
        const char* text;
        int end;
    } cases[] = {
        {"Custom In", "Hello", 1750},
        {"Reveal", "Hello", 1750},
        {"Line Custom In", "Hello", 1650},
        {"Line Custom Out", "A\nlong\ntext\nof\nlines", 1650},
        {"Custom In", "", 1500},
        {"Custom In", "\xF0\x9F\x98\x80", 1600}, // one character, two UTF-16 units
    };
    for (const Case& c : cases) {
        group->FName = c.kind;
        text->FText = QString::fromUtf8(c.text);
        Show();
        span_.reset();
        QTest::mouseClick(frame_.PlayButton(), Qt::LeftButton);
        ASSERT_TRUE(span_) << c.kind;
        EXPECT_EQ(*span_, (std::pair{1000, c.end})) << c.kind << " " << c.text;
    }
    object_->SetTimeEnd(1600);
    group->FName = "Custom In";
    text->FText = "Hello";
    QTest::mouseClick(frame_.PlayButton(), Qt::LeftButton);
    EXPECT_EQ(*span_, (std::pair{1000, 1600}));

    // While the timeline plays the button only stops it.
    services_.playing = true;
    span_.reset();
    QTest::mouseClick(frame_.PlayButton(), Qt::LeftButton);
    EXPECT_FALSE(span_);
    EXPECT_EQ(services_.stops, 1);
}

// On the inspector's page the frame is greyed and closed while the object's text is off (a
// picture's text can be switched off).
TEST_F(TextAnimationFrame, GreyedWithTheObjectsText) {
    TRObjectInspector inspector;
    inspector.resize(466, 700);
    inspector.CreatePropertiesPages();
    inspector.show();
    TRObject* picture = project_.AddObject(CreateObjectOfType(&project_, otImage));
    ASSERT_NE(picture, nullptr);
    auto* text = dynamic_cast<TRPropText*>(picture->GetProperty(ptText, true));
    ASSERT_NE(text, nullptr);
    text->SetUseCheckBox(true);
    text->SetChecked(false);
    picture->GetProperty(ptTextAnimation, true)->SetExpanded(true);
    project_.SelectedObject = picture;
    inspector.ShowObjectProperties();
    TFramePropBase* frame = inspector.Page(otImage).Frames[ptTextAnimation];
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->Panel()->isEnabled());
    EXPECT_FALSE(frame->Panel()->Expanded());
    TFramePropBase* textFrame = inspector.Page(otImage).Frames[ptText];
    ASSERT_NE(textFrame, nullptr);
    QTest::mouseClick(textFrame->Panel()->CheckBox(), Qt::LeftButton);
    EXPECT_TRUE(text->Checked());
    EXPECT_TRUE(frame->Panel()->isEnabled());
    project_.SelectedObject = nullptr;
    Advance(1);
    QApplication::processEvents();
}

} // namespace
