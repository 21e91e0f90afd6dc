// The inspector pages: built once per object type, refilled only when the object, its name, its
// keyframe or the project's multi-selection changed, both layouts with the frames' places kept
// exactly, the category tabs of each type; the name header (kind icon, visibility, renames as
// undo steps) and the placement frame (aspect, scale, lock, reset, guides, align commands).
#include "FrameTestServices.h"
#include "core/IKAnimation.h"
#include "core/URProject.h"
#include "core/URPropProjectSize.h"
#include "core/URSettings.h"
#include "core/ui/URAlignButton.h"
#include "core/ui/URDial.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URGlyphButton.h"
#include "core/ui/URGlyphs.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropPlacement.h"
#include "properties/ui/UFramePropBase.h"
#include "properties/ui/UFramePropEffect.h"
#include "properties/ui/UFramePropName.h"
#include "properties/ui/UFramePropPlacement.h"
#include "properties/ui/UFramePropProjectSize.h"
#include "properties/ui/URPropertiesPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// Settings, object types and frames must be registered before a project or an inspector is built.
// As a base class of the fixture this constructor runs before the fixture's members are made;
// SetUp would be too late for that.
struct RegisteredKinds {
    RegisteredKinds() {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
        RegisterPropertyFrames();
    }
};

class Inspector : public ::testing::Test, private RegisteredKinds {
protected:
    void SetUp() override {
        // The clock reads a member of this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        IKSetClock([this] { return now_; });
        services_.project = &project_;
        InstallEditorServices(&services_);
        // The settings are global. Layout 0, the plain list, is set before the pages are created,
        // so each test starts from the same arrangement.
        SettingsRecord.PropertiesLayout = 0;
        inspector_.resize(466, 700);
        inspector_.CreatePropertiesPages();
        inspector_.show();
    }
    void TearDown() override {
        // Slides and pending events are finished first, while the clock and the services they may
        // use are still installed.
        Settle();
        InstallEditorServices(nullptr);
        IKSetClock(nullptr);
        SettingsRecord.PropertiesLayout = 0;
    }
    // Moves the clock on by a second, lets the animations take their step and then handles the
    // events this caused. Slides are over afterwards and the layouts are up to date.
    void Settle() {
        now_ += 1;
        IKAnimationTick();
        QApplication::processEvents();
    }
    TRObject* Add(TRObjectType type, int start = 0, int end = 6000) {
        TRObject* object = project_.AddObject(CreateObjectOfType(&project_, type));
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
        // The object is already in the project when it is counted, so the first one is named
        // "Object 1".
        object->SetObjectName(QString("Object %1").arg(project_.Objects().size()));
        return object;
    }
    // Assigning the selection does not update the inspector by itself; the call after it does.
    // Null selects nothing and brings up the project page.
    void Select(TRObject* object) {
        project_.SelectedObject = object;
        inspector_.ShowObjectProperties();
        Settle();
    }
    // Frames are kept per object type and found by property type. The result is null when the page
    // has no placement frame.
    TFramePropPlacement* Placement(TRObjectType type = otImage) {
        return dynamic_cast<TFramePropPlacement*>(inspector_.Page(type).Frames[ptPlacement]);
    }
    TFramePropName* NameFrame(TRObjectType type) { return inspector_.Page(type).NameFrame; }
    std::size_t Records() { return project_.History().Records().size(); }
    TUndoType LastType() { return project_.History().Records().back().UType; }
    // Types `text` into a spin box as a user does, then Enter.
    static void Type(QSpinBox* edit, const QString& text) {
        edit->setFocus();
        // Selecting the old text first makes the typed digits replace it and not add to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    double now_ = 10.0;
    // Members are destroyed in reverse order: the inspector goes first, while the project and the
    // services its frames refer to still exist.
    TestServices services_;
    TRProject project_;
    TRObjectInspector inspector_;
};

// ---- pages ----

TEST_F(Inspector, APageIsBuiltOnceAndRefilledOnlyWhenSomethingShownChanged) {
    // The project page is built in advance, other pages when an object of their type is first
    // shown.
    EXPECT_TRUE(inspector_.Page(otProject).Created);
    EXPECT_FALSE(inspector_.Page(otImage).Created);
    TRObject* first = Add(otImage);
    TRObject* second = Add(otImage);
    Select(first);
    ASSERT_TRUE(inspector_.Page(otImage).Created);
    TFramePropPlacement* frame = Placement();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(inspector_.currentWidget(), inspector_.Page(otImage).PageProperties);
    // The second object has the type of the first, so the same frame must stay and only change the
    // object it refers to.
    Select(second);
    EXPECT_EQ(Placement(), frame) << "the second image refills the same page";
    EXPECT_EQ(frame->ShownObject(), second);

    // Two keyframes: 0..3000 and 3000..6000.
    second->AddNewTransformation(3000);
    // Reaches the placement of one keyframe through its own set of properties, whichever keyframe
    // is current.
    auto placementAt = [&](int index) {
        return second->TransformationAt(index).Properties->Get<TRPropPlacement>(ptPlacement);
    };
    // Each step continues from the one before. Its flag tells whether the time or the name changed
    // something that calls for a refill.
    const struct {
        const char* what;
        int time;
        const char* name;
        bool refill;
    } steps[] = {
        {"same span", 1500, "Object 2", false},       {"next keyframe", 4000, "Object 2", true},
        {"same span again", 5000, "Object 2", false}, {"a rename", 5000, "Renamed", true},
        {"back to the first", 500, "Renamed", true},
    };
    int shown = frame->XEdit()->value();
    int step = 0;
    // Example: step 2 moves to the second keyframe and shows 202. Step 3 stores 203 but stays in
    // the same span, so 202 must remain. Step 4 renames the object and shows 204, and step 5
    // returns to the first keyframe and shows 105.
    for (const auto& s : steps) {
        ++step;
        // Fresh values in both keyframes: a refill shows the current one's.
        placementAt(0)->FPosition = QPointF(100 + step, 0);
        placementAt(1)->FPosition = QPointF(200 + step, 0);
        // The time decides which keyframe is current, and TransformationsIndex follows it when the
        // expected value is chosen below.
        second->SetTimePosition(s.time);
        second->SetObjectName(s.name);
        inspector_.ShowObjectProperties();
        if (s.refill)
            shown = (second->TransformationsIndex() == 0 ? 100 : 200) + step;
        EXPECT_EQ(frame->XEdit()->value(), shown) << s.what;
    }
}

TEST_F(Inspector, TheProjectPageIsRefilledWhenTheMultiSelectionStartsOrEnds) {
    TRObject* a = Add(otImage);
    TRObject* b = Add(otImage);
    auto* size = project_.Get<TRPropProjectSize>(ptProjectSize, true);
    ASSERT_NE(size, nullptr);
    auto* frame =
        dynamic_cast<TFramePropProjectSize*>(inspector_.Page(otProject).Frames[ptProjectSize]);
    ASSERT_NE(frame, nullptr);
    TFramePropBase* multi = inspector_.Page(otProject).Frames[ptMultiSelect];
    ASSERT_NE(multi, nullptr);
    // The "Multiple Selection" frame and its align buttons stand only while objects are
    // selected.
    const struct {
        // The width changes in most steps, but the frame may take it over only when the
        // multi-selection starts or ends. A field with the old width thus proves that no refill
        // took place. One selected object alone is not a multi-selection.
        const char* what;
        int width;
        bool aSelected, bSelected;
        int shown;
        bool multiShown;
    } steps[] = {
        {"first fill", 1280, false, false, 1280, false},
        {"nothing changed", 1920, false, false, 1280, false},
        {"multi-selection starts", 1920, true, true, 1920, true},
        {"still multi-selected", 800, true, true, 1920, true},
        {"multi-selection ends", 800, true, false, 800, false},
    };
    // With no single object selected, the inspector shows the project page, where both frames
    // stand.
    project_.SelectedObject = nullptr;
    for (const auto& step : steps) {
        size->Width = step.width;
        a->SetMultiSelect(step.aSelected);
        b->SetMultiSelect(step.bSelected);
        inspector_.ShowObjectProperties();
        EXPECT_EQ(frame->WidthEdit()->value(), step.shown) << step.what;
        EXPECT_EQ(multi->isVisible(), step.multiShown) << step.what;
    }
    SettingsRecord.PropertiesLayout = 1;
    inspector_.ArrangePropertiesPages(1, otBase);
    EXPECT_FALSE(multi->isVisible()) << "a layout switch does not bring it back";
}

// What the Effect frame offers follows the type of the object the inspector shows (a sketch
// carries no effect group).
TEST_F(Inspector, TheEffectFrameOffersTheKindsOfTheShownObjectsType) {
    // The full list in the order of the combo box. The cases compare whole lists, so a wrong order
    // fails as well as a missing kind.
    const QStringList all = {"Gaussian Blur", "Directional Blur",
                             "Radial Blur",   "Spin Blur",
                             "Colorize",      "Grayscale",
                             "Sepia",         "Emboss",
                             "Vignette",      "Pixelate",
                             "Dissolve",      "Genie",
                             "Magnify",       "Swirl",
                             "Fisheye Lens"};
    // Takes the named kinds out and leaves the order of the others as it is.
    const auto without = [&all](const QStringList& left) {
        QStringList kinds = all;
        for (const QString& name : left)
            kinds.removeAll(name);
        return kinds;
    };
    const QStringList lensless =
        without({"Spin Blur", "Genie", "Magnify", "Swirl", "Fisheye Lens"});
    const struct {
        TRObjectType type;
        QStringList kinds;
        const char* invert; // the flag's caption; null when the row is hidden
    } cases[] = {
        {otShape, without({"Magnify"}), "Border"},
        {otImage, all, "Border"},
        {otVideo, without({"Magnify"}), "Border"},
        {otScreenRecorder, without({"Magnify"}), "Border"},
        {otBlur, without({"Dissolve", "Genie"}), "Invert"},
        {otText, all, "Border"},
        {otZoomArea, lensless, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type));
        // Each case adds an object of its type and selects it, which builds the page of that type.
        Select(Add(c.type));
        auto* frame = dynamic_cast<TFramePropEffect*>(inspector_.Page(c.type).Frames[ptEffect]);
        ASSERT_NE(frame, nullptr);
        QStringList kinds;
        for (int i = 0; i < frame->NameBox()->count(); ++i)
            kinds << frame->NameBox()->itemText(i);
        EXPECT_EQ(kinds, c.kinds);
        // The check box and its caption share a row, and the row is what gets hidden. isHidden()
        // tells whether that was done on purpose, even if a parent happens to be invisible.
        EXPECT_EQ(frame->InvertBox()->parentWidget()->isHidden(), c.invert == nullptr);
        if (c.invert) {
            EXPECT_EQ(frame->InvertLabel()->text(), c.invert);
        }
    }
}

