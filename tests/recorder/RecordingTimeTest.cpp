// The recording time limit dialog: it shows the stored limit and stores the entered one only
// when saved.

#include "core/URSettings.h"
#include "recorder/ui/URRecordingTime.h"

#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Drives the time limit dialog from within its own event loop and checks what it leaves in the
// global SettingsRecord. The fixture sets defaults there for each test and puts the earlier
// settings back afterwards.
class RecordingTimeTest : public ::testing::Test {
protected:
    RecordingTimeTest() {
        SetDefaultSettings(SettingsRecord);
        dialog.setAttribute(Qt::WA_DontShowOnScreen);
    }
    ~RecordingTimeTest() override { SettingsRecord = saved; }

    // Runs the dialog, doing `inside` while it is up.
    void execute(const std::function<void()>& inside) {
        // Queued before Execute blocks, so it fires once the dialog's event loop runs; a direct
        // call would act before the dialog is up.
        QTimer::singleShot(0, &dialog, inside);
        dialog.Execute();
    }

    // Copied before the constructor body sets the defaults, so the destructor restores what was
    // there before the test.
    TSettingsRecord saved = SettingsRecord;
    TRRecordingTime dialog;
};

TEST_F(RecordingTimeTest, TheDefaultShowsTenMinutesAndSavingStoresSeconds) {
    ASSERT_EQ(SettingsRecord.TimeLimit, 600);
    QTime shown;
    execute([&] {
        shown = dialog.TimeEdit()->time();
        dialog.TimeEdit()->setTime(QTime(1, 30, 0));
        dialog.SaveButton()->click();
    });
    EXPECT_EQ(shown, QTime(0, 10, 0));
    EXPECT_EQ(dialog.Tag, 1);
    // 1:30:00 is 3600 + 1800 seconds.
    EXPECT_EQ(SettingsRecord.TimeLimit, 5400);
    EXPECT_EQ(dialog.TimeEdit()->maximumTime(), QTime(23, 59, 59));
}

TEST_F(RecordingTimeTest, CancelEscapeAndClosingKeepTheLimit) {
    const std::function<void()> endings[] = {
        [this] { dialog.CancelButton()->click(); },
        [this] { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [this] { dialog.close(); },
    };
    for (const auto& end : endings) {
        execute([&] {
            // Differs from the stored limit, so a wrongly saved entry would show up as 7200.
            dialog.TimeEdit()->setTime(QTime(2, 0, 0));
            end();
        });
        EXPECT_EQ(dialog.Tag, 0);
        EXPECT_EQ(SettingsRecord.TimeLimit, 600);
    }
}

} // namespace
