// The editor's commands that open dialogs and pages: Timing, Preferences, the help pages, live
// chat, About, and the capture-device report.
#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/ui/URDimmer.h"
#include "editor/ui/UAbout.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/ULiveChat.h"
#include "editor/ui/UPreferencesForm.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/URTiming.h"
#include "platform/system/Shell.h"
#include "properties/ui/URPropertiesPages.h"

#include <QAction>
#include <QMenu>

// The edit and help menus look these commands up by name, so they must be made before
// CreateCommands builds those menus.
void TEditor::CreateDialogActions() {
    Command("actTiming", "Timing", "Edit", QKeySequence("Ctrl+D"), [this] { TimingClick(); });
    Rule({"actTiming"}, [this] { return TimingObject() != nullptr && !Recording(); });
    Command("actPreferences", "Pre&ferences", "Edit", {}, [this] { PreferencesClick(); });
    Command("actOnlineHelp", "&Online Help", "Help", {},
            [] { platform::system::openUrl(HelpAddress()); });
    Command("acthowto", "&How-To", "Help", {}, [] { platform::system::openUrl(HowToAddress()); });
    Command("actLiveChat", "&Live Chat", "Help", {}, [] {
        EditorServices().Stop();
        StartLiveChat();
    });
    Command("actAbout", "&About", "Help", {}, [this] { AboutClick(); });
    // On no menu: support asks for it by its keys.
    Command("actSaveDeviceList", "Save Device List", "Help", QKeySequence("Ctrl+Shift+D"),
            [this] { SaveDeviceList(this, SettingsRecord, DeviceReportSources); });
}

// Gives null for a multi-selection even when SelectedObject is set, unlike SelectedTimelineObject,
// because the dialog edits the times of one object.
TRObject* TEditor::TimingObject() const {
    if (!ActiveProject || ActiveProject->HasMultiSelect())
        return nullptr;
    TRObject* selected = ActiveProject->SelectedObject;
    return selected == ActiveProject ? nullptr : selected;
}

void TEditor::TimingClick() {
    // The rule disables the command during a recording, but rules run only at certain moments, so
    // the state is asked again here.
    if (Recording())
        return;
    EditorServices().Stop();
    TRObject* object = TimingObject();
    if (!object)
        return;
    // The dialog is made on first use and kept for later runs; the window owns it.
    if (!FTiming)
        FTiming = new TRTiming(this);
    // When Execute returns false, the object, the history and the play head stay untouched.
    if (!FTiming->Execute(object))
        return;
    object->SetTimeStartField(FTiming->TimeStart());
    object->SetTimeEnd(FTiming->TimeEnd());
    // The history entry comes after both times are set, so one call covers the two changes.
    ActiveProject->History_AddModify(object, undohtObject, undoIncrement);
    // The start is read back from the object, not from the dialog, so the play head follows the
    // value the object really holds.
    SetPlayHead(object->TimeStart());
    GoToPlayhead();
    object->LastIndexShowProperties = -1;
    FInspector->ShowObjectProperties();
}

void TEditor::PreferencesClick() {
    EditorServices().Stop();
    RunDimmed(this, [] {
        TPreferencesForm form;
        return form.Execute();
    });
}

void TEditor::AboutClick() {
    EditorServices().Stop();
    RunDimmed(this, [] {
        Tabout form;
        form.Execute();
    });
}
