#pragma once
// The inspector frame of the project's caption style ("Closed Captioning"): font, colours,
// outline, line boxes, the window box and the alignment, with the project's caption commands
// (delete all, export to and import from a SubRip file). The style is recorded as one undo
// step per change.

#include "properties/ui/UFramePropRows.h"

class QFontComboBox;
class QPushButton;
class QToolButton;
class TRColorButton;
class TRPropClosedCaptioning;

class TFramePropClosedCaptioning : public TFramePropRows {
    Q_OBJECT
public:
    explicit TFramePropClosedCaptioning(QWidget* parent = nullptr);

    QFontComboBox* FontCombo() const { return FFont; }
    // Font, outline, background and window colours.
    TRColorButton* ColorButton(int index) const { return FColors[index]; }
    // Left, centre, right, justified.
    QToolButton* AlignButton(int index) const { return FAlign[index]; }
    QPushButton* ImportButton() const { return FImport; }
    // Adds the captions of the file to the active project; the message of a file that could
    // not be read whole, empty when it was.
    QString ImportFile(const QString& fileName);

protected:
    void LoadOthers() override;
    void SaveOthers() override;

private:
    TRPropClosedCaptioning& Group() const;
    void ImportClick();

    QFontComboBox* FFont;
    TRColorButton* FColors[4];
    QToolButton* FAlign[4];
    QPushButton* FDelete;
    QPushButton* FExport;
    QPushButton* FImport;
};
