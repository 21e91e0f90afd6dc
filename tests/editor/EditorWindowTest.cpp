// The editor window's slots: each project keeps its view state across switches, a stored zoom
// not in the table opens at level 14, the project tabs follow the filled slots, the caption and
// the Save button mark a modified project, the menus follow the window state, and the easing
// menu checks one item and records one undo step per choice.
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URUtils.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"
#include "media/UAudioWaveForm.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropAudio.h"
#include "objects/kinds/URAudio.h"
#include "objects/kinds/URKindsRegistry.h"
#include "properties/ui/UFramePropAudio.h"
#include "properties/ui/URPropertiesPages.h"
#include "tests/editor/TimelineTestSupport.h"
#include "tests/support/audio/AudioFixtures.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Adds one helper to EditorWindowTest, whose editor_ the tests drive. Two countings meet in these
// tests: ClickProject, Menu and ProjectAction take numbers from 1, while TabClick and the tab bar
// count from 0, so the project of slot 3 sits on tab 2.
class EditorWindow : public EditorWindowTest {
protected:
    // A new project in the next slot, named `name`.
    TRProject* Open(const QString& name, int end = 20000) {
        // The editor takes ownership through the move below, which leaves this pointer empty. The
        // raw pointer handed back is therefore fetched before the move, and it is valid for as
        // long as the editor keeps the project.
        auto project = std::make_unique<TRProject>();
        project->SetObjectName(name);
        project->SetTimeEnd(end);
        TRProject* raw = project.get();
        // A result of zero or less fails the test here. It is an EXPECT because googletest's
        // ASSERT macros need a function that returns void.
        EXPECT_GT(editor_->AddProject(std::move(project)), 0);
        return raw;
    }
};

TEST_F(EditorWindow, SwitchingProjectsRestoresEachOnesView) {
    TRProject* a = Open("A");
    TRProject* b = Open("B");
    // Written straight into A's options before its slot is clicked, so the later checks for 60 and
    // 40 prove that activation reads them from the project.
    a->InterfaceOptions.Timeline_PixelPS = 60;
    a->InterfaceOptions.Timeline_TrackHeight = 40;
    editor_->ClickProject(1);
    editor_->SetPlayHead(4500);
    editor_->Timeline.StartTime = 2000;
    editor_->UpdatePlaybackSpeedComponents(1500, false);
    // A copy by value, taken before the switch, because editor_->Timeline itself shows B's view
    // after the next click.
    const TRTimelineView aView = editor_->Timeline;
    editor_->ClickProject(2);
    // Nothing was set on B, so it must come up with play head 0, speed 1000 and pitch preservation
    // on. A's 4500, 1500 and off would show here if they leaked across.
    EXPECT_EQ(editor_->ActiveProject, b);
    EXPECT_EQ(editor_->GetPlayHead(), 0);
    EXPECT_EQ(editor_->PlaybackSpeed(), 1000);
    EXPECT_TRUE(editor_->PreserveAudioPitch());
    // Moves B's play head while B is active. The check of b's options near the end then finds 900,
    // which has to be stored when B is left.
    editor_->SetPlayHead(900);
    editor_->ClickProject(1);
    EXPECT_EQ(editor_->ActiveProject, a);
    EXPECT_EQ(editor_->GetPlayHead(), 4500);
    EXPECT_EQ(editor_->Timeline.StartTime, 2000);
    EXPECT_EQ(editor_->Timeline.PixelPS, 60);
    // The slider holds a level and not the pixel value: a Timeline_PixelPS of 60 is level 12.
    EXPECT_EQ(editor_->ZoomTimeline()->value(), 12);
    EXPECT_EQ(editor_->ZoomTrack()->value(), 40);
    EXPECT_EQ(editor_->Timeline.PixelPS, aView.PixelPS);
    EXPECT_EQ(editor_->PlaybackSpeed(), 1500);
    EXPECT_FALSE(editor_->PreserveAudioPitch());
    EXPECT_EQ(b->InterfaceOptions.Timeline_PlayHead, 900);
    // The second half is the project's end, 20000 from Open's default argument.
    EXPECT_EQ(editor_->TimeLabel()->text(),
              FormatTimeFrames(4500) + " / " + FormatTimeFrames(20000));
}

