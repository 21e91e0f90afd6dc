/*
 * Edits the start and end of one timeline object within limits worked out from its neighbours and
 * its own content. Execute calls Prepare, which sets FMinStart, FMaxEnd and FMinDuration and fills
 * the boxes, before the dialog is shown. Typing runs StartChanged or EndChanged, which pull a
 * value back inside the limits, while the extend and move buttons jump straight to them.
 * FCrtDuration, measured by Prepare and again after an extend, is the length that a move or a
 * fixed-duration edit keeps. The class writes to its boxes through SetGuarded, so the change
 * handlers do not answer to its own writes.
 */
#include "editor/ui/URTiming.h"

#include "core/UREditorServices.h"
#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "core/ui/URDialogButtons.h"
#include "core/ui/URGlyphButton.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

// The boxes hold a time of day: the latest time they can show.
constexpr std::int32_t LatestBoxTime = 24 * 3600 * 1000 - 1;

QTimeEdit* TimeBox(const QString& name, const QString& hint, QWidget* parent) {
    auto* box = new QTimeEdit(parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    box->setDisplayFormat("HH:mm:ss.zzz");
    box->setTimeRange(QTime(0, 0), QTime::fromMSecsSinceStartOfDay(LatestBoxTime));
    box->setAlignment(Qt::AlignCenter);
    box->setMinimumWidth(Scaled(110, box));
    return box;
}

std::int32_t Ms(const QTimeEdit* box) {
    return box->time().msecsSinceStartOfDay();
}

std::int32_t TransitionNeed(const TRPropTransition* transition) {
    return transition && transition->Checked() ? transition->FDuration : 0;
}

bool Checked(const TRPropTransition* transition) {
    return transition && transition->Checked();
}

} // namespace

TRTiming::TRTiming(QWidget* parent) : QDialog(parent) {
    setObjectName("TRTiming");
    BuildForm();
}

void TRTiming::BuildForm() {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lbcaption = new QLabel("Time Start / End", this);
    lbcaption->setObjectName("lbcaption");
    edTimeStart = TimeBox("edTimeStart", "Time Start", this);
    edTimeEnd = TimeBox("edTimeEnd", "Time End", this);
    btnFixedDuration = new TRGlyphButton(GlyphFreeDuration, this);
    btnFixedDuration->setObjectName("btnFixedDuration");
    btnFixedDuration->setToolTip("Fixed Duration");
    btnExtendLeft = TimeButton(GlyphExtendLeft, "Extend Left", &TRTiming::ExtendLeftClick);
    btnExtendLeft->setObjectName("btnExtendLeft");
    btnMoveLeft = TimeButton(GlyphMoveLeft, "Move Left", &TRTiming::MoveLeftClick);
    btnMoveLeft->setObjectName("btnMoveLeft");
    btnMoveRight = TimeButton(GlyphMoveRight, "Move Right", &TRTiming::MoveRightClick);
    btnMoveRight->setObjectName("btnMoveRight");
    btnExtendRight = TimeButton(GlyphExtendRight, "Extend Right", &TRTiming::ExtendRightClick);
    btnExtendRight->setObjectName("btnExtendRight");

    auto* times = new QHBoxLayout;
    times->setSpacing(Scaled(4, this));
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnExtendLeft, btnMoveLeft, edTimeStart, btnFixedDuration,
                                         edTimeEnd, btnMoveRight, btnExtendRight})
        times->addWidget(w);

    auto* pButtons = new QWidget(this);
    pButtons->setObjectName("pButtons");
    std::tie(btnSave, btnCancel) = MakeDialogButtons(this, pButtons, "Save", Tag);
    auto* buttons = new QHBoxLayout(pButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Scaled(14, this), Scaled(12, this), Scaled(14, this),
                               Scaled(12, this));
    layout->setSpacing(Scaled(10, this));
    layout->addWidget(lbcaption);
    layout->addLayout(times);
    layout->addWidget(pButtons);
    // Must follow the filling of the layout, because the size hint is worked out from its
    // contents.
    setFixedSize(sizeHint());

    connect(btnFixedDuration, &QAbstractButton::toggled, this, &TRTiming::FixedDurationClick);
    connect(edTimeStart, &QTimeEdit::timeChanged, this, &TRTiming::StartChanged);
    connect(edTimeEnd, &QTimeEdit::timeChanged, this, &TRTiming::EndChanged);
}

QToolButton* TRTiming::TimeButton(int glyph, const QString& hint, void (TRTiming::*handler)()) {
    auto* button = new QToolButton(this);
    button->setIcon(GlyphIcon(glyph, QColor(TRStyleColors::Text)));
    button->setIconSize(QSize(Scaled(20, this), Scaled(20, this)));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    connect(button, &QToolButton::clicked, this, handler);
    return button;
}

std::int32_t TRTiming::MinimumLength(const TRObject& object) {
    // With the last keyframe ending at 2000 ms the result is 2100; checked transitions of 1500 and
    // 1000 ms raise it to 2500. A missing or unchecked transition counts as 0.
    std::int32_t m = object.GetLastTransfEndTime() + 100;
    if (Checked(object.TrIn()) || Checked(object.TrOut()))
        m = std::max(m, TransitionNeed(object.TrIn()) + TransitionNeed(object.TrOut()));
    return m;
}

