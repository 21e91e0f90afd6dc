#include "export/UTTSSapi.h"

#include "media/UMFAudioResampler.h"
#include "platform/speech/Speech.h"

#include <QRegularExpression>
#include <QSaveFile>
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

// The SSML of one tag of the program's markup; empty for a tag without an equivalent.
QString SsmlTag(const QRegularExpressionMatch& tag) {
    const bool closing = !tag.captured(1).isEmpty();
    const QString name = tag.captured(2).toLower();
    const QString attributes = tag.captured(3);
    const bool empty = !tag.captured(4).isEmpty();
    if (name == QLatin1String("silence"))
        return closing ? QString()
                       : QStringLiteral("<break time=\"%1ms\"/>")
                             .arg(Attribute(attributes, QStringLiteral("msec")).toInt());
    if (empty) // a lone rate, volume, emph or spell tag has no text to act on
        return {};
    if (name == QLatin1String("emph"))
        return closing ? QStringLiteral("</emphasis>") : QStringLiteral("<emphasis>");
    if (name == QLatin1String("spell"))
        return closing ? QStringLiteral("</say-as>")
                       : QStringLiteral("<say-as interpret-as=\"characters\">");
    const QString prosody = ProsodyOf(name, attributes);
    if (prosody.isEmpty())
        return {};
    return closing ? QStringLiteral("</prosody>") : QStringLiteral("<prosody ") + prosody + '>';
}

std::vector<std::int16_t> ToSpeechFormat(const platform::speech::Speech& speech) {
    TMFAudioResampler resampler;
    resampler.SetParams(uint32_t(speech.sampleRate), SpeechRate, 1, SpeechChannels, 1000);
    std::vector<std::int16_t> out;
    resampler.Resample(speech.samples.data(), uint32_t(speech.samples.size()), out);
    resampler.Flush(out);
    return out;
}

bool WriteSpeechWav(const QString& fileName, const std::vector<std::int16_t>& pcm) {
    QSaveFile file(fileName);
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

int SapiRateToWordsPerMinute(int rate) {
    return std::clamp(int(std::lround(175 * std::pow(3.0, rate / 10.0))), 80, 450);
}

QString SapiMarkupToSsml(const QString& text) {
    if (text.contains(QLatin1String("<speak>")))
        return text;
    static const QRegularExpression tag(
        QStringLiteral(R"(<\s*(/?)\s*([A-Za-z]+)([^>]*?)(/?)\s*>)"));
    QString ssml = QStringLiteral("<speak>");
    qsizetype position = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        ssml += text.mid(position, match.capturedStart() - position).toHtmlEscaped();
        ssml += SsmlTag(match);
        position = match.capturedEnd();
    }
    return ssml + text.mid(position).toHtmlEscaped() + QStringLiteral("</speak>");
}

bool ConvertSAPI(const QString& fileName, const TRSapiSpeech& speech, QString& error) {
    try {
        platform::speech::SynthesisOptions options;
        options.voice = speech.Voice.toStdString();
        options.wordsPerMinute = SapiRateToWordsPerMinute(std::clamp(speech.Rate, -10, 10));
        options.volume = std::clamp(speech.Volume, 0, 100);
        options.ssml = true;
        const auto sound = platform::speech::synthesize(
            SapiMarkupToSsml(speech.Text.trimmed()).toStdString(), options);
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