// When a sound's analysis ends with normalisation wanted, the shown volume frame switches
// "Normalize perceived loudness" on and enables it, although the same object stays selected.
TEST_F(EditorWindow, TheVolumeFrameShowsTheNormalisationAnAnalysisSwitchedOn) {
    // The kinds are registered before the clip is created from its type a few lines down.
    RegisterDrawableKinds();
    // This setting is the wish for normalisation. It stands before the sound is loaded, so it is
    // in place when the analysis ends.
    SettingsRecord.NormalizeLoudness = 1;
    auto owned = std::make_unique<TRProject>();
    owned->SetTimeEnd(2000);
    // The tone goes into the project's own TempFolder, since LoadMediaEx is later given the bare
    // name. Its 2.0 seconds match the project's end of 2000.
    fixtures::writeTone(owned->TempFolder + "tone.wav",
                        {"wav", "pcm_s16le", 44100, 2, 2.0, 440, 0.5});
    // The clip pointer outlives the move of the project into OpenFirst: moving the unique_ptr
    // passes on ownership but leaves the project and its objects where they are in memory.
    auto* clip = static_cast<TRAudio*>(owned->AddObject(CreateObjectOfType(owned.get(), otAudio)));
    TRProject* project = OpenFirst(std::move(owned));
    ASSERT_NO_FATAL_FAILURE(ShowEditor());
    // The analysis hands its result over on a later turn of the event loop, so the clip is
    // selected and its frame shown while it still runs.
    ASSERT_TRUE(clip->LoadMediaEx("tone.wav"));
    // A precondition. Had the analysis already ended, the frame would read the finished state when
    // it is first shown, and the test would say nothing about refreshing it.
    ASSERT_FALSE(clip->AudioTrack().WaveForm()->Completed());
    editor_->SetSelectedObject(clip, true);
    // The cast gives null when the page holds another frame class in that place, which the
    // assertion after it turns into a clean stop.
    auto* frame =
        dynamic_cast<TFramePropAudio*>(editor_->Inspector()->Page(otAudio).Frames[ptAudio]);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(project->SelectedObject, clip);
    ASSERT_FALSE(frame->NormalizeBox()->isChecked());
    ASSERT_FALSE(clip->AudioTrack().WaveForm()->Completed());
    // qWaitFor keeps the event loop turning, which the handover of the result needs; a plain sleep
    // would block it. The limit is 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip->AudioTrack().WaveForm()->Completed(); }, 30000));
    // The property is checked beside the box, so a failure tells whether the object missed the
    // change or just its display did.
    EXPECT_TRUE(clip->Get<TRPropAudio>(ptAudio)->FNormalizeLoudness);
    EXPECT_TRUE(frame->NormalizeBox()->isChecked());
    EXPECT_TRUE(frame->NormalizeBox()->isEnabled());
}

TEST_F(EditorWindow, AStoredZoomOutsideTheTableOpensAtLevelFourteen) {
    TRProject* a = Open("A");
    // 77 has no entry in the zoom table, so the level falls back to 14 and the view takes that
    // level's 120 rather than the stored number.
    a->InterfaceOptions.Timeline_PixelPS = 77;
    editor_->ClickProject(1);
    EXPECT_EQ(editor_->ZoomTimeline()->value(), 14);
    EXPECT_EQ(editor_->Timeline.PixelPS, 120);
    // Both values are in the table and mark levels 20 and 1. A lookup that fell back would answer
    // 14.
    EXPECT_EQ(TimelineZoomIndex(300), 20);
    EXPECT_EQ(TimelineZoomIndex(1), 1);
}

