// One QApplication for every test executable: widget tests need it, and engine tests that use
// Qt Gui (fonts, images) need at least a QGuiApplication.
#include "tests/support/ForkServer.h"
#include "tests/support/OwnXServer.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

int main(int argc, char** argv) {
    forkserver::ServeIfAsked(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Tests that check what they record of the screen get a screen of their own (the value
    // names its size): on the shared X server, windows of tests running beside them would come
    // into the pictures. The server outlives the application, and ends with its last client
    // even when this process is killed.
    std::unique_ptr<OwnXServer> server;
    if (const QString screen = qEnvironmentVariable("TAVRIN_OWN_X_SERVER"); !screen.isEmpty()) {
        server = std::make_unique<OwnXServer>(QStringList{"-terminate"}, screen);
        if (!server->Ok()) {
            std::fprintf(stderr, "Xvfb could not start an X server of this test's own\n");
            return 1;
        }
        qputenv("DISPLAY", server->Display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // Listing and running tests needs no screen unless a test asks for the real X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