// The tabs are centred as a group. The video page is the exception: its category 11 stands alone
// at the right edge, so it is left out of the checks of width and centring.
TEST_F(Inspector, EachTypeShowsItsCategoryTabsCentredWithTheFirstPressed) {
    const struct {
        TRObjectType type;
        std::vector<int> tabs;
        int width;
    } cases[] = {
        {otImage, {1, 2, 4, 5, 7, 9, 10}, 36},
        {otVideo, {1, 2, 4, 5, 7, 9, 10, 11}, 36},
        {otScreenRecorder, {1, 2, 3, 4, 5, 7, 9, 10, 11}, 32},
        {otAudio, {}, 36},
    };
    for (const auto& c : cases) {
        // Builds the page without an object; the tabs depend on the type alone.
        inspector_.EnsurePropertiesPage(c.type);
        TFramePropName* name = NameFrame(c.type);
        ASSERT_NE(name, nullptr);
        // Tabs belong to layout 1, so the header is switched to it directly, without arranging the
        // whole inspector.
        name->SetLayout(1, 300);
        EXPECT_EQ(name->NrCategories(), int(c.tabs.size())) << c.type;
        std::vector<int> shown;
        // -1 means that no visible button has been met yet; the first one found fixes the left
        // edge of the group.
        int firstLeft = -1;
        for (int category = 1; category <= 11; ++category) {
            // Every category has a button, and the ones a type does not use are hidden. The
            // visible ones are gathered here in rising order.
            TRGlyphButton* button = name->CategoryButton(category);
            if (button->isHidden())
                continue;
            shown.push_back(category);
            if (firstLeft < 0)
                firstLeft = button->x();
            if (c.type != otVideo || category != 11) {
                EXPECT_EQ(button->width(), c.width) << c.type;
            }
        }
        EXPECT_EQ(shown, c.tabs) << c.type;
        if (c.tabs.empty()) {
            EXPECT_TRUE(name->TabStrip()->isHidden()) << "no tabs: the list in both layouts";
            continue;
        }
        EXPECT_TRUE(name->CategoryButton(c.tabs.front())->isChecked()) << c.type;
        const int strip = name->TabStrip()->width();
        if (c.type == otVideo) {
            // right() is the last column inside the rectangle, so a button flush with the edge of
            // the strip ends at its width less one.
            EXPECT_EQ(name->CategoryButton(11)->geometry().right(), strip - 1);
        } else {
            // Seven tabs of 36 take 252 for an image, and half of what is left of the strip lies
            // before the first one, rounded down.
            EXPECT_EQ(firstLeft, (strip - int(c.tabs.size()) * c.width) / 2) << c.type;
        }
    }
}

