#pragma once
// A window manager of the test's own on the X server of $DISPLAY, run a step at a time by the
// test: it takes a window in as reparenting managers do, into a frame of its own made at the
// screen's origin, and puts that frame at the window's place only when the test says so. In
// between, the window sits at the origin, as it does for a moment under a real manager; a
// client that asks the server where its window is then is told the origin. Like a real manager,
// it tells the window nothing when it puts the frame where the window already was.

#include <QElapsedTimer>
#include <QPoint>
#include <QThread>
#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

class HalfwayManager {
public:
    HalfwayManager() : c(xcb_connect(nullptr, nullptr)) {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const uint32_t mask =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));
        ok = !error; // another manager holds the redirection
        free(error);
    }
    ~HalfwayManager() { xcb_disconnect(c); } // the server hands the windows back to the root
    HalfwayManager(const HalfwayManager&) = delete;
    HalfwayManager& operator=(const HalfwayManager&) = delete;

    bool Ok() const { return ok; }

    // Handles the clients' requests until `done` holds, at most `ms`: a window of a client's
    // that asks to be shown is taken into a new frame and, unless `halfway`, put at its place
    // and shown. Returns whether `done` came to hold.
    template <class Done> bool Serve(Done done, bool halfway = false, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) {
            xcb_generic_event_t* e = xcb_poll_for_event(c);
            if (!e) {
                QThread::msleep(2);
                continue;
            }
            handle(e, halfway);
            free(e);
        }
        return done();
    }

    // Puts the frame held halfway at its window's place and shows both.
    void Place() {
        const uint32_t at[] = {uint32_t(place.x()), uint32_t(place.y())};
        xcb_configure_window(c, frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
        xcb_map_window(c, client);
        xcb_map_window(c, frame);
        sync();
    }

    // The window's parent as the server holds it: the root, a frame, or none once it is gone.
    uint32_t ParentOf(uint32_t window) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        const uint32_t parent = tree ? tree->parent : 0;
        free(tree);
        return parent;
    }
    uint32_t Root() const { return root; }

private:
    void sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    void handle(const xcb_generic_event_t* e, bool halfway) {
        switch (e->response_type & 0x7F) {
        case XCB_CONFIGURE_REQUEST: {
            const auto* r = reinterpret_cast<const xcb_configure_request_event_t*>(e);
            // The event holds the window's present values where the request left them.
            const uint32_t all = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                 XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
            const uint32_t values[] = {uint32_t(r->x), uint32_t(r->y), r->width, r->height};
            if (r->window != client || !frame) {
                xcb_configure_window(c, r->window, all, values);
                break;
            }
            place = {r->x, r->y};
            xcb_configure_window(c, frame, all, values);
            xcb_configure_window(c, client, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 values + 2);
            tellPlace(r->width, r->height);
            break;
        }
        case XCB_MAP_REQUEST:
            take(reinterpret_cast<const xcb_map_request_event_t*>(e)->window, halfway);
            break;
        case XCB_UNMAP_NOTIFY: {
            const auto* u = reinterpret_cast<const xcb_unmap_notify_event_t*>(e);
            if (u->window == client && frame)
                letGo();
            break;
        }
        default:
            break;
        }
        xcb_flush(c);
    }

    // Tells the window where it is, in root coordinates, as a manager does after a move.
    void tellPlace(uint16_t width, uint16_t height) {
        xcb_configure_notify_event_t notify{};
        notify.response_type = XCB_CONFIGURE_NOTIFY;
        notify.event = notify.window = client;
        notify.x = int16_t(place.x());
        notify.y = int16_t(place.y());
        notify.width = width;
        notify.height = height;
        xcb_send_event(c, false, client, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&notify));
    }

    // Reparents the window into a new frame at the origin, as big as the window.
    void take(uint32_t window, bool halfway) {
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        if (!g)
            return;
        client = window;
        place = {g->x, g->y};
        frame = xcb_generate_id(c);
        const uint32_t mask =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, root, 0, 0, g->width, g->height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        free(g);
        xcb_change_save_set(c, XCB_SET_MODE_INSERT, window);
        xcb_reparent_window(c, window, frame, 0, 0);
        sync();
        if (!halfway)
            Place();
    }

    // Hands a window its client withdrew back to the root, at the frame's place.
    void letGo() {
        xcb_reparent_window(c, client, root, int16_t(place.x()), int16_t(place.y()));
        xcb_change_save_set(c, XCB_SET_MODE_DELETE, client);
        xcb_destroy_window(c, frame);
        frame = client = 0;
        sync();
    }

    xcb_connection_t* c;
    uint32_t root = 0, client = 0, frame = 0;
    QPoint place;
    bool ok = false;
};
