// The editor's command set: every user command is one QAction of the window, reached from the
// menu bar, the context menus, the tool buttons and the keyboard. Each command has a rule that
// enables it (and some a rule that checks it); all rules run whenever the event loop is about to
// wait and before a menu opens, so a command's state is never stored. Each run of a command
// leaves a breadcrumb with its caption, for the report of a crash.

#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "core/ui/URGPEditEx.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/URScene.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace {

// The caption without its access-key marks: "Split && Free&ze" is "Split & Freeze".
QString PlainCaption(QString caption) {
    // The doubled mark is parked as character 1 first, because remove('&') would take it along
    // with the single ones. "Split && Free&ze" loses its lone mark in "Free&ze", and the last step
    // turns the parked character back into one "&".
    caption.replace("&&", QChar(0x1));
    caption.remove('&');
    return caption.replace(QChar(0x1), '&');
}

// Keypad keys carry their own modifier, so Ctrl with the main row's "+" is another key.
QKeySequence Keypad(Qt::KeyboardModifier modifier, Qt::Key key) {
    return QKeySequence(QKeyCombination(modifier | Qt::KeypadModifier, key));
}

// Keys that run a command besides the one its menu shows.
void AddKeys(QAction* action, std::initializer_list<QKeySequence> keys) {
    // setShortcuts replaces the whole list, so the present keys are read first. The new ones go
    // behind them because Qt takes the first key as the primary one, which a menu shows.
    QList<QKeySequence> all = action->shortcuts();
    all.append(keys);
    action->setShortcuts(all);
}

// A button runs its command and shows the command's enabled state.
void BindButton(QAbstractButton* button, QAction* action, bool click = true) {
    button->setEnabled(action->isEnabled());
    // The changed signal also fires for captions, check marks and other properties, so the slot
    // reads the enabled state afresh. With the button as context, the connection ends when the
    // button is destroyed.
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    // Callers pass false where the button opens a menu or has a click handler of its own;
    // triggering the command as well would add a second reaction to one click.
    if (click)
        QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
}

} // namespace

// The search goes through nested children too, so it also finds the submenu actions that
// CreateEditMenu names. Names are compared with case, and an unknown name gives null.
QAction* TEditor::Action(const QString& name) const {
    return findChild<QAction*>(name);
}

// Makes the action a named child of the window, so that rules, menus and buttons can reach it
// through Action(name). The handler may be empty: the command then still has a state, a caption
// and a breadcrumb, and other code can connect to it.
QAction* TEditor::Command(const char* name, const QString& caption, const char* category,
                          const QKeySequence& shortcut, const std::function<void()>& handler) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty("category", QString(category));
    action->setShortcut(shortcut);
    // A shortcut works while the window is active, whether or not a menu shows the command.
    addAction(action);
    const QString step = PlainCaption(caption);
    // Qt calls slots in the order they were connected. The breadcrumb is connected before the
    // handler so that SaveLastStep has already run if the handler crashes.
    connect(action, &QAction::triggered, this,
            [this, step] { SaveLastStep(SettingsRecord, ActiveProject, step); });
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

// Adds one entry per name, with a copy of the same predicate in each. The action is looked up
// here, once, and UpdateActions uses the pointer without a test, so a command must exist before
// its rule is made and must live as long as the rules.
void TEditor::Rule(std::initializer_list<const char*> names, const std::function<bool()>& enabled) {
    for (const char* name : names)
        FRules.push_back({Action(name), enabled, {}});
}

// Joins the check to the entry that already carries the command's enabling rule, so Rule first and
// CheckRule after gives a single entry. A command without an entry gets one with no enabling
// predicate, and UpdateActions then leaves its enabled state alone.
void TEditor::CheckRule(const char* name, const std::function<bool()>& checked) {
    for (TRRule& rule : FRules)
        if (rule.Action->objectName() == QLatin1String(name)) {
            rule.Checked = checked;
            return;
        }
    FRules.push_back({Action(name), {}, checked});
}

// Items appear in the order of the names, with "-" for a separator. A command put in several menus
// is the same QAction in each, so its state is set once for all of them.
void TEditor::AddItems(QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (QLatin1String(name) == QLatin1String("-"))
            menu->addSeparator();
        else
            menu->addAction(Action(name));
    }
}

// The parent menu owns the submenu. The pointer is returned so that a caller can name the menu's
// action and give it a rule, as CreateEditMenu does.
QMenu* TEditor::SubMenu(QMenu* menu, const QString& caption,
                        std::initializer_list<const char*> names) {
    auto* sub = new QMenu(caption, menu);
    AddItems(sub, names);
    menu->addMenu(sub);
    return sub;
}

