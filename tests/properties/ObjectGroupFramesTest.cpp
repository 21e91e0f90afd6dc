// The frames of a clip's sound and of keystrokes: a shown group shows its values, a user change
// writes it with exactly one undo record of the frame's kind, and the warning colours of levels
// that would clip.
#include "FrameTestServices.h"
#include "core/IKAnimation.h"
#include "core/URProject.h"
#include "core/URProjectEdit.h"
#include "core/URSettings.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "media/UMFAudioResampler.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropAudio.h"
#include "objects/URPropAudioTTS.h"
#include "objects/URPropCaption.h"
#include "objects/URPropClosedCaptioning.h"
#include "objects/URPropInteractivity.h"
#include "objects/URPropKeystroke.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropVideoAction.h"
#include "objects/URSpeechEditor.h"
#include "objects/kinds/URAudio.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URMediaHooks.h"
#include "properties/ui/UFramePropAction.h"
#include "properties/ui/UFramePropAudio.h"
#include "properties/ui/UFramePropAudioTTS.h"
#include "properties/ui/UFramePropCaption.h"
#include "properties/ui/UFramePropClosedCaptioning.h"
#include "properties/ui/UFramePropInteractivity.h"
#include "properties/ui/UFramePropKeystroke.h"
#include "properties/ui/UFramePropMultiSelect.h"
#include "properties/ui/UFramePropVideoAction.h"
#include "tests/support/EnvironmentScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A clip whose sound, loudest sample and loudness the test sets.
class SoundClip : public TRObject {
public:
    explicit SoundClip(TRProject* project) : TRObject(project, otAudio) {}
    bool HasAudio() const override { return sound; }
    // The default loudness of -70 is not above -70, so a fresh clip counts as not measured and
    // cannot be normalised. A test that needs normalising has to raise the field first, for
    // example to -20.
    bool CanUseLoudness() const override { return loudness > -70; }
    float GetLoudness() const override { return loudness; }
    std::int32_t GetMaxGainVolume() const override { return maxGain; }

    bool sound = true;
    float loudness = -70;
    std::int32_t maxGain = 200;
};

// Fixture for the frame tests: one project in a temporary folder, a clock that the tests move by
// hand, and services that count what the frames ask of the editor. The clock, the services and the
// registered kinds are global, so SetUp installs them for each test and TearDown takes the clock
// and the services away again.
class ObjectGroupFrames : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
        RegisterDrawableKinds();
        // The clock reads now_, so animations advance only when a test adds to now_ and ticks. The
        // lambda holds this, so it must be removed before the fixture is destroyed.
        IKSetClock([this] { return now_; });
        services_.project = &project_;
        InstallEditorServices(&services_);
        // The editor's projects always have their own folder (the tests set up no temporary
        // root, so the project could not make one).
        project_.TempFolder = folder_.path() + QLatin1Char('/');
        // The history starts after the folder is set. Tests that arrange more objects and want
        // undo to stop at that arrangement call it again.
        project_.History_Init();
    }
    void TearDown() override {
        // One last tick at a later time runs while the services and the clock are still installed,
        // so that animations still pending can move on before both are taken away.
        now_ += 1;
        IKAnimationTick();
        InstallEditorServices(nullptr);
        IKSetClock(nullptr);
    }
    SoundClip* AddClip() {
        // The project takes ownership and the caller gets a borrowed pointer. The cast holds
        // because the object handed over is a SoundClip.
        return static_cast<SoundClip*>(project_.AddObject(std::make_unique<SoundClip>(&project_)));
    }
    // Brings a frame to the state a user would see: built, shown, loaded, then ticked once at a
    // later time so that the animations started by loading have moved on before the checks. The
    // object may be the project itself, and the group may be null for a frame that shows none.
    template <class Frame> void Show(Frame& frame, TRObject* object, TRPropBase* group) {
        frame.Init();
        frame.show();
        frame.ShowProperties(object, group);
        now_ += 1;
        IKAnimationTick();
    }
    std::size_t Records() { return project_.History().Records().size(); }
    // Needs at least one record, as back() on an empty list is undefined. Tests therefore ask for
    // it after a change that recorded something.
    TUndoType LastType() { return project_.History().Records().back().UType; }
    // The warning colour is read from a dynamic property of the track bar. A property that was
    // never set gives an invalid QVariant, which also reads as false.
    static bool Warning(TRGPEditEx* editor) {
        return editor->TrackBar()->property("warning").toBool();
    }

    // The settings and the groups of the objects library are in place before the project is
    // made, so that its own groups (the caption style) are the library's.
    struct Registered {
        // Runs while the fixture's members are being built, which is before SetUp. Members are
        // built in the order of their declaration, so registered_ has to stay above project_.
        Registered() {
            SetDefaultSettings(SettingsRecord);
            RegisterEngineKinds();
            RegisterDrawableKinds();
        }
    } registered_;
    double now_ = 10.0;
    TestServices services_;
    // Declared before project_, so it is destroyed after it: the folder still exists while the
    // project is being torn down.
    QTemporaryDir folder_;
    TRProject project_;
};

TEST_F(ObjectGroupFrames, VolumeShowsTheGroupAndWritesOneAudioRecord) {
    SoundClip* clip = AddClip();
    TRPropAudio group;
    group.FFadeIN = 500;
    // The group stores the volume as a factor and the editor shows per cent, so 1.5 appears as
    // 150.
    group.FVolume = 1.5f;
    TFramePropAudio frame;
    Show(frame, clip, &group);
    EXPECT_TRUE(frame.Panel()->isEnabled());
    EXPECT_EQ(frame.Editor("edFadeIn")->Value(), 500);
    EXPECT_EQ(frame.Editor("edVolume")->Value(), 150);
    EXPECT_TRUE(frame.Editor("edVolume")->isVisibleTo(&frame));
    EXPECT_FALSE(frame.Editor("edLoudness")->isVisibleTo(&frame));
    // Not measured yet: no normalising.
    EXPECT_FALSE(frame.NormalizeBox()->isEnabled());

    const auto before = Records();
    // Only the fade is edited. The volume must come through the write as exactly 1.5, although the
    // user sees it as 150.
    frame.Editor("edFadeout")->Edit()->setValue(1000);
    EXPECT_EQ(group.FFadeOUT, 1000);
    EXPECT_EQ(group.FVolume, 1.5f);
    // A fatal check, since LastType below only says something about this edit if the edit added
    // the last record.
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoAudio);
    EXPECT_GE(services_.repaints, 1);
}

TEST_F(ObjectGroupFrames, WithoutSoundThePanelIsDisabledAndCollapsed) {
    SoundClip* clip = AddClip();
    clip->sound = false;
    TRPropAudio group;
    // A volume other than the usual one shows whether loading a disabled panel writes anything
    // back: the stored factor must still be the same float afterwards.
    group.FVolume = 0.3f;
    TFramePropAudio frame;
    Show(frame, clip, &group);
    EXPECT_FALSE(frame.Panel()->isEnabled());
    EXPECT_FALSE(frame.Panel()->Expanded());
    EXPECT_EQ(group.FVolume, 0.3f);
    // The panel collapses only on screen. The group keeps its own expanded state, so it is not
    // lost for want of sound.
    EXPECT_TRUE(group.Expanded());
}

// Loudest sample 50 of 100 allows 9800 / 50 = 196 %.
TEST_F(ObjectGroupFrames, AVolumeAboveTheMaximumGainIsRed) {
    SoundClip* clip = AddClip();
    clip->maxGain = 196;
    TRPropAudio group;
    TFramePropAudio frame;
    Show(frame, clip, &group);
    TRGPEditEx* volume = frame.Editor("edVolume");
    struct Case {
        double Value;
        bool Red;
    };
    // The limit itself is still allowed: 196 is not red and 197 is. The values alternate between
    // red and not red, so each step has to change the colour, and a warning that is set but not
    // cleared again would show up.
    for (const Case c : {Case{200, true}, Case{196, false}, Case{197, true}, Case{100, false}}) {
        volume->Edit()->setValue(c.Value);
        EXPECT_EQ(Warning(volume), c.Red) << c.Value;
    }
}

