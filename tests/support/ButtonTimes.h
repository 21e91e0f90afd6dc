// The display's times of button events, for the tests and probes that click with XTest and tell
// the cursor worker which clicks to forget.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

// The time of the latest button event of `type` (XCB_BUTTON_PRESS or XCB_BUTTON_RELEASE) among
// those that came to `conn` (0 when none came), the others dropped. A client that selected the
// root's button events has the event of a transition it made among them once a round trip after
// it returned.
inline uint32_t LatestButtonTime(xcb_connection_t* conn, uint8_t type) {
    uint32_t time = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
        if ((event->response_type & 0x7F) == type)
            time = reinterpret_cast<xcb_button_press_event_t*>(event)->time;
        free(event);
    }
    return time;
}
