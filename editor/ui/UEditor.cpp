#include "editor/ui/UEditor.h"

#include "core/URExportForms.h"
#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/ui/UREaseMenu.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URStyle.h"
#include "core/ui/URWorkAside.h"
#include "core/ui/USplashScreen.h"
#include "editor/URRecoveryCopies.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "editor/ui/URProjectTabBar.h"
#include "editor/ui/URScene.h"
#include "objects/URProjectCaptions.h"
#include "platform/system/Clock.h"
#include "platform/system/SessionEnd.h"
#include "properties/ui/UFramePropBase.h"
#include "properties/ui/URPropertiesPages.h"
#include "properties/ui/URShapeImageLists.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <utility>

TEditor* Editor = nullptr;

namespace {

constexpr QRgb FormColor = 0x20262F;  // the window's background
constexpr QRgb PanelColor = 0x2B333E; // bars and panels
constexpr QRgb EmptyColor = 0x181D24; // the canvas area

QWidget* FilledPanel(const char* name, QRgb color, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(color));
    panel->setPalette(palette);
    return panel;
}

// A flat glyph tool button of the window's bars.
QToolButton* BarButton(int glyph, const char* name, const QString& hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setIcon(GlyphIcon(glyph, QColor(TRStyleColors::Text)));
    button->setIconSize(QSize(Scaled(22, button), Scaled(22, button)));
    button->setFixedSize(Scaled(34, button), Scaled(34, button));
    return button;
}

} // namespace

int TimelineZoomIndex(std::int32_t pixelPS) {
    for (int level = 1; level <= 20; ++level)
        if (TimelineZoomLevels[level] == pixelPS)
            return level;
    return 14;
}

// What the layers below reach the window through.
class TEditor::TServices : public TREditorServices {
public:
    explicit TServices(TEditor& editor) : FEditor(editor) {}
    TRProject* ActiveProject() const override { return FEditor.ActiveProject; }
    void RepaintScene() override { FEditor.Scene->update(); }
    void RepaintTimeline() override { FEditor.pTimeline->update(); }
    void ShowRecordingsFolder() override {
        FEditor.ShowIntroFolder(TRIntroPage::pageRecordings,
                                SettingsRecord.RecordingsFolders.Slots[1].text());
    }
    void ShowImagesFolder() override {
        FEditor.ShowIntroFolder(TRIntroPage::pageImages, GetImagesFolder(SettingsRecord));
    }
    void ShowVideosFolder() override {
        FEditor.ShowIntroFolder(TRIntroPage::pageVideos, GetVideosFolder(SettingsRecord));
    }
    void ProjectViewChanged(TRProject& project) override {
        if (&project != FEditor.ActiveProject)
            return;
        FEditor.UpdateCaption();
        FEditor.UpdateLabelTime();
        FEditor.UpdateMAXTimelineHScrollbar();
        // The project's own page shows its time frame, which ends where the project does. An
        // object's page is left alone: its name box may be being typed in.
        const TRObject* selected = project.SelectedObject;
        if (!selected || selected == &project)
            FEditor.FInspector->UpdateNameProperties();
    }
    void SetSelectedObject(TRObject* object, bool unselect) override {
        FEditor.SetSelectedObject(object, unselect);
    }
    bool Playing() const override {
        return FEditor.Player->Running() || FEditor.Timeline.MovingPlayhead();
    }
    void Stop() override { FEditor.Stop(); }
    void ExportCaptions() override { FEditor.ExportCaptions(); }
    void DeleteCaptions() override { FEditor.DeleteCaptions(); }
    bool TimelineSelection(std::int32_t& start, std::int32_t& end) const override {
        start = FEditor.Timeline.SelectionStart;
        end = FEditor.Timeline.SelectionEnd;
        return FEditor.ActiveProject && start >= 0 && end >= 0;
    }
    void SelectionFollow(TRObject* object) override {
        FEditor.Scene->SelectionTool().SetObject(object);
        FEditor.Scene->update();
    }
    bool ClearSceneHelperLines(bool repaint) override {
        const bool had = FEditor.Scene->ClearHelperLines();
        if (had && repaint)
            FEditor.Scene->update();
        return had;
    }
    void ShowSceneHelperLines() override {
        FEditor.Scene->ComputeHelperLines();
        FEditor.Scene->update();
    }
    void SetMouseOverObject(TRObject* object) override { FEditor.SetMouseOverObject(object); }
    void UpdatePlacementProperties() override { FEditor.FInspector->UpdatePlacementProperties(); }
    void UpdateZoomSourceProperties() override { FEditor.FInspector->UpdateZoomSourceProperties(); }
    std::int32_t PreviewSpeed() const override { return FEditor.PlaybackSpeed(); }
    bool PreviewPreservePitch() const override { return FEditor.PreserveAudioPitch(); }
    // The volume frame shows the loudness and gain that a finished analysis brought.
    void UpdateAudioProperties() override { FEditor.FInspector->UpdateAudioProperties(); }
    void UpdateNameProperties() override { FEditor.FInspector->UpdateNameProperties(); }
    float DesignScale(std::int32_t width, std::int32_t height) const override {
        return FEditor.ComputeDesignScale(width, height);
    }
    // The placement frame's align buttons run the Align commands.
    void AlignSelection(std::uint8_t kind) override { FEditor.AlignCommand(kind); }

private:
    TEditor& FEditor;
};

