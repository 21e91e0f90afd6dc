#include "properties/ui/URDrawerEditor.h"

#include "core/URUtils.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URDialogButtons.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URStyle.h"
#include "platform/system/Clock.h"
#include "properties/ui/UFramePropRows.h"
#include "properties/ui/URDrawerCanvas.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

constexpr int LineWidths[10] = {1, 2, 3, 5, 7, 10, 15, 20, 30, 50};
constexpr int FontSizes[10] = {10, 12, 16, 20, 30, 40, 50, 60, 70, 80};
constexpr int PreviewInterval = 30;
const QColor GlyphColor(0xE6, 0xE8, 0xEB);

struct TRToolButtonSpec {
    const char* Name;
    const char* Hint;
    int Glyph;
};
constexpr TRToolButtonSpec ToolSpecs[7] = {
    {"btnLine", "Line", GlyphDrawLine},
    {"btnArrow", "Arrow", GlyphDrawArrow},
    {"btnRectangle", "Rectangle", GlyphDrawRectangle},
    {"btnEllipse", "Ellipse", GlyphDrawEllipse},
    {"btnPen", "Pen", GlyphDrawPen},
    {"btnHighlighter", "Highlighter", GlyphDrawHighlighter},
    {"btnNumbering", "Numbering", GlyphDrawNumbering},
};
constexpr TRToolButtonSpec OperationSpecs[3] = {
    {"btnUndo", "Undo", GlyphUndo},
    {"btnRedo", "Redo", GlyphRedo},
    {"btnClear", "Clear", GlyphClearAll},
};

QToolButton* SquareButton(QWidget* parent, const TRToolButtonSpec& spec) {
    auto* button = new QToolButton(parent);
    button->setObjectName(spec.Name);
    button->setToolTip(spec.Hint);
    button->setIcon(GlyphIcon(spec.Glyph, GlyphColor));
    button->setIconSize(QSize(Scaled(20, parent), Scaled(20, parent)));
    button->setFixedSize(Scaled(30, parent), Scaled(30, parent));
    button->setAutoRaise(true);
    return button;
}

// A tool without a button of its own (none, text, eraser) neither colours nor sizes strokes.
bool ToolHasColorAndSize(int tool) {
    return tool != dtNone && tool != dtErase;
}

int ValidTool(int tool) {
    return tool > dtErase ? dtLine : tool;
}

} // namespace

TDrawerEditorForm* DrawerEditorForm = nullptr;

void FillDrawingEaseMenu(QMenu& menu, const std::function<void(int ease)>& choose) {
    for (const auto& [caption, ease] : {std::pair{"Linear", 0}, {"Cubic", 10}, {"Expo", 15}}) {
        QAction* item = menu.addAction(caption);
        item->setData(ease);
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, &menu, [choose, ease = ease] { choose(ease); });
    }
}

