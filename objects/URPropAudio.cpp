#include "objects/URPropAudio.h"

#include "core/URSettings.h"

TRPropAudio::TRPropAudio() : TRPropAudio(ptAudio) {}

TRPropAudio::TRPropAudio(TRPropertyType type)
    : TRPropBase(type, false, true, true), FLoudness(SettingsRecord.TargetLoudness) {}

void TRPropAudio::VisitFields(TRPropFields& fields) {
    fields.FloatIn("FadeIn", FFadeIN, 0, 2000);
    fields.FloatIn("Volume", FVolume, 0, 2);
    fields.FloatIn("FadeOut", FFadeOUT, 0, 2000);
    fields.Bool("NormalizeLoudness", FNormalizeLoudness);
    // As wide as the target loudness a new group takes from the settings.
    fields.FloatIn("Loudness", FLoudness, -70, 0);
}