TEditor::TEditor(QWidget* parent)
    : QMainWindow(parent), Timeline(*new TRTimeline), TimerOpenProject(new QTimer(this)),
      FServices(std::make_unique<TServices>(*this)),
      FClient(FilledPanel("client", FormColor, this)) {
    SaveLastStep(SettingsRecord, ActiveProject, "Start_EditorFormCreate");
    setObjectName("TEditor");
    setWindowTitle("Tavrin");
    setMinimumSize(1279, 720);
    resize(1280, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setCentralWidget(FClient);
    InstallEditorServices(FServices.get());
    if (SplashScreen)
        SplashScreen->SetProgress(20, "Creating the canvas");
    CreatePanels(FClient);
    CreateViewControls();
    if (SplashScreen)
        SplashScreen->SetProgress(30, "Creating the video player");
    CreatePlayControls();
    CreateMenus();
    CreateTitleTabs();
    if (SplashScreen)
        SplashScreen->SetProgress(40, "Creating icons");
    if (ShapeImageLists().ShapeIconImageList.isEmpty())
        CreateShapeIcons();
    if (SplashScreen)
        SplashScreen->SetProgress(50, "Creating the object inspector");
    RegisterPropertyFrames();
    FInspector->CreatePropertiesPages();
    SetActiveProject(nullptr);
    UpdatePlaybackSpeedComponents(1000, true);
    TimerOpenProject->setSingleShot(true);
    TimerOpenProject->setInterval(100);
    connect(TimerOpenProject, &QTimer::timeout, this, &TEditor::TimerOpenProjectTimer);
    CreateRecoveryCopies();
    UpdateInterface();
    // On the first start the samples are the projects the Projects list offers.
    CopySamples(this, [this](const QStringList& copied) {
        for (auto sample = copied.crbegin(); sample != copied.crend(); ++sample)
            AddRecentProject(SettingsRecord, *sample);
        if (!copied.isEmpty())
            UpdateRecentProjects();
    });
    SaveLastStep(SettingsRecord, ActiveProject, "End_EditorFormCreate");
}

TEditor::~TEditor() {
    FRecoveryCopies.reset();
    DestroyPlayControls();
    InstallEditorServices(nullptr);
    ActiveProject = nullptr;
    delete FInspector;
}

void TEditor::CreateMenus() {
    ActionMainMenuBar = new QMenuBar(FClient);
    ActionMainMenuBar->setObjectName("ActionMainMenuBar");
    ActionMainMenuBar->setNativeMenuBar(false);
    const char* captions[8] = {"&File",   "&Edit", "&Insert",   "P&layback",
                               "E&xport", "&View", "&Projects", "&Help"};
    for (int i = 0; i < 8; ++i)
        FMenus[i] = ActionMainMenuBar->addMenu(captions[i]);
    CreateFileActions();
    CreateDialogActions();
    CreateExportActions();
    CreateRecordingCommands();
    Command("actGroupedProperties", "&Grouped Properties", "View", {}, [this] {
        if (!ActiveProject)
            return;
        SettingsRecord.PropertiesLayout = SettingsRecord.PropertiesLayout == 0 ? 1 : 0;
        FInspector->ArrangePropertiesPages(SettingsRecord.PropertiesLayout, otBase);
        FInspector->SetPropertiesPagesHeight(FInspector->height(), otBase);
        if (TRObject* selected = ActiveProject->SelectedObject)
            selected->LastIndexShowProperties = -1;
        FInspector->ShowObjectProperties();
    })->setCheckable(true);
    Rule({"actGroupedProperties"}, [this] { return ActiveProject != nullptr; });
    CheckRule("actGroupedProperties", [] { return SettingsRecord.PropertiesLayout == 1; });
    // Its place in the window is kept by the inspector itself.
    Command("actFloatingInspector", "Floating Inspector", "View", {}, {});
    Rule({"actFloatingInspector"}, [this] { return ActiveProject != nullptr; });
    FProjectGroup = new QActionGroup(this);
    FProjectGroup->setExclusive(true);
    for (int slot = 1; slot <= SlotCount; ++slot) {
        QAction* action = FMenus[6]->addAction(QString("Project %1").arg(slot));
        action->setObjectName(slot == 1 ? QString("actClickProject")
                                        : QString("actClickProject%1").arg(slot));
        action->setCheckable(true);
        action->setVisible(false);
        FProjectGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, slot] { ClickProject(slot); });
        action->setData(slot);
        action->setProperty("category", QString("Projects"));
        FProjectActions[slot] = action;
    }
    CreateCommands();
}

void TEditor::CreateTitleTabs() {
    FTitleTabs = new QWidget(FClient);
    FTitleTabs->setObjectName("scStyledForm");
    FTabs = new TRProjectTabBar(FTitleTabs);
    FTabs->setObjectName("tabsProjects");
    for (int slot = 1; slot <= SlotCount; ++slot)
        FTabs->addTab(QString());
    connect(FTabs, &QTabBar::tabBarClicked, this, &TEditor::TabClick);
    FCloseButton = BarButton(GlyphClose, "btnCloseProject", "Close Active Project", FTitleTabs);
    connect(FCloseButton, &QToolButton::clicked, this, &TEditor::CloseCommand);
}

