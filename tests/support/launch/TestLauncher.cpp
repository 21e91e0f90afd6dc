// tavrin_test_launch PROGRAM [ARGUMENTS...]: how ctest starts a test alone. Where scripts/test
// names a folder for fork servers, the test runs in a child forked by PROGRAM's server for this
// working folder and environment (tests/support/ForkServer.h), started here at the first such test;
// else, or where no server can serve, PROGRAM starts as usual. Either way the test gets this
// process's standard streams and arguments, and this process ends as the test did.
#include "tests/support/ForkProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs of one program from one folder in one environment share a server: its children start
// from the state any process of theirs starts from (static initialisers may read all three).
std::string ServerName(const char* program) {
    char resolved[PATH_MAX];
    char folder[PATH_MAX];
    std::vector<std::string> parts{realpath(program, resolved) ? resolved : program,
                                   getcwd(folder, sizeof folder) ? folder : ""};
    for (char** variable = environ; *variable; ++variable)
        parts.emplace_back(*variable);
    std::sort(parts.begin() + 2, parts.end());
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const std::string& part : parts)
        for (const char byte : part + '\0')
            hash = (hash ^ std::uint8_t(byte)) * 1099511628211ull;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

int Connect(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::strcpy(address.sun_path, path.c_str());
    const int connection = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (connection >= 0 &&
        connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return connection;
    if (connection >= 0)
        close(connection);
    return -1;
}

// The server runs in a session of its own, holding none of ctest's pipes (ctest waits for them
// to close) and none of this process (which ends with its test).
[[noreturn]] void BecomeServer(const char* program, const std::string& socketPath, int ready) {
    setsid();
    if (fork() != 0)
        _exit(0);
    const int nothing = open("/dev/null", O_RDWR);
    for (int stream = 0; stream < forkprotocol::StreamCount; ++stream)
        dup2(nothing, stream);
    if (ready == forkprotocol::StreamCount)
        fcntl(ready, F_SETFD, 0);
    else
        dup2(ready, forkprotocol::StreamCount);
    close_range(forkprotocol::StreamCount + 1, ~0U, 0);
    if (const char* options = std::getenv("ASAN_OPTIONS")) {
        setenv(forkprotocol::SanitizerOptionsVariable, options, 1);
        setenv("ASAN_OPTIONS", (std::string(options) + ":hard_rss_limit_mb=0").c_str(), 1);
    }
    setenv(forkprotocol::SocketVariable, socketPath.c_str(), 1);
    setenv(forkprotocol::ReadyVariable, std::to_string(forkprotocol::StreamCount).c_str(), 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
}

bool StartServer(const char* program, const std::string& socketPath) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return false;
    const pid_t starter = fork();
    if (starter == 0)
        BecomeServer(program, socketPath, ready[1]);
    close(ready[1]);
    char answer = 0;
    while (read(ready[0], &answer, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    if (starter > 0)
        waitpid(starter, nullptr, 0);
    return answer == '1';
}

// A connection to the program's server, started if need be; -1 where none serves (the program
// runs threads before its main, for instance), noted so that later tests do not try again.
int ServerFor(const char* program, const char* folder) {
    const std::string base = std::string(folder) + '/' + ServerName(program);
    const std::string socketPath = base + ".sock";
    if (const int connection = Connect(socketPath); connection >= 0)
        return connection;
    const int lock = open((base + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0)
        return -1;
    int connection = -1;
    const std::string direct = base + ".direct";
    if (access(direct.c_str(), F_OK) != 0) {
        connection = Connect(socketPath);
        if (connection < 0 && StartServer(program, socketPath))
            connection = Connect(socketPath);
        if (connection < 0)
            close(open(direct.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    }
    close(lock);
    return connection;
}

bool SendRequest(int connection, int argc, char** argv) {
    std::string bytes;
    for (int index = 0; index < argc; ++index)
        bytes += std::string(argv[index]) + '\0';
    if (bytes.size() > forkprotocol::MaxRequestBytes)
        return false;
    const int streams[forkprotocol::StreamCount] = {0, 1, 2};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof streams)] = {};
    iovec part{bytes.data(), bytes.size()};
    msghdr message = forkprotocol::RequestMessage(part, control, sizeof control);
    cmsghdr* attached = CMSG_FIRSTHDR(&message);
    attached->cmsg_level = SOL_SOCKET;
    attached->cmsg_type = SCM_RIGHTS;
    attached->cmsg_len = CMSG_LEN(sizeof streams);
    std::memcpy(CMSG_DATA(attached), streams, sizeof streams);
    return sendmsg(connection, &message, MSG_NOSIGNAL) == ssize_t(bytes.size());
}

bool ReadAnswer(int connection, int& value) {
    ssize_t got;
    while ((got = recv(connection, &value, sizeof value, 0)) < 0 && errno == EINTR) {
    }
    return got == sizeof value;
}

// Ends this process as the test's process ended: with its code, or by its signal (ctest tells an
// abort from a failure).
[[noreturn]] void EndAs(int status) {
    if (WIFEXITED(status))
        std::exit(WEXITSTATUS(status));
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    std::exit(128 + signal);
}

// Runs the test through the server; returns only where the server took nothing, so that the
// program can start as usual.
void RunThroughServer(int connection, int argc, char** argv) {
    int child = 0;
    if (!SendRequest(connection, argc, argv) || !ReadAnswer(connection, child)) {
        close(connection);
        return;
    }
    int status = 0;
    if (!ReadAnswer(connection, status)) {
        std::fprintf(stderr, "the fork server of %s ended during its test\n", argv[0]);
        std::exit(1);
    }
    EndAs(status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavrin_test_launch PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const char* folder = std::getenv(forkprotocol::FolderVariable);
    if (folder && *folder)
        if (const int connection = ServerFor(argv[1], folder); connection >= 0)
            RunThroughServer(connection, argc - 1, argv + 1);
    execv(argv[1], argv + 1);
    std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
