/*
 * Runs an invisible X window that collects pointer events on a connection of its own. The
 * constructor creates the window unmapped; placing it moves it under the owner's top-level window
 * and maps it, and hiding unmaps it. Events are read when the socket notifier fires, and once more
 * from the event loop after each placing, then handed to the callback. If the connection fails,
 * the window id stays 0 and placing and hiding do nothing.
 */
#include "platform/capture/InputCatcher.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

namespace platform::capture {

namespace {

// The cursor font's crosshair and its mask.
constexpr std::uint16_t CrosshairGlyph = 34;

// xcb returns replies and events in malloc memory that the caller must free; a null reply is fine
// here.
template <class T> std::unique_ptr<T, decltype(&std::free)> owned(T* raw) {
    return {raw, &std::free};
}

} // namespace

struct InputCatcher::Connection {
    // xcb_connect does not return null on failure but a connection in an error state, which must
    // still be disconnected.
    explicit Connection(const char* display) : c(xcb_connect(display, nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    xcb_connection_t* c;
};

InputCatcher::InputCatcher(const char* display) : conn(std::make_unique<Connection>(display)) {
    xcb_connection_t* c = conn->c;
    if (xcb_connection_has_error(c))
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 6, "cursor");
    const xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_create_glyph_cursor(c, cursor, font, font, CrosshairGlyph, CrosshairGlyph + 1, 0, 0, 0,
                            0xFFFF, 0xFFFF, 0xFFFF);
    id = xcb_generate_id(c);
    // X reads the values in the order of their mask bits, lowest first, whatever the order the
    // flags are written in. Override-redirect keeps the window manager from framing or moving the
    // window.
    const std::uint32_t values[] = {1,
                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                        XCB_EVENT_MASK_BUTTON_MOTION,
                                    cursor};
    // An input-only window must have depth 0 and border 0, and X refuses a size of zero, hence 1 ×
    // 1 until it is placed.
    xcb_create_window(c, 0, id, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
    // The window keeps the cursor alive in the server; only the id is given up.
    xcb_free_cursor(c, cursor);
    xcb_close_font(c, font);
    xcb_flush(c);
    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this] { readEvents(); });
}

// Members go in reverse order of declaration, so the notifier stops watching the socket before the
// connection closes it.
InputCatcher::~InputCatcher() = default;

bool InputCatcher::ok() const {
    return id != 0 && !xcb_connection_has_error(conn->c);
}

void InputCatcher::placeBelow(std::uint32_t owner, const QRect& rect) {
    if (!ok())
        return;
    xcb_connection_t* c = conn->c;
    // The top-most ancestor below the root is the window manager's frame (or the owner).
    xcb_window_t top = owner;
    // Stacking works only between siblings, and the catcher is a child of the root, so the climb
    // stops at the ancestor whose parent is the root. For owner, frame, root it ends at the frame.
    // A failed query, as for a window that is gone, ends it where it stands.
    for (;;) {
        auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        top = tree->parent;
    }
    // Again in mask-bit order. Negative positions pass through as two's complement, and the size
    // is kept at 1 or more because X rejects zero.
    const std::uint32_t values[] = {std::uint32_t(rect.x()),
                                    std::uint32_t(rect.y()),
                                    std::uint32_t(std::max(1, rect.width())),
                                    std::uint32_t(std::max(1, rect.height())),
                                    top,
                                    XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_SIBLING |
                             XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_map_window(c, id);
    // A round trip, so that a press sent after this call finds the catcher in place.
    owned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    mapped = true;
    // Events the round trip read off the socket wake no notifier.
    QMetaObject::invokeMethod(
        notifier.get(), [this] { readEvents(); }, Qt::QueuedConnection);
}

void InputCatcher::hide() {
    if (!ok() || !mapped)
        return;
    xcb_unmap_window(conn->c, id);
    // The round trip makes sure the server has handled the unmapping before this returns.
    owned(xcb_get_input_focus_reply(conn->c, xcb_get_input_focus(conn->c), nullptr));
    mapped = false;
}

void InputCatcher::readEvents() {
    // One wake of the notifier may stand for several events, so the queue is read until it is
    // empty.
    while (xcb_generic_event_t* raw = xcb_poll_for_event(conn->c)) {
        auto event = owned(raw);
        CaughtPointer p;
        // The top bit only marks events sent by another client, so it is masked off.
        switch (raw->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(raw);
            p.kind = (raw->response_type & 0x7f) == XCB_BUTTON_PRESS ? CaughtPointer::Press
                                                                     : CaughtPointer::Release;
            p.pos = QPoint(b->event_x, b->event_y);
            p.button = b->detail;
            break;
        }
        // The kind stays at its default, Move, and the button at 0.
        case XCB_MOTION_NOTIFY: {
            const auto* m = reinterpret_cast<const xcb_motion_notify_event_t*>(raw);
            p.pos = QPoint(m->event_x, m->event_y);
            break;
        }
        // Continues the outer loop, so errors and other events are freed without reaching the
        // callback.
        default:
            continue;
        }
        if (onPointer)
            onPointer(p);
    }
}

} // namespace platform::capture
