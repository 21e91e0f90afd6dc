/*
 * Turns a text into a speech file with a single HTTPS request. Convert has GoogleSpeechRequest
 * build the JSON body, posts it with the key from FApp, lets ReadGoogleSpeechAnswer decode the
 * reply and passes the audio to WriteAudio. The request and answer helpers work only on their
 * arguments. Failure shows as a false result, and ErrorMessage is filled only when a JSON object
 * came back without a 2xx status or without audio.
 */
#include "export/URCloudGoogleTTS.h"

#include "core/UROrderedJson.h"
#include "export/URCloudEndpoints.h"
#include "export/URCloudTokens.h"
#include "platform/system/SaveFile.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The commit runs only after every byte was accepted, so a short write returns false with the file
// uncommitted.
bool WriteAudio(const QString& fileName, const QByteArray& audio) {
    platform::system::SaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(audio) == audio.size() && file.commit();
}

} // namespace

QByteArray GoogleSpeechRequest(const QString& text, const QString& lang, const QString& voice,
                               const QString& rate, const QString& volume) {
    const bool ssml =
        text.contains(QLatin1String("<speak>")) && text.contains(QLatin1String("</speak>"));
    TROrderedJson body;
    body.Add(QStringLiteral("input"), TROrderedJson().Add(ssml ? "ssml" : "text", text));
    body.Add(QStringLiteral("voice"), TROrderedJson().Add("languageCode", lang).Add("name", voice));
    body.Add(QStringLiteral("audioConfig"), TROrderedJson()
                                                .Add("audioEncoding", "LINEAR16")
                                                .Add("sampleRateHertz", "44100")
                                                .Add("speakingRate", rate)
                                                .Add("volumeGainDb", volume));
    return body.Text();
}

TRGoogleSpeechAnswer ReadGoogleSpeechAnswer(QByteArray reply) {
    TRGoogleSpeechAnswer answer;
    // Line breaks may split the audio's base64 text.
    answer.Text = QString::fromUtf8(reply.replace('\n', QByteArray()));
    const QJsonDocument json = QJsonDocument::fromJson(answer.Text.toUtf8());
    answer.IsObject = json.isObject();
    // For a reply that is no object, object() gives an empty one, so the audio reads as empty
    // without a branch of its own.
    const QString audio = json.object().value(QStringLiteral("audioContent")).toString();
    answer.HasAudio = !audio.isEmpty();
    answer.Audio = QByteArray::fromBase64(audio.toLatin1());
    return answer;
}

void ResetGoogleSpeechKey() {
    TRTokenStore({TPersistLocation::plRegistry, "GoogleTTS", "Software\\Tavrin"})
        .Write(QStringLiteral("KEY"), QString());
}

bool TRGoogleTTS::Convert(const QString& gfilename, const QString& text, const QString& lang,
                          const QString& voice, const QString& rate, const QString& volume) {
    ErrorMessage.clear();
    TCoreCloudHeaders headers;
    AddCloudHeader(headers, QStringLiteral("X-Goog-Api-Key"), FApp.Key);
    AddCloudHeader(headers, QStringLiteral("Content-Type"),
                   QStringLiteral("application/json; charset=utf-8"));
    QByteArray reply;
    const int status =
        HttpsPost(CloudServer(TRCloudEndpoint::TextToSpeech), QStringLiteral("/v1/text:synthesize"),
                  headers, GoogleSpeechRequest(text, lang, voice, rate, volume), reply);
    if (status == 0)
        return false; // the network failed; the worker has heard it
    const TRGoogleSpeechAnswer answer = ReadGoogleSpeechAnswer(reply);
    if (!answer.IsObject)
        return false;
    // The object test comes first, so an HTML error page never lands in ErrorMessage. The division
    // keeps the status class: 204 gives 2, 404 gives 4.
    if (status / 100 != 2 || !answer.HasAudio) {
        ErrorMessage = answer.Text;
        return false;
    }
    // ErrorMessage is still empty here, so a failed write reports false without a text.
    return WriteAudio(gfilename, answer.Audio);
}
