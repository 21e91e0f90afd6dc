/*
 * Edits the key colour, the invert flag and the tolerance of a chroma key. The tolerance is bound
 * through its table row; colour and invert are copied by LoadOthers and SaveOthers. The picker
 * holds no setting of its own: a picked colour goes into the colour button, from which SaveOthers
 * reads it.
 */
#include "properties/ui/UFramePropChromaKey.h"

#include "core/ui/URColorButton.h"
#include "graphics/URPropChromaKey.h"
#include "properties/ui/UFramePropFlipOpacity.h"

#include <QToolButton>

namespace {

const TREditorRow ToleranceRow = {"edTolerance",
                                  "Tolerance",
                                  0,
                                  100,
                                  "%",
                                  10,
                                  2,
                                  {0, 5, 10, 25, 50, 75, 100},
                                  1,
                                  FieldOf<TRPropChromaKey, &TRPropChromaKey::FTolerance>};

// The cast is unchecked: the group must be non-null and really a TRPropChromaKey.
TRPropChromaKey& ChromaKeyOf(TRPropBase* group) {
    return static_cast<TRPropChromaKey&>(*group);
}

} // namespace

TFramePropChromaKey::TFramePropChromaKey(QWidget* parent)
    : TFramePropRows(undoChromaKey, "TFramePropChromaKey", "panelChromaKey", "Chroma-Key", parent),
      FColor(new TRColorButton), FPicker(MakeToggle("btnPicker", "Pick", "Color Picker")),
      FInvert(MakeToggle("btnInvert", "Invert", "Invert")) {
    FColor->setObjectName("btnColor");
    FColor->SetAutomaticColor(QColor(0, 255, 0));
    AddRow("Color", {FColor, FPicker, FInvert});
    AddEditor(ToleranceRow);
    connect(FColor, &TRColorButton::Changed, this, &TFramePropChromaKey::PropertyChanged);
    connect(FInvert, &QToolButton::toggled, this, &TFramePropChromaKey::PropertyChanged);
    connect(FPicker, &QToolButton::clicked, this, &TFramePropChromaKey::PickerClick);
}

void TFramePropChromaKey::PickerClick() {
    const std::int64_t picked = PickScreenColor(this);
    // The click has left the toggle down, so it is released whether or not a colour was picked.
    // setChecked does not emit clicked, so PickerClick is not entered again.
    FPicker->setChecked(false);
    // Any pick counts, black included; -1 is none.
    if (picked >= 0)
        FColor->SetColor(ToQColor(TColor(picked)));
}

void TFramePropChromaKey::LoadOthers() {
    FColor->SetColor(ToQColor(ChromaKeyOf(FProperty).FColor));
    FInvert->setChecked(ChromaKeyOf(FProperty).FInvert);
}

void TFramePropChromaKey::SaveOthers() {
    ChromaKeyOf(FProperty).FColor = ToTColor(FColor->Color());
    ChromaKeyOf(FProperty).FInvert = FInvert->isChecked();
}
