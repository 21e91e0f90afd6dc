// The sign-in listener under browsers that open several connections and clients that dribble,
// stall or flood.

#include "platform/net/LoopbackListener.h"

#include <QTcpSocket>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace platform::net;
using Clock = std::chrono::steady_clock;

namespace {

// A listener that answers "/done" with a finishing redirect and anything else with 404.
class Listener : public testing::Test {
protected:
    void Start(std::chrono::milliseconds timeout) {
        ASSERT_TRUE(listener_.start(
            0,
            [](const QByteArray& target) {
                return target == "/done" ? LoopbackAnswer{302, "https://x.test/ok", true}
                                         : LoopbackAnswer{404, {}, false};
            },
            timeout, [this] { timedOutAt_ = Clock::now().time_since_epoch().count(); }));
        started_ = Clock::now();
    }

    // A connected client; fails the test when it cannot connect.
    std::unique_ptr<QTcpSocket> Connect() {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost("127.0.0.1", listener_.port());
        EXPECT_TRUE(socket->waitForConnected(5000));
        return socket;
    }

    // Everything the listener sends until it closes (a safety net of 10 s).
    static QByteArray ReadToClose(QTcpSocket& socket) {
        QByteArray reply;
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        while (socket.state() == QAbstractSocket::ConnectedState && Clock::now() < giveUp) {
            socket.waitForReadyRead(100);
            reply += socket.readAll();
        }
        return reply + socket.readAll();
    }

