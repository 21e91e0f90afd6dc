// The launcher and the fork server, run on this very test program: what a test forked from the
// server gets and how it ends must be what a test started as a process of its own gets.
#include "tests/support/ForkProtocol.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Launched {
    pid_t launcher = -1;
    int output = -1; // the read end of the test's standard output and error
};

// Starts `tavrin_test_launch <this program> <arguments>` in `folder`, with the fork servers'
// folder and the sanitizer options given.
Launched Launch(const QString& servers, const QString& folder, const QStringList& arguments,
                const std::string& sanitizerOptions) {
    std::vector<std::string> texts{TEST_LAUNCHER,
                                   QCoreApplication::applicationFilePath().toStdString()};
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables{std::string(forkprotocol::FolderVariable) + '=' +
                                           servers.toStdString(),
                                       "ASAN_OPTIONS=" + sanitizerOptions};
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("ASAN_OPTIONS=", 0) != 0 &&
            std::string(*variable).rfind(forkprotocol::FolderVariable, 0) != 0)
            variables.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.toLocal8Bit().constData());
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    Launched launched;
    if (posix_spawn(&launched.launcher, TEST_LAUNCHER, &actions, nullptr, argv.data(),
                    envp.data()) != 0)
        launched.launcher = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    launched.output = pipeEnds[0];
    return launched;
}

// What the test wrote (its last megabyte at most), up to the end of its output (every holder of
// the pipe gone) or the limit.
QByteArray ReadToEnd(int output, int limitMs = 120000) {
    QByteArray text;
    char block[4096];
    QElapsedTimer clock;
    clock.start();
    pollfd wait{output, POLLIN, 0};
    while (poll(&wait, 1, int(std::max<qint64>(0, limitMs - clock.elapsed()))) == 1) {
        const ssize_t got = read(output, block, sizeof block);
        if (got <= 0)
            return text;
        text.append(block, int(got));
        if (text.size() > (1 << 20))
            text.remove(0, text.size() - (1 << 19));
    }
    return text + "\n(the output did not end in time)";
}

int WaitFor(pid_t launcher) {
    int status = 0;
    waitpid(launcher, &status, 0);
    return status;
}

QStringList Entries(const QString& servers, const QString& pattern) {
    return QDir(servers).entryList({pattern}, QDir::System | QDir::Files);
}

constexpr char AloneOptions[] = "detect_leaks=0:malloc_context_size=0";

class ForkServer : public ::testing::Test {
protected:
    QTemporaryDir Servers;
    QTemporaryDir Folder;
};

TEST_F(ForkServer, ATestGetsTheLaunchersArgumentsFolderStreamsAndExitFromAServer) {
    // Runs from two folders, then from the first again: a server serves the runs of one folder
    // (a program's static initialisers may read it), and a server started anew binds a new socket.
    QTemporaryDir secondFolder;
    const QStringList arguments{"--gtest_filter=NoSuch.Test", "--gtest_output=json:report.json"};
    std::vector<ino_t> servers;
    for (const QString& folder : {Folder.path(), secondFolder.path(), Folder.path()}) {
        QFile::remove(folder + "/report.json");
        const Launched launched = Launch(Servers.path(), folder, arguments, AloneOptions);
        ASSERT_GT(launched.launcher, 0);
        const QByteArray output = ReadToEnd(launched.output);
        close(launched.output);
        const int status = WaitFor(launched.launcher);
        ASSERT_TRUE(WIFEXITED(status)) << output.constData();
        EXPECT_EQ(WEXITSTATUS(status), 0) << output.constData();
        EXPECT_TRUE(output.contains("Running 0 tests")) << output.constData();
        EXPECT_TRUE(QFile::exists(folder + "/report.json")) << folder.toStdString();
        EXPECT_TRUE(Entries(Servers.path(), "*.direct").isEmpty());
        const QStringList sockets = Entries(Servers.path(), "*.sock");
        ASSERT_EQ(sockets.size(), servers.empty() ? 1 : 2);
        struct stat socket {};
        for (const QString& name : sockets)
            if (stat(Servers.filePath(name).toLocal8Bit().constData(), &socket) == 0 &&
                std::find(servers.begin(), servers.end(), socket.st_ino) == servers.end())
                servers.push_back(socket.st_ino);
    }
    EXPECT_EQ(servers.size(), 2u);
}

TEST_F(ForkServer, AServedTestKeepsTheSanitizersBoundOnResidentMemory) {
    // A run that never ends on its own: the bound of 1 MB must end it, by an abort, as the
    // sanitizer's own watch ends a process started anew.
    const Launched launched =
        Launch(Servers.path(), Folder.path(), {"--gtest_filter=NoSuch.Test", "--gtest_repeat=-1"},
               std::string(AloneOptions) + ":abort_on_error=1:hard_rss_limit_mb=1");
    ASSERT_GT(launched.launcher, 0);
    const QByteArray output = ReadToEnd(launched.output);
    close(launched.output);
    const int status = WaitFor(launched.launcher);
    ASSERT_TRUE(WIFSIGNALED(status)) << output.right(2000).constData();
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_TRUE(output.contains("hard rss limit exhausted (1Mb vs "))
        << output.right(2000).constData();
    EXPECT_EQ(Entries(Servers.path(), "*.sock").size(), 1);
}

TEST_F(ForkServer, AKilledLauncherTakesItsTestWithIt) {
    // ctest's time limit kills the launcher: the test it asked for must not run on unseen.
    const Launched launched =
        Launch(Servers.path(), Folder.path(), {"--gtest_filter=NoSuch.Test", "--gtest_repeat=-1"},
               AloneOptions);
    ASSERT_GT(launched.launcher, 0);
    char first = 0;
    ASSERT_EQ(read(launched.output, &first, 1), 1); // the test runs
    ASSERT_EQ(Entries(Servers.path(), "*.sock").size(), 1);
    kill(launched.launcher, SIGKILL);
    WaitFor(launched.launcher);
    // The forked test holds the pipe too: its end is the end of the output.
    const QByteArray rest = ReadToEnd(launched.output);
    close(launched.output);
    EXPECT_FALSE(rest.endsWith("(the output did not end in time)"));
}

} // namespace
