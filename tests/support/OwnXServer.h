#pragma once
// An X server of one test's own (Xvfb on a display number it picks itself), so that what the
// test draws and records is not disturbed by other tests on the shared server. Extra arguments
// go to Xvfb (for example "-extension", "MIT-SHM").
//
// The server is started with posix_spawn, not QProcess: Qt starts a program from a child that
// shares the parent's memory and runs its code there until the exec, out of the thread
// sanitizer's sight, which then loses what orders the parent's threads and reports races in
// properly locked code for the rest of the process.

#include "tests/support/ProgramArguments.h"

#include <QByteArray>
#include <QStringList>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

class OwnXServer {
public:
    explicit OwnXServer(const QStringList& extra = {}, const QString& screen = "640x480x24") {
        // Xvfb writes the number of the display it took to standard output once it is ready.
        // Without -noreset the server resets whenever its last client leaves, and a connection
        // made during the reset is refused.
        const ProgramArguments argv(
            QStringLiteral("Xvfb"),
            QStringList{"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"} +
                extra);
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&ServerPid, argv.program(), &actions, nullptr, argv.argv(), environ) != 0)
            ServerPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        // A loaded machine can take well over ten seconds to start one; a server that could not
        // start ends, closing its end of the pipe, which ends the wait at once. This end stays
        // open while the server runs: a write to a closed pipe would end it.
        Output = output[0];
        QByteArray number;
        pollfd ready{Output, POLLIN, 0};
        char part[64];
        while (ServerPid > 0 && !number.endsWith('\n') && poll(&ready, 1, StartLimitMs) > 0) {
            const ssize_t n = read(Output, part, sizeof part);
            if (n <= 0)
                break;
            number.append(part, n);
        }
        if (number.trimmed().toInt() > 0 || number.trimmed() == "0")
            Display = ":" + number.trimmed();
    }
    ~OwnXServer() {
        if (ServerPid > 0) {
            kill(ServerPid, SIGTERM);
            // A server that does not end within a few seconds is left to end with its last
            // client.
            for (int waited = 0; waited < StopLimitMs; waited += StopPollMs) {
                if (waitpid(ServerPid, nullptr, WNOHANG) != 0)
                    break;
                const timespec pause{0, StopPollMs * 1000000L};
                nanosleep(&pause, nullptr);
            }
        }
        close(Output);
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool Ok() const { return !Display.isEmpty(); }
    // How long a start may take at most, for a server or a program on it that does not end when it
    // fails: far longer than a start takes on any machine that still runs the tests in time.
    static constexpr int StartLimitMs = 120000;
    qint64 Pid() const { return ServerPid; }
    QByteArray Display;

private:
    static constexpr int StopLimitMs = 3000, StopPollMs = 10;
    pid_t ServerPid = -1;
    int Output = -1;
};
