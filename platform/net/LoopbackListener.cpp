#include "platform/net/LoopbackListener.h"

#include <QEventLoop>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <future>
#include <vector>

namespace platform::net {

namespace {

constexpr int PollMs = 50;
constexpr int WriteMs = 2000;

QByteArray reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    default:
        return "Not Found";
    }
}

// The connections of one listening run, on the listener's thread: each reads its head under its
// own deadline, and the first finishing answer ends the run. Any local process may connect, so
// the connections held open never keep the browser out: when all places are taken, what arrived
// on them is read first (the browser's request may be among it), then the oldest unanswered one
// makes room for the newcomer.
class Session {
public:
    Session(QTcpServer& server, QEventLoop& loop, const LoopbackHandler& handler)
        : server_(server), loop_(loop), handler_(handler) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { acceptPending(); });
        server_.setMaxPendingConnections(LoopbackListener::MaxConnections);
    }

    // The connections still open go with the run.
    ~Session() { qDeleteAll(server_.findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool finished() const { return finished_; }

private:
    static bool answered(const QTcpSocket* socket) { return socket->property("answered").toBool(); }

    void acceptPending() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(&server_);
            if (finished_) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            makeRoom();
            serve(socket);
        }
    }

    // Frees a place when none is left.
    void makeRoom() {
        prune();
        if (open_.size() < size_t(LoopbackListener::MaxConnections))
            return;
        // Reads what waits without waiting, answering the heads that are complete.
        for (const QPointer<QTcpSocket>& socket : open_)
            if (socket && !answered(socket))
                socket->waitForReadyRead(0);
        prune();
        if (open_.size() < size_t(LoopbackListener::MaxConnections))
            return;
        const auto oldest = std::find_if(open_.begin(), open_.end(),
                                         [](const auto& socket) { return !answered(socket); });
        const QPointer<QTcpSocket> evicted = oldest != open_.end() ? *oldest : open_.front();
        open_.erase(oldest != open_.end() ? oldest : open_.begin());
        evicted->abort();
        evicted->deleteLater();
    }

    // Forgets the connections that are gone.
    void prune() {
        std::erase_if(open_, [](const QPointer<QTcpSocket>& socket) {
            return !socket || socket->state() == QAbstractSocket::UnconnectedState;
        });
    }

    void serve(QTcpSocket* socket) {
        open_.emplace_back(socket);
        socket->setReadBufferSize(LoopbackHeadLimit + 1);
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        // A coarse timer may fire up to 5 % early and cut a client still within its time.
        deadline->setTimerType(Qt::PreciseTimer);
        QObject::connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        deadline->start(LoopbackListener::ReadDeadline);
        read(socket);
    }

    void read(QTcpSocket* socket) {
        if (finished_ || answered(socket))
            return;
        QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        const LoopbackRequest request = ParseLoopbackRequest(head);
        if (request.state == LoopbackRequest::State::Incomplete) {
            socket->setProperty("head", head);
            return;
        }
        socket->setProperty("answered", true);
        const LoopbackAnswer reply = request.state == LoopbackRequest::State::Complete
                                         ? handler_(request.target)
                                         : LoopbackAnswer{400, {}, false};
        socket->write(LoopbackAnswerText(reply));
        if (reply.finished) {
            // The browser must get the answer before the run ends and the socket closes.
            socket->waitForBytesWritten(WriteMs);
            finished_ = true;
            loop_.quit();
        }
        socket->disconnectFromHost();
    }

    QTcpServer& server_;
    QEventLoop& loop_;
    const LoopbackHandler& handler_;
    std::vector<QPointer<QTcpSocket>> open_; // oldest first
    bool finished_ = false;
};

} // namespace

LoopbackRequest ParseLoopbackRequest(const QByteArray& received) {
    using State = LoopbackRequest::State;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0 || end + 4 > LoopbackHeadLimit)
        return {received.size() >= LoopbackHeadLimit ? State::Malformed : State::Incomplete, {}};
    const QList<QByteArray> parts = received.left(received.indexOf("\r\n")).split(' ');
    if (parts.size() != 3 || parts[0] != "GET" || !parts[1].startsWith('/') ||
        !parts[2].startsWith("HTTP/"))
        return {State::Malformed, {}};
    return {State::Complete, parts[1]};
}

QByteArray LoopbackAnswerText(const LoopbackAnswer& answer) {
    QByteArray text = "HTTP/1.1 " + QByteArray::number(answer.status) + " " +
                      reasonOf(answer.status) + "\r\nContent-Length: 0\r\nConnection: close\r\n";
    if (!answer.location.isEmpty())
        text += "Location: " + answer.location + "\r\n";
    return text + "\r\n";
}

LoopbackListener::~LoopbackListener() {
    stop();
}

bool LoopbackListener::start(quint16 port, LoopbackHandler handler,
                             std::chrono::milliseconds timeout, std::function<void()> timedOut) {
    stop();
    stop_ = false;
    std::promise<quint16> bound;
    std::future<quint16> boundPort = bound.get_future();
    thread_ = std::thread([this, port, handler = std::move(handler), timeout,
                           timedOut = std::move(timedOut), &bound] {
        // The loop first: it gives the thread the event dispatcher the server's notifiers need.
        QEventLoop loop;
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, port)) {
            bound.set_value(0);
            return;
        }
        running_ = true;
        bound.set_value(server.serverPort());
        Session session(server, loop, handler);
        QTimer expiry;
        expiry.setSingleShot(true);
        expiry.setTimerType(Qt::PreciseTimer);
        bool expired = false;
        QObject::connect(&expiry, &QTimer::timeout, [&] {
            expired = true;
            loop.quit();
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (stop_)
                loop.quit();
        });
        expiry.start(timeout);
        poll.start(PollMs);
        if (!stop_)
            loop.exec();
        if (expired && !session.finished() && !stop_ && timedOut)
            timedOut();
        running_ = false;
    });
    port_ = boundPort.get();
    if (port_ == 0)
        stop();
    return port_ != 0;
}

void LoopbackListener::stop() {
    stop_ = true;
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

} // namespace platform::net
