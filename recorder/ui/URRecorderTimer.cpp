// The recorder tool bar's countdown button: its menu of countdown lengths and the recording time
// limit, and the hint and lit state that show the choice.

#include "core/URUtils.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecordingTime.h"

#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <limits>

namespace {

constexpr int UnlimitedItem = -1, LimitedItem = -2;
constexpr int DefaultTimeLimit = 600;
constexpr std::int32_t MaxLimitSeconds = std::numeric_limits<std::int32_t>::max() / 1000;
const char* const LitProperty = "lit";

QString countdownCaption(int seconds) {
    return seconds ? QString("Countdown Timer: %1 sec").arg(seconds)
                   : QString("Countdown Timer: Off");
}

// Runs the time limit dialog of the program, or one of its own where none was created.
void runRecordingTimeDialog(QWidget* parent) {
    if (RecordingTime) {
        RecordingTime->Execute();
        return;
    }
    TRRecordingTime dialog(parent);
    dialog.Execute();
}

} // namespace

void TRRecorder::buildTimerMenu() {
    PopupMenuTimer = new QMenu(btnTimer);
    for (int seconds : {0, 3, 5, 10})
        PopupMenuTimer->addAction(countdownCaption(seconds))->setData(seconds);
    PopupMenuTimer->addSeparator();
    PopupMenuTimer->addAction("Recording Time: Unlimited")->setData(UnlimitedItem);
    PopupMenuTimer->addAction(QString())->setData(LimitedItem);
    for (QAction* item : PopupMenuTimer->actions())
        item->setCheckable(!item->isSeparator());
    connect(PopupMenuTimer, &QMenu::triggered, this, &TRRecorder::timerMenuAction);
    btnTimer->setMenu(PopupMenuTimer);
    btnTimer->setPopupMode(QToolButton::InstantPopup);
}

void TRRecorder::timerMenuAction(QAction* item) {
    const int choice = item->data().toInt();
    if (choice == UnlimitedItem) {
        SettingsRecord.UnlimitedTime = 1;
    } else if (choice == LimitedItem) {
        // Choosing the limit turns it on whether or not the dialog is saved.
        SettingsRecord.UnlimitedTime = 0;
        runRecordingTimeDialog(this);
    } else {
        SettingsRecord.CountdownSeconds = choice;
    }
    UpdateBtnTimerState();
}

void TRRecorder::UpdateBtnTimerState() {
    TSettingsRecord& s = SettingsRecord;
    btnTimer->setDown(false);
    if (s.TimeLimit <= 0) {
        s.UnlimitedTime = 1;
        s.TimeLimit = DefaultTimeLimit;
    }
    QString countdownHint, timeHint;
    // A damaged stored limit must not overflow the milliseconds of the caption.
    const std::int32_t limitMs = std::min(s.TimeLimit, MaxLimitSeconds) * 1000;
    for (QAction* item : PopupMenuTimer->actions()) {
        if (item->isSeparator())
            continue;
        const int choice = item->data().toInt();
        if (choice == LimitedItem)
            item->setText("Recording Time: " + FormatTimeHMS(limitMs));
        const bool ticked = choice >= 0 ? choice == s.CountdownSeconds
                                        : (choice == UnlimitedItem) == (s.UnlimitedTime != 0);
        item->setChecked(ticked);
        if (ticked)
            (choice >= 0 ? countdownHint : timeHint) = item->text();
    }
    btnTimer->setToolTip(countdownHint + "\n" + timeHint);
    btnTimer->setText(QString::number(s.CountdownSeconds) + " s");
    const bool countdown =
        s.CountdownSeconds == 3 || s.CountdownSeconds == 5 || s.CountdownSeconds == 10;
    const bool lit = countdown || s.UnlimitedTime == 0;
    btnTimer->setProperty(LitProperty, lit);
    // The tool bar's style sheet lights the button by this property.
    btnTimer->style()->unpolish(btnTimer);
    btnTimer->style()->polish(btnTimer);
}

bool TRRecorder::TimerLit() const {
    return btnTimer->property(LitProperty).toBool();
}