void TEditor::CreatePanels(QWidget* client) {
    panelObjects = FilledPanel("panelObjects", PanelColor, client);
    // The object bar: one button per insert command, disabled until the commands' rules run.
    const struct {
        int Glyph;
        const char* Name;
        const char* Hint;
    } objectBar[] = {
        {GlyphRecord, "btnRecord", "Record or Take Screenshots"},
        {GlyphKindShape, "btnShape", "Shape"},
        {GlyphKindImage, "btnImage", "Import Image File"},
        {GlyphKindVideo, "btnVideo", "Import Video File"},
        {GlyphKindText, "btnText", "Text"},
        {GlyphKindAudio, "btnAudio", "Import Audio File"},
        {GlyphKindVideoEffect, "btnBlur", "Video Effect"},
        {GlyphKindSketch, "btnSketch", "Sketch Animation"},
        {GlyphKindZoomArea, "btnZoomArea", "Zoom Area"},
        {GlyphKindTransition, "btnTransition", "Video Transition"},
        {GlyphKindSpeech, "btnTTS", "Text-To-Speech"},
        {GlyphKindKeystroke, "btnKeystroke", "Keystroke"},
        {GlyphKindCaption, "btnClosedCaption", "Closed Caption"},
        {GlyphMicrophone, "btnMicRecord", "Voice Over"},
        {GlyphKindVideoAction, "bntAction", "Video Action"},
    };
    int top = Scaled(6, this);
    for (const auto& item : objectBar) {
        QToolButton* button = BarButton(item.Glyph, item.Name, item.Hint, panelObjects);
        button->setEnabled(false);
        button->move(Scaled(5, this), top);
        top += button->height() + Scaled(2, this);
    }
    // Pressed while the voice-over records.
    findChild<QToolButton*>("btnMicRecord")->setCheckable(true);
    sbScene = new QScrollArea(client);
    sbScene->setObjectName("sbScene");
    sbScene->setFrameShape(QFrame::NoFrame);
    sbScene->setWidgetResizable(false);
    sbScene->setAutoFillBackground(true);
    pScene = FilledPanel("pScene", EmptyColor, nullptr);
    sbScene->setWidget(pScene);
    Scene = new TRScene(pScene);
    auto* sceneLayout = new QHBoxLayout(pScene);
    sceneLayout->setContentsMargins(0, 0, 0, 0);
    sceneLayout->addWidget(Scene);
    sbScene->viewport()->setAutoFillBackground(false);
    CreatePlayerBar();
    panelsplitter = FilledPanel("panelsplitter", FormColor, client);
    panelsplitter->setCursor(Qt::SizeVerCursor);
    CreateTimelinePanel();
    panelBtnSaveExport = new QWidget(client);
    panelBtnSaveExport->setObjectName("panelBtnSaveExport");
    btnSave = new QPushButton("Save", panelBtnSaveExport);
    btnSave->setObjectName("btnSave");
    btnSave->setToolTip("Save Project");
    btnSave->setIcon(GlyphIcon(GlyphSave, QColor(TRStyleColors::Text)));
    btnExport = new QPushButton("Export", panelBtnSaveExport);
    btnExport->setObjectName("btnExport");
    btnExport->setToolTip("Export Project");
    btnExport->setStyleSheet("QPushButton { background: #00A1A1; color: white; border: none; }"
                             "QPushButton:disabled { background: #2E5E63; color: #9FB4B8; }");
    const int buttonHeight = Scaled(26, this);
    btnSave->setGeometry(0, Scaled(3, this), Scaled(80, this), buttonHeight);
    btnExport->setGeometry(Scaled(86, this), Scaled(3, this), Scaled(90, this), buttonHeight);
    panelBtnSaveExport->resize(Scaled(184, this), Scaled(32, this));
    FInspector = new TRObjectInspector(client);
    panelIntro = new TRIntroPage(client);
    connect(panelIntro, &TRIntroPage::OpenProjectClicked, this, &TEditor::OpenProjectCommand);
    connect(panelIntro, &TRIntroPage::NewBlankProjectClicked, this, &TEditor::NewProjectCommand);
    connect(panelIntro, &TRIntroPage::RecentProjectClicked, this, &TEditor::RecentExecute);
    connect(panelIntro, &TRIntroPage::RecentProjectsChanged, this, &TEditor::UpdateRecentProjects);
    CreateEaseMenu();
}

void TEditor::CreatePlayerBar() {
    panelPlayer = FilledPanel("panelPlayer", PanelColor, FClient);
    panelPlayer->resize(width(), Scaled(42, this));
    CreateAnimationTools();
    pButtonsPlayer = new QWidget(panelPlayer);
    pButtonsPlayer->setObjectName("pButtonsPlayer");
    int x = 0;
    const struct {
        int Glyph;
        const char* Name;
        const char* Hint;
    } transport[] = {
        {GlyphSkipStart, "btnSkipStart",
         "Skip to Beginning\rSkip to Object's Front ( Left-Click + Shift )"},
        {GlyphPreviousFrame, "btnPreviousFrame",
         "Previous Frame\rPrevious Object ( Left-Click + Shift )"},
        {GlyphPlay, "btnPlay", "Play/Stop\rPlay Timeline Selection ( Left-Click + Shift )"},
        {GlyphNextFrame, "btnNextFrame", "Next Frame\rNext Object ( Left-Click + Shift )"},
        {GlyphSkipEnd, "btnSkipEnd", "Skip to End\rSkip to Object's End ( Left-Click + Shift )"},
        {GlyphVolume, "btnMuteSound", "Mute"},
    };
    for (const auto& item : transport) {
        QToolButton* button = BarButton(item.Glyph, item.Name,
                                        QString(item.Hint).replace('\r', '\n'), pButtonsPlayer);
        button->setEnabled(false); // the transport commands arrive with the command set
        button->move(x, Scaled(4, this));
        x += button->width();
    }
    btnPlay = pButtonsPlayer->findChild<QToolButton*>("btnPlay");
    btnMuteSound = pButtonsPlayer->findChild<QToolButton*>("btnMuteSound");
    btnPlaybackSpeed = new QToolButton(pButtonsPlayer);
    btnPlaybackSpeed->setObjectName("btnPlaybackSpeed");
    btnPlaybackSpeed->setAutoRaise(true);
    btnPlaybackSpeed->setToolTip("Playback Speed");
    btnPlaybackSpeed->setPopupMode(QToolButton::InstantPopup);
    pmPlaybackSpeed = new QMenu(btnPlaybackSpeed);
    pmPlaybackSpeed->setObjectName("pmPlaybackSpeed");
    btnPlaybackSpeed->setMenu(pmPlaybackSpeed);
    btnPlaybackSpeed->setGeometry(x, Scaled(8, this), Scaled(48, this), Scaled(26, this));
    x += Scaled(54, this);
    ltime = new QLabel(pButtonsPlayer);
    ltime->setObjectName("ltime");
    ltime->setFont(StyleFont(10));
    ltime->setGeometry(x, Scaled(8, this), Scaled(170, this), Scaled(26, this));
    pButtonsPlayer->resize(x + ltime->width(), Scaled(42, this));
    EdZoomCanvas = new TRGPEditEx(panelPlayer);
    EdZoomCanvas->setObjectName("EdZoomCanvas");
    EdZoomCanvas->SetCaption("Zoom");
    EdZoomCanvas->SetMinMaxValues(10, 200);
    EdZoomCanvas->SetUM("%");
    EdZoomCanvas->SetDefaultValue(100);
    EdZoomCanvas->SetSnapDelta(5);
    EdZoomCanvas->SetSnapValues({10, 50, 80, 90, 100, 125, 150, 175, 200});
    EdZoomCanvas->SetValue(100);
    EdZoomCanvas->resize(Scaled(260, this), Scaled(25, this));
    connect(EdZoomCanvas, &TRGPEditEx::Changed, this, &TEditor::EdZoomCanvasChange);
}

