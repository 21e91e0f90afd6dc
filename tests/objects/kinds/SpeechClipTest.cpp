// Speech clips: what a new one is, its text and voice choices, the one conversion between the
// stored record and the groups' settings, and a new speech replacing its sound.

#include "core/URPropMediaSpeed.h"
#include "objects/URPropAudioTTS.h"
#include "objects/kinds/URAudioTTS.h"
#include "objects/kinds/URCaption.h"
#include "objects/kinds/URMediaHooks.h"
#include "tests/objects/kinds/KindsTestSupport.h"
#include "tests/support/audio/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <cstring>

namespace {

class SpeechClipTest : public KindsTest {
protected:
    QString Speech(const char* name, double seconds) {
        const QString path = folder_.path() + QStringLiteral("/in/") + QLatin1String(name);
        QDir().mkpath(folder_.path() + QStringLiteral("/in"));
        fixtures::writeTone(path, {"wav", "pcm_s16le", 44100, 2, seconds, 440, 0.5, false});
        return path;
    }

    // A speech clip sounding a one-second speech from 500 ms.
    TRAudioTTS& AddSounding() {
        auto* clip = static_cast<TRAudioTTS*>(project_->AddObjectOfType(otAudioTTS));
        std::int32_t w = 0, h = 0;
        EXPECT_TRUE(clip->LoadMedia(Speech("first.wav", 1.0), w, h, {}));
        clip->SetTimeStartField(500);
        clip->SetTimeEnd(1500);
        return *clip;
    }
};

TRTTSRecord Record(const TRSpeechSettings& settings) {
    TRTTSRecord record{};
    SpeechSettingsToRecord(settings, record);
    return record;
}

TEST_F(SpeechClipTest, ANewClipIsNamedAfterItsIdAndNeitherSplitsNorStretchesTheTimeline) {
    auto* clip = static_cast<TRAudioTTS*>(project_->AddObjectOfType(otAudioTTS));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->ObjectName(),
              QStringLiteral("Text-to-Speech ") + QString::number(clip->ObjectId()));
    EXPECT_FALSE(clip->CanSplit());
    EXPECT_FALSE(clip->CanResizeTimeline());
    EXPECT_EQ(clip->GetText(), "Sample text");

    TRSpeechSettings chosen;
    chosen.API = 1;
    chosen.Google_Language = QStringLiteral("German (Germany)");
    chosen.Google_VoiceDesc = QStringLiteral("Wavenet-F   FEMALE");
    chosen.Google_Rate = 150;
    clip->SetTextData(QStringLiteral("  Guten Tag\r\n "), Record(chosen));
    EXPECT_EQ(clip->GetText(), "Guten Tag");
    const TRSpeechSettings& stored = clip->Get<TRPropAudioTTS>(ptAudioTTS)->FTTSRecord;
    EXPECT_EQ(stored.API, 1);
    EXPECT_EQ(stored.Google_Language, "German (Germany)");
    EXPECT_EQ(stored.Google_VoiceDesc, "Wavenet-F   FEMALE");
    EXPECT_EQ(stored.Google_Rate, 150);
    EXPECT_EQ(stored.SAPI_Volume, 100);

    // A caption has no speech-clip group: its text stays its own.
    TRAudioTTS other(project_.get(), otCaption);
    other.SetTextData(QStringLiteral("Ignored"), Record(chosen));
    EXPECT_EQ(other.GetText(), "");
}