TEST_F(Inspector, SwitchingLayoutsMovesFramesToTheirTabsAndBackExactly) {
    Select(Add(otImage));
    const TRPropertiesPageRecord& page = inspector_.Page(otImage);
    TFramePropName* name = page.NameFrame;
    EXPECT_EQ(name->height(), 56) << "the list layout: name and time span only";
    // Places are measured from the content of the scroll area and not from the direct parent,
    // because the parent changes when a frame moves to a tab.
    std::map<int, QRect> list;
    for (int type = 0; type < PropertyTypeCount; ++type)
        if (page.Frames[type])
            list[type] = QRect(page.Frames[type]->mapTo(page.PageProperties->widget(), QPoint()),
                               page.Frames[type]->size());
    // Without enough frames, the comparison at the end would pass without checking much.
    ASSERT_GE(list.size(), 10u);
    // The trip is made twice, as a small error in restoring the places could add up or appear only
    // the second time.
    for (int layout : {1, 0, 1, 0}) {
        inspector_.ArrangePropertiesPages(layout, otBase);
        // The new height is passed on after the frames have their new parents; in the tab layout
        // the header takes the full height of the inspector.
        inspector_.SetPropertiesPagesHeight(inspector_.height(), otBase);
        Settle();
        if (layout == 1) {
            EXPECT_EQ(name->height(), inspector_.height());
            EXPECT_EQ(page.Frames[ptPlacement]->parentWidget(), name->Category(1)->widget());
            EXPECT_EQ(page.Frames[ptTrOut]->parentWidget(), name->Category(9)->widget());
            // Placement and mask share the first tab, the mask directly below with no gap.
            EXPECT_EQ(page.Frames[ptMask]->y(),
                      page.Frames[ptPlacement]->y() + page.Frames[ptPlacement]->height());
        }
    }
    for (const auto& [type, rect] : list)
        EXPECT_EQ(QRect(page.Frames[type]->mapTo(page.PageProperties->widget(), QPoint()),
                        page.Frames[type]->size()),
                  rect)
            << type;
}

