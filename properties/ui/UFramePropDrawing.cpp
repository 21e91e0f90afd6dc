#include "properties/ui/UFramePropDrawing.h"

#include "core/UREditorServices.h"
#include "core/URObject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URUtils.h"
#include "core/ui/URDimmer.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URStyle.h"
#include "objects/URPropDrawing.h"
#include "properties/ui/URDrawerEditor.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace {

TRDrawingPlay& DrawingPlay() {
    static TRDrawingPlay play;
    return play;
}

QToolButton* GlyphButton(QWidget* parent, const char* name, const QString& text, const char* hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

} // namespace

void InstallDrawingPlay(TRDrawingPlay play) {
    DrawingPlay() = std::move(play);
}

std::int32_t DrawingPreviewEnd(std::int32_t start, std::int32_t duration, std::int32_t speed,
                               std::int32_t end) {
    // The drawing's clock runs at the media speed: at 200 % it is complete in half the time.
    const double span = speed > 0 ? double(duration) * 1000 / speed : double(duration);
    return std::int32_t(std::min<double>(double(start) + std::round(span), end));
}

TFramePropDrawing::TFramePropDrawing(QWidget* parent)
    : TFramePropBase(undoDrawing, parent), btnEdit(new QPushButton("Create", Container())),
      edAnimate(new QCheckBox("Animate", Container())),
      btnEase(GlyphButton(Container(), "btnEase", "Ease", "Easing function")),
      btnPlay(GlyphButton(Container(), "btnPlay", QString(), "Play")),
      edSpeed(new TRGPEditEx(Container())), pmEase(new QMenu(this)) {
    setObjectName("TFramePropDrawing");
    resize(Scaled(451, this), Scaled(240, this));
    Panel()->setObjectName("panelDrawing");
    Panel()->SetCaption("Drawing");
    btnEdit->setObjectName("btnEdit");
    edAnimate->setObjectName("edAnimate");
    btnPlay->setIcon(GlyphIcon(GlyphPlay, QColor(0xE6, 0xE8, 0xEB)));
    edSpeed->setObjectName("edSpeed");
    edSpeed->SetCaption("Speed");
    pmEase->setObjectName("pmEase");
    FillDrawingEaseMenu(*pmEase, [this](int ease) { ChooseEase(ease); });
    btnEase->setMenu(pmEase);
    btnEase->setPopupMode(QToolButton::InstantPopup);
    connect(btnEdit, &QPushButton::clicked, this, &TFramePropDrawing::Edit);
    connect(btnPlay, &QToolButton::clicked, this, &TFramePropDrawing::Play);
    connect(edAnimate, &QCheckBox::clicked, this, &TFramePropDrawing::PropertyChanged);
    connect(edSpeed, &TRGPEditEx::Changed, this, &TFramePropDrawing::PropertyChanged);
}

void TFramePropDrawing::Init() {
    edSpeed->SetMinMaxValues(TRPropDrawing::MinDrawingSpeed, TRPropDrawing::MaxDrawingSpeed);
    edSpeed->SetUM("%");
    edSpeed->SetDefaultValue(100);
    edSpeed->SetSnapDelta(10);
    edSpeed->SetSnapValues({25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 350, 400});
    edSpeed->SetAnimate(false);
    SetContainerHeight(Scaled(85, this));
    TFramePropBase::Init();
    LayoutControls();
}

TRPropDrawing* TFramePropDrawing::Group() const {
    return dynamic_cast<TRPropDrawing*>(FProperty);
}

void TFramePropDrawing::LoadControls() {
    const TRPropDrawing* group = Group();
    if (!group)
        return;
    edAnimate->setChecked(group->FAnimate);
    edSpeed->SetValue(group->FSpeed);
    SetCheckEaseMenu(group->FEase);
    UpdateAnimateCaption();
}

void TFramePropDrawing::SaveControls() {
    TRPropDrawing* group = Group();
    if (!group)
        return;
    group->FAnimate = edAnimate->isChecked();
    group->FSpeed = std::int32_t(std::trunc(edSpeed->Value()));
    UpdateAnimateCaption();
    EditorServices().Stop();
    EditorServices().RepaintTimeline();
}

void TFramePropDrawing::SetCheckEaseMenu(int ease) {
    const int shown = ease == 10 || ease == 15 ? ease : 0;
    for (QAction* item : pmEase->actions())
        item->setChecked(item->data().toInt() == shown);
}

void TFramePropDrawing::ChooseEase(int ease) {
    TRPropDrawing* group = Group();
    if (Loading() || !group || !ActiveProject())
        return;
    SetCheckEaseMenu(ease);
    group->FEase = ease;
    PropertyChanged();
}

void TFramePropDrawing::UpdateAnimateCaption() {
    const TRPropDrawing* group = Group();
    const bool tools = group && group->HasPoints();
    btnEdit->setText(tools ? "Edit" : "Create");
    // The duration at the speed the editor shows, which may be ahead of the group.
    const std::int32_t t =
        tools ? ComputeDrawTime(GetToolsLength(group->FTools), float(edSpeed->Value() / 100)) : 0;
    edAnimate->setText(tools ? "Animate [ " + FormatTimeMillis(t) + " ]" : QString("Animate"));
    edAnimate->setEnabled(tools);
    const bool on = tools && edAnimate->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{btnEase, btnPlay, edSpeed})
        w->setEnabled(on);
}

void TFramePropDrawing::Edit() {
    TRPropDrawing* group = Group();
    TDrawerEditorForm* form = FForm ? FForm : DrawerEditorForm;
    if (Loading() || !group || !FObject || !form || !ActiveProject())
        return;
    const bool saved = RunDimmed(window(), [&] {
        return form->Execute(FObject->MediaBitmap(), edAnimate->isChecked(),
                             std::int32_t(std::trunc(edSpeed->Value())), group->FEase,
                             group->FTools);
    });
    if (saved) {
        bool animate = false;
        std::int32_t speed = 100, ease = 0;
        group->ClearTools();
        form->RetrieveData(animate, speed, ease, group->FTools);
        const bool was = SetLoading(true);
        edAnimate->setChecked(animate);
        edSpeed->SetValue(speed);
        group->FEase = ease;
        SetCheckEaseMenu(ease);
        SetLoading(was);
        PropertyChanged();
    }
    form->ReleaseCanvas();
}

void TFramePropDrawing::Play() {
    const TRPropDrawing* group = Group();
    if (Loading() || !group || !FObject || !ActiveProject() || !DrawingPlay())
        return;
    const std::int32_t start = FObject->GetCurrentTransfTimeStart();
    const std::int32_t speed = FObject->MediaSpeed() ? FObject->MediaSpeed()->Speed() : 1000;
    DrawingPlay()(start,
                  DrawingPreviewEnd(start, group->DrawDuration(), speed, FObject->TimeEnd()));
}

void TFramePropDrawing::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    LayoutControls();
}

void TFramePropDrawing::LayoutControls() {
    const int left = Scaled(20, this), row = Scaled(24, this), gap = Scaled(6, this);
    Container()->resize(width(), Container()->height());
    btnEdit->setGeometry(left, gap, Scaled(236, this), row);
    edAnimate->setGeometry(left, gap * 2 + row, Scaled(236, this), row);
    const int ease = Scaled(48, this);
    btnEase->setGeometry(width() - left - row - gap - ease, gap * 2 + row, ease, row);
    btnPlay->setGeometry(width() - left - row, gap * 2 + row, row, row);
    edSpeed->setGeometry(left, gap * 3 + row * 2, width() - 2 * left, row);
    PanelResize();
}
