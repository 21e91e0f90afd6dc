// Runs a piece of work in a child process whose address space may grow by at most a given
// budget, so that a reader that allocates without bound fails the test instead of the machine.
// The limit is taken over what the process already maps (under AddressSanitizer that includes
// its shadow memory), so it works with and without the sanitizers.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_purge_allocator();
#endif

namespace bounded {

// The address space the process maps now, in bytes.
inline std::int64_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoll(line.substr(7)) * 1024;
    return 0;
}

// Gives the memory the sanitizer holds back from freed blocks (to find a use after the free) to
// the system. Done before a fork: the child would otherwise copy the parent's freed blocks as it
// reuses them, and could unmap the large ones to grow past its budget. Within one child a work
// may still gain the large blocks the works before it freed, at most what the sanitizer holds
// back; giving them back before each work would cost more than the work. Without the sanitizer
// freed memory is not held.
inline void ReleaseFreedMemory() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#endif
}

// Bounds the address space of this process to what it maps now and `budgetBytes` more. With
// `final`, the bound can never be raised again; else only the soft limit is set, so that a later
// work of the same child can take its own.
inline bool Bound(std::int64_t budgetBytes, bool final) {
    const rlim_t limit = rlim_t(MappedBytes() + budgetBytes);
    rlimit bound{limit, limit};
    if (!final && getrlimit(RLIMIT_AS, &bound) == 0)
        bound.rlim_cur = limit;
    return setrlimit(RLIMIT_AS, &bound) == 0;
}

// Writes one outcome to the parent: its length, then its pieces, allocating nothing (after an
// exception the budget may be spent).
inline void Send(int fd, std::initializer_list<std::string_view> pieces) {
    std::uint64_t size = 0;
    for (const std::string_view piece : pieces)
        size += piece.size();
    (void)!write(fd, &size, sizeof size);
    for (const std::string_view piece : pieces)
        (void)!write(fd, piece.data(), piece.size());
}

// Runs `work` and sends what it returned, or "threw: <what>" when it threw: an exception let out
// into the test runner (an allocation past the budget throws where no sanitizer aborts it) would
// be caught there as a failure of this test, and the child would go on to run the tests after it.
inline void SendOutcome(int fd, const std::function<QString()>& work) {
    try {
        const QByteArray result = work().toUtf8();
        Send(fd, {std::string_view(result.constData(), std::size_t(result.size()))});
    } catch (const std::exception& error) {
        Send(fd, {"threw: ", error.what()});
    } catch (...) {
        Send(fd, {"threw"});
    }
}

// Reads the outcomes a child sends until it ends.
inline QStringList ReceiveOutcomes(int fd) {
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    QStringList outcomes;
    for (qsizetype at = 0; at + qsizetype(sizeof(std::uint64_t)) <= bytes.size();) {
        std::uint64_t size = 0;
        std::memcpy(&size, bytes.constData() + at, sizeof size);
        at += sizeof size;
        if (size > std::uint64_t(bytes.size() - at))
            break;
        outcomes << QString::fromUtf8(bytes.constData() + at, qsizetype(size));
        at += qsizetype(size);
    }
    return outcomes;
}

// Why a child ended before it sent every outcome: "died: signal N" or "exit N" (under a
// sanitizer an allocation past the budget aborts).
inline QString Ending(int status) {
    if (WIFSIGNALED(status))
        return QStringLiteral("died: signal %1").arg(WTERMSIG(status));
    return QStringLiteral("exit %1").arg(WEXITSTATUS(status));
}

// Runs works[from..] in turn in one child, each under its own bound, and returns what they
// returned, ended by why the child ended when it did so before the last of them.
inline QStringList RunInChild(std::int64_t budgetBytes,
                              const std::vector<std::function<QString()>>& works,
                              std::size_t from) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {QStringLiteral("no pipe")};
    ReleaseFreedMemory();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const bool one = works.size() - from == 1;
        for (std::size_t i = from; i < works.size(); ++i) {
            if (Bound(budgetBytes, one))
                SendOutcome(pipeFds[1], works[i]);
            else
                Send(pipeFds[1], {"no bound"});
        }
        _exit(0); // no leak check, no exit handlers of the parent's objects
    }
    close(pipeFds[1]);
    QStringList outcomes = ReceiveOutcomes(pipeFds[0]);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (from + std::size_t(outcomes.size()) < works.size())
        outcomes << Ending(status);
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        outcomes.back() = Ending(status);
    return outcomes;
}

// What each of `works` returned, in order, each run with the address space free to grow by
// `budgetBytes` over what it maps as it begins: "threw: <what>" when one threw, "died: signal N"
// or "exit N" when one could not finish. The works share one child, so that the parent's
// memory is copied once, not once a work; the works after one that ended its child go on in a
// new child.
inline QStringList RunEach(std::int64_t budgetBytes,
                           const std::vector<std::function<QString()>>& works) {
    QStringList outcomes;
    while (std::size_t(outcomes.size()) < works.size())
        outcomes << RunInChild(budgetBytes, works, std::size_t(outcomes.size()));
    return outcomes;
}

// What `work` returned in a child whose address space may grow by `budgetBytes`, as RunEach.
inline QString Run(std::int64_t budgetBytes, const std::function<QString()>& work) {
    return RunEach(budgetBytes, {work}).front();
}

} // namespace bounded
