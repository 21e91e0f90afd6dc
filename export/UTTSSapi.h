#pragma once
// The system voices of the speech editor: their list, the speech markup they understand and
// the synthesis of a text into the 44.1 kHz stereo 16-bit WAV file every speech clip plays.

#include <QString>
#include <QStringList>
#include <vector>

// Empties `list` and adds the description of every installed voice, in the engine's order; a
// machine without a speech engine gives an empty list.
void GetSAPIVoices(QStringList& list);

// The index among voices speaking `languages` (as the engine names them: "en-us", "de",
// "en-gb-x-rp") of the one for the locale `localeName` ("en_US", "de_DE.UTF-8", "C"): the
// locale's language and region first, then its language alone, then its language with another
// region, each time the first in the list. A locale no voice speaks takes US English the same
// way; -1 when no voice speaks English either.
int VoiceIndexForLocale(const QStringList& languages, const QString& localeName);
// The index in GetSAPIVoices' list of the voice for the user's locale, as above.
int GetLocaleSAPIVoice();

// Words per minute for a rate of -10..10: each step of 10 triples or thirds the normal 175,
// held within 80..450.
int SapiRateToWordsPerMinute(int rate);

// A stretch of speech as SSML and the silence after it.
struct TRSpeechPart {
    QString Ssml;
    int SilenceMsec = 0; // 0..60000
    bool operator==(const TRSpeechPart&) const = default;
};

// The speech markup of the program's texts as SSML, one part between two silences. A text
// holding "<speak>" is SSML already and is one part unchanged. Otherwise: silence ends a part
// with its pause; rate, volume and pitch become prosody; emph becomes emphasis; spell says its
// text character by character. Any other tag is dropped and its text spoken; the rest is escaped
// and spoken as written.
std::vector<TRSpeechPart> SapiMarkupToSsml(const QString& text);

struct TRSapiSpeech {
    QString Text;     // spoken without its leading and trailing blanks
    QString Voice;    // a description from GetSAPIVoices; blank or unknown: the default voice
    int Rate = 0;     // -10..10
    int Volume = 100; // percent, 0..100
};

// Synthesises `speech` into `fileName` as 44,100 Hz 16-bit stereo PCM WAV. On failure no file
// is left behind (not even a part of one) and `error` says why.
bool ConvertSAPI(const QString& fileName, const TRSapiSpeech& speech, QString& error);