// This runs before each wait of the event loop, so predicates have to be cheap and free of side
// effects; the cache in DeleteSelectionAllowed serves this. Qt ignores a setEnabled or setChecked
// that repeats the present value, so a pass without changes emits no changed signals.
void TEditor::UpdateActions() {
    for (const TRRule& rule : FRules) {
        if (rule.Enabled)
            rule.Action->setEnabled(rule.Enabled());
        // setChecked emits toggled but not triggered, so following the real state here neither
        // runs the command's handler nor leaves a breadcrumb.
        if (rule.Checked)
            rule.Action->setChecked(rule.Checked());
    }
    // The same test as the rule of actSetAnimationEasing: without a selected object in an
    // animation there is no ease to pass on, and the call is skipped.
    if (TRObject* object = SelectedTimelineObject(); object && object->InAnimation())
        SetCheckMenuItemAnimation(object->GetCurrentTransformationEase());
}

// ---- the rules' questions ----

TRObject* TEditor::SelectedTimelineObject() const {
    // The project can itself be the selected object; that counts as no selection here, so callers
    // get either an object other than the project or null. A non-null result also proves that a
    // project is open.
    if (!ActiveProject || ActiveProject->SelectedObject == ActiveProject)
        return nullptr;
    return ActiveProject->SelectedObject;
}

bool TEditor::ObjectOrMultiSelection() const {
    return SelectedTimelineObject() || (ActiveProject && ActiveProject->HasMultiSelect());
}

// A multi-selection passes at once, without a look at the placement or lock of its members. For a
// single object the answer depends on both.
bool TEditor::PlacedOrMultiSelection() const {
    if (ActiveProject && ActiveProject->HasMultiSelect())
        return true;
    TRObject* object = SelectedTimelineObject();
    if (!object || !object->HasPlacement())
        return false;
    // The cast gives null when the property is missing or is no TRPlacementSource, and the answer
    // is then no, as for a locked placement.
    auto* placement = dynamic_cast<TRPlacementSource*>(object->GetProperty(ptPlacement));
    return placement && !placement->Locked();
}

// Positions count from 1 to total. At 1 of 3 the object can go forward (1 < 3) but not back; at 3
// of 3 it can only go back; at 1 of 1 it can do neither, so the four arrange commands are greyed.
bool TEditor::CanArrange(bool forward) const {
    if (!SelectedTimelineObject())
        return false;
    std::int32_t position = 0, total = 0;
    ActiveProject->HelperArrange(position, total);
    return forward ? position < total : position > 1;
}

bool TEditor::DeleteSelectionAllowed() {
    const std::int32_t start = Timeline.SelectionStart, end = Timeline.SelectionEnd;
    if (!ActiveProject || start < 0 || end < 0)
        return false;
    auto& cache = FDeleteSelectionCache;
    // The history's change number is part of the cache key, so an edit that moves this number
    // makes the answer stale even if the play head and the selection stand still.
    const std::uint64_t changes = ActiveProject->History().Changes();
    if (cache.Project != ActiveProject || cache.PlayHead != Timeline.PlayHead ||
        cache.Start != start || cache.End != end || cache.Changes != changes) {
        // The whole key is replaced in one go, with Allowed false until the split tests below have
        // answered. The second test runs only if the first one passes.
        cache = {ActiveProject, Timeline.PlayHead, start, end, changes, false};
        cache.Allowed =
            ActiveProject->CanSplitAllAt(start, true) && ActiveProject->CanSplitAllAt(end, true);
    }
    return cache.Allowed;
}

// ---- building the set ----

