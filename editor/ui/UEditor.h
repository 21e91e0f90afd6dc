#pragma once
// The editor's main window: up to five open projects in numbered slots, one of them active and
// shown with its own view state (canvas zoom, timeline position and zooms, playhead, playback
// speed and pitch), the inspector of the selected object, the caption with the modified mark,
// and the services the layers below reach the editor through. The canvas, the timeline, the
// player and the commands are separate controls; until they exist their areas stay empty and
// their menu items disabled.

#include "core/UREditorServices.h"
#include "core/URPropBase.h"
#include "core/URRecorderEngines.h"
#include "core/ui/URApplicationHint.h"
#include "editor/UTimelinePlayer.h"
#include "editor/ui/UIntroPage.h"
#include "editor/ui/URDeviceReport.h"
#include "editor/ui/URTimeline.h"

#include <QColor>
#include <QDateTime>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <vector>

namespace platform::system {
class SessionEnd;
}
class QAction;
class QActionGroup;
class QDateTime;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSlider;
class QTabBar;
class QTimer;
class QToolButton;
class QWheelEvent;
class TRGPEditEx;
class TRObject;
class TRObjectInspector;
class TRProject;
class TRRecoveryCopies;
class TRScene;
class TRTiming;
enum TRObjectType : std::uint8_t;
struct TRRecordedSources;

// Pixels per second of the timeline zoom levels 1..20 (index 0 unused).
inline constexpr std::array<std::int32_t, 21> TimelineZoomLevels = {
    0, 1, 2, 3, 5, 7, 10, 13, 16, 20, 25, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300};
// The zoom level of a pixels-per-second value; 14 when it is not in the table.
int TimelineZoomIndex(std::int32_t pixelPS);
// The output name Quick Record proposes at `now`: "Recording " and the date and time as
// two-digit year, month, day, hours, minutes and seconds, then the milliseconds as they are.
QString ProposedRecordingName(const QDateTime& now);

class TEditor : public QMainWindow {
    Q_OBJECT
public:
    explicit TEditor(QWidget* parent = nullptr);
    ~TEditor() override;

    static constexpr int SlotCount = 5;

    // The project shown and edited; null while none is open.
    TRProject* ActiveProject = nullptr;
    // The canvas, bound to the active project.
    TRScene* Scene = nullptr;
    // The timeline control; its view fields are the active project's timeline view.
    TRTimeline& Timeline;

    // ---- slots ----
    // The project of slot 1..5, or null.
    TRProject* Project(int slot) const;
    // Puts a project into the first free slot; returns the slot, 0 when all are filled (the
    // project is then freed).
    int AddProject(std::unique_ptr<TRProject> project);
    // Runs the Projects menu's action of a slot (1..5): activates the slot's project.
    void ClickProject(int slot);
    // The caption-bar tab of a slot was clicked: stops playback and activates it.
    void TabClick(int tabIndex);

