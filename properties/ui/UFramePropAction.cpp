/*
 * Builds the action, marker, URL and window rows and moves a marker choice between the combo box
 * and the stored key. A derived frame first calls AddActionRows, which creates the row widgets
 * that ShowTargetRows later shows or hides. Loading refills the marker list from the active
 * project and then looks for the stored key, while saving reads the key back from the selected
 * item.
 */
#include "properties/ui/UFramePropAction.h"

#include "core/URProject.h"
#include "core/ui/URStyle.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// These are positions in the action list, so the strings given to AddActionRows must keep "go to
// marker" at index 2 and "go to URL" at index 3.
constexpr int ActionGotoMarker = 2;
constexpr int ActionGotoUrl = 3;
// A marker key has two parts, and each item keeps them under separate roles because the visible
// text need not be unique.
constexpr int MarkerTypeRole = Qt::UserRole;
constexpr int MarkerIdRole = Qt::UserRole + 1;

QComboBox* MakeCombo(const char* name, int width, QWidget* owner) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->setMinimumWidth(Scaled(width, owner));
    return combo;
}

} // namespace

// Takes milliseconds and drops the fraction: 125900 gives 2 minutes and 5 seconds, so "[02:05]
// name". Minutes are not wrapped into hours, so 6000000 gives "[100:00] name".
QString MarkerItemText(std::int32_t time, const QString& name) {
    const std::int32_t minutes = time / 60000;
    const std::int32_t seconds = (time / 1000) % 60;
    // The name goes in last, so a "%1" inside it is kept as text and not taken for a placeholder.
    return QStringLiteral("[%1:%2] %3")
        .arg(minutes, 2, 10, QChar('0'))
        .arg(seconds, 2, 10, QChar('0'))
        .arg(name);
}

// Without a project the list ends up empty, since the old items are cleared first.
void FillMarkerList(QComboBox& combo, const TRProject* project) {
    combo.clear();
    if (!project)
        return;
    TRMarkerObjectsArray markers;
    project->GetMarkerObjectsArray(markers);
    for (const TRMarkerObject& marker : markers) {
        combo.addItem(MarkerItemText(marker.ObjectTime, marker.ObjectName));
        combo.setItemData(combo.count() - 1, marker.Key.Type, MarkerTypeRole);
        combo.setItemData(combo.count() - 1, marker.Key.Id, MarkerIdRole);
    }
}

TFramePropAction::TFramePropAction(TUndoType undoType, const char* frameName, const char* panelName,
                                   const QString& caption, QWidget* parent)
    : TFramePropRows(undoType, frameName, panelName, caption, parent),
      FAction(MakeCombo("cbaction", 200, this)), FMarker(MakeCombo("cbmarker", 260, this)),
      FUrl(new QLineEdit), FWindow(MakeCombo("cbwindow", 140, this)) {
    FUrl->setObjectName("edurl");
    FUrl->setMinimumWidth(Scaled(260, this));
    FWindow->addItems({"Current", "New", "Parent"});
}

// The lists are filled and the rows created before the signals are connected, so filling reports
// no change and the action handler finds its row widgets.
void TFramePropAction::AddActionRows(const QStringList& actions) {
    FAction->addItems(actions);
    AddRow("Action", {FAction});
    FMarkerRow = AddRow("Marker", {FMarker});
    FUrlRow = AddRow("URL", {FUrl});
    FWindowRow = AddRow("Window", {FWindow});
    // The rows are switched before the change is reported, so they follow the action even while
    // loading, when PropertyChanged returns early.
    connect(FAction, &QComboBox::currentIndexChanged, this, [this] {
        ShowTargetRows();
        PropertyChanged();
    });
    connect(FMarker, &QComboBox::currentIndexChanged, this, &TFramePropAction::PropertyChanged);
    connect(FUrl, &QLineEdit::textChanged, this, &TFramePropAction::PropertyChanged);
    connect(FWindow, &QComboBox::currentIndexChanged, this, &TFramePropAction::PropertyChanged);
}

void TFramePropAction::LoadMarker(const TRMarkerKey& key) {
    FillMarkerList(*FMarker, ActiveProject());
    // Qt selects the first item added to an empty combo box. Clearing that selection keeps a key
    // that is not listed from turning into the first marker at the next save.
    FMarker->setCurrentIndex(-1);
    for (int i = 0; i < FMarker->count(); ++i)
        if (FMarker->itemData(i, MarkerTypeRole).toInt() == key.Type &&
            FMarker->itemData(i, MarkerIdRole).toInt() == key.Id)
            FMarker->setCurrentIndex(i);
}

// With nothing selected the key is left untouched.
void TFramePropAction::SaveMarker(TRMarkerKey& key) const {
    const int i = FMarker->currentIndex();
    if (i >= 0)
        key = {FMarker->itemData(i, MarkerTypeRole).toInt(),
               FMarker->itemData(i, MarkerIdRole).toInt()};
}

void TFramePropAction::ShowTargetRows() {
    const int action = FAction->currentIndex();
    FMarkerRow->setVisible(action == ActionGotoMarker);
    FUrlRow->setVisible(action == ActionGotoUrl);
    FWindowRow->setVisible(action == ActionGotoUrl);
    LayoutRows();
}