void TEditor::CreateAnimationTools() {
    pAnimation = new QWidget(panelPlayer);
    pAnimation->setObjectName("pAnimation");
    auto* tools = new QToolButton(pAnimation);
    tools->setObjectName("btnTimelineTools");
    tools->setText("Timeline");
    tools->setToolTip("Timeline Tools");
    tools->setAutoRaise(true);
    // The caption stays the button's name; the bar shares its row with the transport and the
    // zoom, so only the glyph and the menu arrow show.
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tools->setPopupMode(QToolButton::InstantPopup);
    tools->setIcon(GlyphIcon(GlyphTimelineTools, QColor(TRStyleColors::Text)));
    tools->setIconSize(QSize(Scaled(20, this), Scaled(20, this)));
    tools->setGeometry(0, Scaled(4, this), Scaled(42, this), Scaled(34, this));
    const struct {
        int Glyph;
        const char* Name;
        const char* Hint;
    } buttons[] = {
        {GlyphAddKeyframe, "btnAnimationAdd", "Add Animation"},
        {GlyphDeleteKeyframe, "btnAnimationDel", "Delete Animation"},
        {GlyphEasing, "btnAnimationEase", "Easing Function"},
        {GlyphTrimFront, "btnTrimFront", "Trim Front"},
        {GlyphTrimEnd, "btnTrimEnd", "Trim End"},
        {GlyphDelete, "btnDelete", "Delete"},
    };
    int x = tools->width() + Scaled(4, this);
    for (const auto& item : buttons) {
        QToolButton* button = BarButton(item.Glyph, item.Name, item.Hint, pAnimation);
        button->setFixedSize(Scaled(28, this), Scaled(34, this));
        button->setIconSize(QSize(Scaled(20, this), Scaled(20, this)));
        button->setEnabled(false); // each follows its command once the command set exists
        // The trim and delete tools stand apart from the keyframe tools.
        if (QLatin1String(item.Name) == QLatin1String("btnTrimFront"))
            x += Scaled(6, this);
        button->move(x, Scaled(4, this));
        x += button->width();
    }
    findChild<QToolButton*>("btnAnimationEase")->setPopupMode(QToolButton::InstantPopup);
    pAnimation->resize(x, Scaled(40, this));
}

void TEditor::CreateTimelinePanel() {
    panelTimeline = FilledPanel("panelTimeline", FormColor, FClient);
    panelTimeline->resize(width(), Scaled(230, this));
    Timeline.setParent(panelTimeline);
    Timeline.show();
    pTimeline = &Timeline;
    sbhtimeline = new QScrollBar(Qt::Horizontal, panelTimeline);
    sbhtimeline->setObjectName("sbhtimeline");
    sbhtimeline->setRange(0, 100000);
    sbhtimeline->setPageStep(30);
    sbVtimeline = new QScrollBar(Qt::Vertical, panelTimeline);
    sbVtimeline->setObjectName("sbVtimeline");
    edZoomTimeline = new QSlider(Qt::Horizontal, panelTimeline);
    edZoomTimeline->setObjectName("edZoomTimeline");
    edZoomTimeline->setToolTip("Zoom Timeline");
    edZoomTimeline->setRange(1, 20);
    edZoomTimeline->setValue(14);
    edZoomTrack = new QSlider(Qt::Vertical, panelTimeline);
    edZoomTrack->setObjectName("edZoomTrack");
    edZoomTrack->setRange(20, 50);
    edZoomTrack->setValue(28);
    edZoomTrack->setStyleSheet(
        "QSlider::groove:vertical { width: 3px; background: #3E4A5A; border-radius: 1px; }"
        "QSlider::add-page:vertical { background: #3E4A5A; }"
        "QSlider::sub-page:vertical { background: #3E4A5A; }"
        "QSlider::handle:vertical { background: #ECEAE8; width: 11px; height: 11px;"
        " margin: 0 -4px; border-radius: 5px; }");
    connect(edZoomTimeline, &QSlider::valueChanged, this, &TEditor::EdZoomTimelineChange);
    connect(edZoomTrack, &QSlider::valueChanged, this, &TEditor::EdZoomTrackChange);
    connect(sbhtimeline, &QScrollBar::valueChanged, this, &TEditor::TimelineScroll);
}

void TEditor::CreateEaseMenu() {
    pmEase = new QMenu(this);
    pmEase->setObjectName("pmEase");
    FillEaseMenu(*pmEase, [this](int ease) { EaseItemClick(ease); });
}

// ---- layout ----

