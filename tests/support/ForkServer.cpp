#include "tests/support/ForkServer.h"

#include "tests/support/ForkProtocol.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace forkserver {
namespace {

using Clock = std::chrono::steady_clock;
// A server no launcher asked for this long ends: its test run is over, or has moved on to other
// programs (a later test of this one starts a new server).
constexpr auto IdleLimit = std::chrono::seconds(120);

struct Request {
    std::vector<std::string> arguments;
    int streams[forkprotocol::StreamCount] = {-1, -1, -1};
};

// A forked test ends once the last destructor of its program has run. What would follow is the
// sanitizer unregistering every global, which writes the shadow of each (pages the child shares
// with the server, so each is copied first: about half of a short test's cost), and the system
// libraries' own clean-up; the program's whole run still goes through both.
bool forkedTest = false;
int endStatus = 0;

void NoteEndStatus(int status, void*) {
    endStatus = status;
}

// Runs after the program's destructors (their priority is the default, 65535) and before the
// sanitizer's (99).
__attribute__((destructor(101))) void EndAfterTheProgramsDestructors() {
    if (!forkedTest)
        return;
    std::fflush(nullptr);
    _exit(endStatus);
}

// Threads do not survive a fork: a process that already runs one (a sanitizer's watch over its
// memory, for instance) is no model for its children.
bool SingleThreaded() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(tasks);
    }
    return count == 1;
}

int Listen(const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path)
        return -1;
    std::strcpy(address.sun_path, path);
    const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    // A socket left by a server that ended: the launcher starting this one holds the lock.
    unlink(path);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

void CloseStreams(const Request& request) {
    for (const int stream : request.streams)
        if (stream >= 0)
            close(stream);
}

// One request, whole, or nothing.
std::optional<Request> Receive(int connection) {
    std::vector<char> bytes(forkprotocol::MaxRequestBytes);
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * forkprotocol::StreamCount)];
    iovec part{bytes.data(), bytes.size()};
    msghdr message = forkprotocol::RequestMessage(part, control, sizeof control);
    const ssize_t length = recvmsg(connection, &message, MSG_CMSG_CLOEXEC);
    Request request;
    const cmsghdr* attached = length > 0 ? CMSG_FIRSTHDR(&message) : nullptr;
    if (attached && attached->cmsg_level == SOL_SOCKET && attached->cmsg_type == SCM_RIGHTS &&
        attached->cmsg_len == CMSG_LEN(sizeof request.streams))
        std::memcpy(request.streams, CMSG_DATA(attached), sizeof request.streams);
    const bool whole = attached && request.streams[0] >= 0 &&
                       !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) && bytes[length - 1] == 0;
    if (!whole) {
        CloseStreams(request);
        return std::nullopt;
    }
    for (const char* text = bytes.data(); text < bytes.data() + length;
         text += std::strlen(text) + 1)
        request.arguments.emplace_back(text);
    if (request.arguments.empty()) {
        CloseStreams(request);
        return std::nullopt;
    }
    return request;
}

// The server's own descriptors and signal handling, which its children must not keep.
struct ServerState {
    int listener = -1;
    int endings = -1;
    sigset_t formerMask{};
    pid_t server = 0;
    std::map<pid_t, int> connections; // each child's launcher
    std::set<pid_t> stopped;
};

// The last value an option takes in a sanitizer's option string (later ones win), or 0.
long SanitizerOption(const std::string& options, const std::string& name) {
    long value = 0;
    for (std::size_t start = 0; start <= options.size();) {
        const std::size_t end = std::min(options.find_first_of(": ", start), options.size());
        const std::string option = options.substr(start, end - start);
        if (option.rfind(name + '=', 0) == 0)
            value = std::atol(option.c_str() + name.size() + 1);
        start = end + 1;
    }
    return value;
}

long ResidentMb() {
    char text[64] = {};
    const int statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    const ssize_t length = statm >= 0 ? read(statm, text, sizeof text - 1) : -1;
    if (statm >= 0)
        close(statm);
    long size = 0;
    long resident = 0;
    if (length <= 0 || std::sscanf(text, "%ld %ld", &size, &resident) != 2)
        return 0;
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// The sanitizer's own watch, as often and with the same end: the test stops where its resident
// memory passes the bound.
void WatchResidentMemory(long limitMb) {
    std::thread([limitMb] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (const long residentMb = ResidentMb(); residentMb > limitMb) {
                std::fprintf(stderr,
                             "==%d==AddressSanitizer: hard rss limit exhausted (%ldMb vs %ldMb)\n",
                             int(getpid()), limitMb, residentMb);
                std::abort();
            }
        }
    }).detach();
}

void TakeBackSanitizerOptions() {
    const char* options = std::getenv(forkprotocol::SanitizerOptionsVariable);
    if (!options)
        return;
    const std::string given = options;
    setenv("ASAN_OPTIONS", given.c_str(), 1);
    unsetenv(forkprotocol::SanitizerOptionsVariable);
    if (const long limitMb = SanitizerOption(given, "hard_rss_limit_mb"); limitMb > 0)
        WatchResidentMemory(limitMb);
}