TDrawerEditorForm::TDrawerEditorForm(QWidget* parent, TSettingsRecord& settings)
    : QDialog(parent), Clock(platform::system::tickCount), FSettings(settings),
      TimerPlay(new QTimer(this)) {
    panelTools = BuildToolColumn();
    pScene = new QWidget(this);
    panelButtons = BuildBottomBar();
    if (!DrawerEditorForm)
        DrawerEditorForm = this;
    setObjectName("TDrawerEditorForm");
    setWindowTitle("Drawing");
    setMinimumSize(Scaled(1008, this), Scaled(537, this));
    resize(minimumSize());
    setStyleSheet("QDialog#TDrawerEditorForm { background: rgb(32, 38, 47); }");
    pScene->setObjectName("pScene");
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(1, 1, 1, 1);
    middle->setSpacing(2);
    middle->addWidget(panelTools);
    middle->addWidget(pScene, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(middle, 1);
    column->addWidget(panelButtons);
    auto* sceneLayout = new QVBoxLayout(pScene);
    sceneLayout->setContentsMargins(0, 0, 0, 0);
    TimerPlay->setObjectName("TimerPlay");
    TimerPlay->setInterval(PreviewInterval);
    connect(TimerPlay, &QTimer::timeout, this, &TDrawerEditorForm::PlayTick);
}

TDrawerEditorForm::~TDrawerEditorForm() {
    if (DrawerEditorForm == this)
        DrawerEditorForm = nullptr;
}

QWidget* TDrawerEditorForm::BuildToolColumn() {
    auto* panel = new QWidget(this);
    panel->setObjectName("panelTools");
    panel->setFixedWidth(Scaled(30, this));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Scaled(2, this));
    for (int i = 0; i < 7; ++i) {
        QToolButton* button = SquareButton(panel, ToolSpecs[i]);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        connect(button, &QToolButton::clicked, this, [this, i] { SelectTool(dtLine + i); });
        layout->addWidget(button);
        FToolButtons[std::size_t(i)] = button;
    }
    layout->addSpacing(Scaled(8, this));
    btnColor = new TRColorButton(panel);
    btnColor->setObjectName("btnColor");
    btnColor->setToolTip("Color");
    btnColor->setFixedSize(Scaled(30, this), Scaled(30, this));
    connect(btnColor, &TRColorButton::Changed, this, [this] {
        if (!FLoading)
            FSettings.SketchToolColors[CurrentTool()] = ToTColor(btnColor->Color());
    });
    layout->addWidget(btnColor);
    btnSize = new QToolButton(panel);
    btnSize->setObjectName("btnSize");
    btnSize->setFixedSize(Scaled(30, this), Scaled(30, this));
    btnSize->setPopupMode(QToolButton::InstantPopup);
    btnSize->setStyleSheet("QToolButton::menu-indicator { image: none; }");
    pmSize = new QMenu(btnSize);
    pmSize->setObjectName("pmSize");
    for (int i = 0; i < 10; ++i)
        pmSize->addAction(QString())->setCheckable(true);
    connect(pmSize, &QMenu::triggered, this, &TDrawerEditorForm::ChooseSize);
    btnSize->setMenu(pmSize);
    layout->addWidget(btnSize);
    layout->addSpacing(Scaled(8, this));
    for (int i = 0; i < 3; ++i) {
        QToolButton* button = SquareButton(panel, OperationSpecs[i]);
        connect(button, &QToolButton::clicked, this, [this, i] { Operate(i + 1); });
        layout->addWidget(button);
        FOperations[std::size_t(i)] = button;
    }
    layout->addStretch(1);
    return panel;
}

QWidget* TDrawerEditorForm::BuildBottomBar() {
    auto* panel = new QWidget(this);
    panel->setObjectName("panelButtons");
    panel->setFixedHeight(Scaled(41, this));
    ckAnimate = new QCheckBox("Animate", panel);
    ckAnimate->setObjectName("ckAnimate");
    connect(ckAnimate, &QCheckBox::clicked, this, [this] {
        StopPreview();
        UpdateAnimateControls();
    });
    edSpeed = new TRGPEditEx(panel);
    edSpeed->setObjectName("edSpeed");
    edSpeed->SetCaption("Speed");
    edSpeed->SetMinMaxValues(25, 400);
    edSpeed->SetUM("%");
    edSpeed->SetDefaultValue(100);
    edSpeed->SetSnapDelta(10);
    edSpeed->SetSnapValues({25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 350, 400});
    edSpeed->SetAnimate(false);
    edSpeed->setFixedWidth(Scaled(320, this));
    connect(edSpeed, &TRGPEditEx::Changed, this, [this] {
        StopPreview();
        UpdateAnimateControls();
    });
    btnEase = new QToolButton(panel);
    btnEase->setObjectName("btnEase");
    btnEase->setText("Ease");
    btnEase->setToolTip("Easing function");
    btnEase->setPopupMode(QToolButton::InstantPopup);
    pmEase = new QMenu(btnEase);
    pmEase->setObjectName("pmEase");
    FillDrawingEaseMenu(*pmEase, [this](int ease) { ChooseEase(ease); });
    btnEase->setMenu(pmEase);
    btnPlay = new QToolButton(panel);
    btnPlay->setObjectName("btnPlay");
    btnPlay->setToolTip("Play");
    btnPlay->setIcon(GlyphIcon(GlyphPlay, GlyphColor));
    connect(btnPlay, &QToolButton::clicked, this, &TDrawerEditorForm::Play);
    progress = new QProgressBar(panel);
    progress->setObjectName("progress");
    progress->setRange(0, 100);
    progress->setTextVisible(false);
    progress->setFixedHeight(Scaled(4, this));
    lbFull = new QLabel(QStringLiteral("The drawing is full: it holds at most %1 strokes and %2 "
                                       "points.")
                            .arg(MaxDrawingTools)
                            .arg(MaxDrawingPoints),
                        panel);
    lbFull->setObjectName("lbFull");
    lbFull->hide();
    std::tie(btnSave, btnCancel) = MakeDialogButtons(this, panel, "Save", FResult);

    auto* animation = new QHBoxLayout;
    animation->setSpacing(Scaled(8, this));
    for (QWidget* w : std::initializer_list<QWidget*>{ckAnimate, edSpeed, btnEase, btnPlay})
        animation->addWidget(w);
    auto* left = new QVBoxLayout;
    left->setSpacing(Scaled(2, this));
    left->addLayout(animation);
    left->addWidget(progress);
    left->addWidget(lbFull);
    auto* bar = new QHBoxLayout(panel);
    bar->setContentsMargins(Scaled(10, this), Scaled(4, this), Scaled(20, this), Scaled(4, this));
    bar->addLayout(left);
    bar->addStretch(1);
    bar->addWidget(btnSave);
    bar->addSpacing(Scaled(10, this));
    bar->addWidget(btnCancel);
    return panel;
}