// At -20 LUFS and a maximum gain of 200 % the limit is -20 + 20 log10(2) = -13.98 LUFS.
TEST_F(ObjectGroupFrames, NormalisingShowsTheLoudnessAndColoursItAgainstTheLimit) {
    SoundClip* clip = AddClip();
    clip->loudness = -20;
    clip->maxGain = 200;
    TRPropAudio group;
    group.FNormalizeLoudness = true;
    // Just under the limit: -14 is below -13.98, so there is no warning yet. The later value of
    // -10 is almost 4 above the limit and must turn red.
    group.FLoudness = -14;
    TFramePropAudio frame;
    Show(frame, clip, &group);
    EXPECT_TRUE(frame.NormalizeBox()->isEnabled());
    TRGPEditEx* loudness = frame.Editor("edLoudness");
    EXPECT_TRUE(loudness->isVisibleTo(&frame));
    EXPECT_FALSE(frame.Editor("edVolume")->isVisibleTo(&frame));
    EXPECT_FALSE(Warning(loudness));
    loudness->Edit()->setValue(-10);
    EXPECT_TRUE(Warning(loudness));
    EXPECT_EQ(group.FLoudness, -10);

    // Switching normalising off swaps the two level editors. The loudness last entered, -10, stays
    // in the group although its editor is now hidden.
    frame.NormalizeBox()->click();
    EXPECT_FALSE(group.FNormalizeLoudness);
    EXPECT_TRUE(frame.Editor("edVolume")->isVisibleTo(&frame));
    EXPECT_FALSE(loudness->isVisibleTo(&frame));
    EXPECT_EQ(group.FLoudness, -10);
    EXPECT_EQ(LastType(), undoAudio);
}

// "2000 ms" needs a wider edit than "100 %": the level's track bar still starts and ends with
// the fades' bars, with normalising off and on.
TEST_F(ObjectGroupFrames, TheLevelAndFadeTrackBarsLineUp) {
    SoundClip* clip = AddClip();
    // Raises the loudness above -70. Without it the normalise box would stay disabled, the click
    // in the loop would do nothing, and the second pass could not show the loudness editor.
    clip->loudness = -20;
    TRPropAudio group;
    TFramePropAudio frame;
    Show(frame, clip, &group);
    frame.resize(451, frame.height());
    // The bars lie inside different editors, so their own positions cannot be compared. Mapping
    // each one to the frame puts them all into the same coordinates.
    const auto track = [&frame](const char* name) {
        const QSlider* bar = frame.Editor(name)->TrackBar();
        return QRect(bar->mapTo(&frame, QPoint(0, 0)), bar->size());
    };
    for (const bool normalise : {false, true}) {
        // Clicks only if the box is not yet in the wanted state, so the loop does not depend on
        // the group's default.
        if (frame.NormalizeBox()->isChecked() != normalise)
            frame.NormalizeBox()->click();
        const char* level = normalise ? "edLoudness" : "edVolume";
        ASSERT_TRUE(frame.Editor(level)->isVisibleTo(&frame));
        for (const char* fade : {"edFadeIn", "edFadeout"}) {
            // Both ends are compared, because bars that start together could still differ in
            // length when the edits beside them have different widths.
            EXPECT_EQ(track(level).left(), track(fade).left()) << level << " " << fade;
            EXPECT_EQ(track(level).right(), track(fade).right()) << level << " " << fade;
        }
    }
}

TEST_F(ObjectGroupFrames, KeystrokeTakesPressedKeysAndIgnoresOthers) {
    TRObject* badge = project_.AddObjectOfType(otKeystroke);
    auto* group = badge->Get<TRPropKeystroke>(ptKeystroke);
    ASSERT_NE(group, nullptr);
    // A style that the combo does not offer, to tell apart what is shown from what is stored.
    group->FStyle = "Fancy";
    TFramePropKeystroke frame;
    Show(frame, badge, group);
    EXPECT_EQ(frame.KeysEdit()->text(), "Ctrl + K");
    // A style none of the four shows the first and stays stored until a change.
    EXPECT_EQ(frame.StyleCombo()->currentText(), "Classic");
    EXPECT_EQ(group->FStyle, "Fancy");
    EXPECT_FALSE(frame.Editor("lsoundVolume")->isEnabled());

    const auto before = Records();
    // Ctrl with a semicolon is a key the field does not take. Nothing may be recorded and the
    // stored key must stay 75, the code of the letter K.
    QTest::keyClick(frame.KeysEdit(), Qt::Key_Semicolon, Qt::ControlModifier);
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(std::uint32_t(group->FKeys.vk), 75u);

    QTest::keyClick(frame.KeysEdit(), Qt::Key_P, Qt::ShiftModifier | Qt::AltModifier);
    // The modifiers are bits as in the Windows hot key flags: Alt is 1, Ctrl 2 and Shift 4, so
    // Shift with Alt gives 5. The key code of a letter is its capital's ASCII code, so P is 80.
    EXPECT_EQ(std::uint32_t(group->FKeys.fsModifiers), 5u);
    EXPECT_EQ(std::uint32_t(group->FKeys.vk), 80u);
    EXPECT_EQ(frame.KeysEdit()->text(), "Shift + Alt + P");
    // A change writes the frame's other values along with the keys, so the style shown in the
    // combo now replaces the unknown one that was stored.
    EXPECT_EQ(group->FStyle, "Classic");
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoKeystroke);

    frame.SoundBox()->click();
    EXPECT_TRUE(group->FSoundEffect);
    EXPECT_TRUE(frame.Editor("lsoundVolume")->isEnabled());
    // Switching the sound on writes the group a second time and must not bring back the earlier
    // keys.
    EXPECT_EQ(std::uint32_t(group->FKeys.vk), 80u);
}