void TEditor::CreateCommands() {
    // Commands come before rules and menus, because those look them up by name at once.
    // CreateEditRules must follow CreateTimelineCommands in particular: it sets the rule of
    // actSetAnimationEasing, which is made there.
    CreateEditCommands();
    CreateInsertCommands();
    CreateVoiceOverCommand();
    CreateNavigationCommands();
    CreateViewCommands();
    CreateTimelineCommands();
    CreateEditRules();
    CreateEditMenu();
    AddItems(FMenus[0], {"actNewProject", "actNewSR", "actNewVideo", "-", "actOpenProject"});
    FMenus[0]->addMenu(FRecentMenu);
    AddItems(FMenus[0],
             {"-", "actSaveProject", "actSaveAs", "-", "actClose", "actCloseAll", "-", "actExit"});
    AddItems(FMenus[2], {"actaddScreenRecording",
                         "-",
                         "actAddImage",
                         "actAddVideo",
                         "actAddAudio",
                         "-",
                         "actAddShape",
                         "actAddText",
                         "actAddSketch",
                         "actaddKeystroke",
                         "actaddBlur",
                         "actAddZoomArea",
                         "actaddTransition",
                         "-",
                         "actAddTTS",
                         "actAddMicRecord",
                         "-",
                         "actAddVideoAction",
                         "-",
                         "actAddClosedCaption"});
    AddItems(FMenus[3],
             {"actPlay", "actPlaySelection", "actReplay", "-", "actGoToFirstFrame",
              "actGoToNextFrame", "actGoToPreviousFrame", "actGoToLastFrame", "-", "actMuteSound"});
    AddItems(FMenus[4], {"actExport", "actExportSelection", "actExportFrame"});
    AddItems(FMenus[5], {"actCanvasZoomIn", "actCanvasZoomout", "actCanvasZoom100", "-",
                         "actTimelineZoomIn", "actTimelineZoomOut", "-", "actGroupedProperties"});
    AddItems(FMenus[7], {"actOnlineHelp", "acthowto", "actLiveChat", "-", "actAbout"});
    // The context menus come before the buttons because BindButtons hands pmPlayHead to a tool
    // button.
    CreateContextMenus();
    BindButtons();
    // findChildren searches nested children as well, so submenus refresh on opening just like the
    // menus of the bar.
    for (QMenu* menu : ActionMainMenuBar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &TEditor::UpdateActions);
    // The dispatcher emits aboutToBlock when it is about to go to sleep, so one pass covers
    // whatever the events before it changed, without a call from the code that changed it.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TEditor::UpdateActions);
    // While a recording runs, the recorder's windows stay in front of whatever takes the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            KeepRecorderInFront();
    });
    UpdateActions();
}

void TEditor::CreateEditCommands() {
    // The bool selects the variant of a shared method: HistoryCommand(true) redoes,
    // CopyCommand(true) cuts and DeleteCommand(true) runs the ripple delete.
    Command("actUndo", "&Undo", "Edit", QKeySequence("Ctrl+Z"), [this] { HistoryCommand(false); });
    Command("actRedo", "&Redo", "Edit", QKeySequence("Ctrl+Y"), [this] { HistoryCommand(true); });
    Command("actCut", "Cu&t", "Edit", QKeySequence("Ctrl+X"), [this] { CopyCommand(true); });
    Command("actCopy", "C&opy", "Edit", QKeySequence("Ctrl+C"), [this] { CopyCommand(false); });
    Command("actPaste", "&Paste", "Edit", QKeySequence("Ctrl+V"), [this] { PasteCommand(); });
    Command("actDelete", "&Delete", "Edit", QKeySequence(Qt::Key_Delete),
            [this] { DeleteCommand(false); });
    Command("actRippleDelete", "Ripple Delete", "Edit", QKeySequence("Ctrl+Del"),
            [this] { DeleteCommand(true); });
    Command("actSelectAll", "Select All", "Edit", QKeySequence("Ctrl+A"),
            [this] { SelectAllCommand(); });
    // The three arrays are parallel, and the index is also the direction passed to MoveCommand and
    // stored as the action's data, so reordering the entries changes what those numbers mean.
    const char* moves[] = {"actMoveLeft", "actMoveRight", "actMoveUp", "actMoveDown"};
    const char* moveCaptions[] = {"&Left", "&Right", "&Up", "&Down"};
    const Qt::Key moveKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    // The lambda copies tag, so the four commands keep different numbers. Tag 2, for example,
    // gives actMoveUp, "&Up", Ctrl+Up and MoveCommand(2).
    for (int tag = 0; tag < 4; ++tag)
        Command(moves[tag], moveCaptions[tag], "Edit", QKeySequence(Qt::CTRL | moveKeys[tag]),
                [this, tag] { MoveCommand(tag); })
            ->setData(tag);
    const char* aligns[] = {"actAlignLeft", "actAlignCenter", "actAlignRight",
                            "actAlignTop",  "actAlignMiddle", "actAlignBottom"};
    const char* alignCaptions[] = {"&Left", "&Center", "&Right", "&Top", "&Middle", "&Bottom"};
    // Kinds count from 1 while the arrays count from 0, hence kind - 1: kind 4 takes index 3,
    // actAlignTop with "&Top", and calls AlignCommand(4).
    for (std::uint8_t kind = 1; kind <= 6; ++kind)
        Command(aligns[kind - 1], alignCaptions[kind - 1], "Edit", {},
                [this, kind] { AlignCommand(kind); });
    // With no handler, running this command just flips its check mark and leaves the breadcrumb.
    Command("actAlignToSelection", "&Align to Selection", "Edit", {}, {})->setCheckable(true);
    const char* arranges[] = {"actBringToFront", "actBringForward", "actSendBackward",
                              "actSendToBack"};
    const char* arrangeCaptions[] = {"&Bring To Front", "B&ring Forward", "&Send Backward",
                                     "S&end To Back"};
    // Here the kinds count from 0, unlike the align kinds: 2 is actSendBackward and calls
    // ArrangeCommand(2).
    for (int kind = 0; kind < 4; ++kind)
        Command(arranges[kind], arrangeCaptions[kind], "Edit", {},
                [this, kind] { ArrangeCommand(kind); });
    Command("actCopyProperties", "&Copy Properties", "Edit", {},
            [this] { CopyPropertiesCommand(); });
    Command("actPasteProperties", "P&aste Properties", "Edit", {},
            [this] { PastePropertiesCommand(); });
    Command("actAddAnimation", "Add An&imation", "Edit", {}, [this] { AddAnimationCommand(); });
    Command("actDeleteAnimation", "D&elete Animation", "Edit", {},
            [this] { DeleteAnimationCommand(); });
    // The capital A is part of the name; lookups compare case, so the menus have to spell it
    // "ActSplit" too.
    Command("ActSplit", "&Split", "Edit", QKeySequence("Ctrl+T"), [this] { SplitCommand(false); });
    Command("actSplitAndFreeze", "Split && Free&ze", "Edit", QKeySequence("Ctrl+F"),
            [this] { SplitCommand(true); });
    Command("actSplitAll", "Sp&lit All", "Edit", {}, [this] { SplitAllCommand(); });
    Command("actTrimFront", "&Trim Front", "Edit", {}, [this] { TrimCommand(false); });
    Command("actTrimEnd", "T&rim End", "Edit", {}, [this] { TrimCommand(true); });
    Command("actTrimFrontProject", "Tr&im Front (project)", "Edit", {},
            [this] { TrimProjectCommand(false); });
    Command("actTrimEndProject", "Tri&m End (project)", "Edit", {},
            [this] { TrimProjectCommand(true); });
}

