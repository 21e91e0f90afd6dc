// A recording killed with SIGKILL in the middle of its stop: the editor's recovery of its folder
// loads the screen track and the cursor track with every click the recorder took up to the kill,
// and none of the clicks on the recorder's own Pause, Resume and Stop, as the finished track would
// hold them, whatever window lies under the clicks.
#include "core/URProject.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URScreenRecorder.h"
#include "tests/support/ForeignWindow.h"
#include "tests/support/ProgramEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

namespace {

// What the probe reported until it stopped or 20 s passed without a line: the media times of the
// clicks ("click <time>") and whether the clicks on the recorder were forgotten ("forgotten
// <time>", then "stopped").
struct ProbeReport {
    std::vector<int> clicks;
    int forgotten = 0;
    bool stopped = false;
};

ProbeReport ReadReport(QProcess& probe) {
    ProbeReport report;
    while (!report.stopped) {
        if (!probe.canReadLine() && !probe.waitForReadyRead(20000))
            break;
        while (probe.canReadLine()) {
            const QByteArray line = probe.readLine().trimmed();
            if (line.startsWith("click "))
                report.clicks.push_back(line.mid(6).toInt());
            report.forgotten += line.startsWith("forgotten ");
            report.stopped = report.stopped || line == "stopped";
        }
    }
    return report;
}

TEST(KilledRecording, RecoveryLoadsTheScreenAndEveryClickButTheRecordersOwn) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the X server scripts/test starts";
    // Another program's window lies under the clicks, as other tests' windows may on a shared
    // display: it takes the clicks' core events, and the recorder still tells its own apart.
    const ForeignWindow under(QRect(10, 30, 80, 50), "Under the clicks");
    QTemporaryDir folder;
    QTemporaryDir home;
    QProcess probe;
    probe.setProcessEnvironment(OwnProgramEnvironment(home.path()));
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(CURSOR_RECORDING_PROBE), {folder.path()});
    ASSERT_TRUE(probe.waitForStarted());
    const ProbeReport report = ReadReport(probe);
    // Killed at once after the stop was pressed: nothing of the recording was finished.
    ::kill(pid_t(probe.processId()), SIGKILL);
    probe.waitForFinished();
    ASSERT_TRUE(report.stopped);
    ASSERT_EQ(report.clicks.size(), 3u);
    ASSERT_EQ(report.forgotten, 3);

    RegisterEngineKinds();
    RegisterDrawableKinds();
    TRProject project;
    ASSERT_EQ(project.OpenFromFile(folder.path()), QString());
    int32_t width = 0, height = 0;
    project.GetProjectSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    const auto found =
        std::find_if(project.Objects().begin(), project.Objects().end(), [](const auto& object) {
            return dynamic_cast<TRScreenRecorder*>(object.get());
        });
    ASSERT_NE(found, project.Objects().end());
    const auto times = dynamic_cast<TRScreenRecorder&>(**found).CursorClickTimes();
    EXPECT_EQ(std::vector<int>(times.begin(), times.end()), report.clicks);
}

} // namespace