void BecomeTheChild(const ServerState& state, int connection, const Request& request) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != state.server)
        _exit(127);
    close(state.listener);
    close(state.endings);
    for (const auto& [child, launcher] : state.connections)
        close(launcher);
    close(connection);
    for (int stream = 0; stream < forkprotocol::StreamCount; ++stream) {
        dup2(request.streams[stream], stream);
        if (request.streams[stream] >= forkprotocol::StreamCount)
            close(request.streams[stream]);
    }
    signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &state.formerMask, nullptr);
    unsetenv(forkprotocol::SocketVariable);
    TakeBackSanitizerOptions();
    forkedTest = true;
    on_exit(NoteEndStatus, nullptr);
}

void Answer(int connection, int value) {
    send(connection, &value, sizeof value, MSG_NOSIGNAL);
}

// Gives each launcher whose child ended the child's wait status.
void Reap(ServerState& state) {
    signalfd_siginfo ended;
    while (read(state.endings, &ended, sizeof ended) == sizeof ended) {
    }
    int status = 0;
    for (pid_t child; (child = waitpid(-1, &status, WNOHANG)) > 0;) {
        const auto found = state.connections.find(child);
        if (found == state.connections.end())
            continue;
        Answer(found->second, status);
        close(found->second);
        state.connections.erase(found);
        state.stopped.erase(child);
    }
}

// A launcher sends nothing after its request: a connection that wakes the server was closed, by
// a launcher killed (ctest's time limit), and its child must not run on unseen.
void StopOrphans(ServerState& state, const std::vector<pollfd>& watched) {
    for (const pollfd& entry : watched)
        if (entry.revents)
            for (const auto& [child, launcher] : state.connections)
                if (launcher == entry.fd && state.stopped.insert(child).second)
                    kill(child, SIGKILL);
}

// Returns in the child only.
std::optional<Request> Accept(ServerState& state) {
    const int connection = accept4(state.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return std::nullopt;
    std::optional<Request> request = Receive(connection);
    const pid_t child = request ? fork() : -1;
    if (child == 0) {
        BecomeTheChild(state, connection, *request);
        return request;
    }
    if (request)
        CloseStreams(*request);
    if (child < 0) {
        close(connection);
        return std::nullopt;
    }
    Answer(connection, child);
    state.connections[child] = connection;
    return std::nullopt;
}

[[noreturn]] void End(const ServerState& state, const char* path) {
    unlink(path);
    // Launchers still waiting in the queue get their connection closed before any answer, and
    // start their test themselves.
    close(state.listener);
    _exit(0);
}

// Serves until the test run is over; returns in each forked child with its request.
Request Serve(ServerState& state, const char* path, const std::string& folder) {
    auto lastAsked = Clock::now();
    for (;;) {
        std::vector<pollfd> watched{{state.listener, POLLIN, 0}, {state.endings, POLLIN, 0}};
        for (const auto& [child, launcher] : state.connections)
            if (!state.stopped.count(child))
                watched.push_back({launcher, POLLIN, 0});
        poll(watched.data(), watched.size(), 1000);
        if (watched[1].revents)
            Reap(state);
        StopOrphans(state, std::vector<pollfd>(watched.begin() + 2, watched.end()));
        if (watched[0].revents) {
            lastAsked = Clock::now();
            if (std::optional<Request> request = Accept(state))
                return *request;
        }
        const bool idle = state.connections.empty() && Clock::now() - lastAsked > IdleLimit;
        if (idle || access(folder.c_str(), F_OK) != 0)
            End(state, path);
    }
}

void TellLauncher(const std::string& ready, bool serving) {
    const int descriptor = std::atoi(ready.c_str());
    if (serving)
        (void)!write(descriptor, "1", 1);
    close(descriptor);
}

} // namespace

void ServeIfAsked(int& argc, char**& argv) {
    const char* path = std::getenv(forkprotocol::SocketVariable);
    const char* ready = std::getenv(forkprotocol::ReadyVariable);
    if (!path || !ready)
        return;
    const std::string socketPath = path;
    const std::string readyDescriptor = ready;
    unsetenv(forkprotocol::ReadyVariable);
    ServerState state;
    state.server = getpid();
    state.listener = SingleThreaded() ? Listen(socketPath.c_str()) : -1;
    TellLauncher(readyDescriptor, state.listener >= 0);
    if (state.listener < 0)
        _exit(0);
    sigset_t childEnds;
    sigemptyset(&childEnds);
    sigaddset(&childEnds, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childEnds, &state.formerMask);
    state.endings = signalfd(-1, &childEnds, SFD_CLOEXEC | SFD_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);
    // The child's arguments live as long as its process, as a program's own do.
    static Request request =
        Serve(state, socketPath.c_str(), socketPath.substr(0, socketPath.rfind('/')));
    static std::vector<char*> arguments;
    for (std::string& argument : request.arguments)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    argc = int(request.arguments.size());
    argv = arguments.data();
}

} // namespace forkserver
