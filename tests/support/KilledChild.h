// Runs a piece of work in a child process and kills it with SIGKILL at a moment the work
// reports, as a crash or the system's out-of-memory killer would end the program: no exit
// handlers, no destructors, nothing flushed that the process still held.
#pragma once

#include <QString>
#include <csignal>
#include <cstdint>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace killed {

// Tells the parent that the work has reached a moment worth a kill.
class Moment {
public:
    explicit Moment(int fd) : FFd(fd) {}
    void Reached() const {
        const char mark = 'k';
        (void)!write(FFd, &mark, 1);
    }

private:
    int FFd;
};

// Runs `work` in a child and kills the child once the work has called Reached, or waits for
// it to end if it never does (the work should then report why through its files). Returns an
// empty string once the child died of the kill, else what went wrong.
inline QString RunAndKill(const std::function<void(const Moment&)>& work, int limitMs = 120000) {
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = fork();
    if (child < 0)
        return QStringLiteral("no child");
    if (child == 0) {
        close(fds[0]);
        work(Moment(fds[1]));
        _exit(3); // the work ended before its moment
    }
    close(fds[1]);
    pollfd wait{fds[0], POLLIN, 0};
    const int ready = poll(&wait, 1, limitMs);
    char mark = 0;
    const bool reached = ready == 1 && read(fds[0], &mark, 1) == 1;
    kill(child, SIGKILL);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!reached)
        return ready == 0 ? QStringLiteral("the work did not reach its moment in time")
                          : QStringLiteral("the work ended before its moment");
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return QStringLiteral("the child did not die of the kill");
    return QString();
}

} // namespace killed
