// The System V shared-memory segments of this process, for tests of the screen grabs that the
// X server writes into them.
#pragma once

#include <fstream>
#include <string>

// The segments attached in this process now (a segment is gone from here the moment it is let
// go, whenever the X server lets go of it too); -1 when the process's map cannot be read.
inline int SegmentsOfThisProcess() {
    std::ifstream maps("/proc/self/maps");
    if (!maps)
        return -1;
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.find(" /SYSV") != std::string::npos)
            ++count;
    return count;
}