// ---- the name header ----

TEST_F(Inspector, TheNameHeaderShowsKindNameAndVisibilityByType) {
    // Glyph 0 stands for a type without an icon. The project has neither icon nor visibility
    // switch, and its name cannot be edited; sound has nothing to hide in the picture.
    const struct {
        TRObjectType type;
        int glyph; // 0: no kind icon
        bool visibility;
        bool readOnly;
    } cases[] = {{otProject, 0, false, true},
                 {otAudio, GlyphKindAudio, false, false},
                 {otImage, GlyphKindImage, true, false},
                 {otText, GlyphKindText, true, false}};
    for (const auto& c : cases) {
        // The project is no object of its own list, so it is shown by selecting nothing.
        TRObject* object = c.type == otProject ? nullptr : Add(c.type);
        Select(object);
        TFramePropName* name = NameFrame(c.type);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->NameEdit()->isReadOnly(), c.readOnly) << c.type;
        EXPECT_EQ(!name->KindIcon()->isHidden(), c.glyph != 0) << c.type;
        if (c.glyph) {
            EXPECT_EQ(name->KindIcon()->GlyphIndex(), c.glyph);
        }
        EXPECT_EQ(!name->VisibilityButton()->isHidden(), c.visibility) << c.type;
        EXPECT_TRUE(name->RecordIcon()->isHidden());
        EXPECT_EQ(name->InfoLabel()->text(),
                  (object ? object : &project_)->GetCurrentIndexTimeSpan());
    }
}

