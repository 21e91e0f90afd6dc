#pragma once
// A window of another client than the program under test, on the X server of $DISPLAY.

#include <QElapsedTimer>
#include <QRect>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

// A plain window of another client, with a title, mapped at `rect`. Its background is the
// server's white: the server itself paints what comes to light of it, without a client's turn.
class ForeignWindow {
public:
    ForeignWindow(const QRect& rect, const char* title) : c(xcb_connect(nullptr, nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        id = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel,
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, int16_t(rect.x()),
                          int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(strlen(title)), title);
        xcb_map_window(c, id);
        xcb_flush(c);
        xcb_aux_sync();
    }
    ~ForeignWindow() {
        xcb_destroy_window(c, id);
        xcb_disconnect(c);
    }
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    QRect geometry() {
        xcb_aux_sync();
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        const QRect r(g->x, g->y, g->width, g->height);
        free(g);
        return r;
    }
    // True once a button press reached the window within `ms`.
    bool pressed(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                const bool press = (e->response_type & 0x7f) == XCB_BUTTON_PRESS;
                free(e);
                if (press)
                    return true;
            }
            QTest::qWait(10);
        }
        return false;
    }

    xcb_connection_t* c;
    xcb_window_t id;
};