void TEditor::CreateEditRules() {
    // The rules outlive this method, so they capture idle by copy; a reference would dangle once
    // the method returns.
    const auto idle = [] { return !Recording(); };
    Rule({"actUndo"}, [this] { return ActiveProject && ActiveProject->History_CanUndo(); });
    Rule({"actRedo"}, [this] { return ActiveProject && ActiveProject->History_CanRedo(); });
    Rule({"actCut", "actCopy", "actDelete", "actRippleDelete"},
         [=, this] { return ObjectOrMultiSelection() && idle(); });
    // Pasting needs copied objects and an open project, but no selection. Copied properties have a
    // rule of their own below, which asks for PropList.
    Rule({"actPaste"}, [this] { return ActiveProject && !PropertiesClipboard.Objects.isEmpty(); });
    Rule({"actSelectAll"},
         [=, this] { return ActiveProject && ActiveProject->HasObjectToSelectAll() && idle(); });
    Rule({"actMoveLeft", "actMoveRight", "actMoveUp", "actMoveDown"},
         [=, this] { return PlacedOrMultiSelection() && idle(); });
    Rule({"actAlignLeft", "actAlignCenter", "actAlignRight", "actAlignTop", "actAlignMiddle",
          "actAlignBottom"},
         [this] { return PlacedOrMultiSelection(); });
    Rule({"actAlignToSelection"},
         [this] { return ActiveProject && ActiveProject->HasMultiSelect(); });
    Rule({"actBringToFront", "actBringForward"}, [this] { return CanArrange(true); });
    Rule({"actSendBackward", "actSendToBack"}, [this] { return CanArrange(false); });
    Rule({"actCopyProperties"}, [this] { return SelectedTimelineObject() != nullptr; });
    Rule({"actPasteProperties"}, [this] {
        return PropertiesClipboard.PropList &&
               (SelectedTimelineObject() || (ActiveProject && ActiveProject->HasMultiSelect()));
    });
    CreateTimelineEditRules();
    Rule({"actSetAnimationEasing"}, [this] {
        const TRObject* object = SelectedTimelineObject();
        return object && object->InAnimation();
    });
}