TEST_F(Inspector, HidingAndRenamingAreEachOneUndoStep) {
    TRObject* image = Add(otImage);
    // Adding the image must not be a step, or the counts and the undo below would refer to it as
    // well.
    project_.History_Init();
    Select(image);
    TFramePropName* name = NameFrame(otImage);
    const auto before = Records();
    QTest::mouseClick(name->VisibilityButton(), Qt::LeftButton);
    EXPECT_FALSE(image->Visibility());
    EXPECT_TRUE(name->NameEdit()->font().strikeOut());
    EXPECT_EQ(name->VisibilityButton()->GlyphIndex(), GlyphHidden);
    EXPECT_TRUE(project_.Modified());
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoName);
    project_.History_Undo();
    EXPECT_TRUE(project_.FindObjectByUniqueID(image->UniqueID())->Visibility());

    TRObject* other = Add(otImage);
    // A new history gives the second part its own starting point, so the renaming cannot merge
    // with what was recorded before.
    project_.History_Init();
    // Both objects are images, so the page is refilled and the header fetched above now shows the
    // second one.
    Select(other);
    const auto start = Records();
    name->NameEdit()->setFocus();
    name->NameEdit()->selectAll();
    // Each of the four keys changes the name at once, without Enter. The changes concern the same
    // object and kind and therefore merge into one record.
    QTest::keyClicks(name->NameEdit(), "Logo");
    EXPECT_EQ(other->ObjectName(), "Logo");
    ASSERT_EQ(Records(), start + 1) << "typing a name is one step";
    EXPECT_EQ(LastType(), undoName);
    const auto repaints = services_.repaints;
    // Loading puts the name into the field by program, which must not be taken for typing.
    name->ShowProperties(other);
    EXPECT_EQ(Records(), start + 1) << "loading records nothing";
    EXPECT_EQ(services_.repaints, repaints);
}

// ---- the placement frame ----

class PlacementFrames : public Inspector {
protected:
    void SetUp() override {
        Inspector::SetUp();
        image_ = Add(otImage);
        group_ = image_->Get<TRPropPlacement>(ptPlacement, true);
        ASSERT_NE(group_, nullptr);
        // Started after the image is added, so the tests count only records of their own edits.
        project_.History_Init();
    }
    // The tests write to the group directly, and the inspector skips a refill while the same
    // object stays selected. Showing the project page first makes the image count as newly
    // selected, so the frame loads the fresh values.
    TFramePropPlacement* Show() {
        project_.SelectedObject = nullptr;
        inspector_.ShowObjectProperties();
        Select(image_);
        return Placement();
    }
    // Each case adds exactly one placement record.
    void ExpectOneRecord(std::size_t before, const char* what) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(Records(), before + 1) << what;
        EXPECT_EQ(LastType(), undoPlacement) << what;
    }

    TRObject* image_ = nullptr;
    TRPropPlacement* group_ = nullptr;
};

