// The system voices of the speech editor against the real synthesiser: the WAV file a
// conversion writes, what rate, volume and markup do to it, and a conversion that fails.

#include "export/UTTSSapi.h"
#include "tests/support/AudioSignals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Wav {
    int channels = 0, rate = 0, bits = 0, byteRate = 0;
    std::vector<int16_t> pcm;
    double Seconds() const { return double(pcm.size()) / channels / rate; }
    double Rms() const { return signals::rms(pcm.data(), int(pcm.size() / 2), 2); }
};

// Reads the file chunk by chunk, as any WAV reader would.
Wav ReadWav(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    Wav wav;
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 4), "WAVE");
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
        const auto size = qsizetype(qFromLittleEndian<quint32>(p + 4));
        if (bytes.mid(at, 4) == "fmt ") {
            wav.channels = qFromLittleEndian<quint16>(p + 10);
            wav.rate = int(qFromLittleEndian<quint32>(p + 12));
            wav.byteRate = int(qFromLittleEndian<quint32>(p + 16));
            wav.bits = qFromLittleEndian<quint16>(p + 22);
        } else if (bytes.mid(at, 4) == "data") {
            const auto* s = reinterpret_cast<const int16_t*>(p + 8);
            wav.pcm.assign(s, s + std::min(size, bytes.size() - at - 8) / 2);
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

class SapiSpeechTest : public ::testing::Test {
protected:
    Wav Convert(const TRSapiSpeech& speech) {
        const QString path = folder_.filePath(QStringLiteral("tts.wav"));
        QString error;
        EXPECT_TRUE(ConvertSAPI(path, speech, error)) << error.toStdString();
        return ReadWav(path);
    }
    QTemporaryDir folder_;
};

TEST(SapiRates, EachTenStepsTripleOrThirdTheNormalSpeedWithinItsLimits) {
    const struct {
        int rate, wordsPerMinute;
    } cases[] = {{0, 175}, {5, 303}, {-5, 101}, {10, 450}, {-10, 80}, {3, 243}};
    for (const auto& c : cases)
        EXPECT_EQ(SapiRateToWordsPerMinute(c.rate), c.wordsPerMinute) << c.rate;
}

// The voice list opens on the user's language, else on English; the languages as espeak-ng
// names them.
TEST(SapiVoices, TheLocaleChoosesTheFirstVoiceOfItsLanguage) {
    const QStringList languages{"af", "de", "en-gb", "en-gb-x-rp", "en-us", "en", "pt-br", "pt"};
    const struct {
        const char* locale;
        int index;
    } cases[] = {
        {"en_US.UTF-8", 4}, // language and region
        {"en_GB", 2},       // the first of its region
        {"en_AU", 5},       // the language alone before another region
        {"de_AT.UTF-8@euro", 1},
        {"pt_PT", 7},
        {"pt_BR", 6},
        {"af_ZA", 0},
        {"ja_JP.UTF-8", 4}, // no Japanese voice: US English
        {"C", 4},
        {"", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceIndexForLocale(languages, c.locale), c.index) << c.locale;
    // Without a US voice English takes its first voice; without any English voice nothing fits.
    EXPECT_EQ(VoiceIndexForLocale({"af", "en-gb", "en"}, "ja_JP"), 2);
    EXPECT_EQ(VoiceIndexForLocale({"af", "en-gb"}, "ja_JP"), 1);
    EXPECT_EQ(VoiceIndexForLocale({"af", "de"}, "ja_JP"), -1);
    EXPECT_EQ(VoiceIndexForLocale({}, "en_US"), -1);
}

TEST(SapiMarkup, TagsWithAnEquivalentBecomeSsmlAndOthersDropTheirTagsOnly) {
    const struct {
        const char* text;
        const char* ssml;
    } cases[] = {
        {"Tom & Jerry <3", "<speak>Tom &amp; Jerry &lt;3</speak>"},
        {"<emph>now</emph>", "<speak><emphasis>now</emphasis></speak>"},
        {"<spell>abc</spell>", "<speak><say-as interpret-as=\"characters\">abc</say-as></speak>"},
        {"<rate speed=\"10\">fast</rate>", "<speak><prosody rate=\"300%\">fast</prosody></speak>"},
        {"<rate absspeed=\"-10\">slow</rate>",
         "<speak><prosody rate=\"33%\">slow</prosody></speak>"},
        {"<volume level=\"50\">soft</volume>",
         "<speak><prosody volume=\"-50%\">soft</prosody></speak>"},
        {"<pitch middle=\"5\">high</pitch>",
         "<speak><prosody pitch=\"+50%\">high</prosody></speak>"},
        {"<voice required=\"Gender=Female\">Hi</voice> <bookmark mark=\"x\"/>there",
         "<speak>Hi there</speak>"},
        // Tags left open are closed, stray and crossed closing tags dropped: always well-formed.
        {"<emph>a <rate speed=\"0\">b</emph> c",
         "<speak><emphasis>a <prosody rate=\"100%\">b c</prosody></emphasis></speak>"},
        {"</spell>x", "<speak>x</speak>"},
        {"<speak>As <break time=\"2s\"/> it is</speak>",
         "<speak>As <break time=\"2s\"/> it is</speak>"},
    };
    for (const auto& c : cases) {
        const std::vector<TRSpeechPart> one{{QString::fromUtf8(c.ssml), 0}};
        EXPECT_EQ(SapiMarkupToSsml(QString::fromUtf8(c.text)), one) << c.text;
    }
}

// A silence cuts the text into parts; what is open at the cut goes on after the pause.
TEST(SapiMarkup, ASilenceEndsAPartWithItsPause) {
    const struct {
        const char* text;
        std::vector<TRSpeechPart> parts;
    } cases[] = {
        {"One<silence msec=\"1000\"/>two",
         {{"<speak>One</speak>", 1000}, {"<speak>two</speak>", 0}}},
        {"<silence msec=\"250\"></silence>Go",
         {{"<speak></speak>", 250}, {"<speak>Go</speak>", 0}}},
        {"<rate speed=\"10\"><emph>a<silence msec=\"500\"/>b</emph></rate>",
         {{"<speak><prosody rate=\"300%\"><emphasis>a</emphasis></prosody></speak>", 500},
          {"<speak><prosody rate=\"300%\"><emphasis>b</emphasis></prosody></speak>", 0}}},
        {"a<silence msec=\"-5\"/>b<silence msec=\"99999999\"/>",
         {{"<speak>a</speak>", 0}, {"<speak>b</speak>", 60000}, {"<speak></speak>", 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SapiMarkupToSsml(QString::fromUtf8(c.text)), c.parts) << c.text;
}

// Every conversion is 44.1 kHz 16-bit stereo speech of a plausible length, well above silence.
TEST_F(SapiSpeechTest, ConversionsWriteLoudStereoSpeechOfAPlausibleLength) {
    const struct {
        const char* text;
        int rate, volume;
        double minSeconds, maxSeconds;
    } cases[] = {
        {"Hello, this is a test of the speech engine.", 0, 100, 1.5, 5.0},
        {"  Hello, this is a test of the speech engine.  ", 10, 100, 0.5, 2.5},
        {"Hello, this is a test of the speech engine.", -10, 50, 3.0, 12.0},
        {"Numbers: 1, 2, 3.", 0, 100, 1.0, 4.0},
    };
    for (const auto& c : cases) {
        const Wav wav = Convert({QString::fromUtf8(c.text), {}, c.rate, c.volume});
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.rate, 44100);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.byteRate, 176400);
        EXPECT_GT(wav.Seconds(), c.minSeconds) << c.text;
        EXPECT_LT(wav.Seconds(), c.maxSeconds) << c.text;
        EXPECT_GT(wav.Rms(), 0.02) << c.text;
    }
}

TEST_F(SapiSpeechTest, RateVolumeAndVoiceChangeTheSpeech) {
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog.");
    const Wav normal = Convert({text, {}, 0, 100});
    EXPECT_LT(2 * Convert({text, {}, 10, 100}).Seconds(), Convert({text, {}, -10, 100}).Seconds());
    EXPECT_LT(Convert({text, {}, 0, 50}).Rms(), 0.7 * normal.Rms());

    // The synthesiser's timing varies by a percent or two between calls; another voice speaks
    // this sentence over a tenth longer or shorter.
    QStringList voices;
    GetSAPIVoices(voices);
    ASSERT_TRUE(voices.contains(QStringLiteral("German (de)")));
    const double german = Convert({text, QStringLiteral("German (de)"), 0, 100}).Seconds();
    EXPECT_GT(std::abs(german - normal.Seconds()), 0.08 * normal.Seconds());
    for (const char* voice : {"No Such Voice (xx)", "   ", ""})
        EXPECT_NEAR(Convert({text, QString::fromUtf8(voice), 0, 100}).Seconds(), normal.Seconds(),
                    0.04 * normal.Seconds())
            << voice;
}

// A silence tag adds its pause and is not spoken.
TEST_F(SapiSpeechTest, ASilenceTagAddsItsPause) {
    const double plain = Convert({QStringLiteral("One. Two."), {}, 0, 100}).Seconds();
    const double paused =
        Convert({QStringLiteral("One. <silence msec=\"1000\"/> Two."), {}, 0, 100}).Seconds();
    EXPECT_NEAR(paused - plain, 1.0, 0.05);
}

TEST_F(SapiSpeechTest, AFailedConversionLeavesNoFileAndSaysWhy) {
    const QString path = folder_.filePath(QStringLiteral("missing/tts.wav"));
    QString error;
    EXPECT_FALSE(ConvertSAPI(path, {QStringLiteral("Hello"), {}, 0, 100}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(folder_.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