void TEditor::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TEditor::FormResize() {
    const int cw = FClient->width();
    const int ch = FClient->height();
    const int iw = Scaled(466, this);
    const int mh = ActionMainMenuBar->sizeHint().height() + Scaled(6, this);
    const int ow = Scaled(44, this);
    // The menu row ends where the inspector begins: its header uses the full height.
    ActionMainMenuBar->setGeometry(0, 0, cw - iw - 1, mh);
    panelBtnSaveExport->move(cw - panelBtnSaveExport->width() - iw,
                             (mh - panelBtnSaveExport->height()) / 2);
    // The project tabs and the close button at the right of the menu row, before Save; they
    // leave the menus their room, narrow to share what is left and scroll only when even their
    // narrowest do not fit.
    const int close = FCloseButton->width();
    const int right = panelBtnSaveExport->x() - close - Scaled(12, this);
    const int room = std::max(0, right - ActionMainMenuBar->sizeHint().width());
    const int tabsWidth = FTabs->isVisible() ? std::min(FTabs->sizeHint().width(), room) : 0;
    FTitleTabs->setGeometry(right - tabsWidth, 0, tabsWidth + close, mh);
    FTabs->setGeometry(0, mh - FTabs->sizeHint().height(), tabsWidth, FTabs->sizeHint().height());
    FCloseButton->move(tabsWidth, (mh - close) / 2);
    FTitleTabs->raise();
    panelBtnSaveExport->raise();
    FInspector->setGeometry(cw - iw - 1, 0, iw, ch);
    panelObjects->setGeometry(1, mh + 1, ow, ch - mh - 2);
    const int left = ow + 2;
    const int columnWidth = cw - iw - ow - 4;
    const int bottom = ch - panelTimeline->height() - 1;
    panelTimeline->setGeometry(left, bottom, columnWidth, panelTimeline->height());
    panelsplitter->setGeometry(left, bottom - Scaled(3, this), columnWidth, Scaled(3, this));
    const int player = bottom - Scaled(3, this) - panelPlayer->height() - 2;
    panelPlayer->setGeometry(left, player, columnWidth, panelPlayer->height());
    sbScene->setGeometry(left, mh + 2, columnWidth, player - mh - 3);
    if (auto* notice =
            FClient->findChild<QLabel*>(RecoveryNoticeName, Qt::FindDirectChildrenOnly)) {
        notice->setGeometry(left, mh + 2, columnWidth, notice->heightForWidth(columnWidth));
        notice->raise();
    }
    panelIntro->setGeometry(0, mh, cw, ch - mh);
    panelIntro->setVisible(!ActiveProject);
    PlayerBarResize();
    TimelinePanelResize();
    SetPSceneSize();
}

void TEditor::PlayerBarResize() {
    const int h = panelPlayer->height();
    // On a narrow window the zoom editor gives up width before the buttons overlap.
    const int room =
        panelPlayer->width() - pAnimation->width() - pButtonsPlayer->width() - Scaled(16, this);
    EdZoomCanvas->resize(std::clamp(room, Scaled(140, this), Scaled(260, this)),
                         EdZoomCanvas->height());
    EdZoomCanvas->move(panelPlayer->width() - EdZoomCanvas->width() - Scaled(8, this),
                       (h - EdZoomCanvas->height()) / 2);
    pAnimation->move(0, 1);
    const int space = EdZoomCanvas->x() - pAnimation->width();
    pButtonsPlayer->move(pAnimation->width() + std::max(0, (space - pButtonsPlayer->width()) / 2),
                         0);
}

void TEditor::TimelinePanelResize() {
    const int pw = panelTimeline->width();
    const int ph = panelTimeline->height();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int tracks =
        (Timeline.TrackHeight + Timeline.TrackSpace) * Timeline.NrTracks + Timeline.TopSpace;
    pTimeline->setGeometry(0, 0, pw - bar, tracks);
    const int zoomWidth = Scaled(120, this);
    edZoomTimeline->setGeometry(0, ph - bar, zoomWidth, bar);
    sbhtimeline->setGeometry(zoomWidth, ph - bar, pw - zoomWidth - bar, bar);
    edZoomTrack->setGeometry(0, Timeline.TopSpace, bar, ph - bar - Timeline.TopSpace);
    sbVtimeline->setGeometry(pw - bar, 0, bar, ph - bar);
    pTimeline->lower();
    UpdateVTimelineRange();
}

void TEditor::UpdateVTimelineRange() {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int visible = std::max(1, panelTimeline->height() - bar);
    const int row = Timeline.TrackHeight + Timeline.TrackSpace;
    const int tracks = (Timeline.NrTracks + 1) * row + Timeline.TopSpace;
    sbVtimeline->setSingleStep(row);
    sbVtimeline->setPageStep(std::max(row, visible - Timeline.TopSpace));
    // Setting a smaller maximum moves the bar, whose handler moves the view along.
    sbVtimeline->setMaximum(std::max(0, tracks - visible));
}

void TEditor::SetPSceneSize() {
    if (!ActiveProject) {
        pScene->resize(sbScene->size());
        return;
    }
    std::int32_t width = 0, height = 0;
    ActiveProject->GetProjectSize(width, height);
    float& scale = ActiveProject->InterfaceOptions.DesignScale;
    if (scale < 0.1f || scale > 2.0f)
        scale = 1;
    int w = int(std::lround(width * scale)) + 4;
    int h = int(std::lround(height * scale)) + 4;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int aw = sbScene->width() - bar;
    const int ah = sbScene->height() - bar;
    if (w <= aw && h <= ah) {
        w = sbScene->width();
        h = sbScene->height();
    } else if (w <= aw) {
        w = sbScene->width() - bar;
    } else if (h <= ah) {
        h = sbScene->height() - bar;
    }
    if (w <= 0 || w > 10000)
        w = 100;
    if (h <= 0 || h > 10000)
        h = 100;
    pScene->resize(w, h);
}

// ---- view controls ----

void TEditor::EdZoomCanvasChange() {
    if (!ActiveProject)
        return;
    ActiveProject->InterfaceOptions.DesignScale = float(EdZoomCanvas->Value() / 100);
    ActiveProject->SetModified(true);
    SetPSceneSize();
    Scene->update();
}

void TEditor::EdZoomTimelineChange() {
    const int level = edZoomTimeline->value();
    const std::int32_t pixelPS = level >= 1 && level <= 20 ? TimelineZoomLevels[level] : 120;
    if (Timeline.IsPlayHeadVisible()) {
        // The playhead keeps its place on the screen.
        const std::int32_t head = Timeline.PlayHead;
        const auto offset = std::int32_t(
            std::trunc((head - Timeline.StartTime) * double(Timeline.PixelPS) / pixelPS));
        Timeline.StartTime = qMax(0, head - offset);
        Timeline.PixelPS = pixelPS;
        SetTimelineScrollPosition();
    } else {
        Timeline.PixelPS = pixelPS;
    }
    pTimeline->update();
}