// Ctrl+C in the field becomes the badge's keys; a window shortcut on it does not run.
TEST_F(ObjectGroupFrames, KeystrokeFieldCapturesShortcuts) {
    TRObject* badge = project_.AddObjectOfType(otKeystroke);
    auto* group = badge->Get<TRPropKeystroke>(ptKeystroke);
    TFramePropKeystroke frame;
    Show(frame, badge, group);
    int copies = 0;
    // Qt offers a key to the focused widget as a shortcut override before it runs a shortcut. The
    // field has to accept that offer, otherwise this shortcut would take Ctrl+C and the field
    // would never see it.
    QShortcut copy(QKeySequence::Copy, &frame);
    QObject::connect(&copy, &QShortcut::activated, [&copies] { ++copies; });
    // A window shortcut runs only in the active window. The window is activated and the field
    // focused so that a count of zero comes from the field and not from an inactive window.
    frame.activateWindow();
    frame.KeysEdit()->setFocus();
    QTest::keyClick(frame.KeysEdit(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(std::uint32_t(group->FKeys.fsModifiers), 2u);
    EXPECT_EQ(std::uint32_t(group->FKeys.vk), 67u);
    EXPECT_EQ(frame.KeysEdit()->text(), "Ctrl + C");
}

// The speech editor's stand-in: confirms a speech of `Milliseconds` (8 kHz mono PCM) with new
// settings, or an unreadable file, or cancels.
class SpeechStandIn : public TRSpeechEditor {
public:
    // Becomes the global speech editor for as long as it lives, and the destructor removes it. Two
    // of them at once would get in each other's way, since the first one destroyed uninstalls
    // whichever is set.
    SpeechStandIn() { InstallSpeechEditor(this); }
    ~SpeechStandIn() override { InstallSpeechEditor(nullptr); }
    bool ExecuteEdit(const QString& workFile, bool readOnly, QString& text,
                     TRSpeechSettings& settings) override {
        // The call is noted before any early return, so cancelled runs count as well.
        ++Calls;
        ReadOnly = readOnly;
        // Must be read before the file is opened for writing, because opening creates it. It tells
        // whether the caller had put the current speech into the work file.
        HadCurrent = QFile::exists(workFile);
        if (Cancel)
            return false;
        QFile file(workFile);
        file.open(QIODevice::WriteOnly);
        // Still reports a confirmed edit, but leaves the text and the settings alone. The caller
        // can only find out from the file itself that there is no speech in it.
        if (Unreadable) {
            file.write("not a sound at all");
            return true;
        }
        // The header is written once to take its place in front of the samples and again after
        // them, when the length of the data is known.
        WriteWavHeader(TWaveFormat::Pcm16(8000, 1), file);
        // At 8000 samples a second and 2 bytes a sample, one millisecond takes 16 bytes, so 1500
        // ms are 24000 bytes. Zero samples are silence, which is enough because only the length
        // matters here.
        file.write(QByteArray(Milliseconds * 16, '\0'));
        WriteWavHeader(TWaveFormat::Pcm16(8000, 1), file);
        // Closed before the hook runs, so the whole speech is on disk when a test changes the
        // folder under it.
        file.close();
        if (AfterMade)
            AfterMade();
        // In read-only mode the text is left as it came, which is how a caption keeps its own text
        // while a speech clip receives the new one.
        if (!readOnly)
            text = NewText;
        // The groups start with 0 here, so a 1 found in a group later proves that the confirmed
        // settings were taken over.
        settings.API = 1;
        return true;
    }
    // The inspector only edits speech that exists.
    bool ExecuteNew(const QString&, QString&) override {
        ADD_FAILURE() << "a new speech was asked for";
        return false;
    }

    int Milliseconds = 2000;
    // Runs once the speech is in the work file.
    std::function<void()> AfterMade;
    // Checked before Unreadable, so if both are set the run counts as cancelled and writes
    // nothing.
    bool Cancel = false;
    bool Unreadable = false;
    QString NewText = "spoken";
    int Calls = 0;
    bool ReadOnly = false;
    // ReadOnly and HadCurrent describe the latest call only, while Calls adds up over the whole
    // test.
    bool HadCurrent = false;
};

// The media error boxes shown while it lives.
class ShownMediaErrors {
public:
    ShownMediaErrors() {
        // The list is static and outlives each instance, so messages left by an earlier test are
        // dropped first.
        Shown().clear();
        InstallMediaErrorBox([](const QString& text) { Shown() << text; });
    }
    ~ShownMediaErrors() { InstallMediaErrorBox(nullptr); }
    // A copy would remove the error box in its destructor while the first instance still relies on
    // it.
    ShownMediaErrors(const ShownMediaErrors&) = delete;
    ShownMediaErrors& operator=(const ShownMediaErrors&) = delete;
    static QStringList& Shown() {
        static QStringList shown;
        return shown;
    }
};

// The project's folder (`folder`, no trailing '/') stops taking files once the speech editor
// has made the speech in it, in every way of the table; each time `edit` runs the speech flow,
// the user is told why the speech was not taken, and `expectUnchanged` checks the object.
void ExpectEveryFolderFailureTold(SpeechStandIn& speech, const QString& folder,
                                  const std::function<void()>& edit,
                                  const std::function<void()>& expectUnchanged) {
    // A sibling of the folder, so the rename stays within one parent directory and moves no data.
    // The link put in its place is removed again by mend, which deletes only the link and then
    // renames the real folder back.
    const QString aside = folder + "-aside";
    // Each row has a way to break the folder, the way to undo exactly that, and the reason the
    // user must read. Mending matters beyond the row itself, since later rows and the removal of
    // the temporary folder need it whole.
    const struct {
        const char* name;
        bool asUserOnly; // the superuser writes into a read-only folder all the same
        std::function<bool()> fail, mend;
        QString reason;
    } cases[] = {
        {"the folder is read-only", true,
         [&] { return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner); },
         [&] {
             return QFile::setPermissions(folder,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         },
         "Permission denied"},
        {"the folder is moved and a link to it stands at its name", false,
         [&] { return QDir().rename(folder, aside) && QFile::link(aside, folder); },
         [&] { return QFile::remove(folder) && QDir().rename(aside, folder); },
         "it is gone or no longer the project's own"},
    };
    // Lives through the whole loop, so every message raised by an edit lands in the list and no
    // real box opens.
    ShownMediaErrors errors;
    for (const auto& c : cases) {
        if (c.asUserOnly && geteuid() == 0)
            continue;
        SCOPED_TRACE(c.name);
        errors.Shown().clear();
        bool failed = false;
        // The folder is broken from inside the speech editor, after the file is complete. The flow
        // thus gets past making the speech and fails only when it takes the file into the project.
        speech.AfterMade = [&] { failed = c.fail(); };
        edit();
        // The hook refers to the local variables of this pass, so it must be gone before they are.
        speech.AfterMade = nullptr;
        // Also catches an edit that never reached the editor, as the hook is then not run and the
        // flag stays false.
        ASSERT_TRUE(failed);
        ASSERT_TRUE(c.mend());
        // Joining with a bar makes a second message visible as well: the comparison holds only if
        // exactly one box with this text was shown. The strings are converted so that a failure
        // prints them readably.
        EXPECT_EQ(errors.Shown().join("|").toStdString(),
                  ("The speech could not be made.\rCannot move tts.wav into the project's "
                   "folder (" +
                   c.reason + ").")
                      .toStdString());
        expectUnchanged();
    }
}

TEST_F(ObjectGroupFrames, CaptionTypingSilencesItTogglesDoNot) {
    TRObject* caption = project_.AddObjectOfType(otCaption);
    auto* group = caption->Get<TRPropCaption>(ptCaption);
    group->FCaption = "one\r\ntwo";
    group->FTTS = true;
    // Set by hand, with no sound behind it, so that the test can watch which changes clear the
    // flag.
    group->FTTSAudioOk = true;
    TFramePropCaption frame;
    Show(frame, caption, group);
    // The group stores lines with CRLF and the editor holds them with LF alone. The conversion
    // back is checked below, when a line is appended.
    EXPECT_EQ(frame.CaptionEdit()->toPlainText(), "one\ntwo");
    EXPECT_TRUE(frame.GenerateButton()->isEnabled());
    EXPECT_FALSE(frame.GenerateButton()->property("warning").toBool());

    const auto before = Records();
    // Neither the bold style nor the speech switch changes what would be spoken, so the finished
    // speech stays valid. Switching speech off only disables the button.
    frame.BoldButton()->click();
    frame.SpeechBox()->click();
    EXPECT_TRUE(group->FBold);
    EXPECT_FALSE(group->FTTS);
    EXPECT_TRUE(group->FTTSAudioOk);
    EXPECT_FALSE(frame.GenerateButton()->isEnabled());
    EXPECT_EQ(LastType(), undoCaption);
    EXPECT_GT(Records(), before);

    // Changing the words makes the speech out of date: the flag is cleared and the button warns,
    // even though speech is switched off at this point.
    frame.CaptionEdit()->appendPlainText("three");
    EXPECT_EQ(group->FCaption, "one\r\ntwo\r\nthree");
    EXPECT_FALSE(group->FTTSAudioOk);
    EXPECT_TRUE(frame.GenerateButton()->property("warning").toBool());
    EXPECT_EQ(LastType(), undoCaption);
}

class CaptionSpeech : public ObjectGroupFrames {
protected:
    // Adds a caption from 1000 to 3000 ms with speech switched on but not yet made. The order
    // matters: the history and the modified flag are reset after the caption is arranged and
    // before the frame shows it, so that what the tests see comes from the speech run.
    void SetUp() override {
        ObjectGroupFrames::SetUp();
        // The hook captures nothing and writes to a static list, which is why that list is cleared
        // here for each test.
        EditWarningHook = [](const QString& text) { Warnings().append(text); };
        Warnings().clear();
        caption_ = project_.AddObjectOfType(otCaption);
        caption_->SetTrack(3);
        caption_->SetTimeStartField(1000);
        caption_->SetTimeEnd(3000);
        group_ = caption_->Get<TRPropCaption>(ptCaption);
        group_->FTTS = true;
        project_.History_Init();
        project_.SetModified(false);
        Show(frame_, caption_, group_);
    }
    void TearDown() override {
        EditWarningHook = nullptr;
        ObjectGroupFrames::TearDown();
    }
    static QStringList& Warnings() {
        static QStringList warnings;
        return warnings;
    }
    // Compares with the values from SetUp, so it works only while a test leaves the caption's
    // times alone. A test that adds more objects has to reset the modified flag before it runs the
    // speech.
    void ExpectUnchanged() {
        EXPECT_FALSE(group_->FTTSAudioOk);
        EXPECT_EQ(group_->FTTSRecord.API, 0);
        EXPECT_TRUE(caption_->MediaName().isEmpty());
        EXPECT_EQ(caption_->TimeEnd(), 3000);
        EXPECT_FALSE(project_.Modified());
    }

    // Members of a derived fixture are destroyed before those of its base, and in reverse order.
    // The frame therefore goes first, then the speech editor, and only then the project they
    // worked on.
    SpeechStandIn speech_;
    TRObject* caption_ = nullptr;
    TRPropCaption* group_ = nullptr;
    TFramePropCaption frame_;
};

TEST_F(CaptionSpeech, ConfirmedSpeechIsInstalledAndUndoable) {
    ASSERT_FALSE(project_.TempFolder.isEmpty());
    // The caption starts at 1000 ms, so a speech of 1500 ms must move its end from 3000 to 2500.
    speech_.Milliseconds = 1500;
    frame_.GenerateButton()->click();
    EXPECT_EQ(speech_.Calls, 1);
    EXPECT_TRUE(speech_.ReadOnly);
    EXPECT_FALSE(speech_.HadCurrent);
    EXPECT_TRUE(group_->FTTSAudioOk);
    EXPECT_EQ(group_->FTTSRecord.API, 1);
    EXPECT_EQ(group_->FCaption, "Caption");
    ASSERT_FALSE(caption_->MediaName().isEmpty());
    // The media name is relative to the project's folder, and the file must really be there, not
    // just be named.
    EXPECT_TRUE(QFile::exists(project_.TempFolder + caption_->MediaName()));
    EXPECT_EQ(caption_->TimeEnd(), 2500);
    EXPECT_EQ(services_.nameUpdates, 1) << "the header's time frame shows the new length";
    EXPECT_TRUE(project_.Modified());
    EXPECT_FALSE(frame_.GenerateButton()->property("warning").toBool());
    EXPECT_EQ(LastType(), undoCaption);

    // The next run starts from the current speech.
    frame_.GenerateButton()->click();
    EXPECT_TRUE(speech_.HadCurrent);

    project_.History_Undo();
    // The group is fetched anew through the project after each undo and redo, because the objects
    // may have been rebuilt and group_ could then point to an old one. The caption is the
    // project's only object, so it is the last one.
    auto* undone = project_.Objects().back()->Get<TRPropCaption>(ptCaption);
    EXPECT_FALSE(undone->FTTSAudioOk);
    project_.History_Redo();
    auto* redone = project_.Objects().back()->Get<TRPropCaption>(ptCaption);
    EXPECT_TRUE(redone->FTTSAudioOk);
    EXPECT_EQ(redone->FTTSRecord.API, 1);
}

TEST_F(CaptionSpeech, SpeechTooLongForTheFreeSpaceChangesNothing) {
    TRObject* next = project_.AddObjectOfType(otCaption);
    next->SetTrack(3);
    // Leaves 2500 ms between the caption's start at 1000 and this neighbour on the same track. A
    // speech of 3000 ms would end at 4000 and run into it.
    next->SetTimeStartField(3500);
    next->SetTimeEnd(4000);
    // Adding the neighbour has modified the project, which ExpectUnchanged would otherwise take
    // for an effect of the speech.
    project_.SetModified(false);
    speech_.Milliseconds = 3000;
    const auto before = Records();
    frame_.GenerateButton()->click();
    EXPECT_EQ(Warnings().size(), 1);
    ExpectUnchanged();
    EXPECT_EQ(Records(), before);
}

TEST_F(CaptionSpeech, CancelOrAnUnreadableFileChangesNothing) {
    speech_.Cancel = true;
    frame_.GenerateButton()->click();
    ExpectUnchanged();
    speech_.Cancel = false;
    speech_.Unreadable = true;
    frame_.GenerateButton()->click();
    ExpectUnchanged();
    // Both runs must have reached the editor, otherwise an unchanged caption would prove nothing.
    EXPECT_EQ(speech_.Calls, 2);
    EXPECT_TRUE(Warnings().isEmpty());
}

// A speech made but not taken into the project's folder leaves the caption silent, its settings
// and times as they were, with no undo step, and the user is told why.
TEST_F(CaptionSpeech, ASpeechTheFolderCannotTakeChangesNothingAndIsTold) {
    const auto before = Records();
    ExpectEveryFolderFailureTold(
        speech_, folder_.path(), [&] { frame_.GenerateButton()->click(); },
        [&] {
            ExpectUnchanged();
            // The caption still has no speech, so its button must go on warning after the failed
            // attempt.
            EXPECT_TRUE(frame_.GenerateButton()->property("warning").toBool());
            EXPECT_EQ(Records(), before);
        });
}

TEST(MarkerListTest, ItemsShowMinutesAndSeconds) {
    EXPECT_EQ(MarkerItemText(0, "Beginning"), "[00:00] Beginning");
    EXPECT_EQ(MarkerItemText(75000, "Intro"), "[01:15] Intro");
    // Milliseconds are cut off, not rounded: 75999 ms is still 75 s, shown as 01:15.
    EXPECT_EQ(MarkerItemText(75999, "Intro"), "[01:15] Intro");
    // Minutes run on past 99 and never turn into hours: 6061000 ms is 6061 s, which is 101 minutes
    // and 1 second.
    EXPECT_EQ(MarkerItemText(6000000 + 61000, "Late"), "[101:01] Late");
}

TEST_F(ObjectGroupFrames, InteractivityListsMarkersAndShowsTheActionsRows) {
    TRObject* intro = project_.AddObjectOfType(otText);
    intro->SetObjectName("Intro");
    intro->SetTimeStartField(75000);
    intro->SetTimeEnd(80000);
    intro->SetMarker(true);
    project_.UpdateTimeEnd();
    TRObject* image = project_.AddObjectOfType(otImage);
    auto* group = image->Get<TRPropInteractivity>(ptInteractivity);
    ASSERT_NE(group, nullptr);
    group->SetChecked(true);
    group->FAction = 2;
    // A marker is stored as the type and id of the object it belongs to, not as a time or a
    // position in the list.
    group->FMarker = {otText, intro->ObjectId()};
    group->FURL = "https://kept.test/";
    TFramePropInteractivity frame;
    Show(frame, image, group);
    QComboBox* markers = frame.MarkerCombo();
    // The one marked object stands between the fixed entries for the beginning and the end. The
    // image is not marked, so it does not appear.
    ASSERT_EQ(markers->count(), 3);
    EXPECT_EQ(markers->itemText(0), "[00:00] Beginning");
    EXPECT_EQ(markers->itemText(1), "[01:15] Intro");
    EXPECT_EQ(markers->currentIndex(), 1);
    EXPECT_TRUE(markers->isVisibleTo(&frame));
    EXPECT_FALSE(frame.UrlEdit()->isVisibleTo(&frame));

    const auto before = Records();
    // The last entry is no object, so it is stored as a special key that does not depend on the
    // project's length.
    markers->setCurrentIndex(2); // End
    EXPECT_EQ(group->FMarker, TRMarkerKey::End());
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoInteractivity);

    frame.ActionCombo()->setCurrentIndex(1); // Continue: neither row, both values kept
    EXPECT_EQ(group->FAction, 1);
    EXPECT_FALSE(markers->isVisibleTo(&frame));
    EXPECT_FALSE(frame.UrlEdit()->isVisibleTo(&frame));
    EXPECT_EQ(group->FMarker, TRMarkerKey::End());
    EXPECT_EQ(group->FURL, "https://kept.test/");

    // A URL is kept as typed.
    frame.ActionCombo()->setCurrentIndex(3);
    EXPECT_TRUE(frame.UrlEdit()->isVisibleTo(&frame));
    // Umlauts and quotes must reach the group unchanged, without any escaping or encoding.
    frame.UrlEdit()->setText("https://ex.test/Grüße?a=\"b\"");
    EXPECT_EQ(group->FURL, "https://ex.test/Grüße?a=\"b\"");
}

// An unmarked object's key selects nothing and stays stored; the video action repaints the
// timeline.
TEST_F(ObjectGroupFrames, VideoActionKeepsAVanishedMarker) {
    struct TimelineServices : TestServices {
        void RepaintTimeline() override { ++timelines; }
        int timelines = 0;
    } services;
    services.project = &project_;
    // Takes the place of the fixture's services to count timeline repaints. The object is local to
    // this test, so the fixture's services have to be put back before it ends, as TearDown still
    // ticks the animations.
    InstallEditorServices(&services);
    TRObject* action = project_.AddObjectOfType(otVideoAction);
    auto* group = action->Get<TRPropVideoAction>(ptVideoAction);
    ASSERT_NE(group, nullptr);
    group->FAction = 2;
    // No object in the project has this key, so the combo finds no entry for it and selects
    // nothing.
    group->FMarker = {otShape, 1001};
    TFramePropVideoAction frame;
    Show(frame, action, group);
    EXPECT_EQ(frame.MarkerCombo()->currentIndex(), -1);
    EXPECT_EQ(frame.ActionCombo()->currentText(), "Go To Marker");
    // Changing another field writes the group while no marker is selected. The empty selection
    // must not overwrite the stored key.
    frame.WindowCombo()->setCurrentIndex(2);
    EXPECT_EQ(group->FWindow, 2);
    EXPECT_EQ(group->FMarker, (TRMarkerKey{otShape, 1001}));
    EXPECT_EQ(LastType(), undoVideoAction);
    EXPECT_GE(services.timelines, 1);
    InstallEditorServices(&services_);
}

// A fraction read from a file stays until a change stores whole pixels; a change is one undo
// step of the style.
TEST_F(ObjectGroupFrames, ClosedCaptioningKeepsAStoredOutlineUntilAChange) {
    // The caption style is a group of the project itself, so the project is also passed as the
    // shown object below.
    auto* style = project_.Get<TRPropClosedCaptioning>(ptClosedCaptioning);
    ASSERT_NE(style, nullptr);
    style->FOutlineSize = 2.9f;
    // Colours are stored with red in the lowest byte, the reverse of the usual RGB notation, so
    // this value has to reach the button as (255, 0, 0).
    style->FFontColor = 0x0000FF; // red
    style->FAlignmentH = 1;       // right
    TFramePropClosedCaptioning frame;
    Show(frame, &project_, style);
    EXPECT_EQ(frame.ColorButton(0)->Color(), QColor(255, 0, 0));
    // The buttons do not follow the stored numbers one to one: right is stored as 1 but sits on
    // button 2, while button 3 below stores 3.
    EXPECT_TRUE(frame.AlignButton(2)->isChecked());
    EXPECT_EQ(style->FOutlineSize, 2.9f);

    const auto before = Records();
    frame.AlignButton(3)->click();
    EXPECT_EQ(style->FAlignmentH, 3);
    // Any change writes the whole style, and the outline now goes through an editor of whole
    // pixels. The fraction is cut off, so 2.9 becomes 2 and not 3.
    EXPECT_EQ(style->FOutlineSize, 2.0f);
    EXPECT_EQ(style->FFontColor, 0x0000FFu);
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoClosedCaptioning);
}

