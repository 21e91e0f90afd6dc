#pragma once
// The inspector frame of a screen recording's pointer: its scale, then five sub-panels that
// open and close on their own (the cursor effect, the left click's effect and sound, the right
// click's effect and sound); opening or closing one restacks the others and resizes the frame.

#include "properties/ui/UFramePropBase.h"

#include <vector>

class QComboBox;
class TRColorButton;
class TRGPEditEx;
class TRGPPanelEx;
struct TREditorRow;

class TFramePropCursor : public TFramePropBase {
    Q_OBJECT
public:
    explicit TFramePropCursor(QWidget* parent = nullptr);

    void Init() override;

    // The sub-panel named `name` ("panelCursorEffect", "panelLCEffect", ...), or null.
    TRGPPanelEx* SubPanel(const QString& name) const;

protected:
    void LoadControls() override;
    void SaveControls() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A sub-panel with its rows, one under the other.
    struct Section {
        TRGPPanelEx* Panel;
        QWidget* Body;
        std::vector<QWidget*> Rows;
    };
    // A value editor and the row of the table it shows.
    struct Bound {
        TRGPEditEx* Editor;
        const TREditorRow* Row;
    };
    // The controls of a click effect that its kind enables.
    struct Click {
        QComboBox* Name;
        TRColorButton* Color;
        TRGPEditEx* Opacity;
    };

    Section& AddSection(const char* name, const QString& caption);
    TRGPEditEx* AddEditor(const TREditorRow& row, QWidget* parent);
    void AddEditorRow(Section& section, const TREditorRow& row);
    // "Name" on the left, then the list of kinds and the colour button.
    QComboBox* AddNameRow(Section& section, const char* name, const QStringList& kinds,
                          TRColorButton* color);
    TRColorButton* NewColorButton(const char* name, TColor automatic);
    Click AddClick(const char* name, const QString& caption, const char* prefix,
                   const TREditorRow* rows, TColor automatic);
    void AddSound(const char* name, const QString& caption, const TREditorRow& volume);

    // Shows and enables the controls the chosen kinds use.
    void UpdateInterface();
    // Lays the rows of each sub-panel out, stacks the sub-panels and fits the frame to them.
    void ResizeContainer();

    TRGPEditEx* FScale = nullptr;
    std::vector<Section> FSections;
    std::vector<Bound> FEditors;
    QComboBox* FEffectName = nullptr;
    TRColorButton* FEffectColor = nullptr;
    TRGPEditEx *FEffectOpacity = nullptr, *FEffectZoom = nullptr;
    Click FLeft{}, FRight{};
};