    void SetActiveProject(TRProject* project);
    void UpdateInterface();
    void UpdateTabs();
    void UpdateCaption();
    void UpdateLabelTime();
    void UpdateMAXTimelineHScrollbar();
    void SetSelectedObject(TRObject* object, bool unselect);
    void SetMouseOverObject(TRObject* object);
    // Moves the playhead of the active project.
    void SetPlayHead(std::int32_t time);
    std::int32_t GetPlayHead() const { return Timeline.PlayHead; }
    // Playback speed (per mille) and the pitch flag, as the speed button and its menu show.
    void UpdatePlaybackSpeedComponents(std::int32_t speed, bool preservePitch);
    std::int32_t PlaybackSpeed() const { return FPlaybackSpeed; }
    bool PreserveAudioPitch() const;
    // The balloon hint every control of the program shows its hint in.
    TRApplicationHint ApplicationHint;
    // ---- play control (UEditorPlay.cpp) ----
    // The playback clock, for the window's whole life.
    std::unique_ptr<TTimelinePlayer> Player;
    // Plays the active project from the playhead to its end at the preview rate.
    void Play();
    // Stops playback when the player runs; otherwise does nothing at all.
    void Stop();
    // A frame's preview: stops a running playback, else plays start..end at the timeline's rate.
    void PlaySpan(std::int32_t start, std::int32_t end);
    // The clock's callbacks: a new position, and the end of the run.
    void PlayerProcedure(std::int32_t value);
    void PlayerEndPlay(std::int32_t value);
    bool Muted() const;
    // ---- the voice-over (UEditorVoiceOver.cpp) ----
    // Opens the microphone and plays from the playhead, recording from the playback's first
    // picture to its end; while it records, stops both and adds the recording as an audio clip
    // at the playhead where it began.
    void VoiceOverCommand();
    // Opens the microphone; it records once SetMicRecording switches it on.
    void StartMic();
    void StopMic();
    bool VoiceOverRecording() const { return FAudioRecorderMic != nullptr; }
    // The microphone's last level (0..100) while a voice-over records, else 0.
    int AudioMicLevel() const { return FAudioMicLevel; }
    void ReceiveAudioRecorderMicLevel(int level);
    // The play glyph's tint at a microphone level: green at 0 through red at 100.
    static QColor MicLevelColor(int level);
    QToolButton* PlayButton() const { return btnPlay; }
    QToolButton* MuteButton() const { return btnMuteSound; }
    QToolButton* PlaybackSpeedButton() const { return btnPlaybackSpeed; }
    QMenu* PlayRateMenu() const { return pmPlay; }
    QMenu* PlaybackSpeedMenu() const { return pmPlaybackSpeed; }
    QTimer* EndPlayTimer() const { return TimerEndPlay; }
    // Made by the first keyboard nudge.
    QTimer* MoveTimer() const { return FTimerMove; }
    // ---- projects in and out (UEditorFiles.cpp) ----
    // What the open worker opens (a ".qmb" package or a folder left by a crash), where the save
    // worker saves (empty: the project's own file) and the save's error (empty: saved).
    QString ProjectToOpen;
    QString ProjectToSave;
    QString ErrorProjectSave;
    // The lowest empty slot, 0 when all five are filled.
    int FreeSlot() const;
    // Opens ProjectToOpen under the progress form into the first free slot and activates it.
    void OpenProject();
    // Saves the active project to ProjectToSave under the progress form.
    void SaveProject();
    // Closes the active project after its save question: 1 closed (or none open), 2 kept.
    int CloseActiveProject();
    // "Untitled Project", numbered past the names of the last project folder's packages and
    // of the open projects.
    QString GetNewProjectName() const;
    // The File menu's commands; Save and Save As return whether the project was saved. Saving
    // and closing wait for a running recording's end: it may be writing into the project.
    void NewProjectCommand();
    void OpenProjectCommand();
    bool SaveCommand();
    bool SaveAsCommand();
    void CloseCommand();
    void CloseAllCommand();
    void ExitCommand();
    // Opens entry `tag` (1..10) of the recent projects.
    void RecentExecute(int tag);
    // The Open Recent submenu: one item per recent project that still exists.
    void UpdateRecentProjects();
    QMenu* RecentMenu() const { return FRecentMenu; }
    // Sizes the canvas panel for the active project's size and zoom.
    void SetPSceneSize();
    // The captions of the active project: into a SubRip file, or all deleted (one undo step)
    // after a confirmation.
    void ExportCaptions();
    void DeleteCaptions();
    // ---- the intro page's items (UEditorIntroItems.cpp) ----
    // A media file as a new project in the first free slot, holding one object of `type` and
    // sized to its picture; false (the intro page back) when the file cannot be loaded so.
    bool NewProjectFromMedia(const QString& file, TRObjectType type);
    void PlayItemCommand();
    void EditItemCommand(const QString& file);
    void DeleteItemCommand(const QString& file);
    // ---- recording and export commands (UEditorRecording.cpp, UEditorFileExport.cpp) ----
    // Record && Edit: a new project made of one recording's tracks.
    void RecordAndEditCommand();
    // Screen Recording: one recording's tracks added to the active project.
    void AddScreenRecordingCommand();
    // Quick Record: one recording straight into a file, then its summary.
    void QuickRecordCommand();
    // The canvas at the playhead as a picture; the selected clip's sound as an audio file.
    void ExportFrameCommand();
    void ExportAudioCommand();