TEST_F(ObjectGroupFrames, ClosedCaptioningImportNamesTheFailingLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("talk.srt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
               "2\r\n00:00:02,000 --> 00:00:03,000\r\nB\r\n\r\n"
               "3\r\n00:00:03,000 -> 00:00:04,000\r\nC\r\n\r\n");
    // Closed first, so that the import reads the complete text and not just what has left the
    // buffer.
    file.close();
    TFramePropClosedCaptioning frame;
    Show(frame, &project_, project_.GetProperty(ptClosedCaptioning, true));
    EXPECT_EQ(frame.ImportFile(path), "Cannot import talk.srt file.\rParse error at line 10.");
    int captions = 0;
    for (const auto& object : project_.Objects())
        captions += object->ObjectType() == otCaption;
    // The two captions before the broken line are kept, although the import reports an error.
    EXPECT_EQ(captions, 2);
}

// The Import dialog looks for captions in the first videos folder that exists, not where the
// last import of a clip or picture came from.
TEST_F(ObjectGroupFrames, ClosedCaptioningImportStartsInTheVideosFolder) {
    QTemporaryDir config, videos, lastImport;
    // Points the configuration at a temporary folder, so that noting the last import does not
    // touch the settings of whoever runs the tests.
    const EnvironmentScope configHome("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QFile clip(lastImport.filePath(QStringLiteral("clip.mp4")));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    NoteImportedFile(clip.fileName());
    // Makes sure the two places really differ: a dialog that used the last import's folder would
    // open there and fail the check at the end.
    ASSERT_EQ(ImportStartFolder(videos.path()), lastImport.path());
    // The settings are global, so they are saved here and put back at the end of the test for
    // those that follow.
    const TSettingsRecord savedSettings = SettingsRecord;
    AddVideosFolder(SettingsRecord, videos.path());
    // This folder is never created. The dialog must pass over it and open in the one that exists.
    AddVideosFolder(SettingsRecord, videos.filePath(QStringLiteral("gone")));

    TFramePropClosedCaptioning frame;
    Show(frame, &project_, project_.GetProperty(ptClosedCaptioning, true));
    QString shown;
    // Clicking the button blocks until the dialog is closed, so the check is queued beforehand and
    // runs inside the dialog's own event loop. It notes the folder and then rejects the dialog,
    // which lets the click return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->directory().absolutePath();
        dialog->reject();
    });
    frame.ImportButton()->click();
    EXPECT_EQ(shown.toStdString(), QDir(videos.path()).absolutePath().toStdString());
    SettingsRecord = savedSettings;
}

