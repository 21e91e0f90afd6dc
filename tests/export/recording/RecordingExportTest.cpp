// A recording from its raw tracks to an exported MP4: the recovery of a recording folder builds
// the screen recording, the canvas shows the picture with the pointer (also after a save and a
// reopen), and the export carries the picture, the pointer and a click at the frame of each
// release. A folder without a cursor track gives a recording without a pointer; a screen track
// that cannot be opened leaves its tracks under their recorder names while the sound loads.
#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "core/URTempFolders.h"
#include "export/URExportRun.h"
#include "objects/kinds/URScreenRecorder.h"
#include "tests/export/ExportTestProject.h"
#include "tests/export/recording/RecordingFolder.h"
#include "tests/objects/kinds/KindsTestSupport.h"
#include "tests/support/AudioSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <unistd.h>

namespace {

using namespace recordingtest;

constexpr QRgb Rgb(std::uint32_t rgb) {
    return 0xFF000000u | rgb;
}

// Picture and pointer at 100 ms (first half, pointer at (10, 10)) and 600 ms (second half,
// pointer at (40, 30)); the pointer's 8 x 8 square starts at its hot spot, its top-left corner.
void ExpectPictureAndPointer(const QImage& early, const QImage& late, bool pointer) {
    const QRgb shown = pointer ? Rgb(PointerArgb) : Rgb(FirstHalf);
    EXPECT_TRUE(Near(early.pixel(13, 13), shown, 10));
    EXPECT_TRUE(Near(early.pixel(17, 17), shown, 10));
    EXPECT_TRUE(Near(early.pixel(19, 19), Rgb(FirstHalf), 10)) << "past the pointer";
    EXPECT_TRUE(Near(early.pixel(50, 40), Rgb(FirstHalf), 10));
    EXPECT_TRUE(Near(late.pixel(43, 33), pointer ? Rgb(PointerArgb) : Rgb(SecondHalf), 10));
    EXPECT_TRUE(Near(late.pixel(13, 13), Rgb(SecondHalf), 10)) << "the pointer moved on";
}

TRObject* OnlyRecording(TRProject& project) {
    TRObject* found = nullptr;
    for (const auto& object : project.Objects())
        if (object->ObjectType() == otScreenRecorder)
            found = object.get();
    return found;
}

// The grid frames (30 per second) in which a click starts: where the power at the click's main
// tone first rises above a quarter of its strongest frame.
std::vector<int> ClickFrames(const std::vector<int16_t>& sound) {
    constexpr int Window = 1470;
    std::vector<double> power;
    for (std::size_t at = 0; at + Window <= sound.size(); at += Window) {
        const double k = 2 * std::cos(2 * std::numbers::pi * 2600 / 44100);
        double s1 = 0, s2 = 0;
        for (int i = 0; i < Window; ++i) {
            const double s0 = sound[at + std::size_t(i)] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        power.push_back(s1 * s1 + s2 * s2 - k * s1 * s2);
    }
    const double loud = *std::max_element(power.begin(), power.end()) / 4;
    std::vector<int> frames;
    for (std::size_t f = 0; f < power.size(); ++f)
        if (power[f] > loud && (f == 0 || power[f - 1] <= loud))
            frames.push_back(int(f));
    return frames;
}

class RecordingExport : public RecordingFolderTest {};

TEST_F(RecordingExport, ARecoveredRecordingShowsItsPointerAndExportsItsClicks) {
    auto project = Recovered(RecordingFolder(true));
    std::int32_t w = 0, h = 0;
    project->GetProjectSize(w, h);
    EXPECT_EQ(QSize(w, h), QSize(Width, Height)) << "the project takes the recording's size";
    TRObject* recording = OnlyRecording(*project);
    ASSERT_TRUE(recording);
    EXPECT_EQ(project->Objects().size(), 1u) << "the recording took the system sound";
    EXPECT_TRUE(recording->HasAudio());
    EXPECT_EQ(recording->TimeEnd(), Frames * FrameMs);
    EXPECT_TRUE(recording->CursorName().endsWith("_screen.tcf"));
    EXPECT_TRUE(recording->AudioName().endsWith("_sound.m4a"));
    ExpectPictureAndPointer(Frame(*project, 100), Frame(*project, 600), true);

    const QString file = dir_.filePath("recording.qmb");
    ASSERT_EQ(project->SaveToFile(file), QString());
    auto reopened = std::make_unique<TRProject>();
    ASSERT_EQ(reopened->OpenFromFile(file), QString());
    ASSERT_TRUE(OnlyRecording(*reopened));
    ExpectPictureAndPointer(Frame(*reopened, 100), Frame(*reopened, 600), true);

    // The export draws the recording's transitions; these checks are about the pointer over the
    // picture, so the recording comes in and goes out without them.
    recording->TrIn()->SetChecked(false);
    recording->TrOut()->SetChecked(false);
    ASSERT_TRUE(QDir(dir_.path()).mkpath("out"));
    TRProjectExportOptions& options = project->ExportOptions();
    options.FilePath = dir_.filePath("out") + '/';
    options.FileName = QStringLiteral("recording.mp4");
    exporttest::RecordingReporter reporter;
    const TRExportOutcome outcome = ExportProjectToFile(project.get(), reporter);
    ASSERT_TRUE(outcome.Delivered) << ExportError.toStdString();
    EXPECT_EQ(exporttest::Probe(outcome.File, {"stream=width", "height"}), "64,48");
    // Pictures in grey: the pointer (yellow, about 226) over the dark first half (about 22)
    // and the green second half (about 127).
    const QList<QByteArray> pictures = exporttest::DecodePictures(outcome.File, Width, Height, 30);
    ASSERT_GE(pictures.size(), 22);
    const auto grey = [&](int frame, int x, int y) {
        return int(uint8_t(pictures[frame][y * Width + x]));
    };
    EXPECT_GT(grey(3, 14, 14), 180);
    EXPECT_LT(grey(3, 50, 40), 60);
    EXPECT_GT(grey(18, 43, 33), 180);
    EXPECT_NEAR(grey(18, 14, 14), 127, 25);
    // A click at 400 ms (frame 12) and 700 ms (frame 21) over the recording's own 300 Hz tone.
    const std::vector<int16_t> sound = exporttest::DecodeSound(outcome.File);
    EXPECT_EQ(ClickFrames(sound), (std::vector<int>{12, 21}));
    ASSERT_GT(sound.size(), 10u * 1470);
    EXPECT_NEAR(signals::dominantFrequency(sound.data() + 2 * 1470, 8 * 1470, 1, 44100, 100, 1000),
                300, 3);
}

TEST_F(RecordingExport, WithoutACursorTrackTheRecordingHasNoPointer) {
    auto project = Recovered(RecordingFolder(false));
    TRObject* recording = OnlyRecording(*project);
    ASSERT_TRUE(recording);
    EXPECT_TRUE(recording->CursorName().isEmpty());
    ExpectPictureAndPointer(Frame(*project, 100), Frame(*project, 600), false);
}

// A take whose record of taken tracks is a second name of a file elsewhere (a hard link) does
// not load: its tracks cannot be noted under the names a load gives them. The recovery says why,
// the file elsewhere keeps its bytes and the track stays as the recorder left it.
TEST_F(RecordingExport, ATakeWhoseRecordIsAHardLinkSaysWhyItDoesNotLoad) {
    const QString folder = NewProjectTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    const fixtures::ToneSpec tone{"ipod", "aac", 44100, 2, 1.0, 300, 0.1, false};
    fixtures::writeTone(folder + "mic.m4a", tone);
    const QString elsewhere = dir_.filePath("elsewhere.txt");
    recording::WriteBytes(elsewhere, "the user's file");
    ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(),
                     QFile::encodeName(folder + TakenTracksFileName()).constData()),
              0);
    auto project = std::make_unique<TRProject>();
    EXPECT_EQ(project->OpenFromFile(folder).toStdString(),
              "Recovering error!\rThe folder holds taken tracks.txt, which is also a file "
              "elsewhere (a hard link): the names of the take's tracks cannot be noted in it.");
    QFile file(elsewhere);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "the user's file");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"mic.m4a", "taken tracks.txt"}));
}

