#pragma once
// The cloud speech client: one synthesis request per conversion, with the user's API key (kept
// scrambled in the token store's "GoogleTTS" section) in the "X-Goog-Api-Key" header, and the
// returned audio written as the speech file.

#include "export/URCloudBase.h"

// The request body: "input" (SSML when the text holds both "<speak>" and "</speak>", else
// plain text), "voice" and "audioConfig", in this order, every value a JSON string.
QByteArray GoogleSpeechRequest(const QString& text, const QString& lang, const QString& voice,
                               const QString& rate, const QString& volume);

// The reply body of a synthesis request: its text without line breaks, whether that is a JSON
// object, and the audio its "audioContent" member carries in base64.
struct TRGoogleSpeechAnswer {
    QString Text;
    bool IsObject = false;
    bool HasAudio = false;
    QByteArray Audio;
};
TRGoogleSpeechAnswer ReadGoogleSpeechAnswer(QByteArray reply);

// Forgets the stored key; the next cloud conversion asks for one.
void ResetGoogleSpeechKey();

class TRGoogleTTS : public TRCloudStorage {
public:
    // True when a 2xx reply carried audio, which then replaces `gfilename`. Otherwise false:
    // ErrorMessage holds the reply of a JSON answer without audio, and is empty for an answer
    // that is not JSON or when the network failed (reported through OnConnectionError).
    bool Convert(const QString& gfilename, const QString& text, const QString& lang,
                 const QString& voice, const QString& rate, const QString& volume) override;
};