void TEditor::CreateEditMenu() {
    QMenu* edit = FMenus[1];
    AddItems(edit, {"actUndo", "actRedo", "-", "actCut", "actCopy", "actPaste", "actDelete",
                    "actRippleDelete", "actTiming", "actSelectAll", "-"});
    QMenu* move =
        SubMenu(edit, "&Move", {"actMoveLeft", "actMoveRight", "actMoveUp", "actMoveDown"});
    QMenu* align = SubMenu(edit, "Ali&gn",
                           {"actAlignLeft", "actAlignCenter", "actAlignRight", "-", "actAlignTop",
                            "actAlignMiddle", "actAlignBottom", "-", "actAlignToSelection"});
    QMenu* arrange =
        SubMenu(edit, "Arra&nge",
                {"actBringToFront", "actBringForward", "actSendBackward", "actSendToBack"});
    AddItems(edit, {"-", "actCopyProperties", "actPasteProperties", "-", "actAddAnimation",
                    "actDeleteAnimation", "-", "ActSplit", "actSplitAndFreeze", "actSplitAll"});
    QMenu* trim =
        SubMenu(edit, "Trim",
                {"actTrimFront", "actTrimEnd", "-", "actTrimFrontProject", "actTrimEndProject"});
    AddItems(edit, {"-", "actPreferences"});
    // A submenu's entry is an action that QMenu makes without a name. Naming it lets Action find
    // it, so that the Rule calls below can grey out the whole submenu; the names must therefore be
    // set first.
    move->menuAction()->setObjectName("actMove");
    align->menuAction()->setObjectName("actAlign");
    arrange->menuAction()->setObjectName("actArrange");
    trim->menuAction()->setObjectName("actTrim");
    Rule({"actMove"}, [this] { return PlacedOrMultiSelection() && !Recording(); });
    Rule({"actAlign"}, [this] { return PlacedOrMultiSelection(); });
    // One possible direction is enough to open the submenu; the items inside show which one it is.
    // With a single position, 1 of 1, both answers are no.
    Rule({"actArrange"}, [this] { return CanArrange(true) || CanArrange(false); });
    Rule({"actTrim"}, [this] { return ActiveProject != nullptr; });
}

void TEditor::CreateInsertCommands() {
    // The rule below, the menus and BindObjectBar look these names up again, so the mixed "actAdd"
    // and "actadd" spelling has to be kept exactly.
    const struct {
        const char* Name;
        const char* Caption;
    } inserts[] = {
        {"actAddImage", "&Import Image File"},
        {"actAddVideo", "I&mport Video File"},
        {"actAddAudio", "Im&port Audio File"},
        {"actAddShape", "Sh&ape"},
        {"actAddText", "&Text"},
        {"actAddSketch", "S&ketch Animation"},
        {"actaddKeystroke", "Ke&ystroke"},
        {"actaddBlur", "&Video Effect"},
        {"actAddZoomArea", "&Zoom Area"},
        {"actaddTransition", "Vi&deo Transition"},
        {"actAddTTS", "T&ext-To-Speech"},
        {"actAddMicRecord", "V&oice-Over"},
        {"actAddVideoAction", "Video A&ction"},
        {"actAddClosedCaption", "C&losed Caption"},
    };
    for (const auto& insert : inserts) {
        QAction* action = Command(insert.Name, insert.Caption, "Insert", {}, {});
        // The three names excepted here keep the tooltip that Qt derives from the caption. The
        // comparison heeds case, and "Keystroke" matches inside "actaddKeystroke".
        if (!action->objectName().contains("Keystroke") &&
            !action->objectName().contains("VideoAction") &&
            !action->objectName().contains("ClosedCaption"))
            action->setToolTip(PlainCaption(insert.Caption));
    }
    // Every insert needs only a project, not even the end of a recording; the voice-over and the
    // screen recording have guards of their own.
    const auto projectActive = [this] { return ActiveProject != nullptr; };
    Rule({"actAddImage", "actAddVideo", "actAddAudio", "actAddShape", "actAddText", "actAddSketch",
          "actaddKeystroke", "actaddBlur", "actAddZoomArea", "actaddTransition", "actAddTTS",
          "actAddVideoAction", "actAddClosedCaption"},
         projectActive);
    ConnectInsertCommands();
}

