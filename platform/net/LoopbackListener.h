#pragma once
// A small HTTP listener on 127.0.0.1 for the browser's return from a sign-in page. It serves on a
// thread of its own, every connection at once (a browser opens several: the page and its icon):
// each must send its request head within a read deadline and a size cap, or it is closed. At most
// MaxConnections are open; a newcomer beyond them takes the place of the oldest unanswered one,
// so clients that hold or flood the port cannot keep the browser out. The handler turns the
// request's path and query into an answer, and the listener stops after the first answer that
// finishes the sign-in, at its time-out, or when told.

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace platform::net {

struct LoopbackAnswer {
    int status = 404;
    QByteArray location;   // sent as the Location header when not empty
    bool finished = false; // the listener stops after sending this answer
};

using LoopbackHandler = std::function<LoopbackAnswer(const QByteArray& target)>;

// What the listener makes of the bytes a client sent so far.
struct LoopbackRequest {
    enum class State { Incomplete, Complete, Malformed } state = State::Incomplete;
    QByteArray target; // the request line's target of a complete GET
};
// A request head ends with an empty line, fits in LoopbackHeadLimit bytes and starts with
// "GET <target starting with /> HTTP/x". Pure: bytes in, verdict out.
inline constexpr qsizetype LoopbackHeadLimit = 16 * 1024;
LoopbackRequest ParseLoopbackRequest(const QByteArray& received);
// The whole answer as sent, status line to the empty line.
QByteArray LoopbackAnswerText(const LoopbackAnswer& answer);

class LoopbackListener {
public:
    // How long one connection may take to send its request head.
    static constexpr std::chrono::milliseconds ReadDeadline{2000};
    // Connections served at once; a further one takes the place of the oldest unanswered.
    static constexpr int MaxConnections = 16;

    LoopbackListener() = default;
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Stops a running listener, then listens on 127.0.0.1:port (0 picks a free port). False when
    // the port cannot be bound. `timedOut` runs on the listener's thread when no request finished
    // the sign-in in time.
    bool start(quint16 port, LoopbackHandler handler, std::chrono::milliseconds timeout,
               std::function<void()> timedOut);
    void stop();
    bool running() const { return running_; }
    // The port bound by the last successful start.
    quint16 port() const { return port_; }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    quint16 port_ = 0;
};

} // namespace platform::net
