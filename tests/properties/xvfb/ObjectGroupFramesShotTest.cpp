// The sound, caption, caption style, speech, click-area, video-action, keystroke,
// multi-selection and HTML marker frames in the dark style on the X server, opened, compared
// with golden images that were looked at.
#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropAudio.h"
#include "objects/URPropAudioTTS.h"
#include "objects/URPropCaption.h"
#include "objects/URPropInteractivity.h"
#include "objects/URPropKeystroke.h"
#include "objects/URPropVideoAction.h"
#include "objects/kinds/URKindsRegistry.h"
#include "properties/ui/UFramePropAudio.h"
#include "properties/ui/UFramePropAudioTTS.h"
#include "properties/ui/UFramePropCaption.h"
#include "properties/ui/UFramePropClosedCaptioning.h"
#include "properties/ui/UFramePropInteractivity.h"
#include "properties/ui/UFramePropKeystroke.h"
#include "properties/ui/UFramePropMultiSelect.h"
#include "properties/ui/UFramePropVideoAction.h"
#include "tests/properties/xvfb/FrameShot.h"
#include "tests/support/StyleScope.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Objects of several kinds are added to one project, given values and passed to Shoot with the
// frame for each group. This class makes that project the active one for code that asks the editor
// services, installing itself on construction and removing itself on destruction. The test
// declares it after the project, so the global pointer is cleared before the project goes away. A
// small clip class stands in for media with sound, letting the sound and speech panels be shot
// without loading a file.
class ShotServices : public TREditorServices {
public:
    explicit ShotServices(TRProject& project) : FProject(project) { InstallEditorServices(this); }
    ~ShotServices() override { InstallEditorServices(nullptr); }
    TRProject* ActiveProject() const override { return &FProject; }
    void RepaintScene() override {}

private:
    TRProject& FProject;
};

// A clip with sound whose loudest sample allows 150 %.
class LoudClip : public TRObject {
public:
    LoudClip(TRProject* project, TRObjectType type) : TRObject(project, type) {}
    // Reports sound without any media behind it. The plain video in the test gives the opposite
    // case, a sound panel that is disabled.
    bool HasAudio() const override { return true; }
    // The limit is a percentage while the group's volume is a factor, so 1.75 means 175 and
    // exceeds 150.
    std::int32_t GetMaxGainVolume() const override { return 150; }
};

TEST(ObjectGroupFramesShotTest, TheFramesInTheDarkStyle) {
    SetDefaultSettings(SettingsRecord);
    // Both registrations come before any object is added, since AddObjectOfType creates objects by
    // their kind.
    RegisterEngineKinds();
    RegisterDrawableKinds();
    StyleScope style;
    TRProject project;
    ShotServices services(project);
    TRObject* video = project.AddObjectOfType(otVideo);
    TRObject* caption = project.AddObjectOfType(otCaption);
    TRObject* image = project.AddObjectOfType(otImage);
    TRObject* action = project.AddObjectOfType(otVideoAction);
    TRObject* badge = project.AddObjectOfType(otKeystroke);
    image->SetObjectName("Intro");
    image->SetMarker(true);

    // A video without sound: the panel disabled and closed.
    TFramePropAudio silentFrame;
    Shoot(silentFrame, video, video->AudioV(), "audio_frame_silent.png");
    // A clip with sound at 175 %, above what its loudest sample allows: the bar is red.
    TRObject* clip = project.AddObject(std::make_unique<LoudClip>(&project, otAudio));
    auto* volume = clip->Get<TRPropAudio>(ptAudio);
    volume->FVolume = 1.75f;
    volume->FFadeIN = 500;
    TFramePropAudio audioFrame;
    Shoot(audioFrame, clip, volume, "audio_frame.png");

    auto* text = caption->Get<TRPropCaption>(ptCaption);
    text->FCaption = "Welcome to the tour\r\nof the new editor";
    text->FTTS = true;
    TFramePropCaption captionFrame;
    Shoot(captionFrame, caption, text, "caption_frame.png");

    TFramePropClosedCaptioning styleFrame;
    // This group belongs to the project and not to one of its objects, so the project itself is
    // passed as the object. The multi-selection frame below does the same.
    Shoot(styleFrame, &project, project.GetProperty(ptClosedCaptioning, true),
          "closed_captioning_frame.png");

    auto* click = image->Get<TRPropInteractivity>(ptInteractivity);
    click->SetChecked(true);
    click->FAction = 2;
    // A marker is named by object type and id, so the target has to be in the project already.
    // Here the image points to itself, having been made a marker above.
    click->FMarker = {otImage, image->ObjectId()};
    TFramePropInteractivity clickFrame;
    Shoot(clickFrame, image, click, "interactivity_frame.png");

    auto* jump = action->Get<TRPropVideoAction>(ptVideoAction);
    jump->FAction = 3;
    jump->FURL = "https://example.test/next";
    TFramePropVideoAction actionFrame;
    Shoot(actionFrame, action, jump, "video_action_frame.png");

    auto* keys = badge->Get<TRPropKeystroke>(ptKeystroke);
    keys->FSoundEffect = true;
    TFramePropKeystroke keysFrame;
    Shoot(keysFrame, badge, keys, "keystroke_frame.png");

    TFramePropMultiSelect selectionFrame;
    Shoot(selectionFrame, &project, project.GetProperty(ptMultiSelect, true),
          "multi_select_frame.png");

    TFramePropHTMLMarker markerFrame;
    // There is no group for this frame: Shoot skips the expanding when given null, and the frame
    // works from the image alone.
    Shoot(markerFrame, image, nullptr, "html_marker_frame.png");

    TRObject* spoken = project.AddObject(std::make_unique<LoudClip>(&project, otAudioTTS));
    TFramePropAudioTTS speechFrame;
    Shoot(speechFrame, spoken, spoken->Get<TRPropAudioTTS>(ptAudioTTS), "speech_frame.png");
}

} // namespace
