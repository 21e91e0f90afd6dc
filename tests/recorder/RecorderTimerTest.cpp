// The countdown button of the recorder tool bar: its menu, the ticks, hint and lit state that
// show the countdown and the time limit, and the limit's dialog.

#include "core/URSettings.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecordingTime.h"

#include <QMenu>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class RecorderTimerTest : public ::testing::Test {
protected:
    RecorderTimerTest() { SetDefaultSettings(SettingsRecord); }
    ~RecorderTimerTest() override { SettingsRecord = saved; }

    QAction* item(int index) const { return recorder.TimerMenu()->actions()[index]; }
    QStringList ticked() const {
        QStringList texts;
        for (QAction* a : recorder.TimerMenu()->actions())
            if (a->isChecked())
                texts << a->text();
        return texts;
    }

    TSettingsRecord saved = SettingsRecord;
    TRRecorder recorder;
};

TEST_F(RecorderTimerTest, TicksHintAndLightShowCountdownAndLimit) {
    struct Case {
        int countdown;
        std::uint8_t unlimited;
        std::int32_t limit;
        const char* hint;
        bool lit;
        std::int32_t limitAfter;
    };
    const Case cases[] = {
        {5, 1, 600, "Countdown Timer: 5 sec\nRecording Time: Unlimited", true, 600},
        {0, 1, 600, "Countdown Timer: Off\nRecording Time: Unlimited", false, 600},
        {0, 0, 5400, "Countdown Timer: Off\nRecording Time: 01:30:00", true, 5400},
        {10, 0, 0, "Countdown Timer: 10 sec\nRecording Time: Unlimited", true, 600},
        {7, 1, 600, "\nRecording Time: Unlimited", false, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        SettingsRecord.CountdownSeconds = c.countdown;
        SettingsRecord.UnlimitedTime = c.unlimited;
        SettingsRecord.TimeLimit = c.limit;
        recorder.UpdateBtnTimerState();
        EXPECT_EQ(recorder.TimerButton()->toolTip(), c.hint);
        EXPECT_EQ(recorder.TimerLit(), c.lit);
        EXPECT_EQ(SettingsRecord.TimeLimit, c.limitAfter);
        EXPECT_EQ(ticked().size(), c.countdown == 7 ? 1 : 2);
    }
    // A stored limit of 0 became unlimited with ten minutes ready.
    EXPECT_EQ(item(6)->text(), "Recording Time: 00:10:00");
    const QStringList texts = {"Countdown Timer: Off",
                               "Countdown Timer: 3 sec",
                               "Countdown Timer: 5 sec",
                               "Countdown Timer: 10 sec",
                               "",
                               "Recording Time: Unlimited",
                               "Recording Time: 00:10:00"};
    QStringList shown;
    for (QAction* a : recorder.TimerMenu()->actions())
        shown << a->text();
    EXPECT_EQ(shown, texts);
}

TEST_F(RecorderTimerTest, ChoosingTheLimitTurnsItOnEvenWhenTheDialogIsCancelled) {
    TRRecordingTime dialog;
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    recorder.UpdateBtnTimerState();
    QTimer::singleShot(0, &dialog, [&] { dialog.CancelButton()->click(); });
    Q_EMIT recorder.TimerMenu()->triggered(item(6));
    EXPECT_EQ(SettingsRecord.UnlimitedTime, 0);
    EXPECT_EQ(SettingsRecord.TimeLimit, 600);
    EXPECT_TRUE(recorder.TimerLit());

    QTimer::singleShot(0, &dialog, [&] {
        dialog.TimeEdit()->setTime(QTime(0, 45, 5));
        dialog.SaveButton()->click();
    });
    Q_EMIT recorder.TimerMenu()->triggered(item(6));
    EXPECT_EQ(SettingsRecord.TimeLimit, 2705);
    EXPECT_EQ(item(6)->text(), "Recording Time: 00:45:05");

    Q_EMIT recorder.TimerMenu()->triggered(item(5));
    Q_EMIT recorder.TimerMenu()->triggered(item(2));
    EXPECT_EQ(SettingsRecord.UnlimitedTime, 1);
    EXPECT_EQ(SettingsRecord.CountdownSeconds, 5);
    EXPECT_EQ(ticked(), (QStringList{"Countdown Timer: 5 sec", "Recording Time: Unlimited"}));
}

} // namespace