void TEditor::CreateNavigationCommands() {
    Command("actPlay", "P&lay", "Playback", QKeySequence(Qt::Key_Space), [this] { PlayCommand(); });
    Command("actPlaySelection", "Pl&ay Timeline Selection", "Playback",
            QKeySequence(Qt::SHIFT | Qt::Key_Space), [this] { PlaySelectionCommand(); });
    Command("actReplay", "&Replay", "Playback", QKeySequence(Qt::CTRL | Qt::Key_Space),
            [this] { ReplayCommand(); });
    Command("actGoToFirstFrame", "&Skip to Beginning", "Playback", QKeySequence("Ctrl+Home"),
            [this] { SkipCommand(false); })
        ->setToolTip("Skip to Beginning\rSkip to Object's Front ( Left-Click + Shift )");
    Command("actGoToNextFrame", "&Next Frame", "Playback", {}, [this] {
        FrameStepCommand(1);
    })->setToolTip("Next Frame\rNext Object ( Left-Click + Shift )");
    Command("actGoToPreviousFrame", "&Previous Frame", "Playback", {}, [this] {
        FrameStepCommand(-1);
    })->setToolTip("Previous Frame\rPrevious Object ( Left-Click + Shift )");
    Command("actGoToLastFrame", "S&kip to End", "Playback", QKeySequence("Ctrl+End"), [this] {
        SkipCommand(true);
    })->setToolTip("Skip to End\rSkip to Object's End ( Left-Click + Shift )");
    // The command goes through the button's click, so menu and button share one path. Qt has
    // already flipped the action's check mark by then; the check rule below sets it to what
    // Muted() says at the next update, which also covers a run without a project.
    QAction* mute = Command("actMuteSound", "&Mute Sound", "Playback", {}, [this] {
        if (ActiveProject)
            btnMuteSound->click();
    });
    mute->setCheckable(true);
    const auto playing = [this] { return Player->Running(); };
    // At the end there is nothing left to play or step to. With a TimeEnd() of 5000, a play head
    // at 4999 enables the three commands and one at 5000 disables them.
    const auto beforeEnd = [this] {
        return ActiveProject && Timeline.PlayHead < ActiveProject->TimeEnd();
    };
    const auto notAtStart = [this] { return ActiveProject && Timeline.PlayHead != 0; };
    Rule({"actPlay", "actGoToNextFrame", "actGoToLastFrame"}, beforeEnd);
    Rule({"actGoToFirstFrame", "actGoToPreviousFrame"}, notAtStart);
    // Both ends must be set, and a negative value means unset. A running player blocks this
    // command, while the rule of actPlay does not ask for the player, so playback alone does not
    // disable it.
    Rule({"actPlaySelection"}, [=, this] {
        return ActiveProject && Timeline.SelectionStart >= 0 && Timeline.SelectionEnd >= 0 &&
               !playing();
    });
    Rule({"actReplay"}, [=, this] {
        return ActiveProject && ActiveProject->StartPlay < ActiveProject->StopPlay && !playing();
    });
    Rule({"actMuteSound"}, [this] { return ActiveProject != nullptr; });
    CheckRule("actMuteSound", [this] { return Muted(); });
}

