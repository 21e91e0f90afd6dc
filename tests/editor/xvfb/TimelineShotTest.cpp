// The editor on the X server with clips on several tracks and a rotated image selected: the
// timeline shows its ruler, tracks, clips, playhead and End in the dark style; a loud sound's
// clip shows its waveform, shaped by its fades. The pictures are kept with TAVRIN_GALLERY_DIR
// for looking at.
#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "core/URSettings.h"
#include "core/ui/URStyle.h"
#include "editor/ui/UEditor.h"
#include "media/UAudioWaveForm.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropAudio.h"
#include "objects/URPropPlacement.h"
#include "objects/kinds/URAudio.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/editor/TimelineTestSupport.h"
#include "tests/editor/xvfb/EditorShotWindow.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StyleScope.h"
#include "tests/support/audio/AudioFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(TimelineShot, ClipsOnSeveralTracksAndARotatedImageSelected) {
    QTemporaryDir dir;
    const SettingsTestScope settings(dir);
    RegisterEngineKinds();
    StyleScope style;
    SceneContextScope scene;
    TEditor editor;
    editor.resize(1320, 780);
    auto owned = std::make_unique<TRProject>();
    TRProject* project = owned.get();
    project->SetObjectName("Product Demo");
    project->SetProjectSize(1280, 720);
    project->SetTimeEnd(9000);
    editor.AddProject(std::move(owned));
    const struct {
        TRObjectType Type;
        const char* Name;
        int Track, Start, End;
    } clips[] = {{otImage, "Screenshot.png", 0, 0, 6000},
                 {otShape, "Callout", 1, 1500, 4500},
                 {otText, "Title", 2, 500, 3000},
                 {otShape, "Arrow", 2, 4000, 7000},
                 {otShape, "Highlight", 3, 2500, 8500}};
    TRObject* image = nullptr;
    for (const auto& c : clips) {
        TRObject* clip = project->AddObject(CreateObjectOfType(project, c.Type));
        clip->SetObjectName(c.Name);
        clip->SetTrack(c.Track);
        clip->SetTimeStartField(c.Start);
        clip->SetTimeEnd(c.End);
        clip->TrIn()->SetChecked(c.Track == 1);
        clip->TrIn()->FDuration = 500;
        image = image ? image : clip;
    }
    auto* placement = image->Get<TRPropPlacement>(ptPlacement, true);
    placement->FSize = placement->FOriginalSize = QSizeF(960, 540);
    placement->FRotationZ = 15;
    editor.ClickProject(1);
    editor.SetSelectedObject(image, true);
    editor.SetPlayHead(2000);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    WaitForAnimations();
    const QImage shot = editor.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = qEnvironmentVariable("TAVRIN_GALLERY_DIR");
    if (!folder.isEmpty())
        shot.save(QDir(folder).filePath("editor_timeline.png"));
    // The timeline's own colours: the tracks, and the playhead's highlight at 2000 ms.
    const QPoint origin = editor.Timeline.mapTo(&editor, QPoint(0, 0));
    const TRTimeline& t = editor.Timeline;
    const int playheadX = origin.x() + t.LeftSpace + 240;
    EXPECT_EQ(shot.pixelColor(playheadX, origin.y() + 5).green(), 150) << "playhead handle";
    EXPECT_EQ(shot.pixelColor(origin.x() + t.LeftSpace + 745, origin.y() + 45),
              QColor(0x20, 0x26, 0x2F))
        << "an empty track";
}

// The waveform's fill: the button text at 20 % over the clip's body (the button face).
QColor WaveOverBody() {
    const QColor text(TRStyleColors::Text), face(TRStyleColors::ButtonFace);
    const auto mix = [](int top, int under) { return int(std::lround(top * 0.2 + under * 0.8)); };
    return QColor(mix(text.red(), face.red()), mix(text.green(), face.green()),
                  mix(text.blue(), face.blue()));
}

bool Near(const QColor& got, const QColor& expected) {
    return std::abs(got.red() - expected.red()) <= 4 &&
           std::abs(got.green() - expected.green()) <= 4 &&
           std::abs(got.blue() - expected.blue()) <= 4;
}

