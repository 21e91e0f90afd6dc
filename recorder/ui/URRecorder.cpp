/*
 * Runs the recorder's tool bar: a frameless dialog with a start page, a countdown page and a
 * recording page, on which the user picks sources, starts, pauses and stops. Execute() takes the
 * single-instance mutex, creates the recording run FRun, hooks its callbacks to the widgets and
 * blocks in exec(); a short timer then opens the devices the settings ask for. REC goes through
 * the folder and overwrite checks to the countdown, or straight to startRecording(), after which a
 * one-second timer watches time and disk space. Stop or close ends the run through stopRun() and
 * lets exec() return, and Execute() tears down and reports. The checked state of the four source
 * buttons says what is recorded, SettingsRecord carries choices and window places from run to run,
 * and CloseTag with stopFailed decides the result.
 */
#include "recorder/ui/URRecorder.h"

#include "core/UREditorServices.h"
#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/ui/URApplicationHint.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URStayOnTop.h"
#include "media/UAudioPlayer.h"
#include "platform/system/Clock.h"
#include "platform/system/HotKeys.h"
#include "platform/system/NamedMutex.h"
#include "recorder/URDrawer.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URLeavingArea.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordDrawer.h"
#include "recorder/ui/URRecordEffect.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorderIcons.h"
#include "recorder/ui/URRecorderWidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

// Set by the first instance constructed and cleared by that instance's destructor; a second
// instance leaves it alone.
TRRecorder* RRecorder = nullptr;

namespace {

// Counted from just before exec(), so the tool bar can come up before slow devices are opened.
constexpr int OpenDevicesDelayMs = 100;
// This is only how often the dial is refreshed. The time left is read from the run's clock at each
// tick, so late ticks do not lengthen the countdown.
constexpr int CountdownStepMs = 50;
// How long before the countdown's end a tool bar that must leave the screen for the recording
// is minimised: the countdown shows until then, and the window manager has the rest to take
// it away before the take starts.
constexpr int StepAsideAheadMs = 1000;
// A refresh rate too: the seconds shown come from the run, not from counting ticks.
constexpr int RecordTickMs = 1000;
constexpr int TitleHeight = 26;
// Between the capture frame and the drawing tool bar beside it.
constexpr int DrawerGap = 5;
// How long the program's hints stay while the tool bar is up, in ms.
constexpr int ToolbarHintHideAfter = 5000;

const QString MicHint = "Record voice-over narration";
const QString SoundHint = "Record system sound";
const QString CameraHint = "Record camera";

// These four types arrive as QMouseEvent, which is what lets eventFilter() cast the event for
// titleMouse().
bool isMouseEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
}

// Flags go into the breadcrumbs as 1 or 0.
QString digit(bool on) {
    return on ? "1" : "0";
}

// Does nothing when the program has no hint object installed.
void setHintHideAfter(int ms) {
    if (TRApplicationHint* hint = InstalledApplicationHint())
        hint->SetHideAfter(ms);
}

// True for a native Wayland client and also for an X11 client inside a Wayland session (XWayland),
// where Qt reports xcb and only the session type gives it away. Execute() refuses both.
bool waylandSession() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("wayland") ||
           (platform == QLatin1String("xcb") &&
            qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"));
}

// An empty text makes an icon-only button; otherwise the text stands under the icon. The parent
// owns the button.
QToolButton* toolButton(QWidget* parent, const QString& text, TRRecorderIcon icon,
                        const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(RecorderIcon(icon));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(hint);
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly
                                              : Qt::ToolButtonTextUnderIcon);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedWidth(2);
    line->setStyleSheet("background: rgba(255, 255, 255, 40);");
    return line;
}

// The first recordings folder, where video-mode output goes.
QString recordingsFolder() {
    return SettingsRecord.RecordingsFolders.Slots[1].text();
}

} // namespace

// Builds the form and wires the timers, but opens no device and starts no recording: that waits
// for Execute(), which may be called again on the same object.
TRRecorder::TRRecorder(QWidget* parent)
    // The minimise function tells the window manager that the tool bar may be iconified: a
    // full-screen recording minimises it so that it is not recorded.
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint) {
    setObjectName("RRecorder");
    setWindowTitle("Recorder");
    // Coming up must not take the keyboard from the window the user is about to record.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The capture frame, the draw tool bar and the camera preview are windows of their own that
    // must take the mouse while the tool bar runs; an application-modal run would block them.
    setWindowModality(Qt::WindowModal);
    setFont(QFont("Segoe UI", 9));
    Devices = TRRecorderDevices::System();
    // Written behind: the user's moments (the start key, the countdown, the start, the stop)
    // never wait for a busy disk's sync.
    Breadcrumb = [this](const QString& text) { NoteLastStep(SettingsRecord, ActiveProject, text); };
    // All questions and messages go through this function by way of ask() and inform(), so
    // replacing it replaces every box the tool bar shows through them.
    AskUser = [this](const QString& text, int buttons, int icon) {
        TRMessageBox box(this);
        return box.Execute(text, buttons, icon);
    };
    buildForm();
    // The devices are opened once per run; Execute() starts the timer anew.
    TimerButtons.setSingleShot(true);
    TimerButtons.setInterval(OpenDevicesDelayMs);
    connect(&TimerButtons, &QTimer::timeout, this, &TRRecorder::openDevices);
    TimercountDown.setInterval(CountdownStepMs);
    connect(&TimercountDown, &QTimer::timeout, this, &TRRecorder::countdownTick);
    TimerRec.setInterval(RecordTickMs);
    connect(&TimerRec, &QTimer::timeout, this, &TRRecorder::TimerRecTick);
    loadMuteSounds();
    PopulateMicMenu();
    PopulateSCMenu();
    if (!RRecorder)
        RRecorder = this;
}

// The timers stop before the run is destroyed, because countdownTick() uses FRun without testing
// it.
TRRecorder::~TRRecorder() {
    TimerButtons.stop();
    TimercountDown.stop();
    TimerRec.stop();
    FRun.reset();
    if (RRecorder == this)
        RRecorder = nullptr;
}

// Loads the two sounds micVolume() plays when the microphone is muted or unmuted. A file that is
// missing or that the player refuses leaves a null pointer, which micVolume() takes as no sound.
void TRRecorder::loadMuteSounds() {
    const QDir cursor(QCoreApplication::applicationDirPath() + "/Depot/Cursor");
    auto player = [&cursor](const char* name) -> std::unique_ptr<TAudioPlayer> {
        const QString file = cursor.filePath(name);
        if (!QFileInfo::exists(file))
            return nullptr;
        auto p = std::make_unique<TAudioPlayer>();
        // The explicit move is needed: inside a conditional expression the local is not moved out
        // by itself.
        return p->SetFile(file) ? std::move(p) : nullptr;
    };
    FAudioMicMutePlayer = player("mute.wav");
    FAudioMicUnMutePlayer = player("unmute.wav");
}

// ---- the form ----

