// The editor's window on a desktop of the test's own whose window manager (openbox), kept from
// its work as on a busy machine, hands a click's release over only after the pointer went
// elsewhere: a quick click on a clip leaves it where it was, and a drag still moves it, also
// when Qt scales its pixels.

#include "tests/support/ManagedXServer.h"
#include "tests/support/ProgramEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

TEST(HeldClick, AQuickClickOnAClipMovesItNot) {
    // On a screen of Qt's own pixels, and on one of twice as many.
    const struct {
        const char* Scale;
        QString Screen;
    } cases[] = {{"1", "1400x900x24"}, {"2", "2800x1800x24"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scale);
        ManagedXServer desktop(false, c.Screen);
        ASSERT_EQ(desktop.Missing, "") << "scripts/packages.txt installs it";
        ASSERT_TRUE(desktop.Ok());
        const QTemporaryDir home;
        QProcessEnvironment environment = OwnProgramEnvironment(home.path(), desktop.Environment());
        environment.insert("QT_SCALE_FACTOR", c.Scale);
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(HELD_CLICK_PROBE, {QString::number(desktop.ManagerPid())});
        const bool ended = probe.waitForFinished(120000);
        ::kill(pid_t(desktop.ManagerPid()), SIGCONT); // should the probe have ended holding it
        if (!ended) {
            probe.kill();
            probe.waitForFinished();
        }
        // Clicked at 2 s, then dragged by a second: the clip from 1 s to 3 s moved by just the
        // drag.
        EXPECT_EQ(QString::fromLocal8Bit(probe.readAllStandardOutput()).toStdString(),
                  "clip 2000 4000 0\n")
            << probe.readAllStandardError().toStdString();
    }
}

} // namespace
