/*
 * Lays out the tool bar and keeps its controls in step with SettingsRecord, where each tool has
 * its own colour and size. Picking a tool stores it, loads that tool's colour and size into the
 * controls and then notifies the capture-area frame; picking a colour or size writes it back for
 * the current tool. Undo, Redo and Clear go straight to the frame as numbers. Init must run before
 * the controls show the stored state, since the constructor builds them without reading it.
 */
#include "recorder/ui/URRecordDrawer.h"

#include "core/URSettings.h"
#include "core/ui/URColorButton.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderIcons.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QToolButton>

Tdrawerbuttons* drawerbuttons = nullptr;

namespace {

constexpr int ButtonSize = 30;
constexpr int FontSizesFrom = 10;
constexpr int FadeMs = 100;
// A button of 30 with one pixel on either side makes the width; the last button ends at 376 + 3 *
// 30 = 466, two pixels above the bottom.
const QSize ClientSize(32, 468);
const QColor IconColor(0xE6, 0xE8, 0xEB);

// The settings keep colours as 0x00BBGGRR.
QColor fromStored(std::uint32_t c) {
    // Red is the lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

std::uint32_t toStored(const QColor& c) {
    // The inverse of fromStored; alpha is dropped.
    return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
}

// A stored tool beyond the eraser is taken, and written back, as the line.
int currentTool() {
    // The tool is an index into the tool buttons and the per-tool settings, so it is brought into
    // range here before use.
    if (SettingsRecord.DrawTool > dtErase)
        SettingsRecord.DrawTool = dtLine;
    return SettingsRecord.DrawTool;
}

bool hasColorAndSize(int tool) {
    return tool != dtNone && tool != dtErase;
}

bool takesFontSizes(int tool) {
    return tool == dtNumbering || tool == dtText;
}

// The colour button's face: the tool's colour, or a faint white while the tool has none.
class TRSwatchButton : public QToolButton {
public:
    // The source is borrowed and read at each paint, so the swatch holds no colour of its own to
    // keep up to date.
    TRSwatchButton(QWidget* parent, TRColorButton* source) : QToolButton(parent), FSource(source) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A button of 30 leaves a square of 18, drawn as 17 by 17.
        const QRect content = rect().adjusted(6, 6, -6, -6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? FSource->Color() : QColor(255, 255, 255, 20));
        painter.drawRoundedRect(QRect(content.topLeft(), content.size() - QSize(1, 1)), 3, 3);
    }

private:
    TRColorButton* FSource;
};

} // namespace