    // Polls the condition until it holds or 10 s pass (a safety net); whether it holds.
    template <class Condition> static bool WaitUntil(Condition holds) {
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        while (!holds() && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return holds();
    }

    static double Since(Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    }

    LoopbackListener listener_;
    Clock::time_point started_;
    std::atomic<Clock::rep> timedOutAt_{0};
};

TEST(LoopbackRequest, HeadsAreJudgedFromTheirBytesAlone) {
    using State = LoopbackRequest::State;
    const struct {
        const char* name;
        QByteArray bytes;
        State state;
        QByteArray target;
    } cases[] = {
        {"whole", "GET /?code=1 HTTP/1.1\r\nHost: a\r\n\r\n", State::Complete, "/?code=1"},
        {"without headers", "GET / HTTP/1.0\r\n\r\n", State::Complete, "/"},
        {"not yet ended", "GET / HTTP/1.1\r\nHost: a\r\n", State::Incomplete, {}},
        {"nothing yet", "", State::Incomplete, {}},
        {"another method", "POST / HTTP/1.1\r\n\r\n", State::Malformed, {}},
        {"a target without its slash", "GET x HTTP/1.1\r\n\r\n", State::Malformed, {}},
        {"two blanks", "GET  / HTTP/1.1\r\n\r\n", State::Malformed, {}},
        {"no version", "GET /\r\n\r\n", State::Malformed, {}},
        {"a head at the cap", QByteArray(LoopbackHeadLimit, 'a'), State::Malformed, {}},
        {"an end beyond the cap",
         "GET / HTTP/1.1\r\nX: " + QByteArray(LoopbackHeadLimit, 'a') + "\r\n\r\n",
         State::Malformed,
         {}},
    };
    for (const auto& c : cases) {
        const LoopbackRequest request = ParseLoopbackRequest(c.bytes);
        EXPECT_EQ(request.state, c.state) << c.name;
        EXPECT_EQ(request.target, c.target) << c.name;
    }
    EXPECT_EQ(LoopbackAnswerText({302, "https://x.test/", true}),
              "HTTP/1.1 302 Found\r\nContent-Length: 0\r\nConnection: close\r\n"
              "Location: https://x.test/\r\n\r\n");
}

// A browser opens the page's connection and another one (its icon, a preconnect) that sends
// nothing yet: the redirect is answered at once, not after the silent one gives up.
TEST_F(Listener, ConnectionsAreServedAtOnce) {
    Start(std::chrono::seconds(30));
    const auto idle = Connect();
    const auto icon = Connect();
    icon->write("GET /favicon.ico HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(ReadToClose(*icon).startsWith("HTTP/1.1 404"));
    const auto page = Connect();
    const Clock::time_point asked = Clock::now();
    page->write("GET /done HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const QByteArray answer = ReadToClose(*page);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 302 Found\r\n")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("Location: https://x.test/ok\r\n"));
    EXPECT_LT(Since(asked), std::chrono::duration<double>(LoopbackListener::ReadDeadline).count());
    // The finishing answer ends the run: nothing listens any more, and no time-out follows.
    EXPECT_TRUE(WaitUntil([this] { return !listener_.running(); }));
    EXPECT_EQ(ReadToClose(*idle), "");
    EXPECT_EQ(timedOutAt_, 0);
}

// Any local process may hold connections open, silent or sending a head that never ends, or open
// ever more of them: the browser's return is answered at once all the same, whether the others
// came before it, right after it or both, several times the listener's places each.
TEST_F(Listener, TheBrowserIsAnsweredWhileOthersHoldOrFloodThePort) {
    const int places = LoopbackListener::MaxConnections;
    const struct {
        const char* name;
        int silentBefore, dribblingBefore, after;
    } cases[] = {
        {"held silent", 3 * places, 0, 0},
        {"held sending heads that never end", 0, 3 * places, 0},
        {"flooded right after", 0, 0, 3 * places},
        {"held and flooded", places, places, 3 * places},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(std::chrono::seconds(30));
        std::vector<std::unique_ptr<QTcpSocket>> others;
        // Those that come after the answer may find nothing listening any more.
        const auto hold = [&](int count, const QByteArray& bytes, bool mustConnect) {
            for (int i = 0; i < count; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                socket->connectToHost("127.0.0.1", listener_.port());
                const bool connected = socket->waitForConnected(5000);
                EXPECT_TRUE(connected || !mustConnect);
                if (connected && !bytes.isEmpty()) {
                    socket->write(bytes);
                    socket->waitForBytesWritten(1000);
                }
                others.push_back(std::move(socket));
            }
        };
        hold(c.silentBefore, {}, true);
        hold(c.dribblingBefore, "GET /done HTTP/1.1\r\nX: ", true);
        const auto page = Connect();
        const Clock::time_point asked = Clock::now();
        page->write("GET /done HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_TRUE(page->waitForBytesWritten(1000));
        hold(c.after, {}, false);
        const QByteArray answer = ReadToClose(*page);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 302 Found\r\n")) << answer.toStdString();
        EXPECT_LT(Since(asked),
                  std::chrono::duration<double>(LoopbackListener::ReadDeadline).count());
        EXPECT_TRUE(WaitUntil([this] { return !listener_.running(); }));
        EXPECT_EQ(timedOutAt_, 0);
    }
}

// A client that sends a byte now and then is closed at its read deadline, and the listener's own
// time-out comes on time whatever its clients do.
TEST_F(Listener, SlowAndFloodingClientsAreCutOffAndTheTimeOutComesOnTime) {
    const std::chrono::milliseconds timeout(3 * LoopbackListener::ReadDeadline);
    Start(timeout);
    const auto slow = Connect();
    const Clock::time_point connected = Clock::now();
    while (slow->state() == QAbstractSocket::ConnectedState && Since(connected) < 10) {
        slow->write("G");
        slow->waitForReadyRead(500); // paces the bytes and notices the close
    }
    const double cutAfter = Since(connected);
    const double deadline = std::chrono::duration<double>(LoopbackListener::ReadDeadline).count();
    EXPECT_GE(cutAfter, deadline - 0.1);
    EXPECT_LT(cutAfter, 2 * deadline);

    const auto flood = Connect();
    flood->write("GET / HTTP/1.1\r\nX: " + QByteArray(2 * LoopbackHeadLimit, 'a'));
    EXPECT_TRUE(ReadToClose(*flood).startsWith("HTTP/1.1 400 Bad Request\r\n"));

    ASSERT_TRUE(WaitUntil([this] { return timedOutAt_ != 0; }));
    const double endedAfter =
        std::chrono::duration<double>(Clock::time_point(Clock::duration(timedOutAt_)) - started_)
            .count();
    const double expected = std::chrono::duration<double>(timeout).count();
    EXPECT_GE(endedAfter, expected - 0.1);
    EXPECT_LT(endedAfter, expected + 1.0);
}

} // namespace
