#pragma once
// The frames built from rows of 25 pixels: value editors bound to a group's fields by a table,
// and labelled rows of other controls. Hidden rows leave no gap; the container and the header's
// expanded height follow the rows shown.

#include "properties/ui/UFramePropBase.h"

#include <QColor>
#include <QList>
#include <vector>

class QComboBox;
class QLabel;
class TRGPEditEx;

// One value editor and the group field it shows, times `Factor` (100 for a fraction shown in
// percent). Without a field the frame loads and saves the editor itself.
struct TREditorRow {
    const char* Name;
    const char* Caption;
    int Minimum;
    int Maximum;
    const char* Unit;
    int Default;
    int SnapDelta;
    QList<int> SnapValues;
    float Factor;
    float& (*Field)(TRPropBase& group);
};

// A value editor set up as `row` describes, its value loaded from and written to the row's field.
TRGPEditEx* CreateRowEditor(const TREditorRow& row, QWidget* parent);
void LoadRowEditor(TRGPEditEx& editor, const TREditorRow& row, TRPropBase& group);
void SaveRowEditor(const TRGPEditEx& editor, const TREditorRow& row, TRPropBase& group);

class TFramePropRows : public TFramePropBase {
    Q_OBJECT
public:
    TFramePropRows(TUndoType undoType, const char* frameName, const char* panelName,
                   const QString& caption, QWidget* parent);

    void Init() override;
    // The editor of the row named `name`, or null.
    TRGPEditEx* Editor(const char* name) const;

protected:
    // Appends an editor row bound to its field.
    TRGPEditEx* AddEditor(const TREditorRow& row);
    // Appends a row: a caption on the left, then the widgets; returns the row. The captions of
    // a frame's rows share one column, 70 pixels or as wide as the longest.
    QWidget* AddRow(const QString& caption, std::initializer_list<QWidget*> widgets);
    // Lays out the rows shown and sizes the container to them.
    void LayoutRows();
    void LoadControls() override;
    void SaveControls() override;
    // The controls besides the editors.
    virtual void LoadOthers() {}
    virtual void SaveOthers() {}
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Bound {
        TRGPEditEx* Editor;
        const TREditorRow* Row;
    };
    void FitLabels();
    void FitEdits();

    std::vector<Bound> FEditors;
    std::vector<QWidget*> FRows;
    std::vector<QLabel*> FLabels;
};

// The height of one row.
int RowHeight(const QWidget* widget);

// Selects the kind an object holds in a kind list whose first `offered` items are the kinds its
// type offers. The object draws or plays the held kind whether or not its type offers it, so a
// kind the list does not offer is shown below the offered ones (and a former one removed).
void SelectHeldKind(QComboBox& list, int offered, const QString& held);

// A 0x00BBGGRR colour as a QColor and back.
QColor ToQColor(TColor color);
TColor ToTColor(const QColor& color);

// A field of group class G for an editor row.
template <class G, float G::*Member> float& FieldOf(TRPropBase& group) {
    return static_cast<G&>(group).*Member;
}
