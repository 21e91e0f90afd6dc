// The editor's play control around the playback clock: Play and Stop, the clock's two
// callbacks, the end of a run through a short timer (the clock thread is still inside its
// hand-over when it reports the end, so it cannot be stopped from there), the preview-rate menu
// of the play button, the playback-speed menu with "Preserve Audio Pitch", and the mute button.

#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URStyle.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URScene.h"
#include "properties/ui/UFramePropDrawing.h"
#include "properties/ui/UFramePropTransition.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace {

// The preview rates of the play button's menu, first checked.
constexpr int PlayRates[] = {30, 25, 20, 10, 5, 1};
// The playback speeds per mille; 1000 ("100%") is the normal speed.
constexpr int PlaybackSpeeds[] = {250,  500,  750,  1000, 1250, 1500,
                                  1750, 2000, 2500, 3000, 3500, 4000};
constexpr int NormalSpeed = 1000;
// Milliseconds between the clock's report of the end and the Stop that follows it.
constexpr int EndPlayInterval = 100;

const QString PlayHint = "Play/Stop\nPlay Timeline Selection ( Left-Click + Shift )";

// Reads the number a menu item carries as its data. An item without data gives 0, which is neither
// a rate nor a speed of these menus.
int Tag(const QAction* action) {
    return action->data().toInt();
}

} // namespace

// Expects btnPlay, btnMuteSound, btnPlaybackSpeed and the pmPlaybackSpeed menu to exist already;
// the clock, its end timer and the rate menu are made here.
void TEditor::CreatePlayControls() {
    Player = std::make_unique<TTimelinePlayer>([this](std::int32_t v) { PlayerProcedure(v); },
                                               [this](std::int32_t v) { PlayerEndPlay(v); });
    TimerEndPlay = new QTimer(this);
    TimerEndPlay->setObjectName("TimerEndPlay");
    TimerEndPlay->setSingleShot(true);
    TimerEndPlay->setInterval(EndPlayInterval);
    connect(TimerEndPlay, &QTimer::timeout, this, &TEditor::TimerEndPlayTimer);

    pmPlay = new QMenu(btnPlay);
    pmPlay->setObjectName("pmPlay");
    auto* rates = new QActionGroup(pmPlay);
    for (const int rate : PlayRates) {
        QAction* item = pmPlay->addAction(QString("%1 fps").arg(rate));
        item->setData(rate);
        item->setCheckable(true);
        item->setChecked(rate == PlayRates[0]);
        rates->addAction(item);
    }
    connect(pmPlay, &QMenu::triggered, this, &TEditor::PlayRateClick);
    PopUpOnRightClick(btnPlay, pmPlay);

    for (const int speed : PlaybackSpeeds) {
        // The label is in percent while the data stays per mille: 250 reads "25%", 1000 reads
        // "100%".
        QAction* item = pmPlaybackSpeed->addAction(QString("%1%").arg(speed / 10));
        item->setData(speed);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { PlaybackSpeedClick(item); });
    }
    pmPlaybackSpeed->addSeparator();
    pmPreserveAudioPitch = pmPlaybackSpeed->addAction("Preserve Audio Pitch");
    pmPreserveAudioPitch->setObjectName("pmPreserveAudioPitch");
    pmPreserveAudioPitch->setCheckable(true);
    connect(pmPreserveAudioPitch, &QAction::triggered, this, &TEditor::PreserveAudioPitchClick);

    btnMuteSound->setEnabled(true);
    btnMuteSound->setCheckable(true);
    connect(btnMuteSound, &QToolButton::clicked, this, &TEditor::MuteSoundClick);
    ShowPlaying(false);
    // Both installed callbacks hold this editor, so DestroyPlayControls has to take them out again
    // before the editor goes.
    InstallTransitionPlay([this](std::int32_t start, std::int32_t end) { PlaySpan(start, end); });
    InstallDrawingPlay([this](std::int32_t start, std::int32_t end) { PlaySpan(start, end); });
}

void TEditor::DestroyPlayControls() {
    InstallTransitionPlay(nullptr);
    InstallDrawingPlay(nullptr);
    // The clock is stopped directly, not through Stop, which would also touch the button, the
    // project and the scene while the editor is being taken down.
    Player->Stop();
    StopMic();
}

bool TEditor::Muted() const {
    return btnMuteSound->isChecked();
}

void TEditor::ShowPlaying(bool playing) {
    btnPlay->setIcon(GlyphIcon(playing ? GlyphStop : GlyphPlay,
                               QColor(playing ? TRStyleColors::Highlight : TRStyleColors::Text)));
    // The hint would cover the canvas while it plays.
    btnPlay->setToolTip(playing ? QString() : PlayHint);
}

// Plays from the play head to the project's end at the rate checked in the play button's menu;
// PlayRange and PlaySpan run at the timeline's FramePS instead.
void TEditor::Play() {
    if (!ActiveProject)
        return;
    if (PlaysSound())
        ActiveProject->PrepareAudioToPlay(Timeline.PlayHead);
    ActiveProject->StartPlay = Timeline.PlayHead;
    ActiveProject->StopPlay = ActiveProject->TimeEnd();
    ShowPlaying(true);
    // Stays 30 when no item is checked or the checked one lies outside 1 to 30.
    int rate = 30;
    for (const QAction* item : pmPlay->actions())
        if (item->isChecked()) {
            if (Tag(item) >= 1 && Tag(item) <= 30)
                rate = Tag(item);
            break;
        }
    Player->Play(Timeline.PlayHead, ActiveProject->TimeEnd(), Timeline.PlayHead, false, rate,
                 FPlaybackSpeed);
}