Tdrawerbuttons::Tdrawerbuttons(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("drawerbuttons");
    setWindowTitle("Draw");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(ClientSize);
    setStyleSheet("#drawerbuttons { background: #2B2D31; }"
                  "QToolButton { color: #E6E8EB; border: none; border-radius: 4px; }"
                  "QToolButton:checked { background: #3D6FD6; }"
                  "QToolButton:hover { background: rgba(255, 255, 255, 30); }"
                  "QToolButton:checked:hover { background: #4C7EE6; }"
                  "QToolButton:disabled { color: #6B6E73; }"
                  "QToolButton::menu-indicator { image: none; }"
                  "QFrame#divider { background: rgba(255, 255, 255, 40); }");
    auto* tools = new QButtonGroup(this);
    const std::array<std::pair<TRRecorderIcon, const char*>, 10> toolFaces = {
        {{TRRecorderIcon::NoDrawing, "No Drawing"},
         {TRRecorderIcon::Line, "Line"},
         {TRRecorderIcon::Arrow, "Arrow"},
         {TRRecorderIcon::Rectangle, "Rectangle"},
         {TRRecorderIcon::Ellipse, "Ellipse"},
         {TRRecorderIcon::Pen, "Pen"},
         {TRRecorderIcon::Highlighter, "Highlighter"},
         {TRRecorderIcon::Numbering, "Numbering"},
         {TRRecorderIcon::Text, "Text"},
         {TRRecorderIcon::Eraser, "Eraser"}}};
    for (int tool = 0; tool < int(toolFaces.size()); ++tool) {
        // "No Drawing" stands apart at 2, with a divider below it. The others follow from 38 in
        // steps of 30, so the eraser, tool 9, starts at 38 + 8 * 30 = 278 and ends at 308, just
        // above the next divider.
        const int top = tool == 0 ? 2 : 38 + (tool - 1) * ButtonSize;
        QToolButton* button =
            addButton(top, int(toolFaces[size_t(tool)].first), toolFaces[size_t(tool)].second);
        button->setCheckable(true);
        // The group's id is the tool number that toolClicked receives; the group also unchecks the
        // former tool.
        tools->addButton(button, tool);
        toolButtons[size_t(tool)] = button;
    }
    // idClicked comes from clicks and not from setChecked, so Init can check a button without
    // choosing a tool.
    connect(tools, &QButtonGroup::idClicked, this, &Tdrawerbuttons::toolClicked);
    addDivider(34);
    addDivider(310);
    edColor = new TRColorButton(this);
    // Stays hidden: it holds the current colour and supplies the gallery, while the swatch button
    // is what the user sees.
    edColor->hide();
    // The gallery offers no "Automatic": a drawing colour is always chosen.
    const QList<QAction*> gallery = edColor->Gallery()->actions();
    gallery[0]->setVisible(false);
    gallery[1]->setVisible(false);
    connect(edColor, &TRColorButton::Changed, this, &Tdrawerbuttons::colorChosen);
    btnColor = new TRSwatchButton(this, edColor);
    btnColor->setGeometry(1, 312, ButtonSize, ButtonSize);
    btnColor->setToolTip("Color");
    btnColor->setMenu(edColor->Gallery());
    btnColor->setPopupMode(QToolButton::InstantPopup);
    // Icon 0 means no icon, as this button shows the chosen size as text.
    btnSize = addButton(342, 0, "Line Width");
    buildSizeMenu();
    addDivider(374);
    const std::array<std::pair<TRRecorderIcon, const char*>, 3> operationFaces = {
        {{TRRecorderIcon::Undo, "Undo"},
         {TRRecorderIcon::Redo, "Redo"},
         {TRRecorderIcon::Clear, "Clear"}}};
    for (int i = 0; i < 3; ++i) {
        QToolButton* button = addButton(376 + i * ButtonSize, int(operationFaces[size_t(i)].first),
                                        operationFaces[size_t(i)].second);
        // The index is captured by value and raised by one, which gives Undo 1, Redo 2 and Clear
        // 3.
        connect(button, &QToolButton::clicked, this, [this, i] { operationClicked(i + 1); });
        operationButtons[size_t(i)] = button;
    }
    // The first tool bar becomes the program's; the destructor clears the pointer only if it is
    // still this one.
    if (!drawerbuttons)
        drawerbuttons = this;
}

Tdrawerbuttons::~Tdrawerbuttons() {
    if (drawerbuttons == this)
        drawerbuttons = nullptr;
}

QToolButton* Tdrawerbuttons::addButton(int top, int icon, const QString& hint) {
    auto* button = new QToolButton(this);
    button->setGeometry(1, top, ButtonSize, ButtonSize);
    button->setToolTip(hint);
    if (icon) {
        button->setIcon(RecorderIcon(TRRecorderIcon(icon), IconColor));
        button->setIconSize(QSize(20, 20));
    }
    return button;
}

void Tdrawerbuttons::addDivider(int top) {
    auto* line = new QFrame(this);
    line->setObjectName("divider");
    line->setGeometry(4, top + 1, ClientSize.width() - 8, 1);
}

void Tdrawerbuttons::buildSizeMenu() {
    pmSize = new QMenu(btnSize);
    // Ten empty entries, as many as each half of DrawSizes has. updateSizeMenu gives them their
    // values and texts for the current tool, so they are reused and not rebuilt.
    for (int i = 0; i < 10; ++i)
        pmSize->addAction(QString())->setCheckable(true);
    btnSize->setMenu(pmSize);
    btnSize->setPopupMode(QToolButton::InstantPopup);
    QFont bold = btnSize->font();
    bold.setBold(true);
    btnSize->setFont(bold);
    connect(pmSize, &QMenu::triggered, this, &Tdrawerbuttons::sizeChosen);
}

