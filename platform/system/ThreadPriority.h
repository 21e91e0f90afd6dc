#pragma once
// Scheduling of time-critical threads (screen, sound and cursor capture, audio playback) and of
// background work.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace platform::system {

// How a time-critical thread was raised above the user's ordinary work.
enum class RaisedPriority {
    Normal,          // nothing was granted: the thread keeps the normal priority
    Nice,            // a nice value below normal, within what the process may set itself
    RealtimeKitNice, // a nice value below normal, granted by RealtimeKit
    Realtime,        // round-robin real time, within what the process may set itself
    RealtimeKit,     // round-robin real time, granted by RealtimeKit
};

// The real-time priority a time-critical thread asks for: the lowest but one, above every
// ordinary thread and below the sound server's own (which asks for 5 by default).
constexpr int kCaptureRealtimePriority = 2;
// The nice value it asks for where real time is not granted.
constexpr int kCaptureNice = -10;

// What raising a thread asks of the system. Each call acts on the calling thread; a thread
// raised by any of them starts its own threads at the normal priority (SCHED_RESET_ON_FORK), so
// work such as encoding, which a time-critical thread hands on, never runs above the user's.
class PrioritySystem {
public:
    virtual ~PrioritySystem() = default;
    // Round-robin real time at `priority`, set by the process itself.
    virtual bool setRealtime(int priority) = 0;
    // The nice value `nice`, set by the process itself.
    virtual bool setNice(int nice) = 0;
    // The process's soft limits of what it may set itself without privileges.
    enum class Limit {
        RealtimePriority, // RLIMIT_RTPRIO: the highest real-time priority
        Nice,             // RLIMIT_NICE: n lets a nice value go down to 20 - n
    };
    // -1 for no limit.
    virtual int64_t softLimit(Limit limit) = 0;

    // RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus), as desktop sound servers
    // use it: the highest real-time priority and the lowest nice value it grants, or nothing
    // when it cannot be reached.
    struct KitLimits {
        int maxRealtimePriority = 0;
        int minNiceLevel = 0;
        int64_t rtTimeUSecMax = 0; // the CPU time a real-time thread may take without blocking
    };
    virtual std::optional<KitLimits> kitLimits() = 0;
    // Asks RealtimeKit for real time at `priority`; the process's RLIMIT_RTTIME is first held to
    // `limits.rtTimeUSecMax`, which RealtimeKit requires.
    virtual bool kitRealtime(int priority, const KitLimits& limits) = 0;
    // Asks RealtimeKit for the nice value `nice`.
    virtual bool kitNice(int nice) = 0;
};

// This system, through the calls above. RealtimeKit is asked over a connection of its own to
// the bus named by DBUS_SYSTEM_BUS_ADDRESS, else the system bus's usual socket.
class ThisSystem : public PrioritySystem {
public:
    ThisSystem();
    ~ThisSystem() override;
    ThisSystem(const ThisSystem&) = delete;
    ThisSystem& operator=(const ThisSystem&) = delete;

    bool setRealtime(int priority) override;
    bool setNice(int nice) override;
    int64_t softLimit(Limit limit) override;
    std::optional<KitLimits> kitLimits() override;
    bool kitRealtime(int priority, const KitLimits& limits) override;
    bool kitNice(int nice) override;

private:
    // Connects to the system bus once; false when it cannot be reached.
    bool connectBus();
    // Asks RealtimeKit's `method` for the calling thread and `value`; true when it granted it.
    bool askKit(const char* method, const QVariant& value);
    QString FConnection; // the connection's name, empty until one was made
};

// Raises the calling thread above the user's ordinary work as far as the system grants it:
// real time set by the process itself (RLIMIT_RTPRIO, or privileges), else real time granted by
// RealtimeKit, else a lower nice value set by the process itself (RLIMIT_NICE), else one granted
// by RealtimeKit; otherwise the thread keeps the normal priority. What it sets itself comes
// first: it needs no round trip, and it leaves the process's RLIMIT_RTTIME as it is.
RaisedPriority raiseToMultimediaPriority(PrioritySystem& system);
RaisedPriority raiseToMultimediaPriority();

// How much lower than the program's own threads background work runs, in nice steps: at 10, a
// thread gets about a tenth of the time a normal one gets while both want the processor.
constexpr int kBackgroundNiceSteps = 10;

// Lowers the calling thread (and the threads it starts afterwards, which inherit it) by
// kBackgroundNiceSteps, at most to the lowest priority: work that no picture or sound waits
// for, such as a recovery copy, then gives way to playback on a busy machine
// and still runs at full speed on an idle one. The drop cannot be undone without privileges,
// so only a thread of its own should call this. Returns whether the priority was set.
bool lowerToBackgroundPriority();

} // namespace platform::system