void TEditor::EdZoomTrackChange() {
    Timeline.TrackHeight = Scaled(edZoomTrack->value(), this);
    TimelinePanelResize();
    pTimeline->update();
}

void TEditor::TimelineScroll(int position) {
    if (FScrollGuard)
        return;
    Timeline.StartTime = int(std::lround(position * 1000.0 / Timeline.FramePS));
    pTimeline->update();
}

void TEditor::UpdateMAXTimelineHScrollbar() {
    if (!ActiveProject)
        return;
    FScrollGuard = true;
    sbhtimeline->setMaximum(
        int(std::lround((ActiveProject->TimeEnd() + 10000.0) * Timeline.FramePS / 1000)));
    FScrollGuard = false;
}

// ---- slots and the active project ----

TRProject* TEditor::Project(int slot) const {
    return slot >= 1 && slot <= SlotCount ? Projects[slot].get() : nullptr;
}

int& TEditor::TimelineStartY(const TRProject* project) {
    for (int slot = 1; slot <= SlotCount; ++slot)
        if (Projects[slot].get() == project)
            return FTimelineStartY[slot];
    return FTimelineStartY[0];
}

int TEditor::AddProject(std::unique_ptr<TRProject> project) {
    for (int slot = 1; slot <= SlotCount; ++slot) {
        if (Projects[slot])
            continue;
        // Every project is shown from here, however it came into being (blank, opened,
        // recovered, from a recording or from media): its history starts with the project as
        // it is shown, so that the first change of its own groups (the size, the background)
        // has that state to go back to.
        project->History().StartWithProject();
        Projects[slot] = std::move(project);
        FTimelineStartY[slot] = 0;
        FProjectActions[slot]->setText(Projects[slot]->ObjectName());
        FProjectActions[slot]->setVisible(true);
        FMenus[6]->setEnabled(true);
        return slot;
    }
    return 0;
}

void TEditor::ClickProject(int slot) {
    SaveLastStep(SettingsRecord, ActiveProject, "Click Project Execute Start");
    TRProject* project = Project(slot);
    if (!project)
        return;
    FProjectActions[slot]->setVisible(true);
    FProjectActions[slot]->setChecked(true);
    SetActiveProject(project);
    UpdateInterface();
    UpdateCaption();
    UpdateTabs();
    SaveLastStep(SettingsRecord, ActiveProject, "Click Project Execute End");
    if (ActiveProject->FileName.isEmpty())
        ActiveProject->AutoSave();
}

void TEditor::TabClick(int tabIndex) {
    const int slot = tabIndex + 1;
    if (!Project(slot))
        return;
    EditorServices().Stop();
    FMenus[6]->setEnabled(true);
    ClickProject(slot);
}

void TEditor::SetActiveProject(TRProject* project) {
    if (ActiveProject) {
        StoreViewState();
        if (project != ActiveProject)
            SetSelectedObject(nullptr, true);
    }
    ActiveProject = project;
    Scene->SetProject(project);
    Timeline.SetProject(project);
    if (!project)
        return;
    const TRProjectInterfaceOptions view = project->InterfaceOptions;
    SetSelectedObject(nullptr, true);
    EdZoomCanvas->SetValue(std::round(view.DesignScale * 100));
    edZoomTimeline->setValue(TimelineZoomIndex(view.Timeline_PixelPS));
    EdZoomTimelineChange();
    Timeline.StartTime = view.Timeline_StartTime;
    edZoomTrack->setValue(view.Timeline_TrackHeight);
    EdZoomTrackChange();
    // Each project is seen where it was left; a new one from its first track.
    sbVtimeline->setValue(TimelineStartY(project));
    Timeline.StartY = sbVtimeline->value();
    UpdatePlaybackSpeedComponents(view.Timeline_PlaybackSpeed, view.Timeline_PreserverPitch);
    UpdateMAXTimelineHScrollbar();
    SetTimelineScrollPosition();
    SetPlayHead(view.Timeline_PlayHead);
    SetPSceneSize();
    FInspector->ShowObjectProperties();
    Scene->update();
    pTimeline->update();
}

void TEditor::StoreViewState() {
    TRProjectInterfaceOptions& view = ActiveProject->InterfaceOptions;
    view.Timeline_PlayHead = Timeline.PlayHead;
    view.Timeline_StartTime = Timeline.StartTime;
    view.Timeline_PixelPS = Timeline.PixelPS;
    view.Timeline_TrackHeight = edZoomTrack->value();
    TimelineStartY(ActiveProject) = Timeline.StartY;
    view.Timeline_PlaybackSpeed = FPlaybackSpeed;
    view.Timeline_PreserverPitch = PreserveAudioPitch();
}

void TEditor::SetPlayHead(std::int32_t time) {
    if (!ActiveProject)
        return;
    // The nearest frame of the timeline's grid.
    const std::int32_t fps = Timeline.FramePS;
    const double frames =
        double(time / 1000) * fps + std::nearbyint((time % 1000) / (1000.0 / fps));
    const auto t = std::int32_t(std::nearbyint(frames * (1000.0 / fps)));
    ActiveProject->SetTimePosition(t);
    ActiveProject->InterfaceOptions.Timeline_PlayHead = t;
    // While playing, the canvas paints before the clock goes on and before any sound starts: the
    // first picture of a run, which makes every object's effects afresh, is then on the screen
    // when the sound and the clock start, instead of being painted while both run on.
    if (Player->Running())
        Scene->repaint();
    else
        Scene->update();
    Timeline.MovePlayHead(t);
    // While the playhead moves with the player or the mouse the inspector waits.
    if (!EditorServices().Playing())
        FInspector->ShowObjectProperties();
    if (Player->Running() && PlaysSound())
        ActiveProject->PlayAudio();
    UpdateLabelTime();
}

