// Raising a time-critical thread: what it asks of the system in turn, what this system grants a
// thread and the threads it starts, and RealtimeKit asked over a bus of the test's own.
#include "platform/system/ThreadPriority.h"

#include "tests/support/EnvironmentScope.h"

#include <QDBusConnection>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform::system;

// RealtimeKit's service: grants every request and writes down who asked for what.
class FakeRealtimeKit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ MaxRealtimePriority)
    Q_PROPERTY(int MinNiceLevel READ MinNiceLevel)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ RTTimeUSecMax)
public:
    // The bus test expects these three values back from kitLimits, and each is different, so
    // limits read from the wrong property would show.
    int MaxRealtimePriority() const { return 7; }
    int MinNiceLevel() const { return -11; }
    qlonglong RTTimeUSecMax() const { return 5'000'000; }
    // Hands out a copy made under the lock, because the slots append on the thread this object is
    // moved to while the test body reads from its own.
    std::vector<std::string> Asked() const {
        const QMutexLocker lock(&mutex_);
        return asked_;
    }

public Q_SLOTS:
    // The argument types form the D-Bus signature, here an unsigned 64-bit and an unsigned 32-bit
    // number, and a call finds its slot by that signature. Another type here would make the
    // request miss the slot.
    void MakeThreadRealtime(qulonglong thread, uint priority) {
        Note("realtime " + std::to_string(thread) + " " + std::to_string(priority));
    }
    // The priority is signed here, unlike in the real-time request, because nice levels that raise
    // a thread are negative.
    void MakeThreadHighPriority(qulonglong thread, int priority) {
        Note("nice " + std::to_string(thread) + " " + std::to_string(priority));
    }

private:
    void Note(const std::string& request) {
        const QMutexLocker lock(&mutex_);
        asked_.push_back(request);
    }
    // Mutable so that the const Asked can lock it; it guards asked_.
    mutable QMutex mutex_;
    std::vector<std::string> asked_;
};

namespace {

// A system that grants what the case says and writes down what it was asked, in order.
class FakeSystem : public PrioritySystem {
public:
    // The exact values the direct calls accept. Left empty, they refuse every request, which is
    // where each case starts.
    std::set<int> realtimeGranted, niceGranted;
    // Soft limits in the kernel's own units: RLIMIT_NICE counts upwards from nice 20, so a limit
    // of 25 allows nice down to 20 - 25 = -5.
    int64_t rtprioLimit = 0, niceLimit = 0;
    // Empty means there is no RealtimeKit to ask, and the cases that leave it so expect no kit
    // request at all.
    std::optional<KitLimits> kit;
    bool kitGrantsRealtime = false, kitGrantsNice = false;
    std::vector<std::string> asked;

