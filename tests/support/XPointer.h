// A hand on the pointer of the display the process draws on, through the XTest extension: its
// presses, moves and releases reach the program through the server, as a user's do, window
// manager and all.
#pragma once

#include <QPoint>
#include <QTest>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <sys/types.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace xpointer {

constexpr int WaitMs = 20000;

// Presses the left button at `from`, moves to `to` in steps and releases it, as a hand would.
inline void drag(QPoint from, QPoint to) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto moveTo = [&](QPoint p) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(p.x()),
                            int16_t(p.y()), 0);
    };
    moveTo(from);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    constexpr int Steps = 6;
    for (int i = 1; i <= Steps; ++i)
        moveTo(from + (to - from) * i / Steps);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// Presses and releases `button` at `at` `times` times as fast as XTest can: the release reaches
// the server before the program has seen the press. No times: only moves the pointer there.
inline void click(QPoint at, int button, int times = 1) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x()),
                        int16_t(at.y()), 0);
    for (int i = 0; i < times; ++i) {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// The server holds no button down: it delivered every press and release it held back while a
// window manager had the pointer.
inline bool buttonsUp() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    constexpr uint16_t Buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                 XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    const bool up = pointer && !(pointer->mask & Buttons);
    free(pointer);
    xcb_disconnect(c);
    return up;
}

struct Click {
    int button, times;
};
// A quick left click, a right click and a double click.
constexpr Click EveryClick[] = {{1, 1}, {3, 1}, {1, 2}};

// Clicks `at` each of `clicks`, each while the window manager (process `manager`) is stopped, as
// a busy machine keeps it from the press it takes first: the pointer moved to `away` at once,
// the server hands the release over only once the manager goes on, with the place the pointer
// then is at. Then drags from `at` by `by`, once the server holds no button: a drag that began
// while the pointer was still held would come over as all at its end.
inline void clickAwayThenDrag(QPoint at, QPoint away, QPoint by, pid_t manager,
                              std::span<const Click> clicks = EveryClick) {
    for (const Click& c : clicks) {
        kill(manager, SIGSTOP);
        click(at, c.button, c.times);
        click(away, 1, 0);
        kill(manager, SIGCONT);
        if (!QTest::qWaitFor(buttonsUp, WaitMs))
            std::fprintf(stderr, "the server still holds a button of the click\n");
    }
    drag(at, at + by);
    if (!QTest::qWaitFor(buttonsUp, WaitMs))
        std::fprintf(stderr, "the server still holds the button of the drag\n");
}

} // namespace xpointer