TEST_F(PlacementFrames, SizeFieldsKeepTheOriginalProportionsWithTheAspectButton) {
    // With the sides 1920 x 1080, a width of 960 gives a height of 960 * 1080 / 1920 = 540, and a
    // height of 270 gives a width of 480. If either original side is 0 there is no ratio, and only
    // the typed field changes.
    const struct {
        QSizeF original;
        bool widthField;
        const char* typed;
        QSizeF shown; // width, height afterwards
    } cases[] = {
        {{1920, 1080}, true, "960", {960, 540}},
        {{1920, 1080}, false, "270", {480, 270}},
        // No proportions to keep: the other field stays.
        {{0, 1080}, true, "500", {500, 135}},
        {{1920, 0}, false, "90", {240, 90}},
    };
    for (const auto& c : cases) {
        // Every case starts from the same size. The scale of 1 makes the shown and the stored size
        // equal, so the fields and the group can be compared with the same numbers.
        group_->FSize = QSizeF(240, 135);
        group_->FScale = 1;
        group_->FOriginalSize = c.original;
        group_->FAspectRatio = true;
        // Changes of the same object and kind merge. Without a new history, the second case would
        // join the record of the first and add none.
        project_.History_Init();
        TFramePropPlacement* frame = Show();
        ASSERT_TRUE(frame->AspectButton()->isChecked());
        const auto before = Records();
        Type(c.widthField ? frame->WidthEdit() : frame->HeightEdit(), c.typed);
        EXPECT_EQ(frame->WidthEdit()->value(), c.shown.width()) << c.typed;
        EXPECT_EQ(frame->HeightEdit()->value(), c.shown.height()) << c.typed;
        EXPECT_EQ(group_->GetScaledSize(), c.shown) << c.typed;
        ExpectOneRecord(before, c.typed);
    }
}

TEST_F(PlacementFrames, ScaleChangesTheShownSizeAndKeepsTheStoredOne) {
    group_->FSize = QSizeF(400, 300);
    TFramePropPlacement* frame = Show();
    const auto before = Records();
    // The fields show stored size times scale: 400 x 300 at 50 % becomes 200 x 150, while the
    // stored size stays.
    frame->ScaleEdit()->TrackBar()->setValue(50);
    EXPECT_EQ(group_->FScale, 0.5f);
    EXPECT_EQ(frame->WidthEdit()->value(), 200);
    EXPECT_EQ(frame->HeightEdit()->value(), 150);
    EXPECT_EQ(group_->FSize, QSizeF(400, 300));
    // A typed width is the one shown on the canvas, so it is divided by the scale before it is
    // stored: 300 / 0.5 = 600.
    Type(frame->WidthEdit(), "300");
    EXPECT_EQ(group_->FSize.width(), 600);
    ExpectOneRecord(before, "scale and width merge into the object's placement step");
}

TEST_F(PlacementFrames, LockingDisablesAllButOpacity) {
    TFramePropPlacement* frame = Show();
    // Collects nine controls of the frame and the six align buttons, 15 states in a fixed order.
    // One comparison then tells whether any of them differs.
    auto editable = [&] {
        std::vector<bool> states{
            frame->XEdit()->isEnabled(),         frame->YEdit()->isEnabled(),
            frame->WidthEdit()->isEnabled(),     frame->HeightEdit()->isEnabled(),
            frame->AspectButton()->isEnabled(),  frame->ScaleEdit()->isEnabled(),
            frame->RotationDial(0)->isEnabled(), frame->RotationDial(1)->isEnabled(),
            frame->RotationDial(2)->isEnabled()};
        for (int kind = 1; kind <= 6; ++kind)
            states.push_back(frame->AlignButton(kind)->isEnabled());
        return states;
    };
    const std::vector<bool> all(15, true), none(15, false);
    EXPECT_EQ(editable(), all);
    const auto before = Records();
    QTest::mouseClick(frame->LockButton(), Qt::LeftButton);
    EXPECT_TRUE(group_->FLocked);
    EXPECT_EQ(frame->LockButton()->GlyphIndex(), GlyphLock);
    EXPECT_EQ(editable(), none);
    EXPECT_TRUE(frame->OpacityEdit()->isEnabled());
    ExpectOneRecord(before, "lock");
    // The second click unlocks again, and each control has to come back, not only those used last.
    QTest::mouseClick(frame->LockButton(), Qt::LeftButton);
    EXPECT_EQ(editable(), all);

    // A video effect never tilts and never changes its opacity.
    TRObject* effect = Add(otBlur);
    Select(effect);
    // Effects have their own page and thus their own frame, so these limits must not be looked for
    // in the image's frame.
    TFramePropPlacement* effectFrame = Placement(otBlur);
    ASSERT_NE(effectFrame, nullptr);
    EXPECT_FALSE(effectFrame->RotationDial(0)->isEnabled());
    EXPECT_FALSE(effectFrame->RotationDial(1)->isEnabled());
    EXPECT_TRUE(effectFrame->RotationDial(2)->isEnabled());
    EXPECT_FALSE(effectFrame->OpacityEdit()->isEnabled());
}