int TDrawerEditorForm::CurrentTool() const {
    return ValidTool(FSettings.SketchTool);
}

void TDrawerEditorForm::Prepare(const platform::render::BitmapPtr& media, bool animate,
                                std::int32_t speed, std::int32_t ease,
                                const TRDrawToolEditorArray& tools) {
    FLoading = true;
    FResult = 0;
    ckAnimate->setChecked(animate);
    edSpeed->SetValue(speed);
    ReleaseCanvas();
    drawer = new TRDrawerEditor(pScene, FSettings);
    drawer->setObjectName("drawer");
    pScene->layout()->addWidget(drawer);
    drawer->SetMedia(media);
    drawer->Ease = ease;
    drawer->History().CopyToolsFrom(tools);
    drawer->OnStrokeBegin = [this] { StopPreview(); };
    drawer->OnStrokeChange = [this] { UpdateAnimateControls(); };
    drawer->OnDrawingFull = [this] { lbFull->show(); };
    lbFull->hide();
    FSettings.SketchTool = std::uint8_t(CurrentTool());
    ShowToolControls();
    StopPreview();
    UpdateAnimateControls();
    SetCheckEaseMenu(ease);
    FLoading = false;
}

bool TDrawerEditorForm::Execute(const platform::render::BitmapPtr& media, bool animate,
                                std::int32_t speed, std::int32_t ease,
                                const TRDrawToolEditorArray& tools) {
    Prepare(media, animate, speed, ease, tools);
    exec();
    StopPreview();
    return FResult == 1;
}

void TDrawerEditorForm::RetrieveData(bool& animate, std::int32_t& speed, std::int32_t& ease,
                                     TRDrawToolEditorArray& tools) const {
    animate = ckAnimate->isChecked();
    speed = std::int32_t(std::trunc(edSpeed->Value()));
    ease = drawer ? drawer->Ease : 0;
    if (drawer)
        drawer->History().CopyToolsTo(tools);
}

void TDrawerEditorForm::ReleaseCanvas() {
    delete drawer;
    drawer = nullptr;
}

void TDrawerEditorForm::SelectTool(int tool) {
    if (FLoading)
        return;
    FSettings.SketchTool = std::uint8_t(ValidTool(tool));
    FLoading = true;
    ShowToolControls();
    FLoading = false;
}

