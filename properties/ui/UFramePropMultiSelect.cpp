#include "properties/ui/UFramePropMultiSelect.h"

#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr const char* ArrangeNames[] = {"btnLeft", "btnCenter", "btnRight",
                                        "btnTop",  "btnMiddle", "btnBottom"};
constexpr const char* ArrangeHints[] = {"Left", "Center", "Right", "Top", "Middle", "Bottom"};

} // namespace

// ---- TRSelectionAlignButton ----

TRSelectionAlignButton::TRSelectionAlignButton(int kind, bool toSelection, QWidget* parent)
    : TRAlignButton(kind, parent), FToSelection(toSelection) {
    setObjectName(QString::fromLatin1(ArrangeNames[kind - 1]) + (toSelection ? "S" : ""));
    setToolTip(QString::fromLatin1(ArrangeHints[kind - 1]));
    setFixedSize(sizeHint());
}

QSize TRSelectionAlignButton::sizeHint() const {
    return {Scaled(26, this), Scaled(24, this)};
}

void TRSelectionAlignButton::GlyphShapes(int kind, const QRect& rect, QRect& guide, QRect& filled,
                                         QRect& outlined) {
    const int x0 = rect.x(), y0 = rect.y(), W = rect.width(), H = rect.height();
    const int w = (W - 11) / 2, h = (H - 8) / 2;
    const int C = x0 + (W - 6) / 2 + 3;
    // The horizontal guide lines run from x0 + 4 to x0 + W - 5.
    const int lineLeft = x0 + 4, lineWidth = W - 9;
    switch (kind) {
    case 1: // left
        guide = QRect(x0 + 3, y0 + 1, 2, H - 2);
        filled = QRect(x0 + 8, y0 + 3, w, h);
        outlined = QRect(x0 + 8, y0 + h + 5, 2 * w, h);
        break;
    case 2: // centre
        guide = QRect(C, y0 + 1, 1, H - 2);
        filled = QRect(x0 + (W - w - 6) / 2 + 3, y0 + 3, w, h);
        outlined = QRect(x0 + (W - 2 * w - 6) / 2 + 3, y0 + h + 5, 2 * w, h);
        break;
    case 3: { // right
        const int R = x0 + W - 3;
        guide = QRect(R - 1, y0 + 1, 2, H - 2);
        filled = QRect(R - w - 5, y0 + 3, w, h);
        outlined = QRect(R - 2 * w - 5, y0 + h + 5, 2 * w, h);
        break;
    }
    case 4: // top
        guide = QRect(lineLeft, y0 + 1, lineWidth, 2);
        filled = QRect(C - h - 2, y0 + 5, h, w);
        outlined = QRect(C + 2, y0 + 5, h, 2 * w - 5);
        break;
    case 5: // middle
        guide = QRect(lineLeft, y0 + (H - 2) / 2 + 1, lineWidth, 1);
        filled = QRect(C - h - 2, y0 + (H - 2 - w) / 2 + 1, h, w);
        outlined = QRect(C + 2, y0 + (H - 2 * w + 3) / 2 + 1, h, 2 * w - 5);
        break;
    default: { // bottom
        const int B = y0 + H - 1;
        guide = QRect(lineLeft, B - 1, lineWidth, 2);
        filled = QRect(C - h - 2, B - w - 4, h, w);
        outlined = QRect(C + 2, B - 2 * w + 1, h, 2 * w - 5);
        break;
    }
    }
}

void TRSelectionAlignButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRect guide, filled, outlined;
    GlyphShapes(Kind(), rect(), guide, filled, outlined);
    // The parts lie on whole pixels; painted as one shape, a pixel where they meet (the centre
    // line through the boxes) is as light as any other.
    QPainterPath glyph;
    glyph.setFillRule(Qt::WindingFill);
    glyph.addRect(guide);
    glyph.addRect(filled);
    QPainterPath border;
    border.addRect(outlined);
    border.addRect(outlined.adjusted(1, 1, -1, -1));
    glyph = glyph.united(border);
    painter.fillPath(glyph, WithAlpha(0xFFFFFF, GlyphAlpha()));
}

// ---- TFramePropMultiSelect ----

