/*
 * Turns SIGTERM and the session manager's save request into one Ending signal. The signal handler
 * writes a byte to a pipe, a socket notifier on the read end wakes the event loop, and its slot
 * drains the pipe and calls Notify; the session manager's request reaches Notify directly. The
 * pipe ends are process-wide, so a second live watcher would overwrite them.
 */
#include "platform/system/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform::system {

namespace {

// The signal handler may only write to a pipe; the UI thread reads the other end.
int WakeFds[2] = {-1, -1};

extern "C" void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(WakeFds[1], &byte, 1);
}

} // namespace

struct SessionEnd::Watch {
    struct sigaction Previous {};
    QSocketNotifier* Notifier = nullptr;
};

SessionEnd::SessionEnd(QObject* parent) : QObject(parent), FWatch(std::make_unique<Watch>()) {
    // Non-blocking, so the handler never stalls on a full pipe and the draining loop ends once the
    // pipe is empty.
    if (::pipe2(WakeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        FWatch->Notifier = new QSocketNotifier(WakeFds[0], QSocketNotifier::Read, this);
        connect(FWatch->Notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(WakeFds[0], bytes, sizeof bytes) > 0) {
            }
            Notify();
        });
        struct sigaction action {};
        action.sa_handler = OnTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &FWatch->Previous);
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            // Saving without asking the user: the session must not wait for a dialog.
            manager.setRestartHint(QSessionManager::RestartNever);
            Notify();
        });
}

SessionEnd::~SessionEnd() {
    if (FWatch->Notifier) {
        ::sigaction(SIGTERM, &FWatch->Previous, nullptr);
        // SIGTERM has its previous action back before the pipe goes away.
        delete FWatch->Notifier;
        ::close(WakeFds[0]);
        ::close(WakeFds[1]);
        WakeFds[0] = WakeFds[1] = -1;
    }
}

void SessionEnd::Notify() {
    if (FTold)
        return;
    // Set before emitting, so a slot that leads back here causes no second signal.
    FTold = true;
    Q_EMIT Ending();
}

} // namespace platform::system