// Play entry for the transition and drawing pages. It works as a toggle: a call during a run only
// stops that run. It does not set StartPlay, so ReplayCommand still begins where the last Play or
// PlayRange did.
void TEditor::PlaySpan(std::int32_t start, std::int32_t end) {
    if (!ActiveProject)
        return;
    if (Player->Running()) {
        Stop();
        return;
    }
    if (PlaysSound())
        ActiveProject->PrepareAudioToPlay(start);
    ShowPlaying(true);
    Player->Play(start, end, Timeline.PlayHead, false, Timeline.FramePS, FPlaybackSpeed);
}

// Does nothing when the clock is idle, so the commands can call it first without asking. It also
// finishes a run that reached its end, through TimerEndPlayTimer.
void TEditor::Stop() {
    if (!Player->Running())
        return;
    SaveLastStep(SettingsRecord, ActiveProject, "Editor_Stop");
    ShowPlaying(false);
    Player->Stop();
    if (ActiveProject) {
        ActiveProject->StopAudio();
        // Replay then repeats only the part that was played: a run from 0 to 10000 stopped at 4000
        // replays 0 to 4000.
        ActiveProject->StopPlay = Timeline.PlayHead;
    }
    StopMic();
    Scene->update();
    SaveLastStep(SettingsRecord, ActiveProject, "Editor_StopEnd");
}

// Called by the clock for each position it reports, and directly by the navigation commands to
// move the play head.
void TEditor::PlayerProcedure(std::int32_t value) {
    const std::int32_t startTime = Timeline.StartTime;
    SetPlayHead(value);
    Timeline.SetPlayHeadVisible();
    // The start time changes only if the timeline had to scroll to show the play head; the scroll
    // bar is left alone otherwise.
    if (Timeline.StartTime != startTime)
        SetTimelineScrollPosition();
    // The run's first picture is on the screen and the clock starts as this returns: a
    // voice-over records from here, in step with the pictures.
    SetMicRecording(true);
}

void TEditor::PlayerEndPlay(std::int32_t value) {
    // The clock reached the end; the stop comes later, through the timer.
    SetMicRecording(false);
    SetPlayHead(value);
    // Until the timer fires the button keeps its stop icon and the project's audio is not yet told
    // to stop, since both happen in Stop.
    TimerEndPlay->start();
}

void TEditor::TimerEndPlayTimer() {
    TimerEndPlay->stop();
    Stop();
}

void TEditor::PlayRateClick(QAction* item) {
    // The rate is read only when Play starts the clock, so a running playback is ended rather than
    // left at the old rate.
    Stop();
    // Sets every item from the clicked one, so clicking the rate already in use leaves it checked.
    for (QAction* other : pmPlay->actions())
        other->setChecked(other == item);
}

void TEditor::PlaybackSpeedClick(QAction* item) {
    // The clock receives the speed when a run starts, so the current run ends before the speed
    // changes.
    Stop();
    UpdatePlaybackSpeedComponents(Tag(item), PreserveAudioPitch());
}

void TEditor::PreserveAudioPitchClick() {
    Stop();
    UpdateBtnPlaybackHint();
}

void TEditor::MuteSoundClick() {
    Stop();
    // A checkable button has already flipped when it reports the click, so Muted gives the new
    // state here.
    btnMuteSound->setIcon(
        GlyphIcon(Muted() ? GlyphVolumeOff : GlyphVolume, QColor(TRStyleColors::Text)));
}

// Brings the speed menu, the button's text and tag, and FPlaybackSpeed in line with one speed. A
// speed the menu does not list, such as 1100, unchecks every speed item but leaves FPlaybackSpeed
// and the button's text as they were.
void TEditor::UpdatePlaybackSpeedComponents(std::int32_t speed, bool preservePitch) {
    for (QAction* item : pmPlaybackSpeed->actions()) {
        // The separator is not checkable, and the pitch item shares the menu without being a
        // speed.
        if (!item->isCheckable() || item == pmPreserveAudioPitch)
            continue;
        // Checking an item from code does not emit triggered, so this does not call
        // PlaybackSpeedClick again.
        item->setChecked(Tag(item) == speed);
        if (Tag(item) != speed)
            continue;
        // At normal speed the pitch choice is greyed out, yet its check mark is still set below
        // and so is kept for the next speed.
        pmPreserveAudioPitch->setEnabled(speed != NormalSpeed);
        btnPlaybackSpeed->setText(item->text());
        FPlaybackSpeed = speed;
    }
    btnPlaybackSpeed->setProperty("Tag", FPlaybackSpeed);
    pmPreserveAudioPitch->setChecked(preservePitch);
    // Comes last because the hint is built from the button's text and the pitch item's check mark,
    // both set above.
    UpdateBtnPlaybackHint();
}

bool TEditor::PreserveAudioPitch() const {
    return pmPreserveAudioPitch->isChecked();
}

void TEditor::UpdateBtnPlaybackHint() {
    btnPlaybackSpeed->setToolTip(
        "Playback Speed: " + btnPlaybackSpeed->text() +
        "\nPreserve Audio Pitch: " + (PreserveAudioPitch() ? "ON" : "OFF"));
}