void TEditor::UpdateInterface() {
    const bool editing = ActiveProject != nullptr;
    for (QWidget* panel :
         {static_cast<QWidget*>(FInspector), panelTimeline, panelPlayer,
          static_cast<QWidget*>(sbScene), panelObjects, panelBtnSaveExport, panelsplitter})
        panel->setVisible(editing);
    for (int menu = 2; menu <= 5; ++menu)
        FMenus[menu]->setEnabled(editing);
    bool anyProject = false;
    for (int slot = 1; slot <= SlotCount; ++slot)
        anyProject = anyProject || Projects[slot];
    FMenus[6]->setEnabled(anyProject);
    panelIntro->setVisible(!editing);
    UpdateTabs();
}

void TEditor::UpdateTabs() {
    int filled = 0;
    for (int slot = 1; slot <= SlotCount; ++slot)
        filled += Projects[slot] ? 1 : 0;
    FCloseButton->setVisible(ActiveProject != nullptr);
    const bool tabs = filled >= 2 && ActiveProject;
    FTabs->setVisible(tabs);
    for (int slot = 1; slot <= SlotCount; ++slot) {
        TRProject* project = Projects[slot].get();
        FTabs->setTabVisible(slot - 1, project != nullptr);
        if (!project)
            continue;
        FTabs->setTabText(slot - 1, project->ObjectName());
        FTabs->setTabToolTip(slot - 1, project->FileName);
        if (project == ActiveProject)
            FTabs->setCurrentIndex(slot - 1);
    }
    FTitleTabs->setVisible(ActiveProject != nullptr);
    FormResize();
}

void TEditor::UpdateCaption() {
    if (!ActiveProject) {
        setWindowTitle("Tavrin");
        return;
    }
    setWindowTitle("Tavrin - " + ActiveProject->ObjectName() +
                   (ActiveProject->Modified() ? "*" : ""));
    btnSave->setText(ActiveProject->Modified() ? "Save*" : "Save");
}

void TEditor::UpdateLabelTime() {
    if (!ActiveProject)
        return;
    ltime->setText(FormatTimeFrames(Timeline.PlayHead) + " / " +
                   FormatTimeFrames(ActiveProject->TimeEnd()));
}

// ---- selection ----

void TEditor::SetSelectedObject(TRObject* object, bool unselect) {
    if (!ActiveProject)
        return;
    TRObject* former = ActiveProject->SelectedObject;
    ActiveProject->SelectedObject = object;
    const bool cleared = unselect && ActiveProject->UnSelectAll();
    if (former != object || cleared) {
        Scene->update();
        FInspector->ShowObjectProperties();
        pTimeline->update();
    }
    (object ? object : ActiveProject)->SetMultiSelect(true);
}

void TEditor::SetMouseOverObject(TRObject* object) {
    if (!ActiveProject || ActiveProject->MouseOverObject == object)
        return;
    ActiveProject->MouseOverObject = object;
    Scene->update();
    pTimeline->update();
}

// ---- captions ----

void TEditor::DeleteCaptions() {
    // Like every editing command, it waits while a recording runs.
    if (!ActiveProject || Recording())
        return;
    EditorServices().Stop();
    TRMessageBox box(this);
    if (box.Execute("Are you sure you want to Delete all captions?", TRMessageBox::MB_YESNO,
                    TRMessageBox::MB_ICONWARNING, cmDelete) != TRMessageBox::IDYES)
        return;
    // The inspector and the canvas never keep a caption that is about to go.
    TRObject* selected = ActiveProject->SelectedObject;
    if (selected && selected->ObjectType() == otCaption)
        SetSelectedObject(nullptr, true);
    ActiveProject->DeleteCaptions();
    ActiveProject->MouseOverObject = nullptr;
    Scene->update();
    pTimeline->update();
}

void TEditor::ExportCaptions() {
    if (!ActiveProject)
        return;
    EditorServices().Stop();
    // The dialog adds the extension to the name it offers; a project never saved offers no name,
    // so nothing is written until the user types one.
    const QString name = QFileInfo(ActiveProject->FileName).completeBaseName().toLower();
    int filterIndex = 1;
    const QString chosen =
        EditorDialogs().SaveFileOfType(this, GetVideosFolder(SettingsRecord), name,
                                       "SubRip file (*.srt)|*.srt", "srt", filterIndex);
    if (chosen.isEmpty())
        return;
    const QString file = chosen.endsWith(".srt", Qt::CaseInsensitive) ? chosen : chosen + ".srt";
    try {
        ExportProjectCaptions(*ActiveProject, file);
        if (InstalledExportForms().ShowSummary)
            InstalledExportForms().ShowSummary(file);
    } catch (const std::exception& error) {
        TRMessageBox box(this);
        box.Execute(QString::fromLocal8Bit(error.what()), TRMessageBox::MB_OK,
                    TRMessageBox::MB_ICONERROR);
    }
}

// ---- easing menu ----

void TEditor::SetCheckMenuItemAnimation(int value) {
    CheckEaseMenu(*pmEase, value);
}

void TEditor::EaseItemClick(int ease) {
    TRObject* object = ActiveProject ? ActiveProject->SelectedObject : nullptr;
    if (!object || object == ActiveProject || !object->InAnimation())
        return;
    SetCheckMenuItemAnimation(ease);
    object->SetCurrentTransformationEase(ease);
    ActiveProject->History_AddModify(object, undoAnimationEase, undoIncrement);
}

// ---- start-up open and closing ----

void TEditor::EnableProjectOpening(const QString& commandLineProject,
                                   const QStringList& recoveryFolders) {
    CommandLineProject = commandLineProject;
    RecoveryFolders = recoveryFolders;
    if (!CommandLineProject.isEmpty() || !RecoveryFolders.isEmpty())
        TimerOpenProject->start();
}

void TEditor::OpenRequestedProjects() {
    connect(this, &TEditor::openProjectRequested, this, &TEditor::OpenRequested,
            Qt::UniqueConnection);
}

void TEditor::OpenRequested(const QString& path) {
    ProjectToOpen = path;
    OpenProject();
}

void TEditor::TimerOpenProjectTimer() {
    TimerOpenProject->stop();
    if (!RecoveryFolders.isEmpty()) {
        OfferRecoveryFolders();
        return;
    }
    const QString path = CommandLineProject;
    if (path.isEmpty())
        return;
    SaveLastStep(SettingsRecord, ActiveProject, "OpenProjectTimer_" + path.toLower());
    OpenedProject = path;
    Q_EMIT openProjectRequested(path);
}