// The record's fields at their stored offsets: a length byte and UTF-8 text for each text.
TEST_F(SpeechClipTest, TheRecordAndTheGroupsSettingsConvertFieldForField) {
    TRSpeechSettings settings;
    settings.SAPI_Voice = QStringLiteral("Español (es)");
    settings.SAPI_Rate = -4;
    settings.Google_Volume = -6;
    TRTTSRecord record;
    std::memset(&record, 0xEE, sizeof record);
    SpeechSettingsToRecord(settings, record);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    const auto int32At = [&](int offset) {
        std::int32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    EXPECT_EQ(int32At(0), 0);
    EXPECT_EQ(bytes[4], 13); // "Español (es)" is 13 bytes of UTF-8
    EXPECT_EQ(std::memcmp(bytes + 5, "Espa\xC3\xB1ol (es)", 13), 0);
    EXPECT_EQ(bytes[18], 0xEE); // the bytes behind a text are left as they were
    EXPECT_EQ(int32At(260), -4);
    EXPECT_EQ(int32At(264), 100);
    EXPECT_EQ(bytes[268], 5);
    EXPECT_EQ(std::memcmp(bytes + 269, "en-US", 5), 0);
    EXPECT_EQ(bytes[524], 17);
    EXPECT_EQ(std::memcmp(bytes + 525, "Standard-A   MALE", 17), 0);
    EXPECT_EQ(int32At(780), 100);
    EXPECT_EQ(int32At(784), -6);

    const TRSpeechSettings back = SpeechSettingsFromRecord(record);
    EXPECT_EQ(back.SAPI_Voice, settings.SAPI_Voice);
    EXPECT_EQ(back.SAPI_Rate, -4);
    EXPECT_EQ(back.Google_Language, "en-US");
    EXPECT_EQ(back.Google_VoiceDesc, "Standard-A   MALE");
    EXPECT_EQ(back.Google_Volume, -6);
}

// A new speech of two seconds lasts 2000 × 100 / speed-in-percent on the timeline, from the
// clip's start; the file moves into the project's folder under a new name.
TEST_F(SpeechClipTest, ANewSpeechSetsTheLengthAtTheClipsSpeed) {
    const struct {
        std::int32_t speed; // per mille
        std::int32_t length;
    } cases[] = {{1000, 2000}, {2000, 1000}, {500, 4000}};
    for (const auto& c : cases) {
        TRAudioTTS& clip = AddSounding();
        clip.MediaSpeed()->SetSpeed(c.speed);
        const QString speech = Speech("tts.wav", 2.0);
        EXPECT_TRUE(clip.UpdateMedia(speech));
        EXPECT_FALSE(QFile::exists(speech)) << c.speed;
        const QRegularExpression name(QStringLiteral("m%1_\\d+_tts\\.wav").arg(clip.ObjectId()));
        EXPECT_TRUE(name.match(clip.MediaName()).hasMatch()) << clip.MediaName().toStdString();
        EXPECT_TRUE(QFile::exists(project_->TempFolder + clip.MediaName()));
        EXPECT_EQ(clip.TimeStart(), 500);
        EXPECT_EQ(clip.TimeEnd(), 500 + c.length) << c.speed;
        EXPECT_EQ(clip.MediaEnd(), 2000);
        EXPECT_TRUE(clip.HasAudio());
        project_->DeleteObject(&clip);
    }
}

// Until a new speech is moved in and opened the clip keeps its sound, name and times, and says
// it did not take it: a file that cannot be moved, one that is no sound (moved back), a blank
// name, a clip without sound. The user is told why a speech that was made was not taken.
TEST_F(SpeechClipTest, ASpeechThatCannotBeTakenLeavesTheClipAsItWas) {
    static QStringList shown;
    shown.clear();
    InstallMediaErrorBox([](const QString& text) { shown << text; });
    const auto uninstall = qScopeGuard([] { InstallMediaErrorBox(nullptr); });
    TRAudioTTS& clip = AddSounding();
    const QString before = clip.MediaName();
    const QString noise = folder_.path() + QStringLiteral("/in/noise.wav");
    QFile junk(noise);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a sound at all");
    junk.close();
    const QString made = QStringLiteral("The speech could not be made.\r");
    const struct {
        QString file, told;
    } cases[] = {
        {folder_.path() + QStringLiteral("/in/missing.wav"),
         made + "Cannot move missing.wav into the project's folder (No such file or directory)."},
        {noise, made + "Cannot open noise.wav file."},
        {QStringLiteral("  "), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        shown.clear();
        EXPECT_FALSE(clip.UpdateMedia(c.file));
        EXPECT_EQ(clip.MediaName(), before);
        EXPECT_EQ(clip.TimeEnd(), 1500);
        EXPECT_EQ(clip.MediaEnd(), 1000);
        EXPECT_TRUE(clip.HasAudio());
        EXPECT_EQ(shown.join("|").toStdString(), c.told.toStdString());
    }
    EXPECT_TRUE(QFile::exists(noise)); // given back to its caller

    auto* silent = static_cast<TRAudioTTS*>(project_->AddObjectOfType(otAudioTTS));
    const QString speech = Speech("tts.wav", 2.0);
    EXPECT_FALSE(silent->UpdateMedia(speech));
    EXPECT_TRUE(silent->MediaName().isEmpty());
    EXPECT_TRUE(QFile::exists(speech));
}

} // namespace
