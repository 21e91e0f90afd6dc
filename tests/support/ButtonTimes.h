// The display's times of button events, for the tests and probes that click with XTest and tell
// the cursor worker which clicks to forget.
#pragma once

#include "platform/capture/Pointer.h"

#include <cstdint>

// The times come as the cursor worker takes them: from XInput2 raw events on the root, which
// every client that asks has, whatever window lies under the pointer. The core button events
// on the root come to no one while another program's window under the pointer takes them (the
// windows of other tests on a shared display), and to one client only.
class ButtonTimes {
public:
    // `display` names the X display (null: $DISPLAY).
    explicit ButtonTimes(const char* display = nullptr) : Watcher(display) {}

    bool Ready() const { return Watcher.ready(); }
    // The time of the latest button transition with `flag` (platform::capture::LeftDown, ...)
    // among those since the last call (0 when none came). A transition another client made is
    // among them once that client's round trip after it returned: the server sends its events
    // before the answer to a request made later.
    uint32_t Latest(uint32_t flag) {
        Watcher.position();
        uint32_t time = 0;
        for (const platform::capture::PointerButton& button : Watcher.wait(0).buttons)
            if (button.flag == flag)
                time = button.time;
        return time;
    }

private:
    platform::capture::PointerWatcher Watcher;
};
