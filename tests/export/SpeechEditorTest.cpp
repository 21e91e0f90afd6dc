// The text-to-speech editor on the offscreen platform: its voice tables and fallbacks, the new
// and edit flows with real conversions on both engines, and the export of the speech.

#include "core/URSettings.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URMessageBox.h"
#include "export/URSpeechFiles.h"
#include "export/URTTSTables.h"
#include "export/ui/URNewTTS.h"
#include "tests/export/SpeechCloudTest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>

namespace {

TEST(GoogleVoiceTables, RowsFallbacksAndTheOneOddName) {
    EXPECT_STREQ(GoogleLanguageAt(0).DisplayName, "Afrikaans (South Africa)");
    EXPECT_STREQ(GoogleLanguageAt(52).Code, "vi-VN");
    EXPECT_STREQ(GoogleLanguageAt(53).DisplayName, "English (US)");
    EXPECT_STREQ(GoogleLanguageAt(-1).Code, "en-US");
    EXPECT_EQ(FindGoogleLanguage("English (US)"), 13);
    EXPECT_EQ(FindGoogleLanguage("en-US"), 13); // the settings' default is a code
    EXPECT_EQ(FindGoogleLanguage("Serbian (Cyrillic)"), 42);

    const struct {
        int row;
        const char* code;
        const char* name;
        const char* label;
    } rows[] = {
        {1, "af-ZA", "af-ZA-Standard-A", "Standard-A   FEMALE"},
        {80, "en-GB", "en-GB-News-K", "News-K   MALE"},
        {0, "en-GB", "en-GB-News-K", "News-K   MALE"},
        {385, "en-GB", "en-GB-News-K", "News-K   MALE"},
        {114, "en-US", "en-US-Standard-A", "Standard-A   MALE"},
        {339, "sr-RS", "sr-rs-Standard-A", "sr-rs-Standard-A   FEMALE"},
        {384, "yue-HK", "yue-HK-Standard-D", "Standard-D   MALE"},
    };
    for (const auto& r : rows) {
        const TRGoogleVoice voice = GoogleVoiceAt(r.row);
        EXPECT_EQ(voice.LanguageCode, r.code) << r.row;
        EXPECT_EQ(voice.Name, r.name) << r.row;
        EXPECT_EQ(voice.Label, r.label) << r.row;
    }
    const std::vector<int> us = GoogleVoiceRows("en-US");
    ASSERT_EQ(us.size(), 33u);
    EXPECT_EQ(us.front(), 101);
    EXPECT_EQ(us.back(), 133);
    EXPECT_EQ(GoogleVoiceRows("sr-RS"), std::vector<int>{339});
    int total = 0;
    for (int row = 0; row < GoogleLanguageCount; ++row)
        total += int(GoogleVoiceRows(GoogleLanguageAt(row).Code).size());
    EXPECT_EQ(total, GoogleVoiceCount); // every voice belongs to a listed language
}

class SpeechEditor : public SpeechCloudTest {
protected:
    void SetUp() override {
        SpeechCloudTest::SetUp();
        saved_ = SettingsRecord;
        SetDefaultSettings(SettingsRecord);
        editor_.setAttribute(Qt::WA_DontShowOnScreen);
    }
    void TearDown() override {
        SettingsRecord = saved_;
        SpeechCloudTest::TearDown();
    }

    // Runs `act` once the dialog is on screen.
    void WhenShown(std::function<void()> act) {
        QTimer::singleShot(0, &editor_, [this, act = std::move(act)] {
            ASSERT_TRUE(editor_.isVisible());
            act();
        });
    }

