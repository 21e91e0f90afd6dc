#include "properties/ui/UFramePropInteractivity.h"

#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"
#include "objects/URPropInteractivity.h"

#include <QComboBox>
#include <algorithm>

namespace {

TRPropInteractivity& InteractivityOf(TRPropBase* group) {
    return static_cast<TRPropInteractivity&>(*group);
}

} // namespace

TFramePropInteractivity::TFramePropInteractivity(QWidget* parent)
    : TFramePropAction(undoInteractivity, "TFramePropInteractivity", "panelInteractivity",
                       "Interactivity", parent),
      FEvent(new QComboBox), FCursor(new QComboBox) {
    FEvent->setObjectName("cbevent");
    FEvent->addItems({"On Mouse Left Click", "On Mouse Right Click", "On Mouse Double Click"});
    FEvent->setMinimumWidth(Scaled(200, this));
    FCursor->setObjectName("cbhover");
    FCursor->addItems({"Default", "Hand Pointer"});
    FCursor->setMinimumWidth(Scaled(200, this));
    AddRow("Event", {FEvent});
    AddRow("Cursor", {FCursor});
    AddActionRows({"Stop", "Continue", "Go To Marker", "Go To URL"});
    connect(FEvent, &QComboBox::currentIndexChanged, this,
            &TFramePropInteractivity::PropertyChanged);
    connect(FCursor, &QComboBox::currentIndexChanged, this,
            &TFramePropInteractivity::PropertyChanged);
}

void TFramePropInteractivity::LoadOthers() {
    FEvent->setCurrentIndex(InteractivityOf(FProperty).FEvent);
    FCursor->setCurrentIndex(InteractivityOf(FProperty).FHandCursor);
    LoadAction(InteractivityOf(FProperty));
}

void TFramePropInteractivity::SaveOthers() {
    InteractivityOf(FProperty).FEvent = std::max(0, FEvent->currentIndex());
    InteractivityOf(FProperty).FHandCursor = std::max(0, FCursor->currentIndex());
    SaveAction(InteractivityOf(FProperty));
}
