// Still WebP pictures written by the program's own writer (the WebP encoder's still mode), as
// the program installs it at start-up, for as long as the scope lives.
#pragma once

#include "media/URStillWebP.h"
#include "platform/imaging/ImageFile.h"

class StillWebPScope {
public:
    StillWebPScope() : before_(platform::imaging::installStillWebPWriter(nullptr)) {
        InstallStillWebPWriter();
    }
    ~StillWebPScope() { platform::imaging::installStillWebPWriter(before_); }
    StillWebPScope(const StillWebPScope&) = delete;
    StillWebPScope& operator=(const StillWebPScope&) = delete;

private:
    platform::imaging::StillWebPWriter before_;
};
