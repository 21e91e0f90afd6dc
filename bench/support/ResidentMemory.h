// The process's resident memory as /proc/self/status reports it, for benchmarks that report
// their peak memory.
#pragma once

#include <fstream>
#include <malloc.h>
#include <string>

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in megabytes.
inline double StatusMB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024.0;
    return 0;
}

// Resets the resident high-water mark to what is resident now and returns that, so that each
// run reports its own peak above it. Memory freed before (building the fixture) is handed back
// first, or the run would reuse it unseen.
inline double ResetPeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusMB("VmRSS:");
}