// ---- Multiple selection and HTML marker ----

// The glyphs against their hand-worked table for a 26 x 24 button (w = 7, h = 8, C = 13, R = 23,
// B = 23, M = 12), pixel by pixel: white at alpha 150 on the guide line, the filled box and the
// outlined box's border, nothing elsewhere.
TEST(SelectionAlignGlyph, PixelsFollowThePartsRectangles) {
    struct Case {
        int Kind;
        QRect Guide, Filled, Outlined;
    };
    // Kinds 1 to 3 align left, centre and right with an upright guide line. Kinds 4 to 6 do the
    // same for top, middle and bottom with a level one. Each row gives x, y, width and height of
    // the three parts.
    const Case cases[] = {
        {1, {3, 1, 2, 22}, {8, 3, 7, 8}, {8, 13, 14, 8}},
        {2, {13, 1, 1, 22}, {9, 3, 7, 8}, {6, 13, 14, 8}},
        {3, {22, 1, 2, 22}, {11, 3, 7, 8}, {4, 13, 14, 8}},
        {4, {4, 1, 17, 2}, {3, 5, 8, 7}, {15, 5, 8, 9}},
        {5, {4, 12, 17, 1}, {3, 8, 8, 7}, {15, 7, 8, 9}},
        {6, {4, 22, 17, 2}, {3, 12, 8, 7}, {15, 10, 8, 9}},
    };
    for (const Case& c : cases) {
        TRSelectionAlignButton button(c.Kind, false);
        ASSERT_EQ(button.size(), QSize(26, 24));
        QRect guide, filled, outlined;
        // The rectangles are checked on their own before the drawing, so a failure tells whether
        // the geometry or the painting is wrong.
        TRSelectionAlignButton::GlyphShapes(c.Kind, button.rect(), guide, filled, outlined);
        EXPECT_EQ(guide, c.Guide) << c.Kind;
        EXPECT_EQ(filled, c.Filled) << c.Kind;
        EXPECT_EQ(outlined, c.Outlined) << c.Kind;

        QImage image(button.size(), QImage::Format_RGB32);
        // On black, white at alpha 150 comes out as grey 150, so the expected pixel value is the
        // alpha itself.
        image.fill(Qt::black);
        // Drawing only the children leaves out the window background, which would otherwise cover
        // the black the pixel values depend on.
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Shrinking by one pixel on each side leaves the border: for kind 1 the box of 14 by 8 has
        // an inside of 12 by 6 that must stay dark.
        const QRect inner = c.Outlined.adjusted(1, 1, -1, -1);
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QPoint p(x, y);
                const bool lit = c.Guide.contains(p) || c.Filled.contains(p) ||
                                 (c.Outlined.contains(p) && !inner.contains(p));
                const QRgb pixel = image.pixel(p);
                const int expected = lit ? 150 : 0;
                // One step of tolerance allows for rounding in the blending. The three channels
                // must still be equal, since the glyph is pure grey.
                if (std::abs(qRed(pixel) - expected) > 1 || qRed(pixel) != qGreen(pixel) ||
                    qRed(pixel) != qBlue(pixel)) {
                    ADD_FAILURE() << "kind " << c.Kind << " at " << x << "," << y << ": "
                                  << qRed(pixel) << " not " << expected;
                    // The sixth wrong pixel ends the whole test, so a misplaced glyph does not
                    // fill the log with hundreds of lines.
                    if (++wrong > 5)
                        return;
                }
            }
    }
}

