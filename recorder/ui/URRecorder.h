#pragma once
// The recorder tool bar: a small dialog above every other window, run modally for one
// recording. Its start page picks the sources (screen area, camera, microphone, system sound),
// its countdown page counts down to the recording, its recording page pauses, resumes and
// stops it. The engines are driven by TRRecordingRun.

#include "core/URScreenShots.h"
#include "core/URSettings.h"
#include "recorder/URRecorderCaption.h"
#include "recorder/URRecorderDevices.h"
#include "recorder/URRecordingRun.h"
#include "recorder/URRunFiles.h"
#include "recorder/URSettingsStore.h"
#include "recorder/URToolbarDocking.h"
#include "recorder/ui/URLeavingArea.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QMouseEvent;
class QStackedWidget;
class QToolButton;
class TAudioPlayer;
class TRMeterButton;
class TRLevelBar;
class TRBlinkLight;
class TRCountdownDial;
class TRRecordingRun;
class TRLeavingArea;
class TRDrawer;
class TRProject;
class TrecordWindow;
namespace platform::system {
class HotKeys;
class NamedMutex;
} // namespace platform::system

class TRRecorder : public QDialog {
    Q_OBJECT
public:
    explicit TRRecorder(QWidget* parent = nullptr);
    ~TRRecorder() override;

    // One recording run. True only when it ended with Stop; the four flags then tell which
    // sources were on. AVR_FileName names the video-mode output when not blank.
    bool Execute(bool ARecordToVideo, bool& AScreen, bool& ACamera, bool& AMic, bool& ASound,
                 const QString& AVR_FileName = QString());

    void UpdateCaption();
    void KeepWindowsTopMost();
    void ShowRecordWindow(bool AShow);
    // Stops and frees every engine; also what the editor calls at shutdown.
    void StopRecording();
    // The desktop session ends while the recorder works: a run that has not started recording
    // is dropped; a recording is stopped and kept, and in project mode its tracks join the
    // project, which is written into its folder for the next start to recover.
    void StopRecordingOnEndSession();

    // Set by the editor before Execute.
    bool Working = false;
    QString DirTempProject;
    // The name of the mutex that keeps a second recording from starting while one runs (tests
    // running side by side give each process its own).
    QString MutexName = QStringLiteral("Tavrin_Recorder_Mutex");
    TRProject* ActiveProject = nullptr;
    int ProjectInd = 0;
    // The run's state, read by the editor afterwards.
    bool RecordToVideo = false;
    bool Recording = false;
    TRRunNames Names;
    QString filename_recording;
    // The screenshots of the run with their recording times; cleared when a run starts.
    TRScreenShotsArray screenshotslist;
    int CloseTag = 0; // 1: the run ended with Stop

    // Replaceable for tests: devices, message boxes (text, buttons, icon → answer code of
    // TRMessageBox) and the pause before a resume or a deletion.
    TRRecorderDevices Devices;
    std::function<int(const QString& text, int buttons, int icon)> AskUser;
    // Where the run notes each risky step, so that a crash or a hang leaves the last one behind;
    // by default in the settings.
    std::function<void(const QString& step)> Breadcrumb;
    int SettleMs = 500;

