/*
 * Edits the recording time limit of the global settings in a small modal dialog. Execute() fills
 * the time box from SettingsRecord, runs the dialog and writes the time back only if the Save
 * handler left Tag at 1. The RecordingTime pointer follows the instance that claimed it, from its
 * constructor to its destructor.
 */
#include "recorder/ui/URRecordingTime.h"

#include "core/URSettings.h"
#include "core/ui/URStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int SecondsPerDay = 24 * 3600;

} // namespace

TRRecordingTime* RecordingTime = nullptr;

TRRecordingTime::TRRecordingTime(QWidget* parent) : QDialog(parent) {
    // The first instance claims the global pointer. One created while it is taken leaves it alone,
    // and the destructor's check keeps such an instance from clearing it.
    if (!RecordingTime)
        RecordingTime = this;
    setObjectName("TRRecordingTime");
    setWindowTitle("Recording Time");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    lbcaption = new QLabel("Recording Time", this);
    lbcaption->setFont(StyleFont(11, true));
    edTime = new QTimeEdit(this);
    edTime->setToolTip("Recording Time");
    edTime->setDisplayFormat("HH:mm:ss");
    edTime->setTimeRange(QTime(0, 0), QTime(23, 59, 59));
    edTime->setAlignment(Qt::AlignCenter);
    btnSave = new QPushButton("Save", this);
    btnSave->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Scaled(16, this), Scaled(14, this), Scaled(16, this),
                               Scaled(14, this));
    layout->setSpacing(Scaled(12, this));
    layout->addWidget(lbcaption);
    layout->addWidget(edTime);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(Scaled(230, this), Scaled(150, this));

    connect(btnSave, &QPushButton::clicked, this, [this] {
        // Tag has to be set before accept(), since Execute() reads it as soon as exec() returns.
        Tag = 1;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Escape and the window's close button also end in rejected(), so they count as Cancel.
    connect(this, &QDialog::rejected, this, [this] { Tag = 0; });
}

TRRecordingTime::~TRRecordingTime() {
    if (RecordingTime == this)
        RecordingTime = nullptr;
}

void TRRecordingTime::Execute() {
    // The box holds a time of day: a stored limit of a day or more shows its part of a day.
    const int limit = std::max(0, int(SettingsRecord.TimeLimit)) % SecondsPerDay;
    // A stored 90000 shows as 01:00:00 (90000 - 86400 = 3600) and a negative limit as 00:00:00.
    // Cancel keeps the stored value; Save replaces it with the time shown.
    edTime->setTime(QTime(0, 0).addSecs(limit));
    Tag = 0;
    exec();
    // 00:10:00 is stored as 600. Saving 00:00:00 stores 0, which the tool bar's
    // UpdateBtnTimerState() turns into unlimited time with a limit of 600.
    if (Tag == 1)
        SettingsRecord.TimeLimit = edTime->time().msecsSinceStartOfDay() / 1000;
}
