#include "export/UTTSSapi.h"

#include "media/UMFAudioResampler.h"
#include "platform/speech/Speech.h"
#include "platform/system/SaveFile.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int SpeechRate = 44100;
constexpr int SpeechChannels = 2;

QString Attribute(const QString& attributes, const QString& name) {
    const QRegularExpression value(name + QStringLiteral(R"(\s*=\s*["']([^"']*)["'])"),
                                   QRegularExpression::CaseInsensitiveOption);
    return value.match(attributes).captured(1);
}

QString SignedPercent(int percent) {
    return (percent >= 0 ? QStringLiteral("+") : QString()) + QString::number(percent) +
           QStringLiteral("%");
}

// The prosody attribute of a rate, volume or pitch tag; empty for another tag.
QString ProsodyOf(const QString& name, const QString& attributes) {
    if (name == QLatin1String("rate")) {
        QString speed = Attribute(attributes, QStringLiteral("absspeed"));
        if (speed.isEmpty())
            speed = Attribute(attributes, QStringLiteral("speed"));
        const int percent = int(std::lround(100 * std::pow(3.0, speed.toInt() / 10.0)));
        return QStringLiteral("rate=\"%1%\"").arg(percent);
    }
    if (name == QLatin1String("volume"))
        return QStringLiteral("volume=\"%1\"")
            .arg(SignedPercent(Attribute(attributes, QStringLiteral("level")).toInt() - 100));
    if (name == QLatin1String("pitch")) {
        QString middle = Attribute(attributes, QStringLiteral("absmiddle"));
        if (middle.isEmpty())
            middle = Attribute(attributes, QStringLiteral("middle"));
        return QStringLiteral("pitch=\"%1\"").arg(SignedPercent(middle.toInt() * 10));
    }
    return {};
}

// The SSML element of an opening tag of the program's markup: its opening and closing text,
// both empty for a tag without an equivalent.
std::pair<QString, QString> SsmlElement(const QString& name, const QString& attributes) {
    if (name == QLatin1String("emph"))
        return {QStringLiteral("<emphasis>"), QStringLiteral("</emphasis>")};
    if (name == QLatin1String("spell"))
        return {QStringLiteral("<say-as interpret-as=\"characters\">"),
                QStringLiteral("</say-as>")};
    const QString prosody = ProsodyOf(name, attributes);
    if (prosody.isEmpty())
        return {};
    return {QStringLiteral("<prosody ") + prosody + '>', QStringLiteral("</prosody>")};
}

// Builds the parts of a text: well-formed SSML each, cut at every silence. The synthesiser's own
// break replaces the pause a sentence's full stop makes instead of adding to it, so a silence is
// sound of its own between two parts; the elements open at a cut close before it and open
// again after it.
class SsmlParts {
public:
    void Text(const QString& text) { body_ += text.toHtmlEscaped(); }

    void Tag(const QRegularExpressionMatch& tag) {
        const bool closing = !tag.captured(1).isEmpty();
        const QString name = tag.captured(2).toLower();
        if (name == QLatin1String("silence")) {
            if (!closing)
                Silence(Attribute(tag.captured(3), QStringLiteral("msec")).toInt());
        } else if (closing) {
            Close(name);
        } else if (tag.captured(4).isEmpty()) { // a lone tag has no text to act on
            Open(name, SsmlElement(name, tag.captured(3)));
        }
    }

    std::vector<TRSpeechPart> Finish() {
        Cut(0);
        return std::move(parts_);
    }

private:
    struct Element {
        QString source, opening, closing;
    };

    void Open(const QString& source, const std::pair<QString, QString>& element) {
        if (element.first.isEmpty())
            return;
        open_.push_back({source, element.first, element.second});
        body_ += element.first;
    }

    // A closing tag that does not end the innermost open element is dropped, so every part
    // stays well-formed.
    void Close(const QString& source) {
        if (open_.empty() || open_.back().source != source)
            return;
        body_ += open_.back().closing;
        open_.pop_back();
    }

    void Silence(int msec) {
        Cut(std::clamp(msec, 0, MaxSilenceMsec));
        for (const Element& element : open_)
            body_ += element.opening;
    }

    void Cut(int silenceMsec) {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it)
            body_ += it->closing;
        parts_.push_back(
            {QStringLiteral("<speak>") + body_ + QStringLiteral("</speak>"), silenceMsec});
        body_.clear();
    }

    // A minute per tag keeps a mistyped length from filling the memory.
    static constexpr int MaxSilenceMsec = 60000;

    std::vector<TRSpeechPart> parts_;
    std::vector<Element> open_;
    QString body_;
};