void TEditor::OfferRecoveryFolders() {
    // One breadcrumb for the whole offer: each is a write to the disk, and a start may find
    // thousands of folders.
    SaveLastStep(SettingsRecord, ActiveProject,
                 "OpenProjectTimer_" + RecoveryFolders.first().toLower());
    FOfferingRecovery = true;
    while (!RecoveryFolders.isEmpty() && FreeSlot()) {
        const QString path = RecoveryFolders.takeFirst();
        // Another Tavrin may have adopted it since the search.
        if (IsFileLocked(path))
            continue;
        OpenedProject = path;
        Q_EMIT openProjectRequested(path);
    }
    FOfferingRecovery = false;
    ShowIntroWhenIdle();
    ReportUnrecovered();
    if (RecoveryFolders.isEmpty())
        return;
    // The rest stay as they are: the next start offers them again, the one written last first.
    const qsizetype left = RecoveryFolders.size();
    RecoveryFolders.clear();
    Ask(QStringLiteral("Tavrin holds %1 open projects at a time.\r"
                       "%2 more %3 left when Tavrin closed unexpectedly %4 kept in\r%5\r"
                       "and offered at the next start.")
            .arg(SlotCount)
            .arg(left)
            .arg(left == 1 ? QStringLiteral("project") : QStringLiteral("projects"),
                 left == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                 QDir::toNativeSeparators(TempRoot)),
        TRMessageBox::MB_OK, TRMessageBox::MB_ICONWARNING);
}

namespace {

// The first ten lines and how many more there are: a start may find thousands.
QStringList FirstTen(const QStringList& lines, const QString& moreIn) {
    constexpr qsizetype named = 10;
    QStringList shown = lines.mid(0, named);
    if (lines.size() > named)
        shown << QStringLiteral("and %1 more").arg(lines.size() - named) + moreIn;
    return shown;
}

QString TakeStartText(const QDateTime& start) {
    return start.toString(QStringLiteral("d MMM yyyy 'at' hh:mm:ss"));
}

} // namespace

void TEditor::ReportTooShort() {
    if (FTooShort.isEmpty())
        return;
    const auto removed = std::exchange(FTooShort, {});
    if (removed.size() == 1) {
        Ask(QStringLiteral("The recording started on %1 was too short to keep: Tavrin closed "
                           "unexpectedly before it held any picture or sound.\rIt held nothing "
                           "else and is removed.")
                .arg(TakeStartText(removed.first())),
            TRMessageBox::MB_OK, TRMessageBox::MB_ICONINFO);
        return;
    }
    QStringList starts;
    for (const QDateTime& start : removed)
        starts << TakeStartText(start);
    Ask(QStringLiteral("%1 recordings were too short to keep: Tavrin closed unexpectedly before "
                       "they held any picture or sound. They held nothing else and are removed. "
                       "They started on:\r%2")
            .arg(removed.size())
            .arg(FirstTen(starts, {}).join('\r')),
        TRMessageBox::MB_OK, TRMessageBox::MB_ICONINFO);
}

void TEditor::ReportUnrecovered() {
    ReportTooShort();
    if (FUnrecovered.isEmpty())
        return;
    const auto unrecovered = std::exchange(FUnrecovered, {});
    if (unrecovered.size() == 1) {
        Ask(QStringLiteral("The project cannot be opened.\r%1\r%2\r"
                           "Its files are kept in that folder, which Tavrin does not offer "
                           "again.")
                .arg(QDir::toNativeSeparators(unrecovered.first().first),
                     unrecovered.first().second),
            TRMessageBox::MB_OK, TRMessageBox::MB_ICONWARNING);
        return;
    }
    QStringList folders;
    for (const auto& [folder, why] : unrecovered)
        folders << QDir::toNativeSeparators(folder);
    Ask(QStringLiteral("%1 projects left when Tavrin closed unexpectedly cannot be opened.\r"
                       "Their files are kept in these folders, which Tavrin does not offer "
                       "again:\r%2")
            .arg(unrecovered.size())
            .arg(FirstTen(folders, " in " + QDir::toNativeSeparators(TempRoot)).join('\r')),
        TRMessageBox::MB_OK, TRMessageBox::MB_ICONWARNING);
}

bool TEditor::FormClose() {
    SaveLastStep(SettingsRecord, ActiveProject, "Close Start");
    while (ActiveProject)
        if (CloseActiveProject() == 2)
            return false;
    RemoveEmptyTempFolders();
    if (FirstInstance) {
        const std::uint32_t elapsed =
            platform::system::tickCount() - SettingsRecord.SessionStartTick;
        SettingsRecord.MinutesUsed += static_cast<std::int32_t>(elapsed / 60000);
        SettingsRecord.SessionCount += 1;
        if (SettingsRecord.SessionCount == 1)
            SendFirstSessionUsage();
    }
    SaveLastStep(SettingsRecord, ActiveProject, "Close");
    return true;
}

void TEditor::SendFirstSessionUsage() {
    QString status = "_" + QString::number(SettingsRecord.MinutesUsed);
    for (const std::int32_t seconds : SettingsRecord.RecordedSeconds)
        status += seconds >= 60 ? "_" + QString::number(seconds / 60)
                                : "_" + QString::number(seconds) + "s";
    TRWaitingScope waiting;
    waiting.Info("Closing the application...");
    // A slow server holds the request for up to half a minute: the windows stay painted.
    const auto request = ServerMessageRequest(status);
    WorkAside([&request] { request(); });
}

void TEditor::closeEvent(QCloseEvent* event) {
    // A running recording is ended by its own tool bar first; the editor stays meanwhile.
    if (Recording()) {
        event->ignore();
        if (TRRecorderLink* recorder = InstalledRecorderLink())
            recorder->CloseRecorder();
        return;
    }
    if (!FormClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