TEST_F(EditorWindow, ActivatingTheActiveProjectAgainReappliesItsViewAndClearsTheSelection) {
    TRProject* a = Open("A");
    editor_->ClickProject(1);
    TRObject* object = a->AddObject(CreateObjectOfType(a, otImage));
    editor_->SetSelectedObject(object, true);
    EXPECT_EQ(a->SelectedObject, object);
    // The height of 33 is set through the slider. Activating the same project again must carry it
    // into the options, because applying an older stored height would set the slider back.
    editor_->ZoomTrack()->setValue(33);
    editor_->SetActiveProject(a);
    EXPECT_EQ(a->SelectedObject, nullptr);
    EXPECT_EQ(a->InterfaceOptions.Timeline_TrackHeight, 33);
    EXPECT_EQ(editor_->ZoomTrack()->value(), 33);
}

TEST_F(EditorWindow, TabsCaptionAndMenusFollowTheSlots) {
    EXPECT_EQ(editor_->windowTitle(), "Tavrin");
    // The streamed number names the menu in a failure message, as the loop would otherwise report
    // the same line for four menus.
    for (int menu : {2, 3, 4, 5})
        EXPECT_FALSE(editor_->Menu(menu)->isEnabled()) << menu;
    EXPECT_FALSE(editor_->Menu(6)->isEnabled()) << "no slot filled";
    EXPECT_FALSE(editor_->IntroPanel()->isHidden());

    TRProject* a = Open("Alpha");
    editor_->ClickProject(1);
    EXPECT_EQ(editor_->windowTitle(), "Tavrin - Alpha");
    EXPECT_EQ(editor_->SaveButton()->text(), "Save");
    EXPECT_TRUE(editor_->Tabs()->isHidden()) << "one project: no tabs";
    EXPECT_FALSE(editor_->CloseButton()->isHidden());
    EXPECT_TRUE(editor_->IntroPanel()->isHidden());
    for (int menu : {2, 3, 4, 5})
        EXPECT_TRUE(editor_->Menu(menu)->isEnabled()) << menu;
    // No click follows: the caption and the button have to react to the change of state itself.
    a->SetModified(true);
    EXPECT_EQ(editor_->windowTitle(), "Tavrin - Alpha*");
    EXPECT_EQ(editor_->SaveButton()->text(), "Save*");

    // These fill slots 2 and 3, and with more than one project the tab bar appears.
    Open("Beta");
    Open("Gamma");
    editor_->ClickProject(3);
    EXPECT_FALSE(editor_->Tabs()->isHidden());
    EXPECT_EQ(editor_->Tabs()->currentIndex(), 2);
    EXPECT_TRUE(editor_->Tabs()->isTabVisible(0));
    EXPECT_TRUE(editor_->Tabs()->isTabVisible(2));
    // Tab 3 and project action 4 both stand for slot 4, which is empty. The tab exists but is
    // invisible, so tab numbers keep matching the slots.
    EXPECT_FALSE(editor_->Tabs()->isTabVisible(3)) << "empty slots have no tab";
    EXPECT_EQ(editor_->Tabs()->tabText(1), "Beta");
    EXPECT_TRUE(editor_->ProjectAction(3)->isChecked());
    EXPECT_FALSE(editor_->ProjectAction(4)->isVisible());
    // There is no asterisk although Alpha is still modified, because the mark belongs to the
    // active project.
    EXPECT_EQ(editor_->windowTitle(), "Tavrin - Gamma");
    editor_->TabClick(0);
    EXPECT_EQ(editor_->ActiveProject, a);
    EXPECT_TRUE(editor_->ProjectAction(1)->isChecked());
    editor_->TabClick(4); // an empty slot
    EXPECT_EQ(editor_->ActiveProject, a);
}

