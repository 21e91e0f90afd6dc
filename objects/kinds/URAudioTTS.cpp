/*
 * Keeps a synthesised clip's text and voice choices in its ptAudioTTS property group, which
 * SetTextData writes and GetText reads. Without that group, reads give an empty string and writes
 * do nothing.
 */
#include "objects/kinds/URAudioTTS.h"

#include "objects/URPropAudioTTS.h"

TRAudioTTS::TRAudioTTS(TRProject* project, TRObjectType type) : TRAudio(project, type) {
    FObjectName = QStringLiteral("Text-to-Speech ") + QString::number(FObjectId);
    FCanResizeTimeline = false;
    FCanSplit = false;
}

QString TRAudioTTS::GetText() const {
    // The look-up only reads the group list (and refreshes its interpolated cache).
    const auto* group =
        dynamic_cast<const TRPropAudioTTS*>(const_cast<TRAudioTTS*>(this)->GetProperty(ptAudioTTS));
    return group ? group->FText : QString();
}

void TRAudioTTS::SetTextData(const QString& text, const TRTTSRecord& record) {
    auto* group = dynamic_cast<TRPropAudioTTS*>(GetProperty(ptAudioTTS));
    if (!group)
        return;
    group->FText = text.trimmed();
    group->FTTSRecord = SpeechSettingsFromRecord(record);
}

bool TRAudioTTS::UpdateMedia(const QString& fileName) {
    // The name is tested first, so a clip whose media name is blank returns false before the base
    // class acts.
    return !FMediaName.trimmed().isEmpty() && TRAudio::UpdateMedia(fileName);
}