TEST_F(PlacementFrames, ResetReturnsToTheOriginalInOneStepKeepingLockAndAspect) {
    // Each value differs from the one that the reset should give, so a field it forgets is
    // noticed.
    group_->FPosition = QPointF(120, -40);
    group_->FRotationX = 30;
    group_->FRotationZ = 45;
    group_->FOpacity = 0.3f;
    group_->FScale = 1.5f;
    group_->FOriginalSize = QSizeF(640, 360);
    group_->FAspectRatio = true;
    TFramePropPlacement* frame = Show();
    EXPECT_EQ(frame->OpacityEdit()->Value(), 30);
    EXPECT_EQ(frame->ScaleEdit()->Value(), 150);
    const auto before = Records();
    // The size comes from the original size, not from the current one, and the scale of 1.5 is
    // dropped with it. Several fields change, but they have to be written as one step.
    frame->Reset();
    EXPECT_EQ(group_->FPosition, QPointF(0, 0));
    EXPECT_EQ(group_->FSize, QSizeF(640, 360));
    EXPECT_EQ(group_->FRotationX, 0);
    EXPECT_EQ(group_->FRotationZ, 0);
    EXPECT_EQ(group_->FOpacity, 1);
    EXPECT_EQ(group_->FScale, 1);
    EXPECT_TRUE(group_->FAspectRatio);
    EXPECT_FALSE(group_->FLocked);
    // The controls must be reloaded too; stale ones would write the old values back at the next
    // edit.
    EXPECT_EQ(frame->XEdit()->value(), 0);
    EXPECT_EQ(frame->WidthEdit()->value(), 640);
    EXPECT_EQ(frame->HeightEdit()->value(), 360);
    EXPECT_EQ(frame->RotationDial(0)->Value(), 0);
    EXPECT_EQ(frame->OpacityEdit()->Value(), 100);
    EXPECT_EQ(frame->ScaleEdit()->Value(), 100);
    ExpectOneRecord(before, "reset");
}

TEST_F(PlacementFrames, PositionRotationAndOpacityEditsWriteBackOneStepEach) {
    TFramePropPlacement* frame = Show();
    // Each case brings its own edit and a check that the group holds the result. Both refer to the
    // frame and the group directly and run while these exist.
    const struct {
        const char* what;
        std::function<void()> edit;
        std::function<bool()> written;
    } cases[] = {
        {"x", [&] { Type(frame->XEdit(), "-150"); }, [&] { return group_->FPosition.x() == -150; }},
        {"y", [&] { Type(frame->YEdit(), "75"); }, [&] { return group_->FPosition.y() == 75; }},
        {"rotation z", [&] { frame->RotationDial(2)->PresetMenu()->actions().at(12)->trigger(); },
         [&] { return group_->FRotationZ == 90; }},
        {"opacity", [&] { frame->OpacityEdit()->TrackBar()->setValue(40); },
         [&] { return group_->FOpacity == 0.4f; }},
    };
    for (const auto& c : cases) {
        // Gives each case a new history, since position, rotation and opacity share one undo kind
        // and would otherwise merge into the first record.
        project_.History_Init();
        const auto before = Records();
        const int follows = services_.follows;
        c.edit();
        EXPECT_TRUE(c.written()) << c.what;
        // Typing may report several changes on its way to the final value, so the count has to
        // rise but is not fixed to one.
        EXPECT_GT(services_.follows, follows) << c.what << ": the handles follow";
        ExpectOneRecord(before, c.what);
    }
}