std::vector<std::int16_t> ToSpeechFormat(const platform::speech::Speech& speech) {
    TMFAudioResampler resampler;
    resampler.SetParams(uint32_t(speech.sampleRate), SpeechRate, 1, SpeechChannels, 1000);
    std::vector<std::int16_t> out;
    resampler.Resample(speech.samples.data(), uint32_t(speech.samples.size()), out);
    resampler.Flush(out);
    return out;
}

// The parts spoken one after the other, each followed by its silence.
platform::speech::Speech Synthesize(const std::vector<TRSpeechPart>& parts,
                                    const platform::speech::SynthesisOptions& options) {
    platform::speech::Speech sound;
    for (const TRSpeechPart& part : parts) {
        const auto spoken = platform::speech::synthesize(part.Ssml.toStdString(), options);
        sound.sampleRate = spoken.sampleRate;
        sound.samples.insert(sound.samples.end(), spoken.samples.begin(), spoken.samples.end());
        sound.samples.resize(sound.samples.size() +
                             std::size_t(qint64(spoken.sampleRate) * part.SilenceMsec / 1000));
    }
    return sound;
}

bool WriteSpeechWav(const QString& fileName, const std::vector<std::int16_t>& pcm) {
    platform::system::SaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const TWaveFormat format = TWaveFormat::Pcm16(SpeechRate, SpeechChannels);
    const auto bytes = qint64(pcm.size() * sizeof(std::int16_t));
    return WriteWavHeader(format, file) &&
           file.write(reinterpret_cast<const char*>(pcm.data()), bytes) == bytes &&
           WriteWavHeader(format, file) && file.commit();
}

} // namespace

void GetSAPIVoices(QStringList& list) {
    list.clear();
    for (const auto& voice : platform::speech::voices())
        list << QString::fromStdString(voice.description);
}

namespace {

// How well a voice of `language` ("en-us") fits the locale's `wanted` language and region: 3
// for both, 2 for the language alone, 1 for the language with another region, 0 otherwise.
int LocaleFit(const QString& language, const QStringList& wanted) {
    const QStringList parts = language.toLower().split('-');
    if (parts.first().isEmpty() || parts.first() != wanted.first())
        return 0;
    if (parts.size() == 1)
        return 2;
    return wanted.size() > 1 && parts[1] == wanted[1] ? 3 : 1;
}

int BestFit(const QStringList& languages, const QStringList& wanted) {
    int best = -1, bestFit = 0;
    for (int i = 0; i < languages.size(); ++i)
        if (const int fit = LocaleFit(languages[i], wanted); fit > bestFit) {
            best = i;
            bestFit = fit;
        }
    return best;
}

} // namespace

int VoiceIndexForLocale(const QStringList& languages, const QString& localeName) {
    // "de_DE.UTF-8@euro" gives the language "de" and the region "de".
    const QString bare = localeName.section('.', 0, 0).section('@', 0, 0).toLower();
    const int found = BestFit(languages, bare.split('_'));
    return found >= 0 ? found : BestFit(languages, {QStringLiteral("en"), QStringLiteral("us")});
}

int GetLocaleSAPIVoice() {
    QStringList languages;
    for (const auto& voice : platform::speech::voices())
        languages << QString::fromStdString(voice.language);
    return VoiceIndexForLocale(languages, QLocale::system().name());
}

int SapiRateToWordsPerMinute(int rate) {
    return std::clamp(int(std::lround(175 * std::pow(3.0, rate / 10.0))), 80, 450);
}

std::vector<TRSpeechPart> SapiMarkupToSsml(const QString& text) {
    if (text.contains(QLatin1String("<speak>")))
        return {{text, 0}};
    static const QRegularExpression tag(
        QStringLiteral(R"(<\s*(/?)\s*([A-Za-z]+)([^>]*?)(/?)\s*>)"));
    SsmlParts parts;
    qsizetype position = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        parts.Text(text.mid(position, match.capturedStart() - position));
        parts.Tag(match);
        position = match.capturedEnd();
    }
    parts.Text(text.mid(position));
    return parts.Finish();
}

bool ConvertSAPI(const QString& fileName, const TRSapiSpeech& speech, QString& error) {
    try {
        platform::speech::SynthesisOptions options;
        options.voice = speech.Voice.toStdString();
        options.wordsPerMinute = SapiRateToWordsPerMinute(std::clamp(speech.Rate, -10, 10));
        options.volume = std::clamp(speech.Volume, 0, 100);
        options.ssml = true;
        const auto sound = Synthesize(SapiMarkupToSsml(speech.Text.trimmed()), options);
        if (sound.samples.empty())
            throw std::runtime_error("The speech synthesiser made no sound.");
        if (!WriteSpeechWav(fileName, ToSpeechFormat(sound)))
            throw std::runtime_error("The speech file cannot be written.");
        return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}
