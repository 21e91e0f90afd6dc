#include "platform/capture/Repaints.h"

#include <QRect>
#include <cstdlib>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace platform::capture {

struct Repaints::State {
    xcb_connection_t* conn = nullptr;
    std::uint8_t damageEvent = 0;
    bool watching = false;
    QRegion painted;

    explicit State(const char* display) {
        int screenNumber = 0;
        conn = xcb_connect(display, &screenNumber);
        if (xcb_connection_has_error(conn))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(conn, &xcb_damage_id);
        if (!it.rem || !extension || !extension->present)
            return;
        free(xcb_damage_query_version_reply(conn, xcb_damage_query_version(conn, 1, 1), nullptr));
        damageEvent = extension->first_event;
        // Delta rectangles: each report is what the damage gained, and from the clean start
        // below nothing clears it, so the reports add up to every pixel painted since. A new
        // damage starts as the whole root, reported at once: that report is none of the
        // watch's.
        const xcb_damage_damage_t damage = xcb_generate_id(conn);
        xcb_damage_create(conn, damage, it.data->root, XCB_DAMAGE_REPORT_LEVEL_DELTA_RECTANGLES);
        xcb_damage_subtract(conn, damage, XCB_NONE, XCB_NONE);
        free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(conn))
            free(event);
        watching = !xcb_connection_has_error(conn);
    }
    ~State() { xcb_disconnect(conn); }

    void takeReports() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            if ((event->response_type & 0x7F) == damageEvent + XCB_DAMAGE_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                painted +=
                    QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
            }
            free(event);
        }
        watching = !xcb_connection_has_error(conn);
    }
};

Repaints::Repaints(const char* display) : state(std::make_unique<State>(display)) {}

Repaints::~Repaints() = default;

bool Repaints::cover(const QRegion& region) {
    if (!state->watching)
        return true;
    state->takeReports();
    return !state->watching || (region - state->painted).isEmpty();
}

} // namespace platform::capture
