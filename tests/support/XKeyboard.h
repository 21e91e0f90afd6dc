// A client of an X server that finds the shown top-level windows and types into them through the
// XTest extension: the keys reach the program as a user's keys do, through the server.
#pragma once

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace xkeys {

constexpr std::uint32_t Alt = 0xffe9, Control = 0xffe3, Escape = 0xff1b, Return = 0xff0d;

} // namespace xkeys

class XKeyboard {
public:
    explicit XKeyboard(const QByteArray& display)
        : c(xcb_connect(display.constData(), nullptr)), symbols(xcb_key_symbols_alloc(c)) {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~XKeyboard() {
        xcb_key_symbols_free(symbols);
        xcb_disconnect(c);
    }
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    // The shown top-level windows, largest first (a main window, then a box in front of it).
    std::vector<xcb_window_t> Shown() {
        std::vector<std::pair<int, xcb_window_t>> found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (!tree)
            return {};
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                c, xcb_get_window_attributes(c, children[i]), nullptr);
            auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                !attributes->override_redirect)
                found.push_back({geometry->width * geometry->height, children[i]});
            free(attributes);
            free(geometry);
        }
        free(tree);
        std::sort(found.begin(), found.end(), std::greater<>());
        std::vector<xcb_window_t> windows;
        for (const auto& window : found)
            windows.push_back(window.second);
        return windows;
    }
    // The title a window shows (its WM_NAME).
    QByteArray Title(xcb_window_t window) {
        xcb_get_property_reply_t* name = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        if (!name)
            return {};
        const QByteArray title(static_cast<const char*>(xcb_get_property_value(name)),
                               xcb_get_property_value_length(name));
        free(name);
        return title;
    }
    // Gives `window` the keyboard as a window manager would, then presses the keys together and
    // lets them go in the reverse order.
    void Type(xcb_window_t window, std::initializer_list<std::uint32_t> keysyms) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        Sync();
        for (std::uint32_t keysym : keysyms)
            xcb_test_fake_input(c, XCB_KEY_PRESS, Code(keysym), XCB_CURRENT_TIME, root, 0, 0, 0);
        for (auto k = std::rbegin(keysyms); k != std::rend(keysyms); ++k)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, Code(*k), XCB_CURRENT_TIME, root, 0, 0, 0);
        Sync();
    }

private:
    xcb_keycode_t Code(std::uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        free(codes);
        return first;
    }
    void Sync() {
        xcb_flush(c);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    xcb_connection_t* c;
    xcb_key_symbols_t* symbols;
    xcb_window_t root = 0;
};
