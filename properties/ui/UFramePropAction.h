#pragma once
// What the exported HTML player does for a click area or a video action: an action, and for
// "Go To Marker" the marker (rows "[mm:ss] name" of the project's markers), for "Go To URL"
// the address and the window. Only the rows the chosen action needs are shown; the others
// keep their stored values.

#include "properties/ui/UFramePropRows.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

class TRProject;

// "[mm:ss] name": minutes with at least two digits, seconds with two.
QString MarkerItemText(std::int32_t time, const QString& name);
// Fills the combo box with the project's markers, each item holding its marker key.
void FillMarkerList(QComboBox& combo, const TRProject* project);

class TFramePropAction : public TFramePropRows {
    Q_OBJECT
public:
    QComboBox* ActionCombo() const { return FAction; }
    QComboBox* MarkerCombo() const { return FMarker; }
    QLineEdit* UrlEdit() const { return FUrl; }
    QComboBox* WindowCombo() const { return FWindow; }

protected:
    TFramePropAction(TUndoType undoType, const char* frameName, const char* panelName,
                     const QString& caption, QWidget* parent);
    // Appends the action row with `actions` (index = stored value) and the target rows.
    void AddActionRows(const QStringList& actions);

    template <class G> void LoadAction(const G& group) {
        FAction->setCurrentIndex(group.FAction);
        FUrl->setText(group.FURL);
        FWindow->setCurrentIndex(group.FWindow);
        LoadMarker(group.FMarker);
        ShowTargetRows();
    }
    template <class G> void SaveAction(G& group) {
        group.FAction = std::max(0, FAction->currentIndex());
        group.FURL = FUrl->text();
        group.FWindow = std::max(0, FWindow->currentIndex());
        SaveMarker(group.FMarker);
        ShowTargetRows();
    }

private:
    void LoadMarker(const TRMarkerKey& key);
    // The chosen marker; a marker that is no longer listed stays stored.
    void SaveMarker(TRMarkerKey& key) const;
    void ShowTargetRows();

    QComboBox* FAction;
    QComboBox* FMarker;
    QLineEdit* FUrl;
    QComboBox* FWindow;
    QWidget* FMarkerRow = nullptr;
    QWidget* FUrlRow = nullptr;
    QWidget* FWindowRow = nullptr;
};