// Beside the menus the open projects' tabs share the row: at the window's narrowest two and
// three projects each show their whole tab, painted inside its own rectangle, clear of the menus
// and without scroll arrows; where the row has room every tab keeps its full width.
TEST_F(EditorWindow, TheProjectTabsStayInSightBesideTheMenus) {
    // A fatal failure inside a helper returns from that helper alone; the macro makes this test
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(ShowEditor());
    QTabBar& tabs = *editor_->Tabs();
    const QMenuBar& menus = *editor_->MenuBar();
    // The lambda returns nothing, which lets it use ASSERT, and the label tells in a failure which
    // window size and tab count was measured.
    const auto expectAllInSight = [&](const char* label) {
        ASSERT_FALSE(tabs.isHidden()) << label;
        // The action's rectangle is in the menu bar's coordinates and the tabs have their own, so
        // both points are mapped to the window before they are compared.
        const QRect lastMenu = menus.actionGeometry(menus.actions().last());
        EXPECT_GT(tabs.mapTo(editor_.get(), QPoint()).x(),
                  menus.mapTo(editor_.get(), lastMenu.topRight()).x())
            << label;
        for (int i = 0; i < tabs.count(); ++i) {
            if (!tabs.isTabVisible(i))
                continue;
            EXPECT_TRUE(tabs.rect().contains(tabs.tabRect(i))) << label << " tab " << i;
        }
        // QTabBar keeps its scroll arrows as QToolButton children and shows them when the tabs do
        // not fit.
        for (const QToolButton* scroll : tabs.findChildren<QToolButton*>())
            EXPECT_TRUE(scroll->isHidden()) << label;
        // The current tab, the first, paints its colour inside its own rectangle only.
        const QImage shown = tabs.grab().toImage();
        // QRect::right() is the last column inside the rectangle, so the scan of the grabbed
        // picture starts one column further, along the tab's middle row.
        const QRect current = tabs.tabRect(tabs.currentIndex());
        int strayed = 0;
        for (int x = current.right() + 1; x < shown.width(); ++x)
            strayed += shown.pixelColor(x, current.center().y()) == QColor(0x00A1A1);
        EXPECT_EQ(strayed, 0) << label;
    };
    editor_->resize(editor_->minimumSize());
    Open("Sample - Contact");
    Open("Sample - Interactivity");
    editor_->ClickProject(1);
    expectAllInSight("two projects, narrowest window");
    Open("Untitled Project");
    // The first tab is made current again, since the scan for stray colour expects the painted tab
    // on the left with others beside it.
    editor_->ClickProject(1);
    expectAllInSight("three projects, narrowest window");
    editor_->resize(1920, 1040);
    expectAllInSight("three projects, wide window");
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(tabs.tabRect(i).width(), 150) << "tab " << i;
}

TEST_F(EditorWindow, TheEasingMenuChecksOneItemAndItsGroup) {
    // Collects the checked texts in menu order, a group before its items: value 28 gives "Sine"
    // from the top level, then "InOut" from its submenu.
    auto checked = [&] {
        std::vector<QString> names;
        for (QAction* action : editor_->EaseMenu()->actions()) {
            if (action->isChecked())
                names.push_back(action->text());
            // A plain entry has no submenu and returns null here.
            if (QMenu* group = action->menu())
                for (QAction* item : group->actions())
                    if (item->isChecked())
                        names.push_back(item->text());
        }
        return names;
    };
    // -1 and 29 lie on either side of the values that name an item and fall back to "Linear",
    // which 0 selects as well.
    const struct {
        int value;
        std::vector<QString> checked;
    } cases[] = {{-1, {"Linear"}},
                 {0, {"Linear"}},
                 {28, {"Sine", "InOut"}},
                 {29, {"Linear"}},
                 {4, {"Bounce", "In"}}};
    // The cases run one after the other on the same menu, so a check left over from the case
    // before would appear as an extra name.
    for (const auto& c : cases) {
        editor_->SetCheckMenuItemAnimation(c.value);
        EXPECT_EQ(checked(), c.checked) << c.value;
    }
}