    // The request is noted before it is answered, so refused attempts are in the list as well.
    bool setRealtime(int priority) override {
        asked.push_back("realtime " + std::to_string(priority));
        return realtimeGranted.count(priority) > 0;
    }
    bool setNice(int nice) override {
        asked.push_back("nice " + std::to_string(nice));
        return niceGranted.count(nice) > 0;
    }
    // Reading a limit is not noted, so the lists the cases expect hold only requests for a
    // priority.
    int64_t softLimit(Limit limit) override {
        return limit == Limit::Nice ? niceLimit : rtprioLimit;
    }
    std::optional<KitLimits> kitLimits() override { return kit; }
    // The time limit goes into the note to show that the limits read from the kit are the ones
    // handed back with the request.
    bool kitRealtime(int priority, const KitLimits& limits) override {
        asked.push_back("kit realtime " + std::to_string(priority) + " within " +
                        std::to_string(limits.rtTimeUSecMax));
        return kitGrantsRealtime;
    }
    bool kitNice(int nice) override {
        asked.push_back("kit nice " + std::to_string(nice));
        return kitGrantsNice;
    }
};

// Each case compares the result and the whole list of requests, so an extra, missing or swapped
// attempt fails it. The order expected is direct real time, RealtimeKit's real time, direct nice,
// then RealtimeKit's nice, ending at the first one granted.
TEST(ThreadPriorityTest, ATimeCriticalThreadTakesTheBestTheSystemGrantsInTurn) {
    // Wide enough for the wanted real-time priority 2 and nice -10 to pass unchanged; the cases
    // that need a narrower kit lower a limit in their own copy.
    const PrioritySystem::KitLimits kit{20, -15, 200'000};
    struct Case {
        const char* name;
        // A plain function pointer, which only lambdas without captures convert to, so the kit's
        // limits come in as an argument.
        void (*grant)(FakeSystem&, const PrioritySystem::KitLimits&);
        RaisedPriority raised;
        std::vector<std::string> asked;
    } cases[] = {
        {"privileged",
         [](FakeSystem& s, const auto&) { s.realtimeGranted = {2}; },
         RaisedPriority::Realtime,
         {"realtime 2"}},
        {"RLIMIT_RTPRIO 1",
         [](FakeSystem& s, const auto&) {
             // The first request, for 2, is refused; the limit of 1 then gives a second attempt at
             // the highest priority it allows.
             s.rtprioLimit = 1;
             s.realtimeGranted = {1};
         },
         RaisedPriority::Realtime,
         {"realtime 2", "realtime 1"}},
        {"RealtimeKit",
         [](FakeSystem& s, const auto& k) {
             s.kit = k;
             s.kitGrantsRealtime = true;
         },
         RaisedPriority::RealtimeKit,
         {"realtime 2", "kit realtime 2 within 200000"}},
        {"RealtimeKit up to priority 1",
         [](FakeSystem& s, const auto& k) {
             s.kit = k;
             // The kit's maximum caps its request: the smaller of 2 and 1 is 1, while the direct
             // attempt before it still asks for 2.
             s.kit->maxRealtimePriority = 1;
             s.kitGrantsRealtime = true;
         },
         RaisedPriority::RealtimeKit,
         {"realtime 2", "kit realtime 1 within 200000"}},
        {"nice set by the process",
         [](FakeSystem& s, const auto&) { s.niceGranted = {-10}; },
         RaisedPriority::Nice,
         {"realtime 2", "nice -10"}},
        {"RLIMIT_NICE 25",
         [](FakeSystem& s, const auto&) {
             // Nice -10 is refused first, then the limit leads to 20 - 25 = -5, which is granted.
             s.niceLimit = 25;
             s.niceGranted = {-5};
         },
         RaisedPriority::Nice,
         {"realtime 2", "nice -10", "nice -5"}},
        {"RealtimeKit's nice",
         [](FakeSystem& s, const auto& k) {
             s.kit = k;
             // Real time stays refused by the kit, so all four ways are tried before its nice is
             // granted.
             s.kitGrantsNice = true;
         },
         RaisedPriority::RealtimeKitNice,
         {"realtime 2", "kit realtime 2 within 200000", "nice -10", "kit nice -10"}},
        {"RealtimeKit's nice down to -5 and no real time",
         [](FakeSystem& s, const auto& k) {
             s.kit = k;
             // A maximum of 0 leaves no real-time priority to ask for, so that request is skipped
             // rather than sent and refused.
             s.kit->maxRealtimePriority = 0;
             // The kit goes no lower than -5, so the wanted -10 is raised to -5 for its request
             // only; the direct attempt still asks for -10.
             s.kit->minNiceLevel = -5;
             s.kitGrantsNice = true;
         },
         RaisedPriority::RealtimeKitNice,
         {"realtime 2", "nice -10", "kit nice -5"}},
        {"nothing granted",
         [](FakeSystem&, const auto&) {},
         RaisedPriority::Normal,
         {"realtime 2", "nice -10"}},
        {"RealtimeKit refusing everything",
         [](FakeSystem& s, const auto& k) { s.kit = k; },
         RaisedPriority::Normal,
         {"realtime 2", "kit realtime 2 within 200000", "nice -10", "kit nice -10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new system for each case, so neither grants nor noted requests carry over.
        FakeSystem system;
        c.grant(system, kit);
        EXPECT_EQ(raiseToMultimediaPriority(system), c.raised);
        EXPECT_EQ(system.asked, c.asked);
    }
}

// The starting values are no real reading: -1 is not a policy and nice ends at 19.
struct Scheduling {
    int policy = -1;
    int nice = 100;
};

Scheduling SchedulingOfThisThread() {
    Scheduling s;
    // The kernel reports the reset-on-fork flag in the same number as the policy, so it is masked
    // off before comparing with SCHED_RR or SCHED_OTHER.
    s.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    errno = 0;
    // On Linux nice belongs to the single thread, so the thread's own id is passed; the process id
    // would read the main thread.
    s.nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    return s;
}

// What this system grants: a thread raised here is above the program's ordinary threads as far
// as granted, and the threads it starts (an encoder a capture thread hands its work to) run as
// ordinary threads again.
TEST(ThreadPriorityTest, ARaisedThreadIsAboveOrdinaryWorkAndTheThreadsItStartsAreNot) {
    // The baseline for both later threads. The comparisons below mean nothing unless the test
    // itself runs as ordinary work, hence the assertion.
    const Scheduling program = SchedulingOfThisThread();
    ASSERT_EQ(program.policy, SCHED_OTHER);
    // Whether this process may take real time itself, asked of a thread of its own.
    bool realtimeAllowed = false;
    // The thread ends right after the attempt and takes its real-time policy with it, so the
    // test's own thread stays ordinary.
    std::thread([&] {
        sched_param param{};
        param.sched_priority = kCaptureRealtimePriority;
        realtimeAllowed = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
    }).join();
    RaisedPriority raised = RaisedPriority::Normal;
    Scheduling raisedThread, started;
    // The inner thread starts only after the raise, when it could inherit the new priority. Each
    // join makes the values written by that thread readable here without a lock.
    std::thread([&] {
        raised = raiseToMultimediaPriority();
        raisedThread = SchedulingOfThisThread();
        std::thread([&] { started = SchedulingOfThisThread(); }).join();
    }).join();
    // Checked in one direction only: where direct real time is refused, the outcome depends on the
    // system, and the switch below checks whichever one was reported.
    if (realtimeAllowed) {
        EXPECT_EQ(raised, RaisedPriority::Realtime);
    }
    switch (raised) {
    case RaisedPriority::Realtime:
    case RaisedPriority::RealtimeKit:
        EXPECT_EQ(raisedThread.policy, SCHED_RR);
        break;
    case RaisedPriority::Nice:
    case RaisedPriority::RealtimeKitNice:
        // A lower nice number means a higher priority.
        EXPECT_LT(raisedThread.nice, program.nice);
        break;
    case RaisedPriority::Normal:
        EXPECT_EQ(raisedThread.policy, SCHED_OTHER);
        EXPECT_EQ(raisedThread.nice, program.nice);
        break;
    }
    EXPECT_EQ(started.policy, SCHED_OTHER) << "a thread started by a raised one is raised too";
    // A bound rather than an equality: the started thread may be nicer than the program, but never
    // less nice.
    EXPECT_GE(started.nice, program.nice) << "a thread started by a raised one is raised too";
}

// RealtimeKit on a bus of the test's own, named as the system bus: its limits are read, the
// process's RLIMIT_RTTIME is held to its limit before real time is asked for, and each request
// names the asking thread.
TEST(ThreadPriorityTest, RealtimeKitIsAskedForTheCallingThreadOverTheSystemBus) {
    QProcess daemon;
    // The daemon prints its address to standard output, file descriptor 1, and stays in the
    // foreground so that killing this process ends it.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForReadyRead(10000));
    const QByteArray address = daemon.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // RLIMIT_RTTIME belongs to the whole process, so it is saved before the request for real time
    // lowers it.
    rlimit savedRtTime{};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &savedRtTime), 0);

    FakeRealtimeKit kit;
    QThread kitThread;
    // The test's thread blocks in a join during the calls and runs no event loop, so the kit
    // answers from a thread of its own.
    kit.moveToThread(&kitThread);
    kitThread.start();
    std::optional<PrioritySystem::KitLimits> limits;
    bool realtime = false, nice = false;
    pid_t asking = 0;
    rlimit heldRtTime{};
    {
        QDBusConnection service = QDBusConnection::connectToBus(QString(address), "fake-rtkit");
        ASSERT_TRUE(service.isConnected());
        ASSERT_TRUE(service.registerService("org.freedesktop.RealtimeKit1"));
        ASSERT_TRUE(service.registerObject("/org/freedesktop/RealtimeKit1", &kit,
                                           QDBusConnection::ExportAllSlots |
                                               QDBusConnection::ExportAllProperties));
        // Set before the asking thread creates its ThisSystem, so that the system bus it looks for
        // is this daemon.
        const EnvironmentScope bus("DBUS_SYSTEM_BUS_ADDRESS", address);
        std::thread([&] {
            // A started thread's id differs from the process id, so a request naming the process
            // instead of the thread would be noticed.
            asking = gettid();
            ThisSystem system;
            limits = system.kitLimits();
            if (limits) {
                realtime = system.kitRealtime(3, *limits);
                // Read straight after the real-time request, to see the limit that request left in
                // place.
                getrlimit(RLIMIT_RTTIME, &heldRtTime);
                nice = system.kitNice(-8);
            }
        }).join();
        service.unregisterObject("/org/freedesktop/RealtimeKit1");
    }
    // Comes after the block, since the connection object must be gone before its name is
    // disconnected.
    QDBusConnection::disconnectFromBus("fake-rtkit");
    kitThread.quit();
    // The thread must have finished before it and the kit are destroyed at the end of the test.
    kitThread.wait();
    daemon.kill();
    daemon.waitForFinished();
    // A privileged process takes back the time limit it had; any other keeps RealtimeKit's.
    setrlimit(RLIMIT_RTTIME, &savedRtTime);

    // The results are checked only now, after the clean-up, so a failure here leaves no thread or
    // daemon running.
    ASSERT_TRUE(limits) << "RealtimeKit's limits were not read";
    EXPECT_EQ(limits->maxRealtimePriority, 7);
    EXPECT_EQ(limits->minNiceLevel, -11);
    EXPECT_EQ(limits->rtTimeUSecMax, 5'000'000);
    EXPECT_TRUE(realtime);
    EXPECT_TRUE(nice);
    EXPECT_EQ(heldRtTime.rlim_max, rlim_t(5'000'000));
    EXPECT_EQ(heldRtTime.rlim_cur, rlim_t(5'000'000));
    const std::string thread = std::to_string(asking);
    // For a thread with id 4321 the list is "realtime 4321 3" and then "nice 4321 -8".
    EXPECT_EQ(kit.Asked(),
              (std::vector<std::string>{"realtime " + thread + " 3", "nice " + thread + " -8"}));
}

// Without a bus to reach, RealtimeKit grants nothing.
TEST(ThreadPriorityTest, WithoutASystemBusRealtimeKitGrantsNothing) {
    // A socket path that does not exist makes connecting fail, even on a machine with a system bus
    // running.
    const EnvironmentScope bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus_socket");
    // All three start at the opposite of what is expected, so the checks pass only if the calls
    // really replaced them.
    std::optional<PrioritySystem::KitLimits> limits{PrioritySystem::KitLimits{}};
    bool realtime = true, nice = true;
    std::thread([&] {
        ThisSystem system;
        limits = system.kitLimits();
        // Limits made up by hand, because none can be read here; the request itself must still
        // come back refused.
        realtime = system.kitRealtime(2, PrioritySystem::KitLimits{20, -15, 200'000});
        nice = system.kitNice(-10);
    }).join();
    EXPECT_FALSE(limits);
    EXPECT_FALSE(realtime);
    EXPECT_FALSE(nice);
}

} // namespace

#include "ThreadPriorityTest.moc"