    QString file_ = dir_.filePath("tts.wav");
    TnewTTS editor_;
    TSettingsRecord saved_;
};

TEST_F(SpeechEditor, ABlankFileNameShowsNothing) {
    QTimer::singleShot(0, &editor_, [this] {
        EXPECT_FALSE(editor_.isVisible());
        editor_.close();
    });
    EXPECT_FALSE(editor_.ExecuteNew("   "));
}

// A new speech on the system voices: the stored choices are shown, the conversion enables
// Play, Create and Export, and Create stores the choices of the engine in use.
TEST_F(SpeechEditor, ANewSpeechTakesItsChoicesFromAndBackToTheSettings) {
    SettingsRecord.TTSSettings.SAPI_Voice.setText("German (de)");
    SettingsRecord.TTSSettings.SAPI_Rate = 3;
    SettingsRecord.TTSSettings.Google_VoiceDesc.setText("Missing   MALE");
    SettingsRecord.TTSSettings.Google_Rate = 150;
    QFile stale(file_);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    WhenShown([this] {
        EXPECT_FALSE(QFile::exists(file_)); // the old speech is gone
        EXPECT_EQ(editor_.edText->toPlainText(), "Sample text");
        EXPECT_EQ(editor_.cbSpeechApi->itemText(0), "eSpeak NG");
        EXPECT_EQ(editor_.pageViewer->currentWidget(), editor_.pageSAPI);
        EXPECT_EQ(editor_.cbSAPIVoices->currentText(), "German (de)");
        EXPECT_EQ(editor_.edRate->Value(), 3);
        EXPECT_EQ(editor_.cbGoogleLanguages->currentText(), "English (US)");
        EXPECT_EQ(editor_.cbGoogleVoices->count(), 33);
        EXPECT_EQ(editor_.cbGoogleVoices->currentIndex(), 0);
        EXPECT_EQ(editor_.edGoogleRate->Value(), 150);
        EXPECT_FALSE(editor_.btnCreate->isEnabled());

        editor_.edText->setPlainText("   ");
        editor_.btnConvertClick(); // blank text: nothing happens
        EXPECT_FALSE(QFile::exists(file_));
        editor_.edText->setPlainText("  Guten Tag  ");
        editor_.cbSAPIVoices->setCurrentText("English (Great Britain) (en)");
        editor_.edVolume->SetValue(70);
        editor_.btnConvertClick();
        EXPECT_TRUE(QFile::exists(file_));
        EXPECT_TRUE(editor_.btnPlay->isEnabled());
        EXPECT_TRUE(editor_.btnExport->isEnabled());
        EXPECT_FALSE(editor_.lconvert->isVisible());
        editor_.btnCreate->click();
    });
    EXPECT_TRUE(editor_.ExecuteNew(file_));
    const TRTTSRecord& stored = SettingsRecord.TTSSettings;
    EXPECT_EQ(stored.API, 0);
    EXPECT_EQ(stored.SAPI_Voice.text(), editor_.cbSAPIVoices->currentText());
    EXPECT_EQ(stored.SAPI_Rate, 3);
    EXPECT_EQ(stored.SAPI_Volume, 70);
    EXPECT_EQ(stored.Google_Language.text(), "en-US"); // the engine not in use keeps its own
    EXPECT_EQ(stored.Google_Rate, 150);
}

// Editing on the cloud engine: the service's file gets its byte rate from its own header, the
// text comes back trimmed and the cloud choices are written back; Cancel keeps the file.
TEST_F(SpeechEditor, EditingOnTheCloudWritesTheFixedFileAndTheCloudChoices) {
    StoreKey("key");
    const QByteArray wav = ServiceWav(44100, 1, 12345, 4410);
    server_.route("POST", "/v1/text:synthesize", {200, AudioReply(wav), {}});
    TRSpeechSettings choices;
    choices.API = 1;
    choices.Google_Language = "German (Germany)";
    choices.Google_VoiceDesc = "Wavenet-F   FEMALE";
    choices.SAPI_Voice = "kept";
    QString text = "Old text";
    WhenShown([this] {
        EXPECT_EQ(editor_.btnCreate->text(), "Modify");
        EXPECT_EQ(editor_.pageViewer->currentWidget(), editor_.pageGoogle);
        EXPECT_NE(editor_.btnConvert->menu(), nullptr); // the split button with the key's reset
        EXPECT_EQ(editor_.cbGoogleVoices->currentText(), "Wavenet-F   FEMALE");
        editor_.edGoogleRate->SetValue(25);
        editor_.edGoogleVolume->SetValue(-6);
        editor_.edText->setPlainText(" New text\n");
        editor_.btnConvertClick();
        editor_.btnCreate->click();
    });
    ASSERT_TRUE(editor_.ExecuteEdit(file_, false, text, choices));
    EXPECT_EQ(text, "New text");
    EXPECT_EQ(choices.Google_Language, "German (Germany)");
    EXPECT_EQ(choices.Google_Rate, 25);
    EXPECT_EQ(choices.Google_Volume, -6);
    EXPECT_EQ(choices.SAPI_Voice, "kept");
    const QByteArray sent = server_.requests(1).back().body;
    EXPECT_TRUE(sent.contains(R"("languageCode":"de-DE","name":"de-DE-Wavenet-F")"));
    EXPECT_TRUE(sent.contains(R"("speakingRate":"0.25","volumeGainDb":"-6")"));
    QFile written(file_);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QByteArray expected = wav;
    qToLittleEndian<quint32>(88200, reinterpret_cast<uchar*>(expected.data()) + 28);
    EXPECT_EQ(bytes, expected); // only the byte rate changed

    // A read-only text, then Cancel: False, the text and the file stay.
    WhenShown([this] {
        EXPECT_TRUE(editor_.edText->isReadOnly());
        EXPECT_TRUE(editor_.btnPlay->isEnabled()); // the file exists
        editor_.btnCancel->click();
    });
    EXPECT_FALSE(editor_.ExecuteEdit(file_, true, text, choices));
    EXPECT_TRUE(QFile::exists(file_));
}

// The export by extension, checked with ffprobe; MP3 in upper case still encodes MP3.
TEST_F(SpeechEditor, ExportsTheSpeechAsWavM4aOrMp3) {
    const QByteArray wav = ServiceWav(44100, 2, 176400, 87759); // 1.99 s
    QFile speech(file_);
    ASSERT_TRUE(speech.open(QIODevice::WriteOnly));
    speech.write(wav);
    speech.close();
    EXPECT_EQ(SpeechExportFrames(1990), 60);
    EXPECT_EQ(SpeechExportFrames(2000), 60);
    EXPECT_EQ(
        TnewTTS::ExportFilter().startsWith("Wave File (*.wav)|*.wav|MPEG-4 File (*.m4a)|*.m4a"),
        true);
    const bool mp3 = SpeechMP3Available();
    EXPECT_EQ(TnewTTS::ExportFilter().endsWith("|MP3 File (*.mp3)|*.mp3"), mp3);

    WhenShown([&] {
        const struct {
            const char* name;
            const char* codec; // empty: a copy
        } cases[] = {{"out.wav", ""}, {"out.m4a", "aac"}, {"OUT.MP3", "mp3"}, {"out.ogg", nullptr}};
        for (const auto& c : cases) {
            if (c.codec && QByteArray(c.codec) == "mp3" && !mp3)
                continue;
            const QString target = dir_.filePath(c.name);
            editor_.ExportTo(target, 2);
            if (!c.codec) {
                EXPECT_FALSE(QFile::exists(target)) << c.name;
                continue;
            }
            if (!*c.codec) {
                EXPECT_EQ(FileBytes(target), wav);
                continue;
            }
            QProcess probe;
            probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate",
                                    "-show_entries", "format=duration", "-of", "csv=p=0", target});
            ASSERT_TRUE(probe.waitForFinished(20000));
            const QStringList out = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
            EXPECT_TRUE(out.value(0).startsWith(QString(c.codec) + ",44100")) << c.name;
            EXPECT_GE(out.value(1).toDouble(), 1.98) << c.name; // nothing of the end is lost
        }
        // Each export under the name given, letter case and all, and nothing else beside it.
        QStringList expected{"OUT.MP3", "out.m4a", "out.wav", "tts.wav"};
        if (!mp3)
            expected.removeFirst();
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        EXPECT_EQ(SettingsRecord.TTSExportFilter, 2);
        editor_.close();
    });
    QString text = "Text";
    TRSpeechSettings choices;
    EXPECT_FALSE(editor_.ExecuteEdit(file_, false, text, choices)); // closed, not confirmed
}