// A killed recording's screen track may not open while its sound does: the sound comes back as
// a clip of its own in a project of the new project's size, and the screen's tracks stay under
// their recorder names for a later recovery. With nothing that loads, the recovery fails and
// leaves every track as it was; a recording of the voice alone comes back as its clip.
TEST_F(RecordingExport, EveryTrackThatLoadsComesBackAndTheOthersStayForALaterRecovery) {
    const struct {
        const char* why;
        bool screen, sound, voice;
        const char* clip; // the one clip recovered; null: the recovery fails
    } cases[] = {
        {"a damaged screen beside the system sound", true, true, false, "Sound "},
        {"a damaged screen alone", true, false, false, nullptr},
        {"the voice alone", false, false, true, "Voice "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString folder = NewProjectTempFolder();
        ASSERT_FALSE(folder.isEmpty());
        if (c.screen) {
            recording::WriteBytes(folder + "screen.tvf", "damaged");
            recording::WriteBytes(folder + "screen.tcf", recording::CursorTrack({}, Samples));
        }
        const fixtures::ToneSpec tone{"ipod", "aac", 44100, 2, 1.0, 300, 0.1, false};
        if (c.sound)
            fixtures::writeTone(folder + "sound.m4a", tone);
        if (c.voice)
            fixtures::writeTone(folder + "mic.m4a", tone);
        auto project = std::make_unique<TRProject>();
        const QString error = project->OpenFromFile(folder);
        if (c.screen) {
            EXPECT_EQ(QDir(folder).entryList({"*screen*"}, QDir::Files),
                      (QStringList{"screen.tcf", "screen.tvf"}));
        }
        if (!c.clip) {
            EXPECT_EQ(error, QStringLiteral("Recovering error!"));
            continue;
        }
        ASSERT_EQ(error, QString());
        ASSERT_EQ(project->Objects().size(), 1u);
        const TRObject& clip = *project->Objects().front();
        EXPECT_EQ(clip.ObjectType(), otAudio);
        EXPECT_TRUE(clip.ObjectName().startsWith(c.clip)) << clip.ObjectName().toStdString();
        EXPECT_NEAR(clip.TimeEnd() - clip.TimeStart(), 1000, 50);
        std::int32_t w = 0, h = 0;
        project->GetProjectSize(w, h);
        EXPECT_EQ(QSize(w, h), QSize(1280, 720));
        EXPECT_EQ(project->RecordedTracks().Screen, c.screen);
    }
}

} // namespace