    // ---- the animation easing menu ----
    // Checks the item of an easing curve (outside 0..28: Linear) and its group.
    void SetCheckMenuItemAnimation(int value);
    // An easing item was chosen: the selected object's current animation takes it.
    void EaseItemClick(int ease);
    QMenu* EaseMenu() const { return pmEase; }

    // ---- components read elsewhere ----
    QMenuBar* MenuBar() const { return ActionMainMenuBar; }
    QMenu* Menu(int index) const { return FMenus[index]; }
    QAction* ProjectAction(int slot) const { return FProjectActions[slot]; }
    QTabBar* Tabs() const { return FTabs; }
    QToolButton* CloseButton() const { return FCloseButton; }
    QPushButton* SaveButton() const { return btnSave; }
    QLabel* TimeLabel() const { return ltime; }
    TRObjectInspector* Inspector() const { return FInspector; }
    TRGPEditEx* ZoomCanvas() const { return EdZoomCanvas; }
    QSlider* ZoomTimeline() const { return edZoomTimeline; }
    QSlider* ZoomTrack() const { return edZoomTrack; }
    QScrollBar* TimelineScrollBar() const { return sbhtimeline; }
    TRIntroPage* IntroPanel() const { return panelIntro; }
    QWidget* ScenePanel() const { return pScene; }
    QScrollArea* SceneBox() const { return sbScene; }
    // Lays the panels out for the present client size.
    void FormResize();

    // ---- the command set (UEditorCommands.cpp) ----
    // The command of that name, null when there is none.
    QAction* Action(const QString& name) const;
    // Recomputes every command's enabled and checked state, as each idle pass does.
    void UpdateActions();
    // The canvas's and the timeline's context menus.
    QMenu* ObjectMenu() const { return pmObject; }
    QMenu* PlayHeadMenu() const { return pmPlayHead; }
    // ---- clipboard, delete and history (UEditorClipboard.cpp) ----
    void CopyCommand(bool cut);
    void PasteCommand();
    void DeleteCommand(bool ripple);
    void CopyPropertiesCommand();
    void PastePropertiesCommand();
    void HistoryCommand(bool redo);
    // Sets the timeline selection's start (or end) at the playhead; the other end, when unset,
    // becomes the project's end (or start).
    void SetSelectionEnd(bool end);
    // Cuts the timeline selection out of every object, with `ripple` closing the gap.
    void DeleteSelectionCommand(bool ripple);
    // ---- timeline editing at the playhead (UEditorTimelineEdit.cpp) ----
    // Cuts the selected object in two; `freeze` holds a video's picture at the cut.
    void SplitCommand(bool freeze);
    void SplitAllCommand();
    // Removes the part of the selected object (or of the whole project) after the playhead
    // (`atEnd`) or before it.
    void TrimCommand(bool atEnd);
    void TrimProjectCommand(bool atEnd);
    void AddAnimationCommand();
    void DeleteAnimationCommand();
    // Moves the sound of the selected video into an audio clip of its own.
    void SeparateCommand();
    // ---- arrangement on the canvas (UEditorArrange.cpp) ----
    // Align kinds 1..6: left, centre, right, top, middle, bottom.
    void AlignCommand(std::uint8_t kind);
    // Move tags 0..3: left, right, up, down by one pixel.
    void MoveCommand(int tag);
    // Removes the nudge's guides once Ctrl is no longer held.
    void TimerMoveTimer();
    // Arrange kinds 0..3: to front, forward, backward, to back.
    void ArrangeCommand(int kind);
    void SelectAllCommand();

    // ---- insert and import commands (UEditorInsert.cpp) ----
    // A new object of `type` at the playhead, selected; one undo step.
    void InsertObjectCommand(TRObjectType type);
    void InsertCaptionCommand();
    // Asks for a picture: one frame becomes an image, an animated GIF or WebP a video.
    void ImportImageCommand();
    // A video (otVideo) or a sound (otAudio) that the new object asks for itself.
    void ImportMediaCommand(TRObjectType type);
    // A speech made in the speech editor becomes a speech clip at the playhead.
    void TextToSpeechCommand();