// Presses the current tool's button and shows its colour and size.
void TDrawerEditorForm::ShowToolControls() {
    const int tool = CurrentTool();
    if (tool >= dtLine && tool <= dtNumbering)
        FToolButtons[std::size_t(tool - dtLine)]->setChecked(true);
    const bool enabled = ToolHasColorAndSize(tool);
    btnColor->setEnabled(enabled);
    btnSize->setEnabled(enabled);
    if (enabled) {
        btnColor->SetColor(ToQColor(FSettings.SketchToolColors[tool]));
        UpdateSizeMenu();
    }
}

void TDrawerEditorForm::UpdateSizeMenu() {
    const int tool = CurrentTool();
    const bool font = tool == dtNumbering || tool == dtText;
    btnSize->setToolTip(font ? "Font Size" : "Line Width");
    const QList<QAction*> items = pmSize->actions();
    QAction* current = nullptr;
    for (int i = 0; i < items.size(); ++i) {
        const int tag = font ? FontSizes[i] : LineWidths[i];
        items[i]->setData(tag);
        items[i]->setText(QString::number(tag) + " px");
        items[i]->setChecked(false);
        if (tag == FSettings.SketchToolSizes[tool])
            current = items[i];
    }
    if (!current) {
        current = items.front();
        FSettings.SketchToolSizes[tool] = std::uint8_t(current->data().toInt());
    }
    current->setChecked(true);
    btnSize->setText(QString::number(current->data().toInt()));
}

void TDrawerEditorForm::ChooseSize(QAction* item) {
    for (QAction* other : pmSize->actions())
        other->setChecked(other == item);
    btnSize->setText(QString::number(item->data().toInt()));
    if (!FLoading)
        FSettings.SketchToolSizes[CurrentTool()] = std::uint8_t(item->data().toInt());
}

void TDrawerEditorForm::SetCheckEaseMenu(int ease) {
    const int shown = ease == 10 || ease == 15 ? ease : 0;
    for (QAction* item : pmEase->actions())
        item->setChecked(item->data().toInt() == shown);
}

void TDrawerEditorForm::ChooseEase(int ease) {
    StopPreview();
    SetCheckEaseMenu(ease);
    if (drawer)
        drawer->Ease = ease;
}

void TDrawerEditorForm::Operate(int operation) {
    if (FLoading || !drawer)
        return;
    StopPreview();
    drawer->History().DoSpecialOperation(operation);
    drawer->update();
    UpdateAnimateControls();
}

void TDrawerEditorForm::UpdateAnimateControls() {
    std::int32_t t = 0;
    if (drawer) {
        drawer->Speed = float(edSpeed->Value() / 100);
        t = ComputeDrawTime(drawer->History().ComputeLength(), drawer->Speed);
    }
    ckAnimate->setText(t > 0 ? "Animate [ " + FormatTimeMillis(t) + " ]" : QString("Animate"));
    ckAnimate->setEnabled(t > 0);
    const bool on = ckAnimate->isEnabled() && ckAnimate->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edSpeed, btnEase, btnPlay, progress})
        w->setEnabled(on);
}

void TDrawerEditorForm::Play() {
    StopPreview();
    if (!drawer)
        return;
    const std::int32_t t =
        ComputeDrawTime(drawer->History().ComputeLength(), float(edSpeed->Value() / 100));
    if (t <= 0)
        return;
    TotalPlayTime = std::uint32_t(t);
    progress->setValue(0);
    StartPlayTime = Clock();
    TimerPlay->start();
}

void TDrawerEditorForm::PlayTick() {
    if (TotalPlayTime == 0 || !drawer) {
        TimerPlay->stop();
        return;
    }
    const std::uint32_t elapsed = Clock() - StartPlayTime;
    drawer->MaxDrawTime = std::int32_t(std::min<std::uint32_t>(elapsed, DrawEverything));
    drawer->update();
    progress->setValue(int(std::min<std::uint64_t>(
        100, (std::uint64_t(elapsed) * 100 + TotalPlayTime / 2) / TotalPlayTime)));
    if (elapsed > TotalPlayTime)
        StopPreview();
}

void TDrawerEditorForm::StopPreview() {
    TimerPlay->stop();
    progress->setValue(0);
    if (drawer) {
        drawer->MaxDrawTime = DrawEverything;
        drawer->update();
    }
}
