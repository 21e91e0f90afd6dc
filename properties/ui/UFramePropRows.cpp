/*
 * Builds inspector frames from a vertical stack of rows and moves values between their editors and
 * the property group. A derived frame adds its rows first, then Init lays them out; after that
 * LoadControls and SaveControls walk the bound editors and hand the remaining controls to
 * LoadOthers and SaveOthers. FEditors drives loading and saving, while FRows drives placement and
 * holds editor rows and captioned rows alike, in the order they were added. Helpers for colours
 * and kind lists follow.
 */
#include "properties/ui/UFramePropRows.h"

#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <cmath>

int RowHeight(const QWidget* widget) {
    return Scaled(25, widget);
}

TFramePropRows::TFramePropRows(TUndoType undoType, const char* frameName, const char* panelName,
                               const QString& caption, QWidget* parent)
    : TFramePropBase(undoType, parent) {
    setObjectName(frameName);
    resize(Scaled(451, this), Scaled(110, this));
    Panel()->setObjectName(panelName);
    Panel()->SetCaption(caption);
}

// Rows have to exist by now, since the layout measures captions and edits and gives the container
// its height before the base Init runs. The frame starts collapsed.
void TFramePropRows::Init() {
    LayoutRows();
    TFramePropBase::Init();
    Panel()->SetExpanded(false);
    PanelResize();
}

TRGPEditEx* CreateRowEditor(const TREditorRow& row, QWidget* parent) {
    auto* editor = new TRGPEditEx(parent);
    editor->setObjectName(row.Name);
    editor->SetCaption(row.Caption);
    editor->SetMinMaxValues(row.Minimum, row.Maximum);
    editor->SetUM(row.Unit);
    editor->SetDefaultValue(row.Default);
    editor->SetSnapDelta(row.SnapDelta);
    editor->SetSnapValues(row.SnapValues);
    return editor;
}

// A row without a field is loaded and saved by its frame itself.
void LoadRowEditor(TRGPEditEx& editor, const TREditorRow& row, TRPropBase& group) {
    // Rounds to whole units on the scale shown: with factor 100, a field of 0.254 loads as 25.
    if (row.Field)
        editor.SetValue(std::round(row.Field(group) * row.Factor));
}

void SaveRowEditor(const TRGPEditEx& editor, const TREditorRow& row, TRPropBase& group) {
    // The inverse of loading: an editor value of 25 with factor 100 stores 0.25. The factor must
    // not be zero.
    if (row.Field)
        row.Field(group) = float(editor.Value() / row.Factor);
}

TRGPEditEx* TFramePropRows::AddEditor(const TREditorRow& row) {
    auto* editor = CreateRowEditor(row, Container());
    connect(editor, &TRGPEditEx::Changed, this, &TFramePropRows::PropertyChanged);
    // Only the address of `row` is kept, and it is read at each load, save and lookup, so the row
    // must outlive the frame.
    FEditors.push_back({editor, &row});
    FRows.push_back(editor);
    return editor;
}

QWidget* TFramePropRows::AddRow(const QString& caption, std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget(Container());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Scaled(30, this), 0, Scaled(20, this), 0);
    layout->setSpacing(Scaled(6, this));
    auto* label = new QLabel(caption, row);
    label->setFixedWidth(Scaled(70, this));
    FLabels.push_back(label);
    layout->addWidget(label);
    for (QWidget* widget : widgets) {
        widget->setParent(row);
        layout->addWidget(widget);
    }
    // The stretch takes up the spare width, keeping the controls next to their caption.
    layout->addStretch(1);
    FRows.push_back(row);
    return row;
}

void TFramePropRows::FitLabels() {
    // One column for every caption of the frame, wide enough for the longest.
    int width = Scaled(70, this);
    for (QLabel* label : FLabels) {
        // Applies the style first, as the size hint depends on the final font.
        label->ensurePolished();
        width = std::max(width, label->sizeHint().width());
    }
    for (QLabel* label : FLabels)
        label->setFixedWidth(width);
}

void TFramePropRows::FitEdits() {
    // One column for every editor's edit, hidden ones too, so that the track bars line up and
    // stay put when a row is swapped for another.
    int width = 0;
    for (const Bound& bound : FEditors)
        width = std::max(width, bound.Editor->NeededEditWidth());
    for (const Bound& bound : FEditors)
        bound.Editor->SetEditColumnWidth(width);
}

TRGPEditEx* TFramePropRows::Editor(const char* name) const {
    for (const Bound& bound : FEditors)
        if (qstrcmp(bound.Row->Name, name) == 0)
            return bound.Editor;
    return nullptr;
}

void TFramePropRows::LayoutRows() {
    FitLabels();
    FitEdits();
    int top = 0;
    for (QWidget* row : FRows) {
        // isHidden rather than isVisible: until the window is shown no row is visible, yet those
        // not hidden themselves still need a place.
        if (row->isHidden())
            continue;
        // `top` advances only for rows shown, so three of them at scale 1 sit at 0, 25 and 50 and
        // make a container 75 high.
        row->setGeometry(0, top, width(), RowHeight(this));
        top += RowHeight(this);
    }
    SetContainerHeight(top);
    Panel()->SetExpanded(Panel()->Expanded());
    PanelResize();
}

void TFramePropRows::LoadControls() {
    for (const Bound& bound : FEditors)
        LoadRowEditor(*bound.Editor, *bound.Row, *FProperty);
    // Comes after the editors, so an override finds them already loaded.
    LoadOthers();
}

void TFramePropRows::SaveControls() {
    for (const Bound& bound : FEditors)
        SaveRowEditor(*bound.Editor, *bound.Row, *FProperty);
    SaveOthers();
}

void TFramePropRows::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    // Only the width follows the frame; positions and heights stay as LayoutRows set them.
    for (QWidget* row : FRows)
        row->resize(width(), row->height());
}

// Red is in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ToQColor(TColor color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor ToTColor(const QColor& color) {
    return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}

void SelectHeldKind(QComboBox& list, int offered, const QString& held) {
    // Drops the extra item of an earlier call before searching. With 5 offered kinds and a sixth
    // left over, the list shrinks to 5, and a held kind not among them is added again at index 5.
    while (list.count() > offered)
        list.removeItem(list.count() - 1);
    int index = list.findText(held);
    if (index < 0) {
        list.addItem(held);
        index = list.count() - 1;
    }
    list.setCurrentIndex(index);
}
