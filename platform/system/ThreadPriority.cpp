/*
 * Raises or lowers the calling thread through Linux scheduling calls and RealtimeKit over D-Bus.
 * raiseToMultimediaPriority tries real time first and nice values after, and stops at the first
 * request granted. It talks only to the PrioritySystem interface, which ThisSystem implements with
 * the real calls. Both RealtimeKit steps use one reading of its limits and one bus connection,
 * opened on first need. The scheduling calls act on the thread that makes them, so the thread to
 * be raised must run this itself.
 */
#include "platform/system/ThreadPriority.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::system {

namespace {

const QString KitService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString KitPath = QStringLiteral("/org/freedesktop/RealtimeKit1");

// The calling thread's own threads start at the normal policy and nice value.
bool resetOnFork() {
    sched_param param{};
    return sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &param) == 0;
}

// The process's RLIMIT_RTTIME, soft and hard, held to at most `usec`.
bool holdRealtimeTime(int64_t usec) {
    rlimit limit{};
    if (usec <= 0 || getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    const auto most = rlim_t(usec);
    // With no hard limit and `usec` 200000, both limits become 200000; a hard limit of 100000
    // stays as it is. Lowering the hard limit holds for the whole process and cannot be undone
    // without privileges.
    limit.rlim_max = limit.rlim_max == RLIM_INFINITY ? most : std::min(limit.rlim_max, most);
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

} // namespace

ThisSystem::ThisSystem() = default;

ThisSystem::~ThisSystem() {
    if (!FConnection.isEmpty())
        QDBusConnection::disconnectFromBus(FConnection);
}

bool ThisSystem::setRealtime(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

bool ThisSystem::setNice(int nice) {
    // On Linux a thread's nice value is its own, addressed by its thread id.
    return resetOnFork() && setpriority(PRIO_PROCESS, id_t(gettid()), nice) == 0;
}

int64_t ThisSystem::softLimit(Limit which) {
    rlimit limit{};
    // A limit that cannot be read counts as 0, which the caller takes as nothing allowed.
    if (getrlimit(which == Limit::Nice ? RLIMIT_NICE : RLIMIT_RTPRIO, &limit) != 0)
        return 0;
    // The clamp keeps a huge unsigned limit from turning negative and being mistaken for the -1
    // that means no limit.
    return limit.rlim_cur == RLIM_INFINITY
               ? -1
               : int64_t(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<int64_t>::max()));
}

bool ThisSystem::connectBus() {
    // The bus library needs the program's application object; a program without one keeps to
    // what it may set itself.
    if (!QCoreApplication::instance())
        return false;
    if (FConnection.isEmpty()) {
        // The name is stored even if connecting fails, so a failed connection is not tried again
        // by this object; isConnected() below then reports it. The thread id keeps objects on
        // different threads from sharing one connection.
        FConnection = QStringLiteral("tavrin-realtimekit-%1").arg(gettid());
        const QString address = qEnvironmentVariable(
            "DBUS_SYSTEM_BUS_ADDRESS", QStringLiteral("unix:path=/run/dbus/system_bus_socket"));
        QDBusConnection::connectToBus(address, FConnection);
    }
    return QDBusConnection(FConnection).isConnected();
}

std::optional<PrioritySystem::KitLimits> ThisSystem::kitLimits() {
    if (!connectBus())
        return std::nullopt;
    QDBusConnection bus(FConnection);
    const auto property = [&bus](const char* name) -> std::optional<int64_t> {
        QDBusMessage get = QDBusMessage::createMethodCall(
            KitService, KitPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << KitService << QString::fromLatin1(name);
        const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        bool ok = false;
        // The value arrives wrapped in a D-Bus variant; reading it as a 64-bit integer covers
        // narrower integer types too.
        const qlonglong value =
            reply.arguments().first().value<QDBusVariant>().variant().toLongLong(&ok);
        return ok ? std::optional<int64_t>(value) : std::nullopt;
    };
    const auto priority = property("MaxRealtimePriority");
    const auto nice = property("MinNiceLevel");
    const auto rtTime = property("RTTimeUSecMax");
    // All three limits are needed; one missing answer counts as RealtimeKit being out of reach.
    if (!priority || !nice || !rtTime)
        return std::nullopt;
    return KitLimits{int(*priority), int(*nice), *rtTime};
}

bool ThisSystem::askKit(const char* method, const QVariant& value) {
    QDBusMessage call = QDBusMessage::createMethodCall(KitService, KitPath, KitService,
                                                       QString::fromLatin1(method));
    // RealtimeKit runs in another process, so the thread to raise is named by its kernel id, sent
    // as an unsigned 64-bit number.
    call << QVariant::fromValue(qulonglong(gettid())) << value;
    return QDBusConnection(FConnection).call(call, QDBus::Block, 1000).type() ==
           QDBusMessage::ReplyMessage;
}

bool ThisSystem::kitRealtime(int priority, const KitLimits& limits) {
    // The order matters: the CPU time limit must be in place before the request, and a failure
    // there skips the request.
    return connectBus() && holdRealtimeTime(limits.rtTimeUSecMax) &&
           askKit("MakeThreadRealtime", QVariant::fromValue(uint(priority)));
}

bool ThisSystem::kitNice(int nice) {
    return connectBus() && resetOnFork() &&
           askKit("MakeThreadHighPriority", QVariant::fromValue(int(nice)));
}

RaisedPriority raiseToMultimediaPriority(PrioritySystem& system) {
    if (system.setRealtime(kCaptureRealtimePriority))
        return RaisedPriority::Realtime;
    // Without privileges the process may take real time up to its RLIMIT_RTPRIO.
    const int64_t rtprio = system.softLimit(PrioritySystem::Limit::RealtimePriority);
    // Reached only when the full priority was refused. With that priority at 2, only a limit of 1
    // leads to a second try; 0 and -1 are passed over.
    if (rtprio >= 1 && rtprio < kCaptureRealtimePriority && system.setRealtime(int(rtprio)))
        return RaisedPriority::Realtime;
    const std::optional<PrioritySystem::KitLimits> kit = system.kitLimits();
    // Asks for no more than RealtimeKit grants: a maximum of 1 gives 1, a maximum of 20 gives 2.
    if (kit && kit->maxRealtimePriority >= 1 &&
        system.kitRealtime(std::min(kCaptureRealtimePriority, kit->maxRealtimePriority), *kit))
        return RaisedPriority::RealtimeKit;
    if (system.setNice(kCaptureNice))
        return RaisedPriority::Nice;
    // RLIMIT_NICE n lets the process lower a nice value down to 20 - n.
    const int64_t niceLimit = system.softLimit(PrioritySystem::Limit::Nice);
    // A limit of 25 allows 20 - 25 = -5, which is tried. A limit of 30 allows -10, which was just
    // refused, and 20 or less allows nothing below 0.
    if (niceLimit > 20 && 20 - niceLimit > kCaptureNice && system.setNice(int(20 - niceLimit)))
        return RaisedPriority::Nice;
    // The higher of the two values is asked for: a minimum of -15 gives -10, a minimum of -5 gives
    // -5.
    if (kit && kit->minNiceLevel < 0 && system.kitNice(std::max(kCaptureNice, kit->minNiceLevel)))
        return RaisedPriority::RealtimeKitNice;
    return RaisedPriority::Normal;
}

RaisedPriority raiseToMultimediaPriority() {
    ThisSystem system;
    return raiseToMultimediaPriority(system);
}

bool lowerToBackgroundPriority() {
    // On Linux a thread's nice value is its own, addressed by its thread id.
    const auto thread = id_t(gettid());
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure from it.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0)
        return false;
    // The lowest priority Linux has: nice 0 drops to 10, while 12 would reach 22 and is held at
    // 19.
    constexpr int kLowest = 19;
    return setpriority(PRIO_PROCESS, thread, std::min(current + kBackgroundNiceSteps, kLowest)) ==
           0;
}

} // namespace platform::system
