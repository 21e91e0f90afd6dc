// The end of the session reaches the program once, on its own thread, and the watcher hands
// SIGTERM back when it goes.

#include "platform/system/SessionEnd.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using platform::system::SessionEnd;

extern "C" void IgnoreTerminate(int) {}

sighandler_t CurrentTerminateHandler() {
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    return current.sa_handler;
}

TEST(SessionEndTest, TerminateIsToldOnceAndTheFormerHandlerComesBack) {
    const sighandler_t before = std::signal(SIGTERM, IgnoreTerminate);
    {
        SessionEnd watcher;
        QSignalSpy ending(&watcher, &SessionEnd::Ending);
        std::raise(SIGTERM); // would end the test program if the watcher did not hold it
        ASSERT_TRUE(ending.wait(2000));
        std::raise(SIGTERM);
        EXPECT_FALSE(ending.wait(200));
        EXPECT_EQ(ending.size(), 1);
    }
    EXPECT_EQ(CurrentTerminateHandler(), IgnoreTerminate);
    std::signal(SIGTERM, before);
}

} // namespace