void Tdrawerbuttons::Init() {
    // Keeps colorChosen from writing to the settings while the controls are being filled from
    // them.
    updating = true;
    const int tool = currentTool();
    toolButtons[size_t(tool)]->setChecked(true);
    edColor->SetColor(fromStored(SettingsRecord.DrawToolColors[tool]));
    // Done even for a tool without a size, so that the button has a number to show, though greyed.
    updateSizeMenu();
    enableColorAndSize(tool);
    updating = false;
}

void Tdrawerbuttons::enableColorAndSize(int tool) {
    btnColor->setEnabled(hasColorAndSize(tool));
    btnSize->setEnabled(hasColorAndSize(tool));
    btnColor->update();
    btnSize->update();
}

void Tdrawerbuttons::toolClicked(int tool) {
    if (updating)
        return;
    SettingsRecord.DrawTool = std::uint8_t(tool);
    // Read back through currentTool so that the rest works with a tool in range.
    tool = currentTool();
    updating = true;
    // For "No Drawing" and the eraser the former colour and size stay in the controls, which are
    // merely disabled.
    if (hasColorAndSize(tool)) {
        edColor->SetColor(fromStored(SettingsRecord.DrawToolColors[tool]));
        updateSizeMenu();
    }
    enableColorAndSize(tool);
    updating = false;
    if (recordWindow)
        recordWindow->UpdateDrawerTool(0);
}

void Tdrawerbuttons::updateSizeMenu() {
    const int tool = currentTool();
    // Picks the half of DrawSizes: the fourth entry is 5 for a line, but DrawSizes[13], which is
    // 20, for text.
    const int from = takesFontSizes(tool) ? FontSizesFrom : 0;
    btnSize->setToolTip(takesFontSizes(tool) ? "Font Size" : "Line Width");
    const QList<QAction*> items = pmSize->actions();
    QAction* match = nullptr;
    for (int i = 0; i < items.size(); ++i) {
        const int value = DrawSizes[size_t(from + i)];
        items[i]->setData(value);
        items[i]->setText(QString::number(value) + " px");
        items[i]->setChecked(value == SettingsRecord.DrawToolSizes[tool]);
        if (items[i]->isChecked() && !match)
            match = items[i];
    }
    if (!match) { // a size the menu does not offer becomes its first
        // A line width of 4 turns into 1 and a font size of 14 into 10. The new value is stored
        // even while updating is set, so settings and menu agree afterwards.
        match = items[0];
        match->setChecked(true);
        SettingsRecord.DrawToolSizes[tool] = std::uint8_t(match->data().toInt());
    }
    btnSize->setText(QString::number(match->data().toInt()));
}

void Tdrawerbuttons::sizeChosen(QAction* item) {
    btnSize->setText(QString::number(item->data().toInt()));
    // The menu's actions are in no group, so the others are unchecked by hand. Choosing the
    // current size again has just toggled it off, and this checks it once more.
    for (QAction* other : pmSize->actions())
        other->setChecked(other == item);
    if (!updating)
        SettingsRecord.DrawToolSizes[currentTool()] = std::uint8_t(item->data().toInt());
}

void Tdrawerbuttons::colorChosen() {
    // The swatch does not notice a change in edColor by itself, so it is repainted even while
    // updating is set.
    btnColor->update();
    if (!updating)
        SettingsRecord.DrawToolColors[currentTool()] = toStored(edColor->Color());
}

void Tdrawerbuttons::operationClicked(int operation) {
    if (!updating && recordWindow)
        recordWindow->UpdateDrawerTool(std::uint8_t(operation));
}

void Tdrawerbuttons::ForceVisibleOnScreen() {
    const QRect bounds = frameGeometry();
    // The title bar counts too, and one monitor must hold everything: a tool bar lying across two
    // is inside neither and gets moved.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(bounds))
            return;
    move(1, 1);
}

void Tdrawerbuttons::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs at each show event, from transparent to opaque with a slow start; the animation deletes
    // itself when it stops.
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    fade->setEasingCurve(curve);
    fade->setDuration(FadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void Tdrawerbuttons::closeEvent(QCloseEvent* event) {
    event->accept();
    // Closing the window also ends drawing, through the recorder, so the mode does not stay on
    // without its tool bar.
    if (RRecorder)
        RRecorder->CancelDrawMode();
}
