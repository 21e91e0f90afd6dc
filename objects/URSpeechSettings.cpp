/*
 * Carries the speech choices between named attributes, the settings struct and the stored record,
 * and normalises line ends.
 */
#include "objects/URSpeechSettings.h"

void TRSpeechSettings::Visit(TRPropFields& fields) {
    fields.IntIn("API", API, 0, 1);
    fields.Text("SAPI_Voice", SAPI_Voice);
    fields.IntIn("SAPI_Rate", SAPI_Rate, -10, 10);
    fields.IntIn("SAPI_Volume", SAPI_Volume, 0, 100);
    fields.Text("Google_Language", Google_Language);
    fields.Text("Google_VoiceDesc", Google_VoiceDesc);
    fields.IntIn("Google_Rate", Google_Rate, 25, 400);
    fields.IntIn("Google_Volume", Google_Volume, -10, 10);
}

// The values are matched by position, so they must follow the declaration order of
// TRSpeechSettings; two swapped integers would still compile.
TRSpeechSettings SpeechSettingsFromRecord(const TRTTSRecord& record) {
    return {record.API,         record.SAPI_Voice.text(),      record.SAPI_Rate,
            record.SAPI_Volume, record.Google_Language.text(), record.Google_VoiceDesc.text(),
            record.Google_Rate, record.Google_Volume};
}

void SpeechSettingsToRecord(const TRSpeechSettings& settings, TRTTSRecord& record) {
    record.API = settings.API;
    record.SAPI_Voice.setText(settings.SAPI_Voice);
    record.SAPI_Rate = settings.SAPI_Rate;
    record.SAPI_Volume = settings.SAPI_Volume;
    record.Google_Language.setText(settings.Google_Language);
    record.Google_VoiceDesc.setText(settings.Google_VoiceDesc);
    record.Google_Rate = settings.Google_Rate;
    record.Google_Volume = settings.Google_Volume;
}

// One CR anywhere leaves the whole text as it is, so a second call never doubles the CRs: "a\nb"
// becomes "a\r\nb" and then stays so.
QString WithCrLfLines(const QString& text) {
    if (text.contains(QChar('\r')))
        return text;
    QString lines = text;
    return lines.replace(QChar('\n'), QStringLiteral("\r\n"));
}
