/*
 * Fits the shared action frame to a video action: the constructor fixes the choices offered, and
 * loading and saving pass the group being edited to the inherited action code.
 */
#include "properties/ui/UFramePropVideoAction.h"

#include "core/UREditorServices.h"
#include "core/ui/URGPPanelEx.h"
#include "objects/URPropVideoAction.h"

namespace {

// The cast is unchecked, so FProperty must point to a TRPropVideoAction whenever a load or save
// runs.
TRPropVideoAction& VideoActionOf(TRPropBase* group) {
    return static_cast<TRPropVideoAction&>(*group);
}

} // namespace

TFramePropVideoAction::TFramePropVideoAction(QWidget* parent)
    : TFramePropAction(undoVideoAction, "TFramePropVideoAction", "panelVideoAction", "Video Action",
                       parent) {
    Panel()->SetUseCheckBox(false);
    AddActionRows({"None", "Stop", "Go To Marker", "Go To URL"});
}

void TFramePropVideoAction::Init() {
    TFramePropAction::Init();
    Panel()->SetExpanded(true);
    PanelResize();
}

void TFramePropVideoAction::LoadOthers() {
    LoadAction(VideoActionOf(FProperty));
}

void TFramePropVideoAction::SaveOthers() {
    SaveAction(VideoActionOf(FProperty));
    // Comes after the save so that the timeline draws from the new action.
    EditorServices().RepaintTimeline();
}