TEST_F(PlacementFrames, FocusingAPositionFieldShowsTheGuidesAndLeavingItRemovesThem) {
    TFramePropPlacement* frame = Show();
    inspector_.activateWindow();
    EXPECT_EQ(services_.guideRequests, 0);
    frame->XEdit()->setFocus();
    QApplication::processEvents();
    // Whether a window can become active depends on the platform the tests run on. Without focus
    // the field gets no focus event, and the test is skipped instead of failing.
    if (!frame->XEdit()->hasFocus())
        GTEST_SKIP() << "no focus without an active window";
    EXPECT_EQ(services_.guideRequests, 1);
    EXPECT_TRUE(services_.guides);
    // The width field is no position field, so moving there must clear the guides and not ask for
    // new ones.
    frame->WidthEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(services_.guides);
}

TEST_F(PlacementFrames, ATypedPositionIsWrittenBeforeTheGuidesAreComputedAnew) {
    TFramePropPlacement* frame = Show();
    std::vector<QPointF> guidedAt;
    // Notes where the object stands at the moment the guides are requested. Looking afterwards
    // could not tell whether the position was written before or after them.
    services_.onGuides = [&] { guidedAt.push_back(group_->FPosition); };
    Type(frame->XEdit(), "300");
    ASSERT_FALSE(guidedAt.empty());
    // Typing may request guides more than once, and only the last request has to see the finished
    // value of 300.
    EXPECT_EQ(guidedAt.back(), QPointF(300, 0)) << "the guides stayed at the old place";
    Type(frame->YEdit(), "200");
    EXPECT_EQ(guidedAt.back(), QPointF(300, 200));
    // Enter on an unchanged value computes the guides again and records nothing.
    guidedAt.clear();
    const auto before = Records();
    QTest::keyClick(frame->YEdit(), Qt::Key_Return);
    // Exactly one request, at the unchanged place: Enter recomputes the guides even though there
    // is nothing to write.
    EXPECT_EQ(guidedAt, std::vector<QPointF>{QPointF(300, 200)});
    EXPECT_EQ(Records(), before);
    // The callback refers to a local list that ends with this test, so it is removed before the
    // fixture is taken down.
    services_.onGuides = nullptr;
}

TEST_F(PlacementFrames, AlignButtonsRunTheAlignCommandsOneToSix) {
    TFramePropPlacement* frame = Show();
    // The button number is passed on as the kind of the command, and the list of received kinds
    // shows both the numbers and their order.
    for (int kind = 1; kind <= 6; ++kind)
        QTest::mouseClick(frame->AlignButton(kind), Qt::LeftButton);
    EXPECT_EQ(services_.aligns, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(AlignButtonGlyph, BarsAndBlocksOfEachKind) {
    // A 24 x 20 button: d = 18, d div 2 = 9, the block's top 1 + (18 - 9) div 2 = 5.
    const QRect rect(0, 0, 24, 20);
    // Kinds 1 to 3 have an upright bar at the left, middle and right, kinds 4 to 6 a level one at
    // the top, middle and bottom. For kind 1 the bar covers columns 3 and 4 and the block columns
    // 8 to 20. For the two middle kinds the bar crosses the block.
    const struct {
        int kind;
        QRect bar, block;
    } cases[] = {
        {1, QRect(3, 1, 2, 18), QRect(8, 5, 13, 9)},   {2, QRect(12, 1, 2, 18), QRect(5, 5, 14, 9)},
        {3, QRect(20, 1, 2, 18), QRect(3, 5, 13, 9)},  {4, QRect(3, 1, 18, 2), QRect(7, 5, 10, 9)},
        {5, QRect(3, 10, 18, 2), QRect(7, 3, 10, 11)}, {6, QRect(3, 18, 18, 2), QRect(7, 3, 10, 9)},
    };
    for (const auto& c : cases) {
        QRect bar, block;
        // Bar and block are returned through the last two arguments. No button is needed, so the
        // shapes can be checked without painting.
        TRAlignButton::GlyphParts(c.kind, rect, bar, block);
        EXPECT_EQ(bar, c.bar) << c.kind;
        EXPECT_EQ(block, c.block) << c.kind;
    }
    TRAlignButton button(1);
    // A disabled button draws the same glyph at a third of its strength, 50 in place of 150.
    EXPECT_EQ(button.GlyphAlpha(), 150);
    button.setEnabled(false);
    EXPECT_EQ(button.GlyphAlpha(), 50);
}

} // namespace