class MultiSelectFrame : public ObjectGroupFrames {
protected:
    // The position is the centre of the image. With the size of 200 by 100 used here, an image at
    // x = -300 spans -400 to -200.
    TRObject* AddImage(double x, bool selected) {
        TRObject* image = project_.AddObjectOfType(otImage);
        auto* placement = image->Get<TRPropPlacement>(ptPlacement, true);
        placement->FSize = QSizeF(200, 100);
        placement->FPosition = QPointF(x, 50);
        image->SetMultiSelect(selected);
        return image;
    }
    static QPointF Position(TRObject* object) {
        return object->Get<TRPropPlacement>(ptPlacement, true)->FPosition;
    }
};

// Only the multi-selected objects with a placement move, as one undo step; the project is
// marked modified and the canvas repainted.
TEST_F(MultiSelectFrame, AlignButtonsMoveTheMultiSelectionInOneStep) {
    TRObject* a = AddImage(-300, true);
    TRObject* b = AddImage(100, true);
    TRObject* other = AddImage(250, false);
    // Multi-selected like the images but a sound, so the alignment has to cope with a selected
    // object that has nothing to move.
    TRObject* sound = project_.AddObjectOfType(otAudio);
    sound->SetMultiSelect(true);
    // Called after all objects are in place, so that undo takes back only the alignment.
    project_.History_Init();
    project_.SetModified(false);
    TFramePropMultiSelect frame;
    Show(frame, &project_, project_.GetProperty(ptMultiSelect, true));
    EXPECT_EQ(frame.NameEdit()->text(), "Multiple Selection");
    // The frame stands for the whole selection and reports no group as shown, although the
    // project's own was passed in.
    EXPECT_EQ(frame.ShownProperty(), nullptr);
    EXPECT_EQ(frame.AlignButton(4, true)->objectName(), "btnTopS");
    EXPECT_EQ(frame.AlignButton(4, true)->toolTip(), "Top");

    const int repaints = services_.repaints;
    // The canvas has its origin in the centre, so both images go to x = 0. Their height of 50 must
    // not change, and the image that is not selected stays at 250.
    QTest::mouseClick(frame.AlignButton(2, false), Qt::LeftButton); // centre of the canvas
    EXPECT_EQ(Position(a), QPointF(0, 50));
    EXPECT_EQ(Position(b), QPointF(0, 50));
    EXPECT_EQ(Position(other), QPointF(250, 50));
    EXPECT_TRUE(project_.Modified());
    EXPECT_GT(services_.repaints, repaints);
    EXPECT_EQ(LastType(), undoPlacement);

    // A single undo has to bring back both images. They are read through the project's list, as
    // the pointers from before may no longer be valid.
    project_.History_Undo();
    EXPECT_EQ(Position(project_.Objects()[0].get()), QPointF(-300, 50));
    EXPECT_EQ(Position(project_.Objects()[1].get()), QPointF(100, 50));
    EXPECT_EQ(Position(project_.Objects()[2].get()), QPointF(250, 50));
}

TEST_F(MultiSelectFrame, SelectionButtonsAlignToTheSelectionsBox) {
    TRObject* a = AddImage(-300, true); // spans -400 .. -200
    TRObject* b = AddImage(100, true);  // spans 0 .. 200
    project_.History_Init();
    TFramePropMultiSelect frame;
    Show(frame, &project_, project_.GetProperty(ptMultiSelect, true));
    // The selection reaches from -400 to 200. Its right edge at 200 less half a width of 100 puts
    // both centres at 100, where the second image already was.
    QTest::mouseClick(frame.AlignButton(3, true), Qt::LeftButton); // right of the selection
    EXPECT_NEAR(Position(a).x(), 100, 1);
    EXPECT_NEAR(Position(b).x(), 100, 1);
    // Nothing multi-selected: nothing moves, the project is marked modified all the same.
    a->SetMultiSelect(false);
    b->SetMultiSelect(false);
    project_.SetModified(false);
    QTest::mouseClick(frame.AlignButton(1, false), Qt::LeftButton);
    EXPECT_NEAR(Position(a).x(), 100, 1);
    EXPECT_TRUE(project_.Modified());
}

TEST_F(MultiSelectFrame, TypingInTheNameOnlyMarksTheProjectModified) {
    TFramePropMultiSelect frame;
    Show(frame, &project_, project_.GetProperty(ptMultiSelect, true));
    project_.SetModified(false);
    const auto before = Records();
    QTest::keyClicks(frame.NameEdit(), "x");
    EXPECT_TRUE(project_.Modified());
    // The name belongs to no object, so typing leaves nothing that an undo step could take back.
    EXPECT_EQ(Records(), before);
}

// The switch is the object's own flag; it marks the project modified and is one undo step of
// its own type. The marker lists show it the next time.
TEST_F(ObjectGroupFrames, HTMLMarkerSwitchesTheObjectsFlagUndoably) {
    TRObject* shape = project_.AddObjectOfType(otShape);
    shape->SetObjectName("Chapter");
    shape->SetTimeStartField(75000);
    shape->SetTimeEnd(80000);
    project_.UpdateTimeEnd();
    project_.History_Init();
    project_.SetModified(false);
    TFramePropHTMLMarker frame;
    // The flag lives in the object and not in a property group, so there is no group to pass.
    Show(frame, shape, nullptr);
    EXPECT_EQ(frame.ShownObject(), shape);
    EXPECT_FALSE(frame.MarkerBox()->isChecked());

    frame.MarkerBox()->click();
    EXPECT_TRUE(shape->Marker());
    EXPECT_TRUE(project_.Modified());
    EXPECT_EQ(LastType(), undoHTMLMarker);

    // Added after the switch, so it has a history step of its own. That is why two undo calls are
    // needed below to get back to the unmarked shape.
    TRObject* image = project_.AddObjectOfType(otImage);
    auto* click = image->Get<TRPropInteractivity>(ptInteractivity);
    TFramePropInteractivity clickFrame;
    Show(clickFrame, image, click);
    ASSERT_EQ(clickFrame.MarkerCombo()->count(), 3);
    EXPECT_EQ(clickFrame.MarkerCombo()->itemText(1), "[01:15] Chapter");

    project_.History_Undo(); // the image
    project_.History_Undo(); // the switch
    EXPECT_FALSE(project_.Objects().front()->Marker());
    project_.History_Redo();
    EXPECT_TRUE(project_.Objects().front()->Marker());

    // Loading shows the flag without recording anything.
    const auto before = Records();
    // The same frame is loaded again, now with the object that redo produced. Setting the box from
    // code must not be mistaken for a click by the user.
    Show(frame, project_.Objects().front().get(), nullptr);
    EXPECT_TRUE(frame.MarkerBox()->isChecked());
    EXPECT_EQ(Records(), before);
}