// A FIFO, or a link to one, at the chosen name is left as it stands whatever the format: the
// export says why it did not write, and replaces nothing.
TEST_F(SpeechEditor, AnExportOverAFifoLeavesItAndSaysWhy) {
    QFile speech(file_);
    ASSERT_TRUE(speech.open(QIODevice::WriteOnly));
    speech.write(ServiceWav(44100, 2, 176400, 8820));
    speech.close();
    const QByteArray fifo = QFile::encodeName(dir_.filePath("pipe.wav"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir_.filePath("pipe.wav"), dir_.filePath("link.m4a")));
    WhenShown([&] {
        QStringList messages;
        QTimer answering;
        answering.setInterval(10);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<TRMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->close();
            }
        });
        answering.start();
        for (const char* name : {"pipe.wav", "link.m4a"}) {
            SCOPED_TRACE(name);
            messages.clear();
            const QString target = dir_.filePath(name);
            editor_.ExportTo(target, 1);
            EXPECT_EQ(messages,
                      QStringList{"Cannot export " + target + ": it is not a regular file."});
            struct stat info {};
            ASSERT_EQ(::lstat(fifo.constData(), &info), 0);
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        }
        EXPECT_TRUE(QFileInfo(dir_.filePath("link.m4a")).isSymLink());
        // Nothing else was left beside them.
        EXPECT_EQ(
            QDir(dir_.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
            (QStringList{"link.m4a", "pipe.wav", "tts.wav"}));
        editor_.close();
    });
    QString text = "Text";
    TRSpeechSettings choices;
    EXPECT_FALSE(editor_.ExecuteEdit(file_, false, text, choices));
}

} // namespace
