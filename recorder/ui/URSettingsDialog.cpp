/*
 * Builds the frame of the settings dialogs and drives a run from loading to result. The derived
 * dialog adds its pages first; a run then calls BeginRun(), loads the dialog's own controls and
 * ends in FinishRun(), which loads the shared ones and blocks in RunModal(). Save() reports
 * success through Confirm(), and any other way of closing leaves Tag at 0. The mode set by
 * BeginRun() decides the title and which controls are visible.
 */
#include "recorder/ui/URSettingsDialog.h"

#include "recorder/ui/URRecordEffect.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URSettingsPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The order screen, camera, microphone, sound is fixed: BeginRun() and FinishRun() pick the
// entries by index.
TRSourceButtons ToolbarSourceButtons() {
    if (!RRecorder)
        return {};
    return {RRecorder->ScreenButton()->isChecked(), RRecorder->CameraButton()->isChecked(),
            RRecorder->MicButton()->isChecked(), RRecorder->SoundButton()->isChecked()};
}

TRSourceButtons TRSettingsDialog::SourcesOn(bool AWizard) const {
    const TSettingsRecord& s = *Settings;
    if (AWizard)
        return {s.RecordScreen != 0, s.RecordCamera != 0, s.RecordMic != 0, s.RecordSound != 0};
    // With no callback set, all four sources count as off.
    return SourceButtons ? SourceButtons() : TRSourceButtons{};
}

TRSourceValues TRSettingsDialog::SourceValues() const {
    TRSourceValues v;
    v.Screen = edScreen->isChecked();
    // A tick in a disabled camera box counts as off, so a camera that cannot be chosen is not
    // reported as a source.
    v.Camera = edCamera->isEnabled() && edCamera->isChecked();
    screen.Fill(v);
    webcam.Fill(v);
    audio->Fill(v);
    return v;
}

bool TRSettingsDialog::DoNotShowAgainTicked() const {
    return cbDoNotShowConfigurator->isChecked();
}

// Must run before FinishRun(), because RunModal() reads the mode stored here. Only the screen
// switch is set; the camera's state, on[1], is left to the caller through the returned array.
TRSourceButtons TRSettingsDialog::BeginRun(bool AWizard) {
    wizard = AWizard;
    const TRSourceButtons on = SourcesOn(AWizard);
    edScreen->setChecked(on[0]);
    return on;
}

// Needs the audio page, the screenshot group and the hot keys page to exist already, as their
// pointers are used unchecked. Loading comes before RunModal() so that fitPages() measures the
// rows with their loaded items.
bool TRSettingsDialog::FinishRun(const TRSourceButtons& on, const QString& wizardCaption,
                                 const QString& normalCaption) {
    TSettingsRecord& s = *Settings;
    audio->Load(s, on[2], on[3]);
    shots->Load(s);
    hotkeys->Load(s.RecorderHotkeys);
    return RunModal(wizardCaption, normalCaption);
}