// The marker's box stands in one column with the switch of the Interactivity group below it,
// inside its own row.
TEST_F(ObjectGroupFrames, HTMLMarkerBoxLinesUpWithTheGroupSwitches) {
    TRObject* image = project_.AddObjectOfType(otImage);
    TFramePropHTMLMarker markerFrame;
    TFramePropInteractivity clickFrame;
    Show(markerFrame, image, nullptr);
    Show(clickFrame, image, image->Get<TRPropInteractivity>(ptInteractivity));
    // The two boxes belong to different frames, so each is mapped to its own. Only left edge and
    // width are compared, because the heights within the two frames have nothing to do with each
    // other.
    const auto placed = [](const QWidget* box, const QWidget* frame) {
        return QRect(box->mapTo(frame, QPoint(0, 0)), box->size());
    };
    const QRect marker = placed(markerFrame.MarkerBox(), &markerFrame);
    const QRect groupSwitch = placed(clickFrame.Panel()->CheckBox(), &clickFrame);
    ASSERT_TRUE(clickFrame.Panel()->CheckBox()->isVisibleTo(&clickFrame));
    EXPECT_EQ(marker.left(), groupSwitch.left());
    EXPECT_EQ(marker.width(), groupSwitch.width());
    EXPECT_TRUE(QRect(QPoint(0, 0), markerFrame.size()).contains(marker));
}

// ---- Speech clip ----

// A speech clip is a sound clip with the speech group; here a plain sound
// clip of that type stands in for it.
std::unique_ptr<TRObject> MakeSpeechClip(TRProject* project, TRObjectType type) {
    return std::make_unique<TRAudio>(project, type);
}

class SpeechClip : public ObjectGroupFrames {
protected:
    void SetUp() override {
        ObjectGroupFrames::SetUp();
        // The kind has to be registered before the project is asked for an object of that type,
        // otherwise there is no factory for it.
        RegisterObjectKind(otAudioTTS, MakeSpeechClip);
        EditWarningHook = [](const QString& text) { Warnings().append(text); };
        Warnings().clear();
        clip_ = project_.AddObjectOfType(otAudioTTS);
        ASSERT_NE(clip_, nullptr);
        clip_->SetTrack(2);
        clip_->SetTimeStartField(1000);
        clip_->SetTimeEnd(3000);
        group_ = clip_->Get<TRPropAudioTTS>(ptAudioTTS);
        ASSERT_NE(group_, nullptr);
        // As in the caption's fixture, the history and the modified flag are reset once the clip
        // is arranged, so later records and changes come from the speech run alone.
        project_.History_Init();
        project_.SetModified(false);
        Show(frame_, clip_, group_);
    }
    void TearDown() override {
        EditWarningHook = nullptr;
        RegisterObjectKind(otAudioTTS, nullptr);
        ObjectGroupFrames::TearDown();
    }
    static QStringList& Warnings() {
        static QStringList warnings;
        return warnings;
    }
    void ExpectUnchanged() {
        EXPECT_EQ(group_->FText, "Sample text");
        EXPECT_EQ(group_->FTTSRecord.API, 0);
        EXPECT_TRUE(clip_->MediaName().isEmpty());
        EXPECT_EQ(clip_->TimeEnd(), 3000);
        EXPECT_FALSE(project_.Modified());
    }

    SpeechStandIn speech_;
    TRObject* clip_ = nullptr;
    TRPropAudioTTS* group_ = nullptr;
    TFramePropAudioTTS frame_;
};

TEST_F(SpeechClip, EditInstallsTheConfirmedSpeechAsOneUndoStep) {
    speech_.Milliseconds = 1500;
    speech_.NewText = "Hello\r\nthere";
    const auto before = Records();
    frame_.EditButton()->click();
    EXPECT_EQ(speech_.Calls, 1);
    // Unlike a caption, the clip has no other place to edit its text, so the editor is opened for
    // writing and its words are stored.
    EXPECT_FALSE(speech_.ReadOnly);
    EXPECT_FALSE(speech_.HadCurrent);
    EXPECT_EQ(group_->FText, "Hello\r\nthere");
    EXPECT_EQ(group_->FTTSRecord.API, 1);
    ASSERT_FALSE(clip_->MediaName().isEmpty());
    EXPECT_TRUE(QFile::exists(project_.TempFolder + clip_->MediaName()));
    EXPECT_TRUE(clip_->HasAudio());
    EXPECT_EQ(clip_->TimeEnd(), 2500);
    EXPECT_EQ(services_.nameUpdates, 1) << "the header's time frame shows the new length";
    EXPECT_TRUE(project_.Modified());
    // Text, settings, sound and end time all change, yet the user must be able to take them back
    // together.
    ASSERT_EQ(Records(), before + 1);
    EXPECT_EQ(LastType(), undoAudioTTS);

    // The next run starts from the current speech.
    frame_.EditButton()->click();
    EXPECT_TRUE(speech_.HadCurrent);

    // Each of the two runs made its own step, so two undo calls lead back to the state before the
    // first. The single redo then restores the first run, with the end at 1000 + 1500 = 2500.
    project_.History_Undo();
    project_.History_Undo();
    auto* undone = project_.Objects().back()->Get<TRPropAudioTTS>(ptAudioTTS);
    EXPECT_EQ(undone->FText, "Sample text");
    EXPECT_EQ(project_.Objects().back()->TimeEnd(), 3000);
    project_.History_Redo();
    auto* redone = project_.Objects().back()->Get<TRPropAudioTTS>(ptAudioTTS);
    EXPECT_EQ(redone->FText, "Hello\r\nthere");
    EXPECT_EQ(redone->FTTSRecord.API, 1);
    EXPECT_EQ(project_.Objects().back()->TimeEnd(), 2500);
}

TEST_F(SpeechClip, SpeechTooLongForTheFreeSpaceChangesNothing) {
    TRObject* next = project_.AddObjectOfType(otAudio);
    next->SetTrack(2);
    // The clip starts at 1000, so 2500 ms are free on its track and the speech of 3000 ms does not
    // fit.
    next->SetTimeStartField(3500);
    next->SetTimeEnd(4000);
    project_.SetModified(false);
    speech_.Milliseconds = 3000;
    const auto before = Records();
    frame_.EditButton()->click();
    EXPECT_EQ(Warnings().size(), 1);
    ExpectUnchanged();
    EXPECT_EQ(Records(), before);
}

TEST_F(SpeechClip, CancelOrAnUnreadableFileChangesNothing) {
    const auto before = Records();
    speech_.Cancel = true;
    frame_.EditButton()->click();
    ExpectUnchanged();
    speech_.Cancel = false;
    speech_.Unreadable = true;
    frame_.EditButton()->click();
    ExpectUnchanged();
    EXPECT_EQ(speech_.Calls, 2);
    EXPECT_TRUE(Warnings().isEmpty());
    EXPECT_EQ(Records(), before);
}

