/*
 * Ties one opacity editor and the inherited stroke controls to the group being edited, which is
 * read and written as a TRPropShapeBrush.
 */
#include "properties/ui/UFramePropProgressBar.h"

#include "core/ui/URGPPanelEx.h"
#include "objects/URPropProgressBar.h"

namespace {

// The field holds a fraction and the editor a percentage, so a stored 0.25 shows as 25. AddEditor
// keeps this row's address, hence its static storage.
const TREditorRow ProgressOpacityRow = {
    "edOpacity", "Opacity",
    0,           100,
    "%",         100,
    5,           {0, 25, 50, 75, 100},
    100,         FieldOf<TRPropShapeBrush, &TRPropShapeBrush::FOpacity>};

} // namespace

TFramePropProgressBar::TFramePropProgressBar(QWidget* parent)
    : TFramePropStroke(undoProgressBar, "TFramePropProgressBar", "panelProgressBar", "Progress Bar",
                       false, parent) {
    AddEditor(ProgressOpacityRow);
}

void TFramePropProgressBar::Init() {
    InitKinds(otProject);
    TFramePropRows::Init();
    Panel()->SetUseCheckBox(true);
    Panel()->SetChecked(false);
}

void TFramePropProgressBar::LoadOthers() {
    if (const auto* group = dynamic_cast<const TRPropShapeBrush*>(FProperty))
        LoadStroke(*group);
}

void TFramePropProgressBar::SaveOthers() {
    if (auto* group = dynamic_cast<TRPropShapeBrush*>(FProperty))
        SaveStroke(*group);
}
