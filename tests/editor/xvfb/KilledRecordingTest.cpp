// A recording killed with SIGKILL in the middle: the editor's recovery of its folder loads the
// screen track and the cursor track with every click the recorder took up to the kill.
#include "core/URProject.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URScreenRecorder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The clicks the probe reports ("click <media time>" lines), until `count` arrived or 20 s
// passed.
std::vector<int> ReadClicks(QProcess& probe, std::size_t count) {
    std::vector<int> clicks;
    while (clicks.size() < count) {
        if (!probe.canReadLine() && !probe.waitForReadyRead(20000))
            break;
        while (probe.canReadLine()) {
            const QByteArray line = probe.readLine().trimmed();
            if (line.startsWith("click "))
                clicks.push_back(line.mid(6).toInt());
        }
    }
    return clicks;
}

TEST(KilledRecording, RecoveryLoadsTheScreenAndEveryClickUpToTheKill) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the X server scripts/test starts";
    QTemporaryDir folder;
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(CURSOR_RECORDING_PROBE), {folder.path()});
    ASSERT_TRUE(probe.waitForStarted());
    const std::vector<int> clicks = ReadClicks(probe, 4);
    // Killed at once after the last click was taken: nothing of the recording was finished.
    ::kill(pid_t(probe.processId()), SIGKILL);
    probe.waitForFinished();
    ASSERT_EQ(clicks.size(), 4u);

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
    EXPECT_EQ(std::vector<int>(times.begin(), times.end()), clicks);
}

} // namespace