    // The parts tests drive and read.
    QStackedWidget* Pages() const { return pageViewer; }
    QWidget* PageStart() const { return pageStart; }
    QWidget* PageCountDown() const { return pageCountDown; }
    QWidget* PageRecord() const { return pageRecord; }
    QToolButton* ScreenButton() const;
    QToolButton* CameraButton() const;
    QToolButton* MicButton() const;
    QToolButton* SoundButton() const;
    QToolButton* RecButton() const { return btnRec; }
    QToolButton* PauseButton() const { return btnPause; }
    QToolButton* StopButton() const { return btnStop; }
    QMenu* ScreenMenu() const { return PopupMenuScreen; }
    QMenu* CameraMenu() const { return PopupMenuCamera; }
    QAction* PreviewCameraItem() const { return itemPreviewCamera; }
    QMenu* MicMenu() const { return PopupMenuMic; }
    QMenu* SoundMenu() const { return PopupMenuSC; }
    QMenu* AlignmentMenu() const { return PopupMenuAlignment; }
    QToolButton* AlignmentButton() const { return titleAlignment; }
    QString SizeText() const;
    TRBlinkLight* ScreenWriting() const { return pScreenRec; }
    TRBlinkLight* CameraWriting() const { return pCameraRec; }
    QString TimeText() const;
    int SizeAlpha() const { return FSizeAlpha; }
    TRRecordingRun* Run() const { return FRun.get(); }
    TrecordWindow* Frame() const;
    double Dpi() const { return dpiX; }
    // Runs the device opening at once instead of 100 ms after showing.
    void OpenDevicesNow();
    // One tick of the recording timer.
    void TimerRecTick();
    // REC as the user presses it.
    void StartClicked();
    // The menus, built again from the devices and the settings.
    void PopulateScreenMenu();
    void PopulateCameraMenu();
    void PopulateMicMenu();
    void PopulateSCMenu();
    // The system-wide hot keys of the settings, grabbed for the run and shown in the buttons'
    // hints; keys another program holds are reported in one message. True when all were grabbed.
    bool RegisterHotkeys();
    void UnregisterHotkeys();
    // A hot key pressed, by its index in the settings' hot key table; `time`: the press's display
    // event time, when known.
    void HotkeyPressed(int index, std::optional<uint32_t> time = std::nullopt);
    // The countdown button's menu ticks, hint and lit state, from the settings.
    void UpdateBtnTimerState();
    QToolButton* TimerButton() const { return btnTimer; }
    QMenu* TimerMenu() const { return PopupMenuTimer; }
    bool TimerLit() const;
    // Drawing on the screen: the Draw button follows the screen source and switches the frame's
    // drawing mode and the drawing tool bar; closing that tool bar cancels drawing.
    QToolButton* DrawButton() const { return btnDraw; }
    void UpdateBtnDrawState();
    void CancelDrawMode();
    TRDrawer* Drawer() const { return FDrawer.get(); }
    // The screenshot button (and key): a shot of the recorded area, or of the webcam preview
    // when only the camera is on.
    QToolButton* ScreenshotButton() const { return btnScreenshot; }
    void ScreenshotClicked();
    // The title bar's Settings button: the settings dialog of the current mode, opened from the
    // tool bar; a confirmed dialog's values go into the settings and the open sources follow
    // them. The hot keys are released while the dialog is open.
    void SettingsClicked();
    QToolButton* SettingsButton() const { return titleSettings; }
    // Docks the tool bar beside the capture area by the alignment setting.
    void TryRePosition();
    const TRDockState& DockState() const { return FDock; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool titleMouse(const QMouseEvent& event);
    // The display's event times of a left click on one of the tool bar's buttons.
    struct ButtonClick {
        const QToolButton* button = nullptr;
        uint32_t press = 0;
        uint32_t release = 0;
    };
    void noteButtonMouse(const QToolButton* button, const QMouseEvent& event);
    // The click being handled when it was on `button` (none for a press by key, timer or
    // program); it is handled either way.
    std::optional<ButtonClick> takeClickOn(const QToolButton* button);
    void buildForm();
    QWidget* buildTitleStrip();
    void buildStartPage();
    void buildTimerMenu();
    void timerMenuAction(QAction* item);
    void buildCountDownPage();
    void buildRecordPage();
    // Puts the Draw and screenshot buttons on `page` right of `after`.
    void putDrawButton(QWidget* page, QWidget* after);
    QRect screenshotArea() const;
    void btnDrawClick();
    void setDrawing(bool on);
    void startDrawer();
    bool fullScreenRecording() const;
    void stopDrawer();
    // The drawing tool bar shows while drawing is on, unless the recorded picture holds it.
    void placeDrawerButtons();
    bool drawerButtonsRecorded() const;
    void registerToolHotkeys(bool on);
    void dockForRecording();
    // Docks the tool bar beside the area for recording; true when it found no room beside it.
    bool dockBeside();
    // The frame takes its recording look and the tool bar docks beside the area, what the
    // program's windows showed of the area noted before (FLeaving).
    void leaveArea();
    // The tool bar must leave the screen for the recording: the whole screen is recorded, or
    // the area left it no room.
    bool mustStepAside() const;
    bool fullScreenRecorded() const;
    // Minimises the tool bar for the recording, once, without waiting.
    void stepAside();
    // What asks the window manager, from any thread, to minimise the tool bar when it must leave
    // the screen for the recording; empty when it need not.
    std::function<void()> stepAsideFromAnyThread() const;
    // When the user asked for the start or the stop, on the run's clock: the display's time of
    // the key or the click that asked, when known, else now.
    int64_t askedAt(std::optional<uint32_t> displayTime) const;
    // Starts the countdown's recording's engines, idle, under the names of this moment.
    void prepareRecording();
    // Resuming docks the tool bar again only where the recording would show it.
    void dockForResume();
    // What the recording shows that the tool bar keeps clear of: the capture area, or the
    // webcam preview when only the camera is recorded.
    QRect recordedArea() const;
    // The screen rectangle a recording of the screen takes: the capture area or the whole
    // monitor.
    QRect screenInput() const;
    // Minimises the application so that the tool bar is not recorded, and waits until it went
    // (at least the settling time).
    void minimiseForRecording();
    // Brings the tool bar back, and every window taken off the screen, as they were.
    void restoreApplication();
    // Waits until the window system shows none of the `windows` hidden or minimised when it is
    // called, at least `atLeastMs`; a minimised one still shown is asked again to go, and
    // taken off the screen where the window manager does not minimise it. With `leaving`,
    // also until the screen painted over what the program's windows left of the area.
    void waitUntilGone(const QList<QWidget*>& windows, int atLeastMs,
                       TRLeavingArea* leaving = nullptr);
    void withdraw(QWidget* w);
    void ensureHotKeys();
    // Grabs one key of the settings' table; the failure line, or empty.
    QString grabHotkey(int index, std::initializer_list<QToolButton*> hinted, bool always = false);
    bool reportHotkeyFailures(const QString& failures);
    QToolButton* toolHotkeyButton(int index) const;
    void drawHotkey(int index);
    void cameraHotkey(int index);
    void loadMuteSounds();
    void resetForRun();
    void sizeForDpi(int clientWidth);
    void placeFrame();
    // Names the run's files by the time of the call; a name the user chose stays.
    bool prepareNames(const QString& AVR_FileName);
    void step(const QString& text) const;
    int ask(const QString& text, int buttons, int icon);
    void inform(const QString& text);
    // Tells why a screenshot was not saved: at once before and after a recording, once it
    // stops while one runs (a box over the recorded area would be recorded, and would hold
    // the stop and pause keys while the recording runs on).
    void tellShotFailure(const QString& text);
    // Tells the failures held while the recording ran, in one box.
    void tellHeldShotFailures();

    void openDevices();
    void screenToggled(bool down);
    void cameraToggled(bool down);
    void micToggled(bool down);
    void soundToggled(bool down);
    bool startCamera();
    void stopCamera();
    // "Record camera", with the camera's name on a second line, or that there is none.
    void showCameraHint(const QString& name);
    void startMic();
    void stopMic();
    void startSound();
    void stopSound();

    bool checkFolder();
    // A file the recording would write over exists: the user is asked before it is replaced.
    bool replaceAllowed();
    void startCountdown(int64_t asked);
    void countdownTick();
    void showCountdown(int leftMs);
    void startRecording();
    void pauseClicked(bool down);
    void stopClicked();
    void stopRun();
    void keepTracksInProject(TRProject& project);
    // The files this run may write, and what of them was there before it wrote anything.
    QStringList runFiles() const;
    // Stops a run whose recording is thrown away.
    void abandonRun();
    void deleteTempFiles();
    void settle(const std::function<void()>& then);
    void updateSize();
    void sizeChanged(TRSizeSource source);
    void micVolume(int volume, bool mute);
    void storeLayout();

    void applyScreenRecorderSettings();
    void applyVideoRecorderSettings();
    // Closes the sources a confirmed dialog reopens, before the settings change under them.
    void closeChosenSources(const TRSourceValues& v);
    // The editor shows the recordings or images folder a confirmed dialog put first.
    // Shows the frame and reopens the sources the way the stored settings now say.
    void applySources(const TRSourceValues& v, bool screenWasDown);
    void applyScreenSource(bool chosen, bool screenWasDown);
    void applyCameraSource(bool chosen);

    void screenMenuAction(QAction* action);
    void cameraFormatChosen(QAction* action);
    // "Preview Camera": shows or hides the preview of the open camera and keeps the choice.
    void previewCameraClick();
    // The Camera button follows whether the camera opened; the preview shows with it.
    void cameraOpened(bool opened);
    void showPreview();
    void hidePreview();
    // Runs the webcam quality dialog for the camera of a camera menu item.
    void cameraQualityClick(const QString& title);
    void micChosen(QAction* action);
    void soundChosen(QAction* action);
    void unselectFullScreen();
    void buildAlignmentMenu();
    // Ticks the item of the stored docking choice and shows it on the title-bar button.
    void showAlignment();

    QStackedWidget* pageViewer = nullptr;
    QWidget *pageStart = nullptr, *pageCountDown = nullptr, *pageRecord = nullptr;
    QWidget* titleStrip = nullptr;
    QLabel* titleIcon = nullptr;
    QLabel* titleText = nullptr;
    QToolButton *titleSettings = nullptr, *titleAlignment = nullptr;
    TRMeterButton *btnScreen = nullptr, *btnCamera = nullptr, *btnMic = nullptr,
                  *btnSound = nullptr;
    QToolButton* btnDraw = nullptr;
    QToolButton* btnScreenshot = nullptr;
    bool FLastBtnDrawDown = false;
    std::unique_ptr<TRDrawer> FDrawer;
    TRDockState FDock;
    QPoint FDockedAt;
    QToolButton *btnTimer = nullptr, *btnRec = nullptr, *btnPause = nullptr, *btnStop = nullptr;
    QMenu *PopupMenuScreen = nullptr, *PopupMenuCamera = nullptr, *PopupMenuMic = nullptr,
          *PopupMenuSC = nullptr, *PopupMenuTimer = nullptr, *PopupMenuAlignment = nullptr;
    QAction* micMute = nullptr;
    QAction* itemPreviewCamera = nullptr;
    TRCountdownDial* progress = nullptr;
    QLabel* lbHotkeys = nullptr;
    QToolButton *imgScreen = nullptr, *imgCamera = nullptr, *imgMic = nullptr, *imgsound = nullptr;
    TRLevelBar *pbmic = nullptr, *pbsound = nullptr;
    TRBlinkLight *pScreenRec = nullptr, *pCameraRec = nullptr;
    QLabel *ltime = nullptr, *lsize = nullptr;

    QTimer TimerButtons, TimercountDown, TimerRec;
    int countDownLeft = 0;
    // The countdown's end on the run's clock, the take's time 0: a busy machine's late ticks
    // neither stretch the countdown nor delay the take, which the run begins by itself.
    int64_t countDownEnd = 0;
    // Since the REC of a countdown (or the start without one), what the program's windows
    // showed of the area before they left it; and since when the tool bar stepped aside.
    std::optional<TRLeavingArea> FLeaving;
    QElapsedTimer FSteppedAside;
    int recSeconds = 0;
    int FSizeAlpha = 0;
    double dpiX = 1, dpiY = 1;
    bool menuByProgram = false;
    bool FAudioMicMute = false;
    int FAudioMicVolume = 0;
    bool stopFailed = false;
    // The recording is starting: the recorder's windows leave the screen. A Stop pressed
    // meanwhile waits until it runs; so does a Pause, which the button holds.
    bool FStarting = false;
    bool FStopWhenStarted = false;
    // The display's event time of the latest left press on Pause or Stop, and the click it
    // began while that click is the one being handled (empty for a pause or stop by key, timer
    // or program).
    uint32_t buttonPressTime = 0;
    // The display's event time of the hot key being handled.
    std::optional<uint32_t> hotkeyTime;
    std::optional<ButtonClick> buttonClick;
    // Where a left press on the title strip holds the tool bar, from its top-left corner,
    // while the button is down.
    std::optional<QPoint> titleHold;

    // The output name the user gave (to Execute or in the settings dialog); empty for the
    // stamped name.
    QString FChosenName;
    TRRunFileStamps FFilesBefore;
    std::unique_ptr<TRRecordingRun> FRun;
    std::unique_ptr<platform::system::NamedMutex> FMutex;
    std::unique_ptr<platform::system::HotKeys> FHotKeys;
    std::unique_ptr<TAudioPlayer> FAudioMicMutePlayer, FAudioMicUnMutePlayer;
    std::unique_ptr<TrecordWindow> ownFrame;
    // The windows taken off the screen for the recording, until the restore.
    QList<QPointer<QWidget>> FWithdrawn;
    QImage FCameraBitmap;
    // Why shots taken while the recording runs were not saved, in their order.
    QStringList FShotFailures;
};

// The tool bar of the program; null before it is created.
extern TRRecorder* RRecorder;

// A camera format as the camera menu shows it, e.g. "30 fps, 1280 x 720, NV12".
QString CameraFormatCaption(const TWebCamFormat& format);