// A speech made but not taken into the project's folder keeps the clip's text, voice, sound
// and times, records no undo step, and the user is told why.
TEST_F(SpeechClip, ASpeechTheFolderCannotTakeChangesNothingAndIsTold) {
    const auto before = Records();
    ExpectEveryFolderFailureTold(
        speech_, folder_.path(), [&] { frame_.EditButton()->click(); },
        [&] {
            ExpectUnchanged();
            EXPECT_EQ(Records(), before);
        });
}

// ---- every frame, one table ----

// Loading shows the stored value; one user change writes the group with exactly one undo record
// of the frame's type; undo brings the stored value back, and showing again shows it.
struct FrameCase {
    const char* Name;
    TUndoType Type;
    TRPropertyType Group; // ptBase: the frame shows no group
    // Creates the object with its stored value already set and returns what the frame shows, which
    // for the closed captions is the project itself.
    std::function<TRObject*(TRProject&)> Make;
    std::function<std::unique_ptr<TFramePropBase>()> NewFrame;
    // Every frame's value is read as text, so values as different as a number, a check mark and a
    // combo entry fit the same comparison.
    std::function<QString(TFramePropBase&)> Shown;
    // Must make a single user change, since the test expects exactly one record from it, and must
    // lead from Stored to a different value.
    std::function<void(TFramePropBase&)> Change;
    QString Stored, Changed;
};

template <class F> F& As(TFramePropBase& frame) {
    // Casting to a reference throws std::bad_cast if a row pairs a frame with the functions of
    // another, so the mistake shows up at once.
    return dynamic_cast<F&>(frame);
}

template <class F> std::function<std::unique_ptr<TFramePropBase>()> Frame() {
    // Returns a function instead of a frame, so that each widget is created only when its row is
    // run, after the object exists.
    return [] { return std::make_unique<F>(); };
}

TEST_F(ObjectGroupFrames, EveryFrameLoadsWritesOneRecordAndUndoes) {
    const FrameCase cases[] = {
        {"audio", undoAudio, ptAudio,
         [](TRProject& p) {
             TRObject* clip = p.AddObject(std::make_unique<SoundClip>(&p));
             clip->Get<TRPropAudio>(ptAudio, true)->FFadeIN = 500;
             return clip;
         },
         Frame<TFramePropAudio>(),
         [](TFramePropBase& f) {
             return QString::number(As<TFramePropAudio>(f).Editor("edFadeIn")->Value());
         },
         [](TFramePropBase& f) {
             As<TFramePropAudio>(f).Editor("edFadeIn")->Edit()->setValue(1500);
         },
         "500", "1500"},
        {"caption", undoCaption, ptCaption,
         [](TRProject& p) {
             TRObject* caption = p.AddObjectOfType(otCaption);
             caption->Get<TRPropCaption>(ptCaption, true)->FBold = true;
             return caption;
         },
         Frame<TFramePropCaption>(),
         [](TFramePropBase& f) {
             return QString::number(As<TFramePropCaption>(f).BoldButton()->isChecked());
         },
         [](TFramePropBase& f) { As<TFramePropCaption>(f).BoldButton()->click(); }, "1", "0"},
        {"closed captioning", undoClosedCaptioning, ptClosedCaptioning,
         [](TRProject& p) -> TRObject* {
             // The style belongs to the project and is not created anew, so this value stays
             // behind in the rows that follow.
             p.Get<TRPropClosedCaptioning>(ptClosedCaptioning)->FFontSize = 40;
             return &p;
         },
         Frame<TFramePropClosedCaptioning>(),
         [](TFramePropBase& f) {
             return QString::number(
                 As<TFramePropClosedCaptioning>(f).Editor("edFontSize")->Value());
         },
         [](TFramePropBase& f) {
             As<TFramePropClosedCaptioning>(f).Editor("edFontSize")->Edit()->setValue(64);
         },
         "40", "64"},
        {"interactivity", undoInteractivity, ptInteractivity,
         [](TRProject& p) {
             TRObject* image = p.AddObjectOfType(otImage);
             image->Get<TRPropInteractivity>(ptInteractivity, true)->FEvent = 2;
             return image;
         },
         Frame<TFramePropInteractivity>(),
         [](TFramePropBase& f) {
             // The frame offers no accessor for this combo, so it is found by its object name. If
             // that name changes, findChild returns null and both functions of this row need the
             // new one.
             return As<TFramePropInteractivity>(f).findChild<QComboBox*>("cbevent")->currentText();
         },
         [](TFramePropBase& f) {
             As<TFramePropInteractivity>(f).findChild<QComboBox*>("cbevent")->setCurrentIndex(0);
         },
         "On Mouse Double Click", "On Mouse Left Click"},
        {"video action", undoVideoAction, ptVideoAction,
         [](TRProject& p) {
             TRObject* action = p.AddObjectOfType(otVideoAction);
             action->Get<TRPropVideoAction>(ptVideoAction, true)->FWindow = 2;
             return action;
         },
         Frame<TFramePropVideoAction>(),
         [](TFramePropBase& f) {
             return As<TFramePropVideoAction>(f).WindowCombo()->currentText();
         },
         [](TFramePropBase& f) { As<TFramePropVideoAction>(f).WindowCombo()->setCurrentIndex(0); },
         "Parent", "Current"},
        {"keystroke", undoKeystroke, ptKeystroke,
         [](TRProject& p) {
             TRObject* badge = p.AddObjectOfType(otKeystroke);
             badge->Get<TRPropKeystroke>(ptKeystroke, true)->FStyle = "Dark";
             return badge;
         },
         Frame<TFramePropKeystroke>(),
         [](TFramePropBase& f) { return As<TFramePropKeystroke>(f).StyleCombo()->currentText(); },
         [](TFramePropBase& f) { As<TFramePropKeystroke>(f).StyleCombo()->setCurrentIndex(0); },
         "Dark", "Classic"},
        {"HTML marker", undoHTMLMarker, ptBase,
         [](TRProject& p) {
             TRObject* shape = p.AddObjectOfType(otShape);
             shape->SetMarker(true);
             return shape;
         },
         Frame<TFramePropHTMLMarker>(),
         [](TFramePropBase& f) {
             return QString::number(As<TFramePropHTMLMarker>(f).MarkerBox()->isChecked());
         },
         [](TFramePropBase& f) { As<TFramePropHTMLMarker>(f).MarkerBox()->click(); }, "1", "0"},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All rows share one project. It is emptied first, so that the row's object is the only
        // one and can be found as the last after undo.
        while (!project_.Objects().empty())
            project_.DeleteObject(project_.Objects().back().get());
        TRObject* object = c.Make(project_);
        // Looks the group up at each call through the current object, because that variable is
        // changed after undo. A pointer kept from before could belong to an object that is gone.
        const auto group = [&] {
            return c.Group == ptBase ? nullptr : object->GetProperty(c.Group, true);
        };
        // The stored value is set before the history starts, so the one undo below ends at that
        // value and not at the defaults.
        project_.History_Init();
        const std::unique_ptr<TFramePropBase> frame = c.NewFrame();
        Show(*frame, object, group());
        EXPECT_EQ(c.Shown(*frame), c.Stored);

        // Counted after the frame is loaded, so the difference is the result of the user change
        // alone.
        const auto before = Records();
        c.Change(*frame);
        EXPECT_EQ(c.Shown(*frame), c.Changed);
        ASSERT_EQ(Records(), before + 1);
        EXPECT_EQ(LastType(), c.Type);

        project_.History_Undo();
        // Undo may put a new object in place of the old one, so it is fetched again. The project
        // stays the same object and needs no lookup.
        if (object != &project_)
            object = project_.Objects().back().get();
        // Loads the same frame a second time, which shows that it drops the changed value and
        // takes the restored one from the group.
        Show(*frame, object, group());
        EXPECT_EQ(c.Shown(*frame), c.Stored);
    }
}

} // namespace
