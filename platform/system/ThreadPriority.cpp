#include "platform/system/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::system {

bool raiseToMultimediaPriority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR) + 1;
    return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
}

bool lowerToBackgroundPriority() {
    // On Linux a thread's nice value is its own, addressed by its thread id.
    const auto thread = id_t(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0)
        return false;
    constexpr int kLowest = 19;
    return setpriority(PRIO_PROCESS, thread, std::min(current + kBackgroundNiceSteps, kLowest)) ==
           0;
}

} // namespace platform::system