void TRRecorder::buildForm() {
    // The popupMode value 1 is Qt's MenuButtonPopup. Its right padding equals the 14 px of the
    // menu part, so the icon and text stay clear of the arrow.
    setStyleSheet("#RRecorder { background: #2B2D31; border: 1px solid #44474D; }"
                  "QToolButton { color: #E6E8EB; border-radius: 4px; padding: 2px; }"
                  "QToolButton:checked { background: #3D6FD6; }"
                  "QToolButton:hover { background: rgba(255, 255, 255, 30); }"
                  "QToolButton:checked:hover { background: #4C7EE6; }"
                  // a countdown or a time limit is set: the checked colour at alpha 150
                  "QToolButton[lit=\"true\"] { background: rgba(61, 111, 214, 150); }"
                  "QToolButton[popupMode=\"1\"] { padding-right: 14px; }"
                  "QToolButton::menu-button { border: none; width: 14px;"
                  " border-left: 1px solid rgba(255, 255, 255, 40); }"
                  "QToolButton:disabled { color: #6B6E73; }"
                  "QLabel { color: #E6E8EB; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(buildTitleStrip());
    pageViewer = new QStackedWidget(this);
    layout->addWidget(pageViewer);
    // The start page has to be built before the recording page, which installs an event filter on
    // btnRec.
    buildStartPage();
    buildRecordPage();
    buildCountDownPage();
    // The order sets the page indexes: 0 start, 1 recording, 2 countdown. reject() writes the
    // index into its breadcrumb, so a new order changes how those read.
    pageViewer->addWidget(pageStart);
    pageViewer->addWidget(pageRecord);
    pageViewer->addWidget(pageCountDown);
}

// Stands in for the system title bar the frameless window lacks. Settings and Alignment are kept
// as members because they are hidden from the countdown on, while Minimize and Close stay.
QWidget* TRRecorder::buildTitleStrip() {
    titleStrip = new QWidget(this);
    titleStrip->setFixedHeight(TitleHeight);
    titleStrip->setStyleSheet("background: #1F2023;");
    auto* row = new QHBoxLayout(titleStrip);
    row->setContentsMargins(6, 0, 2, 0);
    row->setSpacing(2);
    titleIcon = new QLabel(titleStrip);
    titleText = new QLabel("Screen Recorder", titleStrip);
    titleText->setStyleSheet("color: #C3C5C8;");
    titleSettings = toolButton(titleStrip, {}, TRRecorderIcon::Settings, "Settings");
    titleAlignment = toolButton(titleStrip, {}, TRRecorderIcon::Alignment, "Alignment");
    QToolButton* minimize = toolButton(titleStrip, {}, TRRecorderIcon::Minimize, "Minimize");
    QToolButton* closeButton = toolButton(titleStrip, {}, TRRecorderIcon::Close, "Close");
    for (QToolButton* b : {titleSettings, titleAlignment, minimize, closeButton})
        b->setIconSize(QSize(16, 16));
    connect(minimize, &QToolButton::clicked, this, [this] { showMinimized(); });
    connect(titleSettings, &QToolButton::clicked, this, &TRRecorder::SettingsClicked);
    // The docking glyph spans the button: it is drawn to the button's size.
    titleAlignment->setIconSize(QSize(TitleHeight - 2, TitleHeight - 2));
    buildAlignmentMenu();
    // The same way out as closeEvent(), so both get the question about a running recording.
    connect(closeButton, &QToolButton::clicked, this, [this] { reject(); });
    row->addWidget(titleIcon);
    row->addWidget(titleText, 1);
    row->addWidget(titleAlignment);
    row->addWidget(titleSettings);
    row->addWidget(minimize);
    row->addWidget(closeButton);
    // The strip's mouse events reach titleMouse() through eventFilter().
    titleStrip->installEventFilter(this);
    return titleStrip;
}

void TRRecorder::buildStartPage() {
    pageStart = new QWidget(this);
    auto* row = new QHBoxLayout(pageStart);
    row->setContentsMargins(8, 2, 8, 2);
    // Makes one source button with its own menu. The menu is handed back through the reference for
    // the Populate methods to fill, and the button owns it.
    auto source = [this](const QString& text, TRRecorderIcon icon, const QString& hint,
                         QMenu*& menu) {
        auto* button = new TRMeterButton(pageStart);
        button->setText(text);
        button->setIcon(RecorderIcon(icon));
        button->setIconSize(QSize(22, 22));
        button->setToolTip(hint);
        button->setMinimumWidth(72);
        menu = new QMenu(button);
        button->setMenu(menu);
        return button;
    };
    btnScreen = source("Screen", TRRecorderIcon::Screen, "Record the Screen", PopupMenuScreen);
    btnCamera = source("Camera", TRRecorderIcon::Camera, CameraHint, PopupMenuCamera);
    btnMic = source("Voice", TRRecorderIcon::Mic, MicHint, PopupMenuMic);
    btnSound = source("Sound", TRRecorderIcon::Sound, SoundHint, PopupMenuSC);
    connect(btnScreen, &QToolButton::clicked, this, &TRRecorder::screenToggled);
    connect(btnCamera, &QToolButton::clicked, this, &TRRecorder::cameraToggled);
    connect(btnMic, &QToolButton::clicked, this, &TRRecorder::micToggled);
    connect(btnSound, &QToolButton::clicked, this, &TRRecorder::soundToggled);
    connect(PopupMenuScreen, &QMenu::triggered, this, &TRRecorder::screenMenuAction);
    // The check mark is read from the preview itself as the menu opens, so the places that show or
    // hide the preview need not keep it up to date.
    connect(PopupMenuCamera, &QMenu::aboutToShow, this, [this] {
        if (itemPreviewCamera)
            itemPreviewCamera->setChecked(previewCamera && previewCamera->isVisible());
    });
    btnTimer = toolButton(pageStart, "3 s", TRRecorderIcon::Timer, "Countdown Timer");
    buildTimerMenu();
    btnDraw = toolButton(pageStart, "Draw", TRRecorderIcon::Draw, "Click to draw");
    btnDraw->setCheckable(true);
    connect(btnDraw, &QToolButton::clicked, this, &TRRecorder::btnDrawClick);
    btnScreenshot =
        toolButton(pageStart, {}, TRRecorderIcon::Screenshot, "Click to take a screenshot");
    connect(btnScreenshot, &QToolButton::clicked, this, &TRRecorder::ScreenshotClicked);
    btnRec = new TRRecButton(pageStart);
    connect(btnRec, &QToolButton::clicked, this, &TRRecorder::StartClicked);
    for (QWidget* w : std::initializer_list<QWidget*>{btnScreen, btnCamera, btnMic, btnSound})
        row->addWidget(w);
    row->addWidget(divider(pageStart));
    row->addWidget(btnTimer);
    row->addWidget(btnDraw);
    row->addWidget(btnScreenshot);
    row->addStretch();
    row->addWidget(divider(pageStart));
    row->addWidget(btnRec);
}

void TRRecorder::buildCountDownPage() {
    pageCountDown = new QWidget(this);
    auto* row = new QHBoxLayout(pageCountDown);
    row->setContentsMargins(8, 2, 8, 2);
    progress = new TRCountdownDial(pageCountDown);
    // A placeholder: startCountdown() replaces the text with the enabled hot keys before the page
    // is of use to the user.
    lbHotkeys = new QLabel("Press %s to STOP recording.", pageCountDown);
    lbHotkeys->setFixedWidth(360);
    row->addWidget(progress);
    row->addWidget(lbHotkeys, 1);
}

void TRRecorder::buildRecordPage() {
    pageRecord = new QWidget(this);
    auto* row = new QHBoxLayout(pageRecord);
    row->setContentsMargins(8, 2, 8, 2);
    btnPause = toolButton(pageRecord, "Pause", TRRecorderIcon::Pause, "Pause");
    btnPause->setCheckable(true);
    btnStop = toolButton(pageRecord, "Stop", TRRecorderIcon::Stop, "Stop");
    connect(btnPause, &QToolButton::clicked, this, &TRRecorder::pauseClicked);
    connect(btnStop, &QToolButton::clicked, this, &TRRecorder::stopClicked);
    // With the filter eventFilter() sees press and release before the button does, so their times
    // are already noted when the clicked handler asks for them.
    btnRec->installEventFilter(this);
    btnPause->installEventFilter(this);
    btnStop->installEventFilter(this);
    imgScreen = toolButton(pageRecord, {}, TRRecorderIcon::Screen, {});
    imgCamera = toolButton(pageRecord, {}, TRRecorderIcon::Camera, {});
    imgMic = toolButton(pageRecord, {}, TRRecorderIcon::Mic, "Mute/Unmute");
    imgsound = toolButton(pageRecord, {}, TRRecorderIcon::Sound, {});
    // Only asks the run to toggle. The icons change in micVolume(), when the run reports the new
    // state.
    connect(imgMic, &QToolButton::clicked, this, [this] {
        if (FRun)
            FRun->ToggleMicMute();
    });
    pScreenRec = new TRBlinkLight(pageRecord);
    pCameraRec = new TRBlinkLight(pageRecord);
    pbmic = new TRLevelBar(pageRecord);
    pbsound = new TRLevelBar(pageRecord);
    ltime = new QLabel("00:00:00", pageRecord);
    QFont big = ltime->font();
    big.setPointSize(14);
    big.setBold(true);
    ltime->setFont(big);
    lsize = new QLabel("0 KB / 0 KB", pageRecord);
    lsize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(btnPause);
    row->addWidget(btnStop);
    row->addWidget(divider(pageRecord));
    row->addWidget(imgScreen);
    row->addWidget(pScreenRec);
    row->addWidget(imgCamera);
    row->addWidget(pCameraRec);
    row->addWidget(imgMic);
    row->addWidget(pbmic);
    row->addWidget(imgsound);
    row->addWidget(pbsound);
    row->addStretch();
    auto* times = new QVBoxLayout;
    times->addWidget(ltime, 0, Qt::AlignRight);
    times->addWidget(lsize, 0, Qt::AlignRight);
    row->addLayout(times);
}

QToolButton* TRRecorder::ScreenButton() const {
    return btnScreen;
}
QToolButton* TRRecorder::CameraButton() const {
    return btnCamera;
}
QToolButton* TRRecorder::MicButton() const {
    return btnMic;
}
QToolButton* TRRecorder::SoundButton() const {
    return btnSound;
}

QString TRRecorder::SizeText() const {
    return lsize->text();
}

QString TRRecorder::TimeText() const {
    return ltime->text();
}

// The existing capture frame, or one created here and owned by ownFrame. The result is not null,
// and callers use it unchecked. The const_cast lets a const getter create the frame on first need.
TrecordWindow* TRRecorder::Frame() const {
    if (recordWindow)
        return recordWindow;
    auto* self = const_cast<TRRecorder*>(this);
    self->ownFrame = std::make_unique<TrecordWindow>();
    return self->ownFrame.get();
}

// Breadcrumbs are optional: without a function the text is dropped.
void TRRecorder::step(const QString& text) const {
    if (Breadcrumb)
        Breadcrumb(text);
}

// Without AskUser the answer is IDOK. The yes/no questions here compare with IDYES, so they then
// count as not agreed: nothing is overwritten or deleted.
int TRRecorder::ask(const QString& text, int buttons, int icon) {
    return AskUser ? AskUser(text, buttons, icon) : TRMessageBox::IDOK;
}

void TRRecorder::inform(const QString& text) {
    ask(text, TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
}

// Title strip events are consumed by titleMouse(). Events of the three buttons are only noted and
// then passed on, otherwise the buttons would no longer click.
bool TRRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == titleStrip && isMouseEvent(event->type()))
        return titleMouse(*static_cast<QMouseEvent*>(event));
    if ((watched == btnRec || watched == btnPause || watched == btnStop) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        noteButtonMouse(static_cast<QToolButton*>(watched), *static_cast<QMouseEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

// A drag on the title strip moves the tool bar. It moves it itself: a move the window manager
// runs holds the keyboard until the button goes up, and a quick click whose release came before
// the manager started it left the manager holding it, with every hot key, until the next click.
bool TRRecorder::titleMouse(const QMouseEvent& event) {
    const QPoint at = event.globalPosition().toPoint();
    // A press soon after another at the same place comes as a double click: a drag too.
    const bool press =
        event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick;
    // The hold is the pointer's offset inside the window. With the window at (500, 300) and a
    // press at (510, 305) it is (10, 5); a move to (560, 325) then puts the window at (550, 320).
    // Without a hold, moves are ignored.
    if (press && event.button() == Qt::LeftButton)
        titleHold = at - frameGeometry().topLeft();
    else if (event.type() == QEvent::MouseMove && titleHold)
        move(at - *titleHold);
    else if (event.type() == QEvent::MouseButtonRelease && event.button() == Qt::LeftButton)
        titleHold.reset();
    return true;
}

// Seen before the button acts on it: a release over the button clicks it with this press.
void TRRecorder::noteButtonMouse(const QToolButton* button, const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton)
        return;
    // Times are kept as the low 32 bits of the event's timestamp, the form askedAt() takes. A
    // release outside the button clicks nothing, so it also forgets any click noted before.
    if (event.type() == QEvent::MouseButtonPress)
        buttonPressTime = uint32_t(event.timestamp());
    else if (button->rect().contains(event.position().toPoint()))
        buttonClick = ButtonClick{button, buttonPressTime, uint32_t(event.timestamp())};
    else
        buttonClick.reset();
}

// Hands out the noted click once. The exchange clears it even when it belongs to another button,
// so an old click cannot be taken for a later action that came from a hot key.
std::optional<TRRecorder::ButtonClick> TRRecorder::takeClickOn(const QToolButton* button) {
    const std::optional<ButtonClick> click = std::exchange(buttonClick, std::nullopt);
    if (click && click->button == button)
        return click;
    return std::nullopt;
}

// ---- the run ----

void TRRecorder::sizeForDpi(int clientWidth) {
    setFixedWidth(clientWidth);
    const int pageHeight = int(std::trunc(dpiY * 61)) + 1;
    pageViewer->setFixedHeight(pageHeight);
    setFixedHeight(RecorderFormHeight(dpiY, pageHeight + TitleHeight + 2));
}

// Works out the run's file names from the present time, the mode and the chosen name. On failure
// the user has already been told, so callers need no message of their own.
bool TRRecorder::prepareNames(const QString& AVR_FileName) {
    // Kept because prepareRecording() derives the names a second time when recording is asked for.
    FChosenName = AVR_FileName;
    QString error;
    if (!RecorderRunNames(QDateTime::currentDateTime(), RecordToVideo, FChosenName, Names, error)) {
        inform(error);
        return false;
    }
    filename_recording = Names.Recording;
    return true;
}

// Brings the widgets and flags back to their starting state, since the same dialog can serve
// several runs. Whatever the last run left checked, coloured or counted has to be cleared here.
void TRRecorder::resetForRun() {
    btnPause->setChecked(false);
    btnPause->setText("Pause");
    // The handlers hang on clicked, which setChecked() does not emit, so unchecking here starts or
    // stops no device. openDevices() checks the buttons again from the settings.
    for (QToolButton* b :
         {static_cast<QToolButton*>(btnScreen), static_cast<QToolButton*>(btnCamera),
          static_cast<QToolButton*>(btnMic), static_cast<QToolButton*>(btnSound)})
        b->setChecked(false);
    btnMic->SetLevel(0);
    btnSound->SetLevel(0);
    // The value stopMic() also sets when no microphone is open.
    btnMic->SetVolume(-1);
    UpdateBtnTimerState();
    putDrawButton(pageStart, btnTimer);
    FDock = {};
    btnDraw->setChecked(false);
    hidePreview();
    FCameraBitmap = QImage();
    FAudioMicMute = false;
    FAudioMicVolume = 0;
    // Becomes 1 when a recording is stopped in the regular way; Execute() reports success only
    // then.
    CloseTag = 0;
    stopFailed = false;
    FStopWhenStarted = false;
    recSeconds = 0;
    FSizeAlpha = 0;
    lsize->setStyleSheet({});
    pageViewer->setCurrentWidget(pageStart);
    titleSettings->setVisible(true);
    titleAlignment->setVisible(true);
    titleIcon->setPixmap(
        RecorderIcon(RecordToVideo ? TRRecorderIcon::Video : TRRecorderIcon::Project)
            .pixmap(16, 16));
    btnScreen->setToolTip(
        RecordToVideo ? QString("Record the Screen")
                      : QString("Record the Screen\nSet 'Capture Mode/Video' to record "
                                "games/videos/webinars.\nUse 'Capture Mode/Application' for "
                                "screen recordings with better image quality (software/website "
                                "presentations)."));
}

// Puts the capture frame, preview, drawing tool bar and tool bar where storeLayout() last saved
// them. A rectangle of four zeros means nothing was saved, and each window then has its own
// fallback.
void TRRecorder::placeFrame() {
    TrecordWindow* frame = Frame();
    const TRRectI stored =
        SettingsRecord.FullScreen ? SettingsRecord.FullScreenArea : SettingsRecord.RecentAreas[0];
    // Without a saved area the frame is given the screen under the tool bar's corner, then the
    // primary screen, and as a last resort a 1920 x 1080 rectangle.
    if (stored == TRRectI{0, 0, 0, 0}) {
        QScreen* screen = QGuiApplication::screenAt(geometry().topLeft());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        frame->SetInitialBoundsRect(screen ? screen->geometry() : QRect(0, 0, 1920, 1080));
    } else {
        // Stored rectangles have an exclusive right and bottom, while QRect's corner point is
        // inclusive, hence the - 1. Left 100 and Right 740 give a width of 640.
        frame->SetCaptureBoundsRect(
            QRect(QPoint(stored.Left, stored.Top), QPoint(stored.Right - 1, stored.Bottom - 1)));
    }
    // Done after the bounds are set, as a saved area may lie on a screen that is no longer there.
    frame->ForceVisibleOnScreen();
    frame->SourceButton()->setMenu(PopupMenuScreen);
    const TRRectI preview = SettingsRecord.PreviewCameraRect;
    if (previewCamera && !(preview == TRRectI{0, 0, 0, 0}))
        previewCamera->move(preview.Left, preview.Top);
    if (drawerbuttons) {
        const TRRectI drawing = SettingsRecord.DrawerButtonsRect;
        const QRect bounds = frame->frameGeometry();
        // Right of the frame by default: a frame at left 100 and 640 wide puts it at 100 + 640 + 5
        // = 745, level with the frame's top.
        drawerbuttons->move(drawing == TRRectI{0, 0, 0, 0}
                                ? QPoint(bounds.left() + bounds.width() + DrawerGap, bounds.top())
                                : QPoint(drawing.Left, drawing.Top));
    }
    showAlignment();
    const TRRectI toolbar = SettingsRecord.RecorderRect;
    if (!(toolbar == TRRectI{0, 0, 0, 0}))
        move(toolbar.Left, toolbar.Top);
}

// Runs the tool bar from opening to closing and blocks meanwhile. Returns true only when the
// recording was stopped in the regular way and stopRun() recorded no failure to write it; the four
// flags then say which sources were recorded.
bool TRRecorder::Execute(bool ARecordToVideo, bool& AScreen, bool& ACamera, bool& AMic,
                         bool& ASound, const QString& AVR_FileName) {
    step("Recorder_Ex_Start");
    if (waylandSession()) {
        inform("Screen recording needs an X11 session.");
        return false;
    }
    // Held for the whole run, so every way out below has to release it, or the next start would be
    // told that a recorder is already running.
    FMutex = std::make_unique<platform::system::NamedMutex>(MutexName);
    if (FMutex->alreadyExisted()) {
        inform("The Screen Recorder is already running.\nRunning two simultaneous instances is "
               "not possible.\nPlease close all instances of Tavrin and restart the "
               "application.");
        FMutex.reset();
        return false;
    }
    step("Recorder_Ex_Go");
    // The tool bar alone stays above the windows the user records.
    NormalizeStayOnTops(*this);
    SetStayOnTop(*this, true);
    step("Recorder_Ex_Init");
    RecordToVideo = ARecordToVideo;
    // Filled in at the end, and only for a successful run.
    AScreen = ACamera = AMic = ASound = false;
    if (!prepareNames(AVR_FileName)) {
        FMutex.reset();
        return false;
    }
    TRRunSetup setup{RecordToVideo, DirTempProject, recordingsFolder(), Names,
                     Devices.HardwareH264 && Devices.HardwareH264()};
    FRun = std::make_unique<TRRecordingRun>(SettingsRecord, setup);
    // Noted before the run writes anything, so that deleteTempFiles() can tell the run's files
    // from those that were there already.
    FFilesBefore.Clear();
    FFilesBefore.SetFolder(FRun->TakeFolder());
    FFilesBefore.Note(runFiles());
    // The callbacks capture this. That holds because FRun is destroyed further down, before
    // Execute() returns.
    FRun->Breadcrumb = [this](const QString& text) { step(text); };
    FRun->OnSize = [this](TRSizeSource source, uint32_t) { sizeChanged(source); };
    FRun->OnMicLevel = [this](int level) {
        btnMic->SetLevel(level);
        pbmic->SetLevel(level);
    };
    FRun->OnSoundLevel = [this](int level) {
        btnSound->SetLevel(level);
        pbsound->SetLevel(level);
    };
    FRun->OnMicVolume = [this](int volume, bool mute) { micVolume(volume, mute); };
    FRun->OnCameraFrame = [this](int w, int h, const uint8_t* buffer) {
        if (w <= 0 || h <= 0 || !buffer)
            return;
        // QImage only wraps the buffer, at 4 bytes a pixel (2560 a row for a width of 640). The
        // copy makes the picture independent of it, as FCameraBitmap outlives the callback.
        FCameraBitmap = QImage(buffer, w, h, w * 4, QImage::Format_ARGB32_Premultiplied).copy();
        if (previewCamera)
            previewCamera->SetCameraFrame(FCameraBitmap);
    };
    PopulateScreenMenu();
    PopulateCameraMenu();
    PopulateMicMenu();
    PopulateSCMenu();
    resetForRun();
    // Scale against 96 dpi: 96 gives 1.0, 120 gives 1.25.
    dpiX = logicalDpiX() / 96.0;
    dpiY = logicalDpiY() / 96.0;
    // The size comes before the placing, and resetForRun() before both, so the windows are placed
    // around a start page in its final size.
    sizeForDpi(RecorderStartWidth(dpiX));
    placeFrame();
    startDrawer();
    UpdateCaption();
    setHintHideAfter(ToolbarHintHideAfter);
    step("Recorder_Ex_Show");
    screenshotslist.clear();
    Recording = false;
    // The timer can fire only once exec() runs the event loop, so openDevices() finds the dialog
    // running.
    TimerButtons.start();
    // An earlier registration is dropped before the keys are taken anew.
    UnregisterHotkeys();
    RegisterHotkeys();
    // Blocks until stopClicked() or reject() ends the dialog. What follows is the teardown and is
    // reached on both ways.
    exec();
    stopDrawer();
    UnregisterHotkeys();

    step("Recorder_Ex_UnShow");
    setHintHideAfter(TRApplicationHint::DefaultHideAfter);
    TimerButtons.stop();
    // Devices and callbacks go with the run. From here on the handlers that test FRun do nothing.
    FRun.reset();
    FCameraBitmap = QImage();
    hidePreview();
    if (previewCamera)
        previewCamera->CleanUpBackgroundMemory();
    const bool ok = CloseTag == 1 && !stopFailed;
    step("Recorder_Ex_Out_" + digit(ok));
    // Saved for a cancelled run too, so that the next openDevices() switches on the same sources.
    SettingsRecord.RecordScreen = btnScreen->isChecked();
    SettingsRecord.RecordCamera = btnCamera->isChecked();
    SettingsRecord.RecordMic = btnMic->isChecked();
    SettingsRecord.RecordSound = btnSound->isChecked();
    if (ok) {
        AScreen = btnScreen->isChecked();
        ACamera = btnCamera->isChecked();
        AMic = btnMic->isChecked();
        ASound = btnSound->isChecked();
        // Three separate counters of recorded seconds: 2 for video mode, otherwise 1 when
        // CaptureMode is 1, and 0 for the rest.
        const int counter = RecordToVideo ? 2 : (SettingsRecord.CaptureMode == 1 ? 1 : 0);
        SettingsRecord.RecordedSeconds[counter] += recSeconds;
    }
    FMutex.reset();
    Recording = false;
    step("Recorder_Ex_End_" + digit(ok));
    return ok;
}

// Opens the devices without the delay. Stopping the timer first keeps them from being opened a
// second time when it would have fired.
void TRRecorder::OpenDevicesNow() {
    TimerButtons.stop();
    openDevices();
}

// Switches on the sources the settings ask for, one after another. Each has its breadcrumb written
// before it is opened, so if a device hangs the last step names it.
void TRRecorder::openDevices() {
    TSettingsRecord& s = SettingsRecord;
    step("TimerButtonsTimer_Screen_" + digit(s.RecordScreen));
    btnScreen->setChecked(s.RecordScreen != 0);
    if (btnScreen->isChecked()) {
        if (s.FullScreen)
            Frame()->SetFullScreen(s.FullScreenDisplay, false);
        else
            ShowRecordWindow(true);
    }
    UpdateBtnDrawState();
    step("TimerButtonsTimer_Camera_" + digit(s.RecordCamera));
    // With the camera button disabled the wish is withdrawn from the settings as well, so the line
    // below unchecks the button and the camera is closed.
    if (!btnCamera->isEnabled())
        s.RecordCamera = 0;
    btnCamera->setChecked(s.RecordCamera != 0);
    if (btnCamera->isChecked())
        cameraOpened(startCamera());
    else
        stopCamera();
    step("TimerButtonsTimer_Mic_" + digit(s.RecordMic));
    // A disabled button keeps the unchecked state resetForRun() gave it. The same goes for the
    // sound below.
    if (btnMic->isEnabled()) {
        btnMic->setChecked(s.RecordMic != 0);
        btnMic->isChecked() ? startMic() : stopMic();
    }
    step("TimerButtonsTimer_Sound_" + digit(s.RecordSound));
    if (btnSound->isEnabled()) {
        btnSound->setChecked(s.RecordSound != 0);
        btnSound->isChecked() ? startSound() : stopSound();
    }
    step("TimerButtonsTimer_Update");
    // Comes after all four sources, because it enables REC by what ended up checked.
    UpdateCaption();
    TryRePosition();
    raise();
    step("TimerButtonsTimer_End_" + digit(RecordToVideo));
}

void TRRecorder::ShowRecordWindow(bool AShow) {
    Frame()->ShowFrame(AShow);
}

// The last one raised ends on top: the drawing tool bar over the recorder's tool bar, and that
// over the camera preview. A minimised tool bar is left alone, as it was taken off the screen on
// purpose.
void TRRecorder::KeepWindowsTopMost() {
    if (previewCamera && previewCamera->isVisible())
        previewCamera->raise();
    if (!isMinimized())
        raise();
    if (drawerbuttons && drawerbuttons->isVisible())
        drawerbuttons->raise();
}

// Shows or hides the capture frame to match the button. In full screen mode the frame is laid over
// the chosen display, and is put back when the screen is switched off.
void TRRecorder::screenToggled(bool down) {
    TrecordWindow* frame = Frame();
    if (down) {
        if (SettingsRecord.FullScreen)
            frame->SetFullScreen(SettingsRecord.FullScreenDisplay, false);
        else
            ShowRecordWindow(true);
    } else {
        ShowRecordWindow(false);
        if (SettingsRecord.FullScreen)
            frame->RestoreFullScreen();
    }
    UpdateBtnDrawState();
    UpdateCaption();
    if (previewCamera) {
        previewCamera->UpdateState();
        // The camera may still be on while its preview went out of sight with the frame's change,
        // so it is brought back.
        if (!previewCamera->isVisible() && btnCamera->isChecked())
            showPreview();
    }
    // The frame and the preview may have come up over the tool bar.
    raise();
}

void TRRecorder::cameraToggled(bool down) {
    step("Click Camera Button");
    if (down)
        cameraOpened(startCamera());
    else
        stopCamera();
    UpdateCaption();
}

// The click has already checked the button, so a camera that failed to open must uncheck it again
// here. The preview follows the same result.
void TRRecorder::cameraOpened(bool opened) {
    btnCamera->setChecked(opened);
    opened ? showPreview() : hidePreview();
}

void TRRecorder::showPreview() {
    // Shown when the run records a video (the overlay's place) or the user keeps it on.
    if (previewCamera)
        previewCamera->ShowAnimate(false);
}

void TRRecorder::hidePreview() {
    if (previewCamera)
        previewCamera->HideAnimate();
}

void TRRecorder::micToggled(bool down) {
    step("Click Mic Button");
    down ? startMic() : stopMic();
    UpdateCaption();
}

void TRRecorder::soundToggled(bool down) {
    step("Click Sound Button");
    down ? startSound() : stopSound();
    UpdateCaption();
}

// Returns true when the camera is open, whether it was already or has just been opened. The order
// is: the saved format must be among those the device offers, a test must pass, and only then does
// the run open it. Each refusal by the device is told to the user before false is returned.
bool TRRecorder::startCamera() {
    if (!FRun)
        return false;
    if (FRun->CameraOpen())
        return true;
    const TSettingsRecord& s = SettingsRecord;
    const QString name = s.CameraName.text();
    TWebCamFormat format;
    format.Stream = s.CameraStream;
    format.Width = s.CameraWidth;
    format.Height = s.CameraHeight;
    format.FPS = s.CameraFPS;
    format.SubType = s.CameraSubType;
    format.FormatType = s.CameraFormatType;
    bool listed = false;
    // All offered formats are compared with the saved one; a device that lists none also ends up
    // as not listed.
    for (const TWebCamFormat& offered : Devices.CameraFormats(name))
        listed = listed || offered.SameAs(format);
    if (!listed) {
        QString error = name + "\nUnable to access your webcam.\nPlease check the permissions "
                               "of the camera in the privacy settings.\n";
        const QString subTypes = Devices.CameraSubTypes(name);
        // If the device names its subtypes the user gets two messages, first on access and then on
        // the unsupported formats; otherwise just the first.
        if (!subTypes.isEmpty()) {
            inform(error);
            error = name + "\nUnsupported formats:\n\n" + subTypes;
        }
        inform(error);
        return false;
    }
    int32_t code = Devices.TestCamera(name, format);
    // Zero means success for both calls, so a failed test keeps its own code and the run does not
    // try to open the camera.
    if (code == 0)
        code = FRun->OpenCamera();
    if (code != 0) {
        // Unsigned, so that a negative code prints as its eight hexadecimal digits: -1 becomes
        // FFFFFFFF, while 5 is padded to 00000005.
        const uint32_t hr = uint32_t(code);
        const bool inUse = (hr & 0xC00D3704u) == 0xC00D3704u || (hr & 0x800705AAu) == 0x800705AAu ||
                           code == WebCamInUse;
        inform(inUse ? name + "\nYour webcam is currently being used by another application.\n"
                              "Please close the application which is using it."
                     : name + "\nHardware access error [" +
                           QString::number(hr, 16).toUpper().rightJustified(8, '0') + "].");
        return false;
    }
    showCameraHint(name);
    return true;
}

// A device name becomes the second line of the hint. With an empty name an enabled button shows
// the plain hint, and a disabled one adds NoCameraText.
void TRRecorder::showCameraHint(const QString& name) {
    // Without a camera to record the hint says so.
    const QString second = !name.isEmpty()          ? name
                           : btnCamera->isEnabled() ? QString()
                                                    : NoCameraText;
    btnCamera->setToolTip(second.isEmpty() ? CameraHint : CameraHint + "\n" + second);
}

// Leaves the button's checked state to the caller. The picture is dropped as well, so no old frame
// stays behind once the camera is closed.
void TRRecorder::stopCamera() {
    if (FRun)
        FRun->CloseCamera();
    FCameraBitmap = QImage();
    showCameraHint(QString());
    hidePreview();
}

// The hint names the device only once it is open; when opening fails the widgets stay as they
// were.
void TRRecorder::startMic() {
    if (!FRun || !FRun->OpenMic())
        return;
    btnMic->setToolTip(MicHint + "\n" + SettingsRecord.MicDevice.text());
    if (micMute)
        micMute->setEnabled(true);
}

// No more level reports come from a closed microphone, so both level displays are set to zero
// here, and the muted icon and device name are taken back.
void TRRecorder::stopMic() {
    if (FRun)
        FRun->CloseMic();
    btnMic->SetLevel(0);
    btnMic->SetVolume(-1);
    pbmic->SetLevel(0);
    btnMic->setIcon(RecorderIcon(TRRecorderIcon::Mic));
    btnMic->setToolTip(MicHint);
    imgMic->setIcon(RecorderIcon(TRRecorderIcon::Mic));
    if (micMute)
        micMute->setEnabled(false);
}

void TRRecorder::startSound() {
    if (!FRun || !FRun->OpenSound())
        return;
    btnSound->setToolTip(SoundHint + "\n" + SettingsRecord.SoundDevice.text());
}

// As with the microphone, the meters would otherwise stay at their last level.
void TRRecorder::stopSound() {
    if (FRun)
        FRun->CloseSound();
    btnSound->SetLevel(0);
    pbsound->SetLevel(0);
    btnSound->setToolTip(SoundHint);
}

// Called by the run with the microphone's volume and mute state. A sound is played only when the
// state changes: FAudioMicMute still holds the previous state during both tests and is updated
// after them. resetForRun() sets it to false, so a microphone that is muted at its first report
// counts as a change.
void TRRecorder::micVolume(int volume, bool mute) {
    FAudioMicVolume = volume;
    const bool open = FRun && FRun->MicOpen();
    if (mute && !FAudioMicMute && open && FAudioMicMutePlayer && SettingsRecord.MuteSound) {
        // Rewound first, since the same player is used for each change.
        FAudioMicMutePlayer->SetPosition(0);
        FAudioMicMutePlayer->Play(1000, true);
    }
    if (!mute && FAudioMicMute && open && FAudioMicUnMutePlayer && SettingsRecord.UnmuteSound) {
        FAudioMicUnMutePlayer->SetPosition(0);
        FAudioMicUnMutePlayer->Play(1000, true);
    }
    FAudioMicMute = mute;
    const QIcon icon = RecorderIcon(mute ? TRRecorderIcon::MicMuted : TRRecorderIcon::Mic);
    btnMic->setIcon(icon);
    imgMic->setIcon(icon);
    btnMic->setToolTip(MicHint + "\n" + SettingsRecord.MicDevice.text() + (mute ? " - Muted" : ""));
    btnMic->SetVolume(volume);
    if (micMute)
        micMute->setChecked(mute);
}

// Brings the title and the enabled state of REC and the screenshot button in line with the source
// buttons. Call it after any of them changes.
void TRRecorder::UpdateCaption() {
    // buildForm() creates the title strip before the pages, so a call from there would find
    // nothing to describe yet.
    if (!pageViewer)
        return;
    TRCaptionState state;
    state.VideoMode = RecordToVideo;
    state.RecordPage = pageViewer->currentWidget() == pageRecord;
    state.Screen = btnScreen->isChecked();
    state.Camera = btnCamera->isChecked();
    state.Mic = btnMic->isChecked();
    state.Sound = btnSound->isChecked();
    if (state.Screen) {
        TrecordWindow* frame = Frame();
        // In full screen mode the size is that of the chosen display, not of the frame's own area.
        state.ScreenSize = SettingsRecord.FullScreen
                               ? frame->GetFullScreenRect(SettingsRecord.FullScreenDisplay).size()
                               : frame->GetCaptureRect().size();
    }
    state.HardwareH264 = Devices.HardwareH264 && Devices.HardwareH264();
    const QString caption = RecorderCaption(SettingsRecord, state);
    setWindowTitle(caption);
    titleText->setText(caption);
    // Recording needs at least one source, and a screenshot needs one that gives a picture.
    btnRec->setEnabled(state.Screen || state.Camera || state.Mic || state.Sound);
    btnScreenshot->setEnabled(state.Screen || state.Camera);
}

// ---- REC, countdown, recording ----

bool TRRecorder::checkFolder() {
    if (RecordToVideo) {
        const QString folder = recordingsFolder();
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            inform("The output folder doesn't exist.\n" + folder +
                   "\nPlease enter a valid location.");
            return false;
        }
        // Tries a real write on the file to be recorded. Append mode keeps the contents of a file
        // that already exists, and a file this test created is removed again.
        QFile probe(QDir(folder).filePath(Names.Recording + ".mp4"));
        const bool existed = probe.exists();
        const bool writable = probe.open(QIODevice::WriteOnly | QIODevice::Append);
        probe.close();
        if (writable && !existed)
            probe.remove();
        if (!writable) {
            inform(CannotWriteFolderMessage(folder));
            return false;
        }
        return true;
    }
    if (DirTempProject.isEmpty() || !QFileInfo(DirTempProject).isDir()) {
        inform("The folder doesn't exist.\n" + DirTempProject +
               "\nPlease restart the application.");
        return false;
    }
    // The tracks go into the project's own folder, never where its name leads once it was taken
    // away.
    if (const QString taken = TempFolderTakenAway(DirTempProject); !taken.isEmpty()) {
        inform(taken);
        return false;
    }
    return true;
}

// Handles both the REC click and the hot key. All that can refuse or ask comes first, so a refusal
// leaves the start page as it was.
void TRRecorder::StartClicked() {
    // The key does not go through btnRec, so the disabled button alone would not stop a start
    // without sources.
    if (!btnScreen->isChecked() && !btnCamera->isChecked() && !btnMic->isChecked() &&
        !btnSound->isChecked())
        return;
    if (!checkFolder() || !replaceAllowed())
        return;
    // The countdown runs from the key or the click that asked for it, not from when a busy
    // machine let this thread see it.
    const std::optional<ButtonClick> click = takeClickOn(btnRec);
    const int64_t asked = askedAt(click ? std::optional(click->release) : hotkeyTime);
    step("Click Start Record");
    // With no countdown set the recording starts at once, and the moment it was asked for is not
    // used.
    if (SettingsRecord.CountdownSeconds <= 0)
        startRecording();
    else
        startCountdown(asked);
}

// Hands over the event's display time together with the present reading of both clocks. The result
// is on the clock of FRun->NowMs(), which the countdown and PauseAt() go by, so there must be a
// run when this is called.
int64_t TRRecorder::askedAt(std::optional<uint32_t> displayTime) const {
    return UserMoment(displayTime, FRun->NowMs(), platform::system::tickCount());
}

// Only video mode writes to files the user may already have. Anything but a Yes stops at that
// file, and the remaining ones are not asked about.
bool TRRecorder::replaceAllowed() {
    if (!RecordToVideo)
        return true;
    // Asked once per file; a No keeps every file and leaves the tool bar as it was.
    for (const QString& file :
         RecorderTargetFiles(SettingsRecord, recordingsFolder(), Names, btnScreen->isChecked(),
                             btnCamera->isChecked(), btnMic->isChecked(), btnSound->isChecked()))
        if (QFileInfo::exists(file) &&
            ask(QDir::toNativeSeparators(file) + " already exists.\rDo you want to replace it?",
                TRMessageBox::MB_YESNO, TRMessageBox::MB_ICONWARNING) != TRMessageBox::IDYES)
            return false;
    return true;
}

// Switches to the countdown page, then uses the waiting time to clear the area and prepare the
// engines. The given moment is on the run's clock and may lie a little in the past.
void TRRecorder::startCountdown(int64_t asked) {
    pageViewer->setCurrentWidget(pageCountDown);
    putDrawButton(pageRecord, btnStop);
    titleSettings->setVisible(false);
    titleAlignment->setVisible(false);
    sizeForDpi(RecorderRecordWidth(dpiX));
    const TRHotkey* keys = SettingsRecord.RecorderHotkeys;
    QStringList lines;
    if (keys[0].Enable)
        lines << HotkeyToText(keys[0]) + "   START/STOP recording.";
    if (keys[1].Enable)
        lines << HotkeyToText(keys[1]) + "   PAUSE/RESUME recording.";
    if (keys[6].Enable)
        lines << HotkeyToText(keys[6]) + "   START/STOP drawing.";
    lbHotkeys->setText(lines.join("\n"));
    // Asked at 10,000 with 3 seconds set, the end is 13,000. If this thread gets here only at
    // 10,400, then 2,600 ms are left, not 3,000; a moment already past counts as 0.
    countDownEnd = asked + SettingsRecord.CountdownSeconds * 1000;
    countDownLeft = int(std::max<int64_t>(countDownEnd - FRun->NowMs(), 0));
    TimercountDown.start();
    showCountdown(countDownLeft);
    // What the take's start waits for runs during the countdown, so that the take starts as it
    // ends: the window manager taking in the frame's recording look and the tool bar's docking,
    // a compositing manager painting over what they left of the area, the engines setting up
    // (the compositor's encoder opening). A busy machine holds each up for seconds, and this
    // thread too: the run switches the engines on at the countdown's end by itself, and a tool
    // bar that must leave the screen is asked to go in the last second from there as well.
    leaveArea();
    prepareRecording();
    FRun->StartAt(countDownEnd, stepAsideFromAnyThread(), StepAsideAheadMs);
}

// Turns the time left into the dial's angle and text. With 3 seconds in all and 750 ms left the
// angle is 2250 * 360 / 3000 = 270, and the text reads "0 s" because whole seconds are cut, not
// rounded. A total of zero shows a full circle.
void TRRecorder::showCountdown(int leftMs) {
    const int total = SettingsRecord.CountdownSeconds * 1000;
    const int angle = total == 0 ? 360 : int(std::trunc((total - leftMs) * 360.0 / total));
    progress->SetValue(angle, QString::number(leftMs / 1000) + " s");
}

void TRRecorder::countdownTick() {
    countDownLeft = int(countDownEnd - FRun->NowMs());
    if (countDownLeft > 0) {
        // A tool bar that must leave the screen shows the countdown up to its last second,
        // which leaves the window manager that second to take it away.
        if (countDownLeft <= StepAsideAheadMs && mustStepAside())
            stepAside();
        showCountdown(countDownLeft);
        return;
    }
    // Stopped before the start, which can wait for windows to leave the screen; a further tick
    // must not start the recording twice.
    TimercountDown.stop();
    startRecording();
}

// Saves the window places that placeFrame() restores. The full screen area has its own setting, so
// that it does not push the user's own areas out of the recent ones.
void TRRecorder::storeLayout() {
    TrecordWindow* frame = Frame();
    // The inverse of the conversion in placeFrame(): right and bottom become exclusive. An area at
    // (100, 50) of 640 x 480 is stored as 100, 50, 740, 530.
    auto stored = [](const QRect& r) {
        return TRRectI{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    if (SettingsRecord.FullScreen)
        SettingsRecord.FullScreenArea = stored(frame->GetCaptureRect());
    else
        AddRecentArea(SettingsRecord, stored(frame->GetCaptureRect()));
    SettingsRecord.RecorderRect = stored(frameGeometry());
    if (previewCamera)
        SettingsRecord.PreviewCameraRect = stored(previewCamera->frameGeometry());
    if (drawerbuttons)
        SettingsRecord.DrawerButtonsRect = stored(drawerbuttons->frameGeometry());
}

// Runs during the countdown, or from startRecording() when there was none. The names and the
// folder must reach the run before Prepare() sets up the engines for them.
void TRRecorder::prepareRecording() {
    // The files are named by the time REC was pressed, not the time the tool bar opened (the
    // name was checked when it was chosen).
    prepareNames(FChosenName);
    FRun->SetOutput(recordingsFolder(), Names);
    // The names or the folder may have changed in a settings dialog since the run began.
    FFilesBefore.Note(runFiles());
    FRun->Prepare(btnScreen->isChecked(), screenInput());
}

// Turns the tool bar into its recording form, gets the program's windows out of the area and then
// starts the run. The widgets come first, because the tool bar's final size and place must be
// settled before the wait for a clear area.
void TRRecorder::startRecording() {
    const bool screen = btnScreen->isChecked(), camera = btnCamera->isChecked(),
               mic = btnMic->isChecked(), sound = btnSound->isChecked();
    step("Recorder Start Record_" + digit(screen) + "_" + digit(camera) + "_" + digit(mic) + "_" +
         digit(sound));
    pageViewer->setCurrentWidget(pageRecord);
    putDrawButton(pageRecord, btnStop); // no countdown moved them
    titleSettings->setVisible(false);
    titleAlignment->setVisible(false);
    sizeForDpi(RecorderRecordWidth(dpiX));
    imgScreen->setEnabled(screen);
    imgCamera->setEnabled(camera);
    imgMic->setEnabled(mic);
    imgsound->setEnabled(sound);
    pbmic->Active = mic;
    pbsound->Active = sound;
    pScreenRec->setVisible(screen);
    pCameraRec->setVisible(camera && previewCamera && previewCamera->isVisible());
    UpdateCaption();
    // After a countdown the area has been left already, and FLeaving has been following it since.
    if (!FLeaving)
        leaveArea();
    // Pause and Stop pressed (by their keys) while the recorder's windows leave the screen are
    // carried out once the recording runs.
    FStarting = true;
    if (mustStepAside()) {
        stepAside();
        // The window manager is left the settling time from the minimise to take it away.
        waitUntilGone({this}, int(std::max<qint64>(SettleMs - FSteppedAside.elapsed(), 0)));
    }
    storeLayout();
    placeDrawerButtons();
    KeepWindowsTopMost();
    // Nothing of the program may be in the first picture: the size panel and the handles left
    // the frame's shape, and what was hidden (the editor, the frame in full screen, the drawing
    // tool bar) must be gone from the screen.
    waitUntilGone(QApplication::topLevelWidgets(), 0, &*FLeaving);
    // Let go only after the wait above, which was given a pointer to it.
    FLeaving.reset();
    FSteppedAside.invalidate();
    // Still to be done when there was no countdown.
    if (!FRun->Prepared())
        prepareRecording();
    const QRect input = screenInput();
    FRun->Start(screen, input);
    recSeconds = 0;
    ltime->setText(RecorderTimeText(0));
    // Shows sizes at once instead of waiting for the run's first size report.
    updateSize();
    TimerRec.start();
    Recording = true;
    FStarting = false;
    // The stop's pause waits for the recording's first picture of the screen.
    if (std::exchange(FStopWhenStarted, false))
        stopClicked();
    else if (btnPause->isChecked())
        pauseClicked(true);
}

// Called with the button's new state: down pauses, up resumes. During the start it does nothing,
// and startRecording() catches up on it.
void TRRecorder::pauseClicked(bool down) {
    if (!FRun || FStarting)
        return;
    // The click on Pause or Resume is the user's handling of the recorder, not part of the
    // recording; the clicks after it are.
    if (const std::optional<ButtonClick> click = takeClickOn(btnPause))
        FRun->ForgetPauseClick(click->press, click->release);
    if (down) {
        // Before anything comes back on the screen, so that the returning windows are not
        // recorded.
        FRun->Pause();
        TimerRec.stop();
        btnPause->setText("Resume");
        restoreApplication();
        placeDrawerButtons();
    } else {
        // The area is recorded again: the tool bars step out of it first, as at REC.
        TRLeavingArea leaving(screenInput());
        if (fullScreenRecorded())
            minimiseForRecording();
        else
            dockForResume();
        placeDrawerButtons();
        waitUntilGone(QApplication::topLevelWidgets(), 0, &leaving);
        // Must stay behind the wait, or the leaving tool bars would be in the first resumed
        // pictures.
        FRun->Resume();
        TimerRec.start();
        btnPause->setText("Pause");
    }
}

// Ends the recording for the button, the hot key, the time limit and a full disk alike, and closes
// the dialog with CloseTag 1. Pressed during the start, it is only remembered.
void TRRecorder::stopClicked() {
    if (FStarting) {
        FStopWhenStarted = true;
        return;
    }
    // The click on Stop is the user's handling of the recorder, not part of the recording.
    const std::optional<ButtonClick> click = takeClickOn(btnStop);
    if (FRun && click)
        FRun->ForgetStoppingClick(click->press);
    // Paused first: the tool bar coming back must not be recorded, and the recording ends at the
    // stop, however long the breadcrumbs' writes then take on a busy disk. It ends at the press
    // of the click or the key, however late a busy machine let this thread see it: what came
    // after (the pointer's way to the tool bar, the key's own effects) is not the take's.
    if (FRun) {
        FRun->PauseAt(askedAt(click ? std::optional(click->press) : hotkeyTime));
        // Fixed here, as stopRun() passes it to the run and Execute() adds it to the counters. It
        // is rounded: 12,499 ms count as 12 seconds and 12,500 as 13.
        recSeconds = int(std::lround(FRun->RecordedMs() / 1000.0));
    }
    step("Click Stop Record");
    TimerRec.stop();
    restoreApplication();
    stopRun();
    // Set before done(), which makes exec() return to the code in Execute() that reads it.
    CloseTag = 1;
    QDialog::done(QDialog::Accepted);
}

void TRRecorder::StopRecording() {
    stopRun();
}

// Ends a run when the desktop session ends. Working is cleared at once, so a second call does
// nothing.
void TRRecorder::StopRecordingOnEndSession() {
    if (!Working)
        return;
    Working = false;
    CloseTag = Recording ? 1 : 0;
    StopRecording();
    // Project tracks are put into the project here, without waiting for the caller of Execute() to
    // do it. In video mode the output is a file of its own and needs no project.
    if (Recording && !RecordToVideo && ActiveProject)
        keepTracksInProject(*ActiveProject);
    Recording = false;
}

// Adds the recorded tracks to the project and saves it. AddScreenRecorder() gives the recording's
// size back through width and height.
void TRRecorder::keepTracksInProject(TRProject& project) {
    std::int32_t width = 0, height = 0;
    TRObject* selected = nullptr;
    project.AddScreenRecorder(btnScreen->isChecked(), btnCamera->isChecked(), btnMic->isChecked(),
                              btnSound->isChecked(), width, height, selected);
    project.SetModified(true);
    // A project made for this recording takes the recording's size, and the canvas zoom that
    // shows it whole.
    if (&project != EditorServices().ActiveProject() && width != 0 && height != 0) {
        project.SetProjectSize(width, height);
        project.SetProjectOriginalSize(width, height);
        project.InterfaceOptions.DesignScale = EditorServices().DesignScale(width, height);
        project.ShrinkTimeEnd();
    }
    // Last, so that the new size and zoom are saved with the tracks.
    project.AutoSave();
}

// The common end of every run, whether stopped, abandoned or cut off by the session's end:
// finishes the files, takes the frame away, stops the timers and then reports failures. It does
// not close the dialog, which is left to the callers.
void TRRecorder::stopRun() {
    const QString caption = windowTitle();
    // The recording ends at the stop; its breadcrumb, a write to the disk, comes after.
    const bool wasRecording = FRun && FRun->Recording();
    if (FRun)
        FRun->Pause();
    step("StopRecording_Start:" + caption);
    if (!FRun) {
        TimerRec.stop();
        TimercountDown.stop();
        return;
    }
    TRWaitingReporter* waiting = InstalledWaiting();
    if (waiting)
        waiting->Show();
    // Captures only the waiting window. It is taken off the run again right after Stop(), so it is
    // not called once that window is closed.
    FRun->Info = [waiting](const QString& info) {
        if (waiting)
            waiting->UpdateInfo(info);
    };
    const bool written = FRun->Stop(caption, recSeconds);
    FRun->Info = nullptr;
    step("StopRecording_Window:" + caption);
    ShowRecordWindow(false);
    Frame()->StopRecording();
    Frame()->hide();
    FLeaving.reset();
    FSteppedAside.invalidate();
    TimerRec.stop();
    TimercountDown.stop();
    // Closed before any message comes up, so that it does not stand over a question the user has
    // to answer.
    if (waiting) {
        waiting->UpdateInfo(QString());
        waiting->Close();
    }
    step("StopRecording_End:" + caption);
    if (wasRecording && !written) {
        // The editor must never be handed a file the live recorder did not write.
        stopFailed = true;
        inform("The video recorder could not write the recording.\n" +
               QDir(recordingsFolder()).filePath(Names.Recording));
    }
    // Independent of the check above: a recording that was written can still have failures to
    // tell.
    if (wasRecording && !FRun->Failures().isEmpty())
        inform(FRun->Failures().join(QLatin1Char('\n')));
    tellHeldShotFailures();
}

QStringList TRRecorder::runFiles() const {
    return RecorderRunFiles(RecordToVideo, RecordToVideo ? recordingsFolder() : DirTempProject,
                            Names);
}

// The run is told first that its result is unwanted, and then takes the usual way through
// stopRun().
void TRRecorder::abandonRun() {
    if (FRun)
        FRun->Abandon();
    stopRun();
}

// Call it after abandonRun(), as reject() does, so that the run has finished with its files.
void TRRecorder::deleteTempFiles() {
    FFilesBefore.Note(runFiles());
    FFilesBefore.RemoveWritten();
}

// Waits without blocking the event loop. With this as the context the call is dropped if the
// dialog is destroyed first.
void TRRecorder::settle(const std::function<void()>& then) {
    QTimer::singleShot(SettleMs, this, then);
}

// Decides what closing means. Before the recording page it discards the run without asking; after
// a regular stop it just closes; during a recording it pauses, asks, and then either deletes
// everything or goes on.
void TRRecorder::reject() {
    const int index = pageViewer->currentIndex();
    step("RRecorderFormClose_" + QString::number(index));
    if (pageViewer->currentWidget() != pageRecord) {
        abandonRun();
        deleteTempFiles();
        QDialog::reject();
        return;
    }
    if (CloseTag == 1) {
        QDialog::reject();
        return;
    }
    // Remembered so that a No brings back the state before the question: a recording the user had
    // paused stays paused.
    const bool pausedByUser = btnPause->isChecked();
    if (!pausedByUser && FRun)
        FRun->Pause();
    TimerRec.stop();
    if (ask("Are you sure want to delete this recording and quit?", TRMessageBox::MB_YESNO,
            TRMessageBox::MB_ICONWARNING) == TRMessageBox::IDYES) {
        abandonRun();
        // Gives the stopped run a moment before its files are deleted. The lower bound of 0
        // matters, because a negative number cast to unsigned long would be an enormous wait.
        QThread::msleep(ulong(std::max(SettleMs, 0)));
        deleteTempFiles();
        QDialog::reject();
        return;
    }
    // Resumed only after the settling time, so that the question box is off the screen by then.
    // The state is tested again inside, since the user may have paused or ended the run meanwhile.
    if (!pausedByUser)
        settle([this] {
            if (FRun && !btnPause->isChecked()) {
                FRun->Resume();
                TimerRec.start();
            }
        });
}

// The event is ignored because reject() decides: it may ask the user and keep the dialog open.
void TRRecorder::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}

// Once a second brings the time up to date and ends the recording at the time limit or when the
// disk runs full.
void TRRecorder::TimerRecTick() {
    if (!FRun)
        return;
    // Read from the run, so late ticks do not add up to an error.
    recSeconds = int(std::lround(FRun->RecordedMs() / 1000.0));
    ltime->setText(RecorderTimeText(recSeconds));
    if (RecorderTimeLimitReached(SettingsRecord, recSeconds)) {
        stopClicked();
        return;
    }
    const TRDiskVerdict verdict = RecorderDiskCheck(Devices.FreeKB(DirTempProject),
                                                    FRun->WrittenKB(), recSeconds, RecordToVideo);
    // A negative value means the colour stays as it is; otherwise the size label gets a red
    // background of that strength.
    if (verdict.SizeAlpha >= 0) {
        FSizeAlpha = verdict.SizeAlpha;
        lsize->setStyleSheet(QString("background: rgba(220, 40, 40, %1);").arg(FSizeAlpha));
    }
    // Stopped before the message, so that the recording does not go on filling the disk while the
    // box waits for an answer.
    if (verdict.Stop) {
        stopClicked();
        inform("There is not sufficient disk space to continue recording.");
    }
}

// Called when the run reports written data. The source Recording stands for both lights, while
// Screen and Camera each blink their own.
void TRRecorder::sizeChanged(TRSizeSource source) {
    if (source == TRSizeSource::Screen || source == TRSizeSource::Recording)
        pScreenRec->Blink();
    // The camera's light shows only with its preview, which the user may hide meanwhile.
    pCameraRec->setVisible(btnCamera->isChecked() && previewCamera && previewCamera->isVisible());
    if (source == TRSizeSource::Camera || source == TRSizeSource::Recording)
        pCameraRec->Blink();
    updateSize();
}

void TRRecorder::updateSize() {
    if (!FRun)
        return;
    const QString written = RecorderSizeText(FRun->WrittenKB(), false);
    QString text = written;
    // Without a known free space only the written size is shown.
    if (const auto free = Devices.FreeKB(DirTempProject))
        text += " / " + RecorderSizeText(*free, true);
    // Right-aligned to the time; where it would reach over the sound level bar, only the
    // written part is shown.
    const int left = ltime->geometry().right() + 1 - lsize->fontMetrics().horizontalAdvance(text);
    lsize->setText(left < pbsound->geometry().right() + 1 ? written : text);
}