TFramePropMultiSelect::TFramePropMultiSelect(QWidget* parent)
    : TFramePropBase(undoPlacement, parent), FName(new QLineEdit(Container())),
      FCanvasLabel(new QLabel("Align Objects to Canvas", Container())),
      FSelectionLabel(new QLabel("Align Objects to Selection", Container())) {
    setObjectName("TFramePropMultiSelect");
    resize(Scaled(451, this), Scaled(100, this));
    Panel()->setObjectName("panelInfo");
    ShowWithoutGroup();
    FName->setObjectName("edName");
    FName->setText("Multiple Selection");
    FName->setFont(StyleFont(10, true));
    FName->setAlignment(Qt::AlignCenter);
    FName->setFrame(false);
    for (int i = 0; i < 12; ++i) {
        auto* button = new TRSelectionAlignButton(i % 6 + 1, i >= 6, Container());
        FAlign[std::size_t(i)] = button;
        connect(button, &QAbstractButton::clicked, this, [this, button] { AlignClick(*button); });
    }
    connect(FName, &QLineEdit::textEdited, this, &TFramePropMultiSelect::NameChange);
}

void TFramePropMultiSelect::Init() {
    SetContainerHeight(Scaled(3 * 28 + 4, this));
    UsePlainPanel();
    TFramePropBase::Init();
    LayoutControls();
}

void TFramePropMultiSelect::AlignClick(const TRSelectionAlignButton& button) {
    TRProject* project = ActiveProject();
    if (Loading() || !project)
        return;
    project->AlignMultiSelect(std::uint8_t(button.Kind()), button.ToSelection());
    project->SetModified(true);
    EditorServices().RepaintScene();
}

void TFramePropMultiSelect::NameChange() {
    TRProject* project = ActiveProject();
    if (Loading() || !project || !FObject)
        return;
    project->SetModified(true);
    EditorServices().RepaintScene();
}

void TFramePropMultiSelect::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    LayoutControls();
}

void TFramePropMultiSelect::LayoutControls() {
    const int left = Scaled(20, this), row = Scaled(28, this), gap = Scaled(4, this);
    Container()->resize(width(), Container()->height());
    FName->setGeometry(left, gap, width() - 2 * left, Scaled(24, this));
    QLabel* labels[] = {FCanvasLabel, FSelectionLabel};
    int labelWidth = 0;
    for (QLabel* label : labels)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (int line = 0; line < 2; ++line) {
        const int top = gap + row * (line + 1);
        labels[line]->setGeometry(Scaled(30, this), top, labelWidth, row);
        int x = Scaled(30, this) + labelWidth + Scaled(12, this);
        for (int kind = 1; kind <= 6; ++kind) {
            TRSelectionAlignButton* button = AlignButton(kind, line == 1);
            button->move(x, top + (row - button->height()) / 2);
            x += button->width() + (kind == 3 ? Scaled(12, this) : Scaled(4, this));
        }
    }
    PanelResize();
}

// ---- TFramePropHTMLMarker ----

TFramePropHTMLMarker::TFramePropHTMLMarker(QWidget* parent)
    : TFramePropBase(undoHTMLMarker, parent), FLabel(new QLabel("HTML Marker", Container())),
      FMarker(new QCheckBox(Container())) {
    setObjectName("TFramePropHTMLMarker");
    resize(Scaled(451, this), Scaled(40, this));
    Panel()->setObjectName("panelInfo");
    ShowWithoutGroup();
    FMarker->setObjectName("edMarker");
    connect(FMarker, &QCheckBox::clicked, this, &TFramePropHTMLMarker::MarkerClick);
}

void TFramePropHTMLMarker::Init() {
    SetContainerHeight(Scaled(25, this));
    UsePlainPanel();
    TFramePropBase::Init();
    LayoutControls();
}

void TFramePropHTMLMarker::LoadControls() {
    FMarker->setChecked(FObject->Marker());
}

void TFramePropHTMLMarker::MarkerClick() {
    TRProject* project = ActiveProject();
    if (Loading() || !project || !FObject)
        return;
    FObject->SetMarker(FMarker->isChecked());
    // The switch is a change of the project, undoable like every other.
    project->SetModified(true);
    project->History_AddModify(FObject, undoHTMLMarker, undoIncrement);
}

void TFramePropHTMLMarker::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    LayoutControls();
}

void TFramePropHTMLMarker::LayoutControls() {
    const int row = Scaled(25, this);
    Container()->resize(width(), Container()->height());
    PanelResize();
    FLabel->setGeometry(Scaled(30, this), 0, Scaled(100, this), row);
    // The box stands in the column of the group switches below it, not beside its caption.
    QRect box = Panel()->CheckBoxRect();
    box.moveTop((row - box.height()) / 2);
    FMarker->setGeometry(box);
}