void TRTiming::FindNeighbours(const TRObject& object) {
    const TRProject& project = *object.Project();
    // The project's end and 0 are the limits when no neighbour is nearer. For an object at
    // 3000-5000 with others on its track at 0-2000 and 6000-8000, the gap becomes 2000 to 6000.
    std::int32_t e = project.TimeEnd(), f = 0;
    for (const auto& other : project.Objects()) {
        if (other.get() == &object || other->Track() != object.Track())
            continue;
        // An object that starts exactly where this one ends counts as a neighbour, so the gap
        // closes to nothing on that side. Objects that overlap this one match neither test and set
        // no limit.
        if (other->TimeStart() >= object.TimeEnd() && other->TimeStart() < e)
            e = other->TimeStart();
        if (other->TimeEnd() <= object.TimeStart() && other->TimeEnd() > f)
            f = other->TimeEnd();
    }
    FMinStart = f;
    FMaxEnd = e;
}

bool TRTiming::Prepare(TRObject* object) {
    // Cleared first because the dialog is reused: a Save from an earlier run must not make Execute
    // return true.
    Tag = 0;
    TRProject* project = EditorServices().ActiveProject();
    if (!object || !project || !object->Project() || project->SelectedObject == project)
        return false;
    setWindowTitle(object->ObjectName());
    // An object that cannot be resized has its present length as its minimum.
    FMinDuration = object->CanResizeTimeline() ? MinimumLength(*object)
                                               : object->TimeEnd() - object->TimeStart();
    FindNeighbours(*object);
    SetGuarded(edTimeStart, object->TimeStart());
    SetGuarded(edTimeEnd, object->TimeEnd());
    FCrtDuration = Ms(edTimeEnd) - Ms(edTimeStart);
    // Keeps setChecked from running the toggled handler. The handler is called by hand below
    // instead, so glyph and enabled states are also brought up to date when the check state does
    // not change.
    const QSignalBlocker guard(btnFixedDuration);
    btnFixedDuration->setChecked(!object->CanResizeTimeline());
    btnFixedDuration->setEnabled(object->CanResizeTimeline());
    FixedDurationClick();
    return true;
}

bool TRTiming::Execute(TRObject* object) {
    return Prepare(object) && exec() == QDialog::Accepted && Tag == 1;
}

std::int32_t TRTiming::TimeStart() const {
    return Ms(edTimeStart);
}

std::int32_t TRTiming::TimeEnd() const {
    return Ms(edTimeEnd);
}

void TRTiming::SetGuarded(QTimeEdit* box, std::int32_t ms) {
    const QSignalBlocker guard(box);
    // QTime is invalid outside one day and the box ignores an invalid time, so without the clamp
    // it would keep its old value. A negative time becomes 0.
    box->setTime(QTime::fromMSecsSinceStartOfDay(std::clamp(ms, 0, LatestBoxTime)));
}

void TRTiming::FixedDurationClick() {
    const bool fixed = btnFixedDuration->isChecked();
    btnFixedDuration->SetGlyphIndex(fixed ? GlyphFixedDuration : GlyphFreeDuration);
    // With a fixed length the end follows the start, so only the start can be typed. The move
    // buttons stay enabled because they keep the length.
    edTimeEnd->setEnabled(!fixed);
    btnExtendLeft->setEnabled(!fixed);
    btnExtendRight->setEnabled(!fixed);
}

void TRTiming::ExtendLeftClick() {
    SetGuarded(edTimeStart, FMinStart);
    FCrtDuration = Ms(edTimeEnd) - Ms(edTimeStart);
}

void TRTiming::ExtendRightClick() {
    SetGuarded(edTimeEnd, FMaxEnd);
    FCrtDuration = Ms(edTimeEnd) - Ms(edTimeStart);
}

void TRTiming::MoveLeftClick() {
    // Both boxes change as a pair: with FMinStart 2000 and FCrtDuration 1500 the object lands on
    // 2000-3500. An unguarded write would run StartChanged against the old end.
    SetGuarded(edTimeStart, FMinStart);
    SetGuarded(edTimeEnd, FMinStart + FCrtDuration);
}

void TRTiming::MoveRightClick() {
    // The mirror of MoveLeftClick: the end is placed first and the start counted back from it, so
    // FMaxEnd 6000 and FCrtDuration 1500 give 4500-6000.
    SetGuarded(edTimeEnd, FMaxEnd);
    SetGuarded(edTimeStart, FMaxEnd - FCrtDuration);
}

void TRTiming::StartChanged() {
    if (Ms(edTimeStart) < FMinStart)
        SetGuarded(edTimeStart, FMinStart);
    if (btnFixedDuration->isChecked()) {
        // With FMaxEnd 10000 and a length of 4000, a typed start of 8000 is drawn back to 6000 and
        // the end becomes 10000. The start has to be settled before the end is derived from it.
        if (Ms(edTimeStart) + FCrtDuration > FMaxEnd)
            SetGuarded(edTimeStart, FMaxEnd - FCrtDuration);
        SetGuarded(edTimeEnd, Ms(edTimeStart) + FCrtDuration);
    } else if (Ms(edTimeEnd) < Ms(edTimeStart) + FMinDuration) {
        // The end stays put and the start gives way: with the end at 5000 and a minimum of 1000, a
        // typed start of 4500 becomes 4000.
        SetGuarded(edTimeStart, Ms(edTimeEnd) - FMinDuration);
    }
}

void TRTiming::EndChanged() {
    if (Ms(edTimeEnd) > FMaxEnd)
        SetGuarded(edTimeEnd, FMaxEnd);
    // Here the start stays put: with the start at 2000 and a minimum of 1000, a typed end of 2500
    // becomes 3000.
    if (Ms(edTimeEnd) < Ms(edTimeStart) + FMinDuration)
        SetGuarded(edTimeEnd, Ms(edTimeStart) + FMinDuration);
}