    // ---- playback and navigation commands (UEditorNavigate.cpp) ----
    // Play toggles; with Shift and a timeline selection it plays the selection.
    void PlayCommand();
    void PlaySelectionCommand();
    // Plays the range of the last playback again.
    void ReplayCommand();
    // To the project's start or end; with Shift to the selected object's start or end.
    void SkipCommand(bool toEnd);
    // The player bar's end button: to the project's end, with no Shift variant and no guard.
    void EndButtonClick();
    // One frame forward (1) or back (-1); with Shift to the next or previous object's start.
    void FrameStepCommand(int direction);
    // Zoom in (1), out (-1) by whole tens of percent, or to 100% (0).
    void CanvasZoomCommand(int direction);
    void TimelineZoomCommand(int direction);

    // ---- view controls (UEditorView.cpp) ----
    // The canvas zoom with which a project of that size fits the canvas box: never below 0.1.
    float ComputeDesignScale(std::int32_t projectWidth, std::int32_t projectHeight) const;
    // One wheel step (down or up) over the canvas or the timeline, with the modifiers held.
    void SceneMouseWheel(bool down, Qt::KeyboardModifiers modifiers);
    void TimelineMouseWheel(bool down, Qt::KeyboardModifiers modifiers);
    // The splitter above the timeline dragged to `y` (splitter pixels) with the left button.
    void SplitterMove(int y);
    // Scrolls the timeline so that the playhead shows (the time label's click).
    void GoToPlayhead();
    QScrollBar* TimelineVScrollBar() const { return sbVtimeline; }
    QWidget* TimelinePanel() const { return panelTimeline; }
    QWidget* Splitter() const { return panelsplitter; }

    // Opens projects once the message loop runs; enabled by the start-up for the folders left
    // behind by crashed runs, or else (the folders win) a project named on the command line.
    QTimer* TimerOpenProject;
    QString CommandLineProject;
    // The folders still to offer, in their order: each opens into a slot of its own while one
    // is free; one that cannot be opened is given up, its files kept where they are.
    QStringList RecoveryFolders;
    // Arms the open-project timer when there is a project or a recovery folder to open.
    void EnableProjectOpening(const QString& commandLineProject,
                              const QStringList& recoveryFolders);
    // From now on what the open-project timer chooses is opened (the program does; a test may
    // only listen to openProjectRequested).
    void OpenRequestedProjects();
    // The project or folder the open-project timer chose last.
    QString OpenedProject;
    // The recovery copies written a moment after the edits (the idle pass notes the changes).
    TRRecoveryCopies& RecoveryCopies() const { return *FRecoveryCopies; }

    // The desktop session ends: every modified project is written into its own folder, where the
    // next start finds it to recover, then a running recording is rescued, and the folders of
    // the projects with nothing unsaved are deleted. Nothing asks: the program ends right after.
    void EndSession();
    // From now on the end of the session ends the program: EndSession, then `finish` (the
    // program's last words, such as writing its settings), then the process exits at once.
    void WatchSessionEnd(std::function<void()> finish);

