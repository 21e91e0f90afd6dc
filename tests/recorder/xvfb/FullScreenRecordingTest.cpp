// A full-screen recording on a display of the test's own with a window manager: the application
// is minimised before the first picture, comes back while paused and goes again when the
// recording resumes, so that the recording's first and last pictures show the screen alone.

#include "tests/support/OwnXServer.h"
#include "tests/support/RecordedPattern.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// True once a window manager announces itself on the display's root window, within `ms`.
bool windowManagerUp(const char* display, int ms) {
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    bool up = false;
    QElapsedTimer timer;
    timer.start();
    while (atom && !up && timer.elapsed() < ms) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        up = property && xcb_get_property_value_length(property) > 0;
        free(property);
        if (!up)
            QThread::msleep(20);
    }
    free(atom);
    xcb_disconnect(c);
    return up;
}

TEST(FullScreenRecording, TheToolBarStepsAsideAndNothingOfTheRecorderIsRecorded) {
    const QString windowManager = QStandardPaths::findExecutable("openbox");
    if (windowManager.isEmpty())
        GTEST_SKIP() << "openbox is not installed (scripts/packages.txt installs it)";
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromLatin1(server.Display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    QProcess manager;
    manager.setProcessEnvironment(environment);
    manager.start(windowManager, {"--sm-disable"});
    ASSERT_TRUE(manager.waitForStarted());
    ASSERT_TRUE(windowManagerUp(server.Display.constData(), 10000));
    PatternWindow pattern(QRect(0, 0, 640, 480), server.Display.constData());
    QTemporaryDir folder;
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(FULL_SCREEN_RECORD_PROBE, {folder.path()});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    EXPECT_EQ(out, "minimised 1\nrestored 1\nminimised 1\nrecorded 1\n")
        << probe.readAllStandardError().toStdString();
    manager.terminate();
    manager.waitForFinished(3000);
    ExpectOnlyThePattern(QDir(folder.path()).filePath("screen.mp4"), QPoint(0, 0));
}

} // namespace