void TEditor::CreateViewCommands() {
    const auto idle = [] { return !Recording(); };
    // The menu shows the keypad's keys. Under X11 the keypad's keys reach the shortcuts without
    // their keypad modifier (Ctrl with the keypad's "+" is "Ctrl++"), and a keyboard without a
    // keypad has the main row's: "=" is the "+" key unshifted.
    AddKeys(Command("actCanvasZoomIn", "&Canvas Zoom In", "View",
                    Keypad(Qt::ControlModifier, Qt::Key_Plus), [this] { CanvasZoomCommand(1); }),
            {QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")});
    AddKeys(Command("actCanvasZoomout", "C&anvas Zoom Out", "View",
                    Keypad(Qt::ControlModifier, Qt::Key_Minus), [this] { CanvasZoomCommand(-1); }),
            {QKeySequence("Ctrl+-")});
    AddKeys(Command("actCanvasZoom100", "Ca&nvas Zoom to 100%", "View",
                    Keypad(Qt::ControlModifier, Qt::Key_0), [this] { CanvasZoomCommand(0); }),
            {QKeySequence("Ctrl+0")});
    AddKeys(Command("actTimelineZoomIn", "&Timeline Zoom In", "View",
                    Keypad(Qt::ShiftModifier, Qt::Key_Plus), [this] { TimelineZoomCommand(1); }),
            {QKeySequence("Shift++")});
    AddKeys(Command("actTimelineZoomOut", "T&imeline Zoom Out", "View",
                    Keypad(Qt::ShiftModifier, Qt::Key_Minus), [this] { TimelineZoomCommand(-1); }),
            {QKeySequence("Shift+-")});
    // The command goes grey at the limit of the zoom control: with a maximum of, say, 400, a value
    // of 399 still allows zooming in and 400 does not.
    Rule({"actCanvasZoomIn"}, [=, this] {
        return ActiveProject && EdZoomCanvas->Value() < EdZoomCanvas->MaxValue() && idle();
    });
    Rule({"actCanvasZoomout"}, [=, this] {
        return ActiveProject && EdZoomCanvas->Value() > EdZoomCanvas->MinValue() && idle();
    });
    Rule({"actCanvasZoom100"},
         [=, this] { return ActiveProject && EdZoomCanvas->Value() != 100 && idle(); });
    Rule({"actTimelineZoomIn"}, [=, this] {
        return ActiveProject && edZoomTimeline->value() < edZoomTimeline->maximum() && idle();
    });
    Rule({"actTimelineZoomOut"}, [=, this] {
        return ActiveProject && edZoomTimeline->value() > edZoomTimeline->minimum() && idle();
    });
}

void TEditor::CreateTimelineCommands() {
    Command("actSeparate", "Separate Audio and Video", "Timeline", {},
            [this] { SeparateCommand(); });
    // SetSelectionEnd serves both ends: false sets the start and true sets the end.
    Command("actSelectionStart", "Set Selection Start", "Timeline", {},
            [this] { SetSelectionEnd(false); });
    Command("actSelectionEnd", "Set Selection End", "Timeline", {},
            [this] { SetSelectionEnd(true); });
    Command("actSelectionDeselect", "Deselect", "Timeline", {}, [this] {
        Timeline.ClearSelection();
        pTimeline->update();
    });
    Command("actDeleteSelection", "Delete Selection", "Timeline", {},
            [this] { DeleteSelectionCommand(false); });
    Command("actRippleDeleteSelection", "Ripple Delete Selection", "Timeline", {},
            [this] { DeleteSelectionCommand(true); });
    // Its button drops down the easing menu; the command itself does nothing.
    Command("actSetAnimationEasing", "Easing Function", "Timeline", {}, {});
    CreateIntroItemCommands();
    // A new end on top of an existing one would either change nothing or leave an empty selection.
    // With 200 to 600 selected, a play head at 600 greys both commands. With no selection the ends
    // are negative and do not match a play head of 0 or more.
    const auto playHeadOffSelection = [this] {
        return Timeline.PlayHead != Timeline.SelectionStart &&
               Timeline.PlayHead != Timeline.SelectionEnd;
    };
    // A selection cannot begin at the project's end nor, in the rule below, end at 0, since no
    // time would lie inside it.
    Rule({"actSelectionStart"}, [=, this] {
        return ActiveProject && Timeline.PlayHead != ActiveProject->TimeEnd() &&
               playHeadOffSelection();
    });
    Rule({"actSelectionEnd"},
         [=, this] { return ActiveProject && Timeline.PlayHead != 0 && playHeadOffSelection(); });
    Rule({"actSelectionDeselect"}, [this] {
        return ActiveProject && Timeline.SelectionStart >= 0 && Timeline.SelectionEnd >= 0;
    });
    Rule({"actDeleteSelection", "actRippleDeleteSelection"},
         [this] { return DeleteSelectionAllowed(); });
}

void TEditor::CreateContextMenus() {
    pmObject = new QMenu(this);
    pmObject->setObjectName("pmObject");
    AddItems(pmObject, {"actCut", "actCopy", "actPaste", "actDelete", "actRippleDelete",
                        "actSelectAll", "-"});
    // The submenus of the context menus get no name on their menu actions, so no rule greys them;
    // their items go grey one by one.
    SubMenu(pmObject, "Ali&gn",
            {"actAlignLeft", "actAlignCenter", "actAlignRight", "-", "actAlignTop",
             "actAlignMiddle", "actAlignBottom", "-", "actAlignToSelection"});
    SubMenu(pmObject, "Arra&nge",
            {"actBringToFront", "actBringForward", "actSendBackward", "actSendToBack"});
    AddItems(pmObject, {"-", "actExportFrame", "-", "actCopyProperties", "actPasteProperties"});

    pmPlayHead = new QMenu(this);
    pmPlayHead->setObjectName("pmPlayHead");
    AddItems(pmPlayHead, {"ActSplit", "actSplitAndFreeze", "actSplitAll"});
    SubMenu(pmPlayHead, "Trim",
            {"actTrimFront", "actTrimEnd", "-", "actTrimFrontProject", "actTrimEndProject"});
    AddItems(pmPlayHead,
             {"-", "actAddAnimation", "actDeleteAnimation", "-", "actCopyProperties",
              "actPasteProperties", "-", "actCut", "actCopy", "actPaste", "actDelete",
              "actRippleDelete", "actTiming", "-", "actSeparate", "actExportAudio", "-"});
    SubMenu(pmPlayHead, "Edit Timeline Selection",
            {"actSelectionStart", "actSelectionEnd", "actSelectionDeselect"});
    // The same command under the menu's own caption.
    QAction* playSelection = Action("actPlaySelection");
    // A QAction has one caption, so another caption needs a second action. It triggers the real
    // command, whose handler and breadcrumb then run as usual; the breadcrumb reads "Play Timeline
    // Selection", not "Play Selection".
    QAction* alias = pmPlayHead->addAction("Play Selection", playSelection, &QAction::trigger);
    // The alias has no name and no rule, so it copies the command's state: once here and then
    // whenever the command changes.
    alias->setEnabled(playSelection->isEnabled());
    connect(playSelection, &QAction::changed, alias,
            [alias, playSelection] { alias->setEnabled(playSelection->isEnabled()); });
    AddItems(pmPlayHead,
             {"actDeleteSelection", "actRippleDeleteSelection", "actExportSelection", "-"});
    // This entry is a plain menu item, not a command of the set: it has no name, no rule and no
    // breadcrumb.
    pmPlayHead->addAction("Go To Playhead", this, &TEditor::GoToPlayhead);
    for (QMenu* menu : {pmObject, pmPlayHead})
        connect(menu, &QMenu::aboutToShow, this, &TEditor::UpdateActions);
    PopUpOnRightClick(Scene, pmObject);
    PopUpOnRightClick(&Timeline, pmPlayHead);
}

// The signal brings a point in the widget's coordinates, while popup wants screen coordinates.
// popup returns at once, so the event loop goes on while the menu is open.
void TEditor::PopUpOnRightClick(QWidget* widget, QMenu* menu) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, menu,
            [widget, menu](const QPoint& at) { menu->popup(widget->mapToGlobal(at)); });
}