    // Where the capture-device report (Ctrl+Shift+D) takes its sections from.
    TRDeviceReportSources DeviceReportSources;

Q_SIGNALS:
    void openProjectRequested(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TServices;
    class TTimelineHost;
    // ---- view controls (UEditorView.cpp) ----
    void CreateViewControls();
    void SbVtimelineScroll(int position);
    // Moves the shortcuts of Play, Delete and Paste out of the way of the focused text entry.
    void FormShortCut(QWidget* focus, QKeyEvent* event);
    // Notes the text entry the user clicks, types or tabs into (see TypingIn).
    void WatchTyping(QObject* watched, QEvent* event);
    // True when `focus` is a text entry the user is typing in. One that merely received the
    // focus (after a dialog closed or a panel changed) leaves the editor's shortcuts to the
    // project.
    bool TypingIn(QWidget* focus) const;
    // True when the key is the shortcut of one of the editor's commands.
    bool IsCommandKey(const QKeyEvent& event) const;
    bool WheelSteps(QWheelEvent* event, int& steps);
    void SetTimelineScrollPosition();
    void CreateMenus();
    void CreateTitleTabs();
    void CreatePanels(QWidget* client);
    void CreatePlayerBar();
    // The timeline tools menu button and the keyframe, trim and delete tools of the player bar.
    void CreateAnimationTools();
    void CreateTimelinePanel();
    void CreateEaseMenu();
    // ---- play control (UEditorPlay.cpp) ----
    void CreatePlayControls();
    // Ends playback and removes the preview hook before the window goes.
    void DestroyPlayControls();
    void TimerEndPlayTimer();
    void PlayRateClick(QAction* item);
    void PlaybackSpeedClick(QAction* item);
    void PreserveAudioPitchClick();
    void MuteSoundClick();
    void UpdateBtnPlaybackHint();
    // The play button shows the stop glyph while playing.
    void ShowPlaying(bool playing);
    // Objects sound while playing: not muted and no voice-over recording.
    bool PlaysSound() const;
    void CreateVoiceOverCommand();
    // Switches an open microphone's recording on or off; a second call alike does nothing.
    void SetMicRecording(bool recording);
    void AddVoiceOver();
    // Plays start..end at the timeline's frame rate and keeps it as the range to replay.
    void PlayRange(std::int32_t start, std::int32_t end);
    // ---- export commands (UEditorFileExport.cpp) ----
    void CreateExportActions();
    // Export Project, or with `timelineSelection` Export Timeline Selection.
    void ExportProject(bool timelineSelection);
    // ---- recording commands (UEditorRecording.cpp) ----
    void CreateRecordingCommands();
    // Loads the tracks of a finished recording into `project` under the waiting form, which
    // opens with `opening` when it is not empty; true when any became an object. A load that
    // throws (out of memory, say) is a failed one: the objects it made stay, the tracks it did
    // not take stay where the recorder wrote them.
    bool LoadRecording(TRProject& project, const TRRecordedSources& sources, const QString& opening,
                       std::int32_t& width, std::int32_t& height, TRObject*& selected);
    // The editor comes back to the front after a recording.
    void ComeBackFromRecording();
    // The tracks of a killed recording that a recovered project could not load move to a folder
    // of their own, which is not offered again; `told` receives what the user is to be told of
    // where. False, with the reason in `told`, when a track stays in the project's folder, which
    // the project's close would delete.
    bool KeepUnloadedTracks(const TRProject& project, QString& told);
    // The tracks a take into the open project did not load (`some`: some did, or the load failed
    // part-way) move to a folder of their own that the next start offers, and the user is told
    // where. When none can be made, they stay in the project's folder, which then outlives the
    // project.
    void KeepTracksOfFailedTake(TRProject& project, bool some);
    // Before anything is recorded into the project under the names of the tracks its folder
    // keeps for the next start: they are set aside now, the user told where; false, with the
    // user told why, when they still cannot be, and then nothing is to be recorded.
    bool SetAsideTracksKeptInProject(TRProject& project);
    // Offers every recovery folder still waiting while a slot is free, then tells of the folders
    // that could not be opened and of those left for the next start.
    void OfferRecoveryFolders();
    void OpenRequested(const QString& path);
    // Tells of the takes too short to keep that were removed, in one message, and of the
    // recovery folders given up since the last time, in another.
    void ReportUnrecovered();
    // Tells of the takes too short to keep that were removed and not yet told, by their start.
    void ReportTooShort();
    // The recovery folders given up, with why, not yet told; gathered while the start-up offers
    // its folders so that many broken folders make one message.
    QList<QPair<QString, QString>> FUnrecovered;
    // The start times of takes too short to keep, removed and not yet told.
    QList<QDateTime> FTooShort;
    bool FOfferingRecovery = false;
    void EdZoomCanvasChange();
    void EdZoomTimelineChange();
    void EdZoomTrackChange();
    void TimelineScroll(int position);
    void PlayerBarResize();
    void TimelinePanelResize();
    // The vertical scroll bar's range for the tracks' height and the panel's visible height:
    // at its end the last track stands fully above the horizontal scroll bar.
    void UpdateVTimelineRange();
    // The vertical scroll kept for `project`'s slot (a slot 0 for a project in none).
    int& TimelineStartY(const TRProject* project);
    void TimerOpenProjectTimer();
    // Closes every project (false when one stays open), then ends the session's bookkeeping.
    bool FormClose();
    // Sends the usage of the first session ever, with the waiting form up meanwhile.
    void SendFirstSessionUsage();
    // Writes the view state (playhead, timeline position and zooms, speed, pitch) into the
    // active project's interface options.
    void StoreViewState();
    // ---- the command set (UEditorCommands.cpp) ----
    // A command's state rules; an action without one is always enabled and unchecked.
    struct TRRule {
        QAction* Action;
        std::function<bool()> Enabled;
        std::function<bool()> Checked;
    };
    // A new command of the window: its caption (menu text), category and shortcut; each run
    // leaves a breadcrumb with the caption before the handler runs.
    QAction* Command(const char* name, const QString& caption, const char* category,
                     const QKeySequence& shortcut, const std::function<void()>& handler);
    // Gives the named commands one enabling rule.
    void Rule(std::initializer_list<const char*> names, const std::function<bool()>& enabled);
    void CheckRule(const char* name, const std::function<bool()>& checked);
    // Adds the named commands to a menu; "-" adds a separator.
    void AddItems(QMenu* menu, std::initializer_list<const char*> names);
    // A submenu item standing for `action`'s whole group: enabled when one of its items is.
    QMenu* SubMenu(QMenu* menu, const QString& caption, std::initializer_list<const char*> names);
    void CreateCommands();
    void CreateEditCommands();
    void CreateEditRules();
    void CreateInsertCommands();
    // The insert commands' handlers, and the object bar's buttons bound to them.
    void ConnectInsertCommands();
    void BindObjectBar();
    // After an insert: the canvas, the timeline and its scroll range show the project anew.
    void RepaintAfterInsert();
    void CreateNavigationCommands();
    void CreateViewCommands();
    void CreateTimelineCommands();
    void CreateIntroItemCommands();
    void CreateEditMenu();
    void CreateContextMenus();
    // A right click on `widget` drops `menu` down where it was clicked.
    void PopUpOnRightClick(QWidget* widget, QMenu* menu);
    void BindButtons();
    // The selected timeline object, null when the project itself is selected.
    TRObject* SelectedTimelineObject() const;
    // Rule S and rule P of the edit commands.
    bool ObjectOrMultiSelection() const;
    bool PlacedOrMultiSelection() const;
    // Whether the timeline selection can be cut out: split test at both ends, kept until the
    // playhead, the selection or the project's content changes.
    bool DeleteSelectionAllowed();
    // Arrange rule: the forward half (to front, forward) or the backward half.
    bool CanArrange(bool forward) const;
    // ---- timeline editing (UEditorTimelineEdit.cpp) ----
    void CreateTimelineEditRules();
    bool SplittableSelection(bool freeze) const;
    bool AnimationCanBeAdded() const;
    // Shows a change of times: project end, scroll range, inspector header, canvas, timeline.
    void ShowTimeEdit();
    // ---- projects in and out (UEditorFiles.cpp) ----
    void CreateFileActions();
    // The recovery copies follow the open projects' undo histories; no copy while a mouse
    // button is held (a drag), the timeline plays or a project exports.
    void CreateRecoveryCopies();
    // Asks through the installed dialogs.
    int Ask(const QString& text, int buttons, int icon);
    // Runs the save worker and reports its outcome; true when saved.
    bool RunSave(const QString& stepPrefix);
    // False (after telling the user) when the temporary root lacks room for `size` bytes.
    bool EnoughSpaceToOpen(std::int64_t size);
    void ShowIntroWhenIdle();
    // The intro page's list of `page` is built again and shows `folder`.
    void ShowIntroFolder(TRIntroPage::TRPage page, const QString& folder);
    // ---- dialog commands (UEditorDialogs.cpp) ----
    void CreateDialogActions();
    // The object Timing works on: a selected timeline object without a multi-selection.
    TRObject* TimingObject() const;
    void TimingClick();
    void PreferencesClick();
    void AboutClick();

    std::unique_ptr<TServices> FServices;
    std::unique_ptr<platform::system::SessionEnd> FSessionEnd;
    std::unique_ptr<TRRecoveryCopies> FRecoveryCopies;
    std::array<std::unique_ptr<TRProject>, SlotCount + 1> Projects;
    // The timeline's vertical scroll (pixels) of each slot's project while it is open.
    std::array<int, SlotCount + 1> FTimelineStartY{};
    std::int32_t FPlaybackSpeed = 1000;
    QWidget* FClient;
    QMenuBar* ActionMainMenuBar;
    std::array<QMenu*, 8> FMenus{};
    std::array<QAction*, SlotCount + 1> FProjectActions{};
    QActionGroup* FProjectGroup;
    QWidget* FTitleTabs;
    QTabBar* FTabs;
    QToolButton* FCloseButton;
    QWidget* panelObjects;
    QScrollArea* sbScene;
    // The canvas's host, sized by the zoom. The canvas covers it whole and paints opaque, so Qt
    // skips an update of the panel: repaints go to the canvas itself.
    QWidget* pScene;
    QWidget* panelPlayer;
    QWidget* pAnimation;
    QWidget* pButtonsPlayer;
    QToolButton* btnPlay = nullptr;
    QToolButton* btnMuteSound = nullptr;
    QMenu* pmPlay = nullptr;
    QTimer* TimerEndPlay = nullptr;
    QToolButton* btnPlaybackSpeed;
    QMenu* pmPlaybackSpeed;
    QAction* pmPreserveAudioPitch;
    std::unique_ptr<TRRecorderAudioEngine> FAudioRecorderMic;
    bool FMicRecording = false;
    int FAudioMicLevel = 0;
    std::int32_t FStartRecordPlayHead = 0;
    QLabel* ltime;
    TRGPEditEx* EdZoomCanvas;
    QWidget* panelsplitter;
    QWidget* panelTimeline;
    QWidget* pTimeline;
    QScrollBar* sbhtimeline;
    QScrollBar* sbVtimeline;
    QSlider* edZoomTimeline;
    QSlider* edZoomTrack;
    QWidget* panelBtnSaveExport;
    QPushButton* btnSave;
    QPushButton* btnExport;
    TRObjectInspector* FInspector;
    TRIntroPage* panelIntro;
    QMenu* pmEase;
    // Made on first use and kept.
    TRTiming* FTiming = nullptr;
    QMenu* FRecentMenu = nullptr;
    // Every command's rules.
    std::vector<TRRule> FRules;
    QMenu* pmObject = nullptr;
    // Keeps the snap guides of a keyboard nudge; made by the first nudge.
    QTimer* FTimerMove = nullptr;
    QMenu* pmPlayHead = nullptr;
    // The Delete Selection rule's last answer and what it was asked for.
    struct {
        const TRProject* Project = nullptr;
        std::int32_t PlayHead = -1, Start = -1, End = -1;
        std::uint64_t Changes = 0;
        bool Allowed = false;
    } FDeleteSelectionCache;
    // Set while the program moves a scroll bar, so its handler ignores the move.
    bool FScrollGuard = false;
    std::unique_ptr<TRTimelineHost> FTimelineHost;
    // Wheel movement smaller than one step, kept until it adds up to one.
    int FWheelRemainder = 0;
    // The key whose shortcuts were routed last (time stamp, key, modifiers).
    std::tuple<quint64, int, int> FLastShortCut{};
    // The text entry the user is typing in, and whether a Tab key is moving the focus.
    QPointer<QWidget> FTypingIn;
    bool FTabbing = false;
};

// The one editor window.
extern TEditor* Editor;