TEST_F(EditorWindow, AnEasingChoiceOnAnAnimatedObjectIsOneUndoStep) {
    TRProject* a = Open("A");
    editor_->ClickProject(1);
    TRObject* object = a->AddObject(CreateObjectOfType(a, otImage));
    object->SetTimeEnd(6000);
    object->AddNewTransformation(3000);
    // The history starts after the object and its transformation are in place, and the count below
    // is taken after the selection, so the comparison sees the easing choices alone.
    a->History_Init();
    editor_->SetSelectedObject(object, true);
    const auto records = a->History().Records().size();
    editor_->SetPlayHead(500); // outside the animation: nothing happens
    editor_->EaseItemClick(9);
    EXPECT_EQ(a->History().Records().size(), records);
    editor_->SetPlayHead(2967); // a frame of the grid, inside the animation
    // A precondition: outside the animation the click records nothing, as the lines above have
    // shown.
    ASSERT_TRUE(object->InAnimation());
    editor_->EaseItemClick(9);
    EXPECT_EQ(object->GetCurrentTransformationEase(), 9);
    ASSERT_EQ(a->History().Records().size(), records + 1);
    EXPECT_EQ(a->History().Records().back().UType, undoAnimationEase);
}

TEST_F(EditorWindow, DeletingAllCaptionsClearsTheirSelectionFirstInOneStep) {
    TRProject* a = Open("A");
    editor_->ClickProject(1);
    TRObject* image = a->AddObject(CreateObjectOfType(a, otImage));
    TRObject* caption = a->AddObject(CreateObjectOfType(a, otCaption));
    a->AddObject(CreateObjectOfType(a, otCaption));
    a->History_Init();
    // The selection and the mouse-over pointer both refer to a caption that is about to go. Both
    // must be null afterwards, or they would point at an object that is no longer in the project.
    editor_->SetSelectedObject(caption, true);
    a->MouseOverObject = caption;
    SettingsRecord.ConfirmDelete = 0; // the user switched the question off: Yes at once
    editor_->DeleteCaptions();
    ASSERT_EQ(a->Objects().size(), 1u);
    // Compared by address: the object left is the image itself.
    EXPECT_EQ(a->Objects().front().get(), image);
    EXPECT_EQ(a->SelectedObject, nullptr);
    EXPECT_EQ(a->MouseOverObject, nullptr);
    // The history began with three objects, so one undo has to return both captions at once.
    a->History_Undo();
    EXPECT_EQ(a->Objects().size(), 3u) << "one undo step brings both back";
}

// While a recording runs the closed-captioning frame's Delete asks nothing and removes nothing.
TEST_F(EditorWindow, CaptionsStayWhileARecordingRuns) {
    TRProject* a = Open("A");
    editor_->ClickProject(1);
    a->AddObject(CreateObjectOfType(a, otCaption));
    SettingsRecord.ConfirmDelete = 0;
    // Declared before the link scope. Locals are destroyed in reverse order, so the former link is
    // back in place before the recorder goes.
    TestRecorder recorder;
    recorder.Recording = true;
    // Swaps the installed recorder link for the length of the test. Saved is initialised before
    // the constructor's body runs, so it holds the former link and not the new one, and an early
    // return restores it too.
    struct LinkScope {
        TRRecorderLink* Saved = InstalledRecorderLink();
        explicit LinkScope(TRRecorderLink* link) { InstallRecorderLink(link); }
        ~LinkScope() { InstallRecorderLink(Saved); }
    } link(&recorder);
    editor_->DeleteCaptions();
    EXPECT_EQ(a->Objects().size(), 1u) << "the caption stays";
    // The same command on the same project now works, which shows that the running recording was
    // what held it back.
    recorder.Recording = false;
    editor_->DeleteCaptions();
    EXPECT_TRUE(a->Objects().empty()) << "once the recording ended, Delete works";
}

} // namespace