void TEditor::BindButtons() {
    BindButton(btnSave, Action("actSaveProject"));
    BindButton(btnExport, Action("actExport"));
    struct TBinding {
        const char* Button;
        const char* Action;
    };
    const TBinding transport[] = {{"btnSkipStart", "actGoToFirstFrame"},
                                  {"btnPreviousFrame", "actGoToPreviousFrame"},
                                  {"btnNextFrame", "actGoToNextFrame"}};
    // BindButton uses the found button without a test for null, so these names have to match the
    // buttons' object names.
    for (const auto& pair : transport)
        BindButton(findChild<QAbstractButton*>(pair.Button), Action(pair.Action));
    // Looked up in their own bar: inspector frames have buttons of the same names.
    const TBinding tools[] = {{"btnAnimationAdd", "actAddAnimation"},
                              {"btnAnimationDel", "actDeleteAnimation"},
                              {"btnTrimFront", "actTrimFront"},
                              {"btnTrimEnd", "actTrimEnd"},
                              {"btnDelete", "actDelete"}};
    for (const auto& pair : tools)
        BindButton(pAnimation->findChild<QAbstractButton*>(pair.Button), Action(pair.Action));
    // Skip to End has a click of its own; the command gives it only its state.
    BindButton(findChild<QAbstractButton*>("btnSkipEnd"), Action("actGoToLastFrame"), false);
    connect(findChild<QAbstractButton*>("btnSkipEnd"), &QAbstractButton::clicked, this,
            &TEditor::EndButtonClick);
    BindButton(btnPlay, Action("actPlay"));
    // These two drop their menus down; the easing command itself does nothing.
    auto* ease = pAnimation->findChild<QToolButton*>("btnAnimationEase");
    ease->setMenu(pmEase);
    BindButton(ease, Action("actSetAnimationEasing"), false);
    // A tool button does not take ownership of its menu, so pmPlayHead can stay a child of the
    // window and serve the timeline's right click as well.
    pAnimation->findChild<QToolButton*>("btnTimelineTools")->setMenu(pmPlayHead);
    BindObjectBar();
}

void TEditor::BindObjectBar() {
    const struct {
        const char* Button;
        const char* Action;
    } objectBar[] = {{"btnRecord", "actaddScreenRecording"},
                     {"btnShape", "actAddShape"},
                     {"btnImage", "actAddImage"},
                     {"btnVideo", "actAddVideo"},
                     {"btnText", "actAddText"},
                     {"btnAudio", "actAddAudio"},
                     {"btnBlur", "actaddBlur"},
                     {"btnSketch", "actAddSketch"},
                     {"btnZoomArea", "actAddZoomArea"},
                     {"btnTransition", "actaddTransition"},
                     {"btnTTS", "actAddTTS"},
                     {"btnKeystroke", "actaddKeystroke"},
                     {"btnClosedCaption", "actAddClosedCaption"},
                     {"btnMicRecord", "actAddMicRecord"},
                     {"bntAction", "actAddVideoAction"}};
    for (const auto& pair : objectBar)
        BindButton(panelObjects->findChild<QAbstractButton*>(pair.Button), Action(pair.Action));
    // The voice-over button stays down exactly while the voice-over records, also when a click
    // could not start one.
    auto* mic = panelObjects->findChild<QAbstractButton*>("btnMicRecord");
    QAction* voiceOver = Action("actAddMicRecord");
    // Qt flips a checkable button by itself on a click, which can differ from the command's state;
    // this slot puts the button back to the command's check mark.
    const auto showRecording = [mic, voiceOver] { mic->setChecked(voiceOver->isChecked()); };
    connect(voiceOver, &QAction::changed, mic, showRecording);
    // BindButton connected its trigger to the same click earlier, so the command has already run
    // when this slot reads its state. If no recording began, the check mark may not have changed
    // and no signal may come, so this connection is what raises the button again.
    connect(mic, &QAbstractButton::clicked, mic, showRecording);
}
