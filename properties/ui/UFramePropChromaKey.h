#pragma once
// The inspector frame of the chroma key: key colour (from the gallery or picked from the
// screen), invert and tolerance.

#include "properties/ui/UFramePropRows.h"

class QToolButton;
class TRColorButton;

class TFramePropChromaKey : public TFramePropRows {
    Q_OBJECT
public:
    explicit TFramePropChromaKey(QWidget* parent = nullptr);

    TRColorButton* ColorButton() const { return FColor; }
    QToolButton* PickerButton() const { return FPicker; }
    QToolButton* InvertButton() const { return FInvert; }

protected:
    void LoadOthers() override;
    void SaveOthers() override;

private:
    void PickerClick();

    TRColorButton* FColor;
    QToolButton* FPicker;
    QToolButton* FInvert;
};
