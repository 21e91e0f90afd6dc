// Waits for work that needs processor time, on a machine of any load. The deadline runs out once
// the process doing the work (this one, or a child) has had a given processor time since the
// wait began, which busy programs beside it do not stretch as they stretch the wall clock; or, so
// that no wait is unbounded, after a wall-clock time far beyond what a loaded machine takes.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QString>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <unistd.h>

class WorkDeadline {
public:
    // `pid` 0: this process.
    WorkDeadline(std::chrono::milliseconds work, std::chrono::milliseconds wall, qint64 pid = 0)
        : FPid(pid), FWork(work.count()), FWall(wall.count()),
          FStart(std::max<qint64>(ProcessorMs(pid), 0)) {
        FClock.start();
    }

    bool HasExpired() const {
        const qint64 now = ProcessorMs(FPid);
        return FClock.elapsed() >= FWall || now < 0 || now - FStart >= FWork;
    }

private:
    // The processor time the process has had (user and system, all its threads); -1 for a child
    // that is gone.
    static qint64 ProcessorMs(qint64 pid) {
        if (pid == 0) {
            timespec now{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
            return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // The fields after the command's closing parenthesis, from the state (field 3) on:
        // utime and stime are fields 14 and 15, in clock ticks.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return -1;
        return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
    }

    qint64 FPid;
    qint64 FWork;
    qint64 FWall;
    qint64 FStart;
    QElapsedTimer FClock;
};

// Runs this thread's event loop until `done` answers true or the deadline runs out; whether it
// answered true. The loop waits for events between passes, as the program's own does, so work
// done in pieces on zero-interval timers goes on without pause; it looks at `done` every ten
// milliseconds too, for what other threads and processes change without an event.
template <typename Done> bool WaitForWork(Done done, const WorkDeadline& deadline) {
    QTimer look;
    look.start(10);
    while (!done()) {
        if (deadline.HasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