// The page builders are pure virtual and cannot be called from this constructor, so the frame
// starts with no pages and the derived class adds them afterwards.
TRSettingsDialog::TRSettingsDialog(const QString& name, QSize clientSize, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(name);
    setModal(true);
    resize(clientSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    tabRow = new QWidget(this);
    auto* tabLayout = new QHBoxLayout(tabRow);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(2);
    tabs = new QButtonGroup(this);
    tabs->setExclusive(true);
    pages = new QStackedWidget(this);
    cbDoNotShowConfigurator = new QCheckBox("Do not show this wizard again", this);
    pdivider = new QFrame(this);
    pdivider->setFrameShape(QFrame::HLine);
    pdivider->setFrameShadow(QFrame::Sunken);
    btnBack = new QPushButton("<<  Back", this);
    btnNext = new QPushButton("Next  >>", this);
    btnSave = new QPushButton("Save", this);
    btnSave->setDefault(true);
    // Push buttons in a dialog are auto-default, and a focused one would take the Enter key.
    // Turning this off for Back and Next leaves Enter to Save.
    btnBack->setAutoDefault(false);
    btnNext->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    column->addWidget(tabRow);
    column->addWidget(pages, 1);
    column->addWidget(cbDoNotShowConfigurator);
    column->addWidget(pdivider);
    column->addLayout(buttons);
    // idClicked comes only from a click, so the setChecked() inside ShowPage() does not call
    // ShowPage() again.
    connect(tabs, &QButtonGroup::idClicked, this, &TRSettingsDialog::ShowPage);
    connect(btnBack, &QPushButton::clicked, this, &TRSettingsDialog::Back);
    connect(btnNext, &QPushButton::clicked, this, &TRSettingsDialog::Next);
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    setWizardControls(false);
}

void TRSettingsDialog::AddPage(const QString& caption, QWidget* page) {
    auto* tab = new QToolButton(tabRow);
    tab->setText(caption);
    tab->setCheckable(true);
    tab->setAutoRaise(true);
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The tab's id is the page count before the page is added, which is the index the page is
    // about to get: 0 for the first, 1 for the second. ShowPage() and Tab() rely on the two
    // matching.
    tabs->addButton(tab, pages->count());
    tabRow->layout()->addWidget(tab);
    // A page taller than the dialog scrolls rather than squeezing its rows.
    auto* area = new QScrollArea(pages);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar, a row that is too wide would be cut off; fitPages() makes the room
    // for it.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(page);
    pages->addWidget(area);
}

void TRSettingsDialog::AddAudioPage(bool separateFiles) {
    audio = new TRAudioPage(separateFiles, Devices, this);
    AddPage("Audio", audio);
}

void TRSettingsDialog::AddHotkeysPage(bool all) {
    hotkeys = new TRHotkeysPage(all, this);
    AddPage("Hotkeys", hotkeys);
}

TRScreenshotGroup* TRSettingsDialog::NewScreenshotGroup(QWidget* parent) {
    shots = new TRScreenshotGroup(parent);
    shots->RunHidden = [this](const std::function<void()>& chooser) { RunHidden(chooser); };
    return shots;
}

int TRSettingsDialog::PageIndex() const {
    return pages->currentIndex();
}

int TRSettingsDialog::PageCount() const {
    return pages->count();
}

// Returns null for an index without a tab.
QAbstractButton* TRSettingsDialog::Tab(int index) const {
    return tabs->button(index);
}

void TRSettingsDialog::ShowPage(int index) {
    // Back() on the first page asks for -1 and Next() on the last for the page count; both are
    // ignored, as is any call before a page exists.
    if (index < 0 || index >= pages->count())
        return;
    tabs->button(index)->setChecked(true);
    pages->setCurrentIndex(index);
    btnBack->setEnabled(index != 0);
    // With three pages, index 2 disables Next and index 0 disables Back; a single page disables
    // both.
    btnNext->setEnabled(index != pages->count() - 1);
}

// The pages scroll only up and down: each one's scroll area is as wide as the page's widest
// row (its loaded items included) beside the vertical scroll bar, and the dialog grows past
// its usual width when a row needs it, never past the screen.
void TRSettingsDialog::fitPages() {
    int widest = 0;
    for (int index = 0; index < pages->count(); ++index) {
        // The cast holds because AddPage() is the only place that fills the stack, and it wraps
        // each page in a scroll area.
        auto* area = static_cast<QScrollArea*>(pages->widget(index));
        const int width = area->widget()->minimumSizeHint().width() +
                          area->verticalScrollBar()->sizeHint().width();
        area->setMinimumWidth(width);
        widest = std::max(widest, width);
    }
    const QMargins margins = layout()->contentsMargins();
    // With 8 pixel margins, a widest page of 500 needs 516; a dialog 480 wide then grows to 516,
    // or to the screen's available width if that is less.
    const int needed =
        std::max(minimumSizeHint().width(), widest + margins.left() + margins.right());
    const QScreen* shown = QWidget::screen();
    // Without a known screen the needed width itself is the limit, so nothing is cut.
    const int room = shown ? shown->availableGeometry().width() : needed;
    // The dialog only ever grows here; a wider size, such as one the user dragged, is kept.
    if (width() < needed)
        resize(std::min(needed, room), height());
}

void TRSettingsDialog::setWizardControls(bool visible) {
    for (QWidget* w :
         {static_cast<QWidget*>(btnBack), static_cast<QWidget*>(btnNext),
          static_cast<QWidget*>(cbDoNotShowConfigurator), static_cast<QWidget*>(pdivider)})
        w->setVisible(visible);
}

bool TRSettingsDialog::RunModal(const QString& wizardCaption, const QString& normalCaption) {
    // Waits for the first run because the pages do not exist in the constructor. It also sets the
    // tab and the Back and Next buttons, which later runs find as they were left.
    if (firsttime) {
        ShowPage(0);
        firsttime = false;
    }
    // The tick belongs to one run and is never carried into the next.
    cbDoNotShowConfigurator->setChecked(false);
    // Has to come before fitPages(): hidden widgets do not count in the layout's minimum width.
    setWizardControls(wizard);
    fitPages();
    setWindowTitle(wizard ? wizardCaption : normalCaption);
    // Set before exec(), since changing a window flag hides a window that is already shown.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Cleared before each run, so a Save from an earlier run cannot pass for this one's result.
    Tag = 0;
    exec();
    setWizardControls(false);
    return Tag == 1;
}

void TRSettingsDialog::Confirm() {
    // Set before accept(), so that the result is in place when exec() returns in RunModal().
    Tag = 1;
    accept();
}

void TRSettingsDialog::RunHidden(const std::function<void()>& chooser) {
    // What was visible is noted first, so a frame or overlay that was already hidden stays hidden
    // afterwards.
    const bool frameShown = recordWindow && recordWindow->isVisible();
    const bool overlayShown = recordEffect && recordEffect->isVisible();
    if (frameShown)
        recordWindow->hide();
    if (overlayShown)
        recordEffect->hide();
    // Hiding a dialog would end its modal loop: it turns transparent instead.
    const double opacity = windowOpacity();
    setWindowOpacity(0);
    // The chooser must finish its work before it returns, because everything is shown again right
    // after this call.
    chooser();
    setWindowOpacity(opacity);
    if (frameShown)
        recordWindow->show();
    if (overlayShown)
        recordEffect->show();
}
