// The System V shared-memory segments of this process, for tests of the screen grabs that the
// X server writes into them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// The segments this process made that still exist (attached somewhere); -1 when the system's
// table cannot be read.
inline int SegmentsOfThisProcess() {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    if (!std::getline(table, line)) // the heading
        return -1;
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0, perms = 0, size = 0, creator = 0;
        if (fields >> key >> id >> perms >> size >> creator && creator == long(getpid()))
            ++count;
    }
    return count;
}
