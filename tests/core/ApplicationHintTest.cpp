// The program's shared hint: a control's hint stays for the hint's time whatever its length (Qt's
// own hints stay ten seconds and more), a control that times its own hint keeps its time, a
// control without a hint leaves it to its parent's, and the hint goes when its time is up.
#include "core/ui/URApplicationHint.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The times Qt's hint window runs (its time to go among them), in ms.
QList<int> TipTimers() {
    QList<int> intervals;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel"))
            for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(window))
                intervals << timer.interval;
    return intervals;
}

void HideHint() {
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

void AskForHint(QWidget& control) {
    const QPoint inside = control.rect().center();
    QHelpEvent event(QEvent::ToolTip, inside, control.mapToGlobal(inside));
    QApplication::sendEvent(&control, &event);
}

class ApplicationHint : public testing::Test {
protected:
    void SetUp() override {
        Window.resize(300, 100);
        Button->setGeometry(10, 10, 120, 30);
        Bare->setGeometry(150, 10, 120, 30);
        Window.setToolTip("The window");
        Button->setToolTip("Record the screen");
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    void TearDown() override { HideHint(); }

    TRApplicationHint Hint;
    QWidget Window;
    QPushButton* Button = new QPushButton("REC", &Window);
    QLabel* Bare = new QLabel("no hint", &Window);
};

TEST_F(ApplicationHint, AHintStaysForTheHintsTime) {
    EXPECT_EQ(InstalledApplicationHint(), &Hint);
    EXPECT_EQ(Hint.HideAfter(), 3000);
    const struct {
        int HideAfter;
        int OwnTime; // the control's own time, -1 for none
        QWidget* Asked;
        const char* Text;
        int Shown;
    } cases[] = {
        {3000, -1, Button, "Record the screen", 3000},
        {5000, -1, Button, "Record the screen", 5000},
        {5000, 1234, Button, "Record the screen", 1234},
        {5000, -1, Bare, "The window", 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text + QString(" %1 %2").arg(c.HideAfter).arg(c.OwnTime).toStdString());
        Hint.SetHideAfter(c.HideAfter);
        Button->setToolTipDuration(c.OwnTime);
        AskForHint(*c.Asked);
        ASSERT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), c.Text);
        EXPECT_TRUE(TipTimers().contains(c.Shown)) << TipTimers().size();
        HideHint();
    }

    // And the hint goes when its time is up.
    constexpr int HideAfter = 400;
    Hint.SetHideAfter(HideAfter);
    Button->setToolTipDuration(-1);
    QElapsedTimer clock;
    clock.start();
    AskForHint(*Button);
    ASSERT_TRUE(QToolTip::isVisible());
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000));
    // Qt's coarse timers may run up to 5% early.
    EXPECT_GE(clock.elapsed(), HideAfter * 95 / 100);
}

} // namespace
