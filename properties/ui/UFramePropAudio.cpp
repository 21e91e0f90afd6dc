/*
 * Edits fades, volume and loudness through table-driven rows, plus a check box that decides
 * whether volume or loudness is shown. Loading stops early for an object without sound; otherwise
 * the base class loads the rows and LoadOthers handles what the table cannot express. Loading and
 * saving both end up refreshing the visible row and the warning colours, which are computed from
 * the editors' current values and the object's measured levels.
 */
#include "properties/ui/UFramePropAudio.h"

#include "core/UREditorServices.h"
#include "core/URObject.h"
#include "core/URSettings.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "objects/URPropAudio.h"

#include <QCheckBox>
#include <QSlider>
#include <QStyle>
#include <cmath>

namespace {

// Below this the loudness of a clip is silence or not measured yet.
constexpr float LoudnessFloor = -70.0f;

// The constructor picks these rows by index and puts the check box between the third and the
// fourth, so reordering the table changes the frame's layout.
const TREditorRow AudioRows[] = {
    {"edFadeIn",
     "Fade In",
     0,
     2000,
     "ms",
     1000,
     50,
     {0, 500, 1000, 1500, 2000},
     1,
     FieldOf<TRPropAudio, &TRPropAudio::FFadeIN>},
    {"edVolume",
     "Volume",
     0,
     200,
     "%",
     0,
     5,
     {0, 25, 50, 75, 100, 125, 150, 175, 200},
     100,
     FieldOf<TRPropAudio, &TRPropAudio::FVolume>},
    {"edFadeout",
     "Fade Out",
     0,
     2000,
     "ms",
     1000,
     50,
     {0, 500, 1000, 1500, 2000},
     1,
     FieldOf<TRPropAudio, &TRPropAudio::FFadeOUT>},
    {"edLoudness",
     "Loudness",
     -23,
     -6,
     "LUFS",
     -14,
     1,
     {-23, -18, -14, -10, -6},
     1,
     FieldOf<TRPropAudio, &TRPropAudio::FLoudness>},
};

// The style draws a warning track bar's progress in red.
void SetWarning(TRGPEditEx* editor, bool warning) {
    // Qt does not restyle a widget when a dynamic property changes, so the style is removed and
    // applied again. An unchanged state returns first and spares that work.
    QSlider* bar = editor->TrackBar();
    if (bar->property("warning").toBool() == warning)
        return;
    bar->setProperty("warning", warning);
    bar->style()->unpolish(bar);
    bar->style()->polish(bar);
}

} // namespace

TFramePropAudio::TFramePropAudio(QWidget* parent)
    : TFramePropRows(undoAudio, "TFramePropAudio", "panelVolume", "Volume Control", parent),
      FNormalize(new QCheckBox("Normalize perceived loudness")) {
    Panel()->SetUseCheckBox(false);
    FNormalize->setObjectName("edNormalizeLoudness");
    AddEditor(AudioRows[0]);
    AddEditor(AudioRows[1]);
    AddEditor(AudioRows[2]);
    AddRow(QString(), {FNormalize});
    AddEditor(AudioRows[3]);
    // The user's target replaces the default of -14 in the table.
    Editor("edLoudness")->SetDefaultValue(SettingsRecord.TargetLoudness);
    // The clicked signal comes from user action only, so setChecked in LoadOthers does not report
    // a change.
    connect(FNormalize, &QCheckBox::clicked, this, &TFramePropAudio::PropertyChanged);
}

TRPropAudio& TFramePropAudio::Group() const {
    // The cast is unchecked: the frame must be showing a TRPropAudio group when this is called.
    return static_cast<TRPropAudio&>(*FProperty);
}

// Returning before the base class loads leaves the editors with the values of the object shown
// before, behind a disabled and collapsed panel.
void TFramePropAudio::LoadControls() {
    const bool sound = FObject->HasAudio();
    Panel()->setEnabled(sound);
    if (!sound) {
        Panel()->SetExpanded(false);
        return;
    }
    TFramePropRows::LoadControls();
}

void TFramePropAudio::LoadOthers() {
    FNormalize->setChecked(Group().FNormalizeLoudness);
    ShowVolumeOrLoudness();
    UpdateLevelColors();
    // Normalizing needs a real measurement, so a loudness of exactly -70 still leaves the check
    // box disabled.
    const bool measured = FObject->CanUseLoudness() && FObject->GetLoudness() > LoudnessFloor;
    FNormalize->setEnabled(measured);
    // The target setting may have changed since the frame was built, so the default is read again.
    if (measured)
        Editor("edLoudness")->SetDefaultValue(SettingsRecord.TargetLoudness);
}

void TFramePropAudio::SaveOthers() {
    Group().FNormalizeLoudness = FNormalize->isChecked();
    ShowVolumeOrLoudness();
    UpdateLevelColors();
    EditorServices().RepaintTimeline();
}

void TFramePropAudio::ShowVolumeOrLoudness() {
    Editor("edVolume")->setVisible(!FNormalize->isChecked());
    Editor("edLoudness")->setVisible(FNormalize->isChecked());
    LayoutRows();
}

void TFramePropAudio::UpdateLevelColors() {
    TRGPEditEx* volume = Editor("edVolume");
    TRGPEditEx* loudness = Editor("edLoudness");
    // The gain is a percentage, and its decibel value is the headroom added to the measured
    // loudness. With a gain of 200 and a clip at -20, the limit is -20 + 6.02 = -13.98, so a
    // target of -14 is accepted and -13 warns. A gain of 100 adds nothing.
    const double gain = FObject->GetMaxGainVolume();
    SetWarning(volume, volume->Value() > gain);
    bool loud = false;
    if (FObject->CanUseLoudness())
        loud = loudness->Value() > FObject->GetLoudness() + 20 * std::log10(gain / 100);
    SetWarning(loudness, loud);
}
