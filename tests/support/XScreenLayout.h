#pragma once
// Lays out a test's own X server: RandR monitors over parts of the root (one of them primary)
// and plain coloured windows, so a test knows what each monitor shows. The windows live as long
// as the layout.

#include <QByteArray>
#include <QRect>
#include <QRgb>
#include <cstdlib>
#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

class XScreenLayout {
public:
    explicit XScreenLayout(const QByteArray& display) {
        Conn = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(Conn))
            return;
        Root = xcb_setup_roots_iterator(xcb_get_setup(Conn)).data;
        free(xcb_randr_query_version_reply(Conn, xcb_randr_query_version(Conn, 1, 5), nullptr));
    }
    ~XScreenLayout() { xcb_disconnect(Conn); }
    XScreenLayout(const XScreenLayout&) = delete;
    XScreenLayout& operator=(const XScreenLayout&) = delete;

    bool Ok() const { return Root != nullptr; }

    // Adds (or replaces) the monitor `name` over `area` of the root; a primary one takes the
    // primary mark from every other monitor. False when the server refused it.
    bool SetMonitor(const QByteArray& name, const QRect& area, bool primary) {
        auto* atom = xcb_intern_atom_reply(
            Conn, xcb_intern_atom(Conn, 0, uint16_t(name.size()), name.constData()), nullptr);
        if (!atom)
            return false;
        xcb_randr_monitor_info_t info{};
        info.name = atom->atom;
        free(atom);
        info.primary = primary ? 1 : 0;
        info.x = int16_t(area.x());
        info.y = int16_t(area.y());
        info.width = uint16_t(area.width());
        info.height = uint16_t(area.height());
        // About 96 pixels per inch.
        info.width_in_millimeters = uint32_t(area.width() * 254 / 960);
        info.height_in_millimeters = uint32_t(area.height() * 254 / 960);
        return Accepted(SendSetMonitor(info));
    }

    // A window of one colour over `area` of the root, above everything mapped before it.
    void Paint(const QRect& area, QRgb colour) {
        const xcb_window_t window = xcb_generate_id(Conn);
        const uint32_t values[] = {colour & 0xFFFFFFu, 1u};
        xcb_create_window(Conn, XCB_COPY_FROM_PARENT, window, Root->root, int16_t(area.x()),
                          int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, Root->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(Conn, window);
        // A round trip: the server has painted the window once the reply comes.
        free(xcb_get_input_focus_reply(Conn, xcb_get_input_focus(Conn), nullptr));
    }

private:
    bool Accepted(xcb_void_cookie_t cookie) {
        xcb_generic_error_t* error = xcb_request_check(Conn, cookie);
        free(error);
        return error == nullptr;
    }

    // The library's own SetMonitor call leaves bytes of the request unset in some versions, and
    // the server then drops the connection: the same request is written out here.
    xcb_void_cookie_t SendSetMonitor(const xcb_randr_monitor_info_t& info) {
        const xcb_protocol_request_t request = {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
        xcb_randr_set_monitor_request_t head{};
        head.window = Root->root;
        // Two slots before the request's parts belong to the library.
        iovec parts[4] = {};
        parts[2] = {&head, sizeof head};
        parts[3] = {const_cast<xcb_randr_monitor_info_t*>(&info), sizeof info};
        return {xcb_send_request(Conn, XCB_REQUEST_CHECKED, parts + 2, &request)};
    }

    xcb_connection_t* Conn = nullptr;
    const xcb_screen_t* Root = nullptr;
};