TEST(TimelineShot, ALoudSoundShowsItsWaveformShapedByItsFades) {
    RegisterDrawableKinds();
    EditorShotWindow window;
    SceneContextScope scene;
    TEditor& editor = window.Editor;
    auto owned = std::make_unique<TRProject>();
    TRProject* project = owned.get();
    project->SetObjectName("Loud");
    project->SetTimeEnd(4000);
    project->InterfaceOptions.Timeline_TrackHeight = 50; // room for the profile under the caption
    // A 4-second tone at -4 dBFS: every 1/60-s peak is 63 % of full scale.
    fixtures::writeTone(project->TempFolder + "loud.wav",
                        {"wav", "pcm_s16le", 44100, 2, 4.0, 440, std::pow(10.0, -4 / 20.0)});
    auto* clip = static_cast<TRAudio*>(project->AddObject(CreateObjectOfType(project, otAudio)));
    clip->SetObjectName("S");
    clip->SetTimeStartField(0);
    ASSERT_TRUE(clip->LoadMediaEx("loud.wav"));
    clip->SetTimeEnd(4000);
    auto* volume = clip->Get<TRPropAudio>(ptAudio);
    volume->FFadeIN = 1000;
    volume->FFadeOUT = 1000;
    editor.AddProject(std::move(owned));
    editor.ClickProject(1);
    ASSERT_TRUE(window.Show());
    TAudioWaveForm* waveform = clip->AudioTrack().WaveForm();
    ASSERT_NE(waveform, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waveform->Completed(); }, 30000));
    const std::vector<uint8_t>& data = waveform->Data();
    ASSERT_GE(data.size(), 239u);
    EXPECT_NEAR(data[120], 63, 2) << "the analysis of a -4 dBFS tone";

    editor.Timeline.repaint();
    const QImage shot = editor.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = qEnvironmentVariable("TAVRIN_GALLERY_DIR");
    if (!folder.isEmpty())
        shot.save(QDir(folder).filePath("editor_timeline_waveform.png"));
    const QPoint origin = editor.Timeline.mapTo(&editor, QPoint(0, 0));
    const QRectF box = clip->rectTimeline;
    ASSERT_EQ(editor.Timeline.PixelPS, 120) << "two columns per waveform sample";
    // The profile's geometry: sample i at x = left + 1 + 2i, rising from bottom - 3 by
    // (height - 6 + 1) x gain x peak / 100.
    const double left = box.left() + 1, top = box.top() + 3, bottom = box.bottom() - 3;
    const double height = bottom - top + 1;
    const QColor wave = WaveOverBody(), body(TRStyleColors::ButtonFace);
    const auto crest = [&](int i, double gain) {
        return bottom - height * gain * data[size_t(i)] / 100.0;
    };
    const auto pixel = [&](double x, double y) {
        return shot.pixelColor(origin.x() + int(std::floor(x)), origin.y() + int(std::floor(y)));
    };
    // Past the fade-in and before the fade-out the profile stands at the peak: filled below
    // the crest, the body above it.
    for (const int i : {80, 120, 160}) {
        SCOPED_TRACE(i);
        const double x = left + 2 * i, y = crest(i, 1.0);
        EXPECT_TRUE(Near(pixel(x, y + 4), wave)) << "under the crest";
        EXPECT_TRUE(Near(pixel(x, bottom - 2), wave)) << "at the bottom";
        EXPECT_TRUE(Near(pixel(x, y - 4), body)) << "above the crest";
    }
    // Halfway through each fade the profile is half as high: where the sustained sound is
    // filled, the fades leave the body.
    for (const int i : {30, 210}) {
        SCOPED_TRACE(i);
        const double x = left + 2 * i;
        const double half = crest(i, 0.5), full = crest(i, 1.0);
        EXPECT_TRUE(Near(pixel(x, half + 3), wave)) << "under the faded crest";
        EXPECT_TRUE(Near(pixel(x, (half + full) / 2 - 1), body)) << "above the faded crest";
    }
}

} // namespace
