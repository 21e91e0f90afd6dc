/*
 * Talks to the X server through XCB to list, measure, place, activate, hide and show windows. The
 * exported functions build a Display on the stack, return an empty or false result when ok() is
 * false, and drop the connection on return, so no state passes from one call to the next. Listing
 * sends what candidates() finds through viewable(), skipped(), resizable() and titleOf(). XCB
 * buffers requests and closing the connection does not send them, so functions that change a
 * window finish with a flush, a checked request or a round trip.
 */
#include "platform/capture/Windows.h"

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace platform::capture {

namespace {

// XCB allocates a reply with malloc and leaves it to the caller to free. A failed request gives a
// null reply, which is held here as an empty pointer, so callers test it before use.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T> Reply<T> reply(T* raw) {
    return Reply<T>(raw, &std::free);
}

constexpr int MaxTitle = 259;
// Bits of the first word of WM_NORMAL_HINTS, 1 << 4 and 1 << 5, which say that the minimum and the
// maximum size are filled in.
constexpr std::uint32_t MinSizeFlag = 16, MaxSizeFlag = 32;
// The source indication of an EWMH request; 2 stands for a pager or another tool that acts
// directly for the user.
constexpr std::uint32_t SourcePager = 2;
constexpr std::uint32_t IconicState = 3;

// One connection and its root window for the length of a call.
class Display {
public:
    explicit Display(const char* name) : connection_(xcb_connect(name, &screenNumber_)) {
        // xcb_connect returns an object even when it fails, so failure shows only here. root_ then
        // stays 0, which is what ok() tests, and the destructor still has to release the object.
        if (xcb_connection_has_error(connection_))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        // For display ":0.1" the screen number is 1 and the iterator steps once. If the screens
        // run out first, rem is 0 and root_ stays unset.
        for (int i = 0; i < screenNumber_ && it.rem; ++i)
            xcb_screen_next(&it);
        if (it.rem)
            root_ = it.data->root;
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool ok() const { return root_ != 0; }
    xcb_connection_t* c() const { return connection_; }
    xcb_window_t root() const { return root_; }
    int screenNumber() const { return screenNumber_; }

    xcb_atom_t atom(const char* name) const {
        auto r = reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, false, uint16_t(strlen(name)), name),
            nullptr));
        // The lookup creates an atom that does not exist yet, so XCB_ATOM_NONE means that the
        // request itself failed.
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The 32-bit items (or bytes, for 8-bit properties) of a property.
    Reply<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t name,
                                             xcb_atom_t type = XCB_ATOM_ANY) const {
        // The length is counted in 32-bit units, so at most 16384 bytes come back and a longer
        // property is cut there.
        return reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, false, window, name, type, 0, 4096),
            nullptr));
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* name) const {
        auto r = property(window, atom(name));
        std::vector<std::uint32_t> items;
        // A property the window does not have gives a reply with format 0, so this test covers it
        // as well as one of the wrong kind.
        if (!r || r->format != 32)
            return items;
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
        // The length is in bytes: 12 bytes make 3 items. They are copied, as the reply is freed on
        // return.
        items.assign(data, data + xcb_get_property_value_length(r.get()) / 4);
        return items;
    }

    QString text(xcb_window_t window, const char* name) const {
        auto r = property(window, atom(name));
        if (!r || r->format != 8)
            return {};
        const char* data = static_cast<const char*>(xcb_get_property_value(r.get()));
        return QString::fromUtf8(data, xcb_get_property_value_length(r.get()));
    }

    void sendToRoot(xcb_window_t window, xcb_atom_t type,
                    std::initializer_list<std::uint32_t> data) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        int i = 0;
        // The message has room for five items, so `data` must not hold more; those not given stay
        // 0 from the event's initializer.
        for (std::uint32_t value : data)
            event.data.data32[i++] = value;
        // The event goes to the root window with both substructure masks because a window manager
        // selects these there; event.window names the window that is meant.
        xcb_send_event(connection_, false, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    // A round trip: the server has taken every request made before it.
    void sync() const {
        // The server handles a connection's requests in order, so the answer to this harmless
        // question comes after the effect of the earlier ones. Waiting for it also sends out
        // whatever was still buffered.
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    // Must stay declared before connection_: members are initialized in this order, and
    // xcb_connect writes the screen number while connection_ is being set. The other way round,
    // the 0 would overwrite it.
    int screenNumber_ = 0;
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

std::vector<xcb_window_t> candidates(const Display& d) {
    // A missing, an unreadable and an empty list look the same here, and each leads to the query
    // of the root's children.
    std::vector<std::uint32_t> managed = d.cardinals(d.root(), "_NET_CLIENT_LIST");
    if (!managed.empty())
        return managed;
    // Without a window manager every top-level window is a candidate.
    auto tree = reply(xcb_query_tree_reply(d.c(), xcb_query_tree(d.c(), d.root()), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // The array lies inside the reply, so it is copied into the vector before `tree` frees it.
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

bool viewable(const Display& d, xcb_window_t window) {
    auto attributes = reply(
        xcb_get_window_attributes_reply(d.c(), xcb_get_window_attributes(d.c(), window), nullptr));
    // Viewable means that the window and its ancestors are mapped. Override-redirect windows, such
    // as menus and tooltips, are the ones a window manager leaves alone.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
           !attributes->override_redirect;
}

bool hasAny(const std::vector<std::uint32_t>& items, std::initializer_list<xcb_atom_t> atoms) {
    for (std::uint32_t item : items)
        for (xcb_atom_t atom : atoms)
            if (item == atom)
                return true;
    return false;
}

bool skipped(const Display& d, xcb_window_t window) {
    // A window that sets neither property gives empty lists and is therefore kept.
    if (hasAny(d.cardinals(window, "_NET_WM_STATE"), {d.atom("_NET_WM_STATE_HIDDEN")}))
        return true;
    return hasAny(d.cardinals(window, "_NET_WM_WINDOW_TYPE"),
                  {d.atom("_NET_WM_WINDOW_TYPE_DOCK"), d.atom("_NET_WM_WINDOW_TYPE_DESKTOP")});
}

bool resizable(const Display& d, xcb_window_t window) {
    auto r = d.property(window, XCB_ATOM_WM_NORMAL_HINTS);
    // Word 0 holds the flags, words 5 and 6 the minimum and 7 and 8 the maximum width and height,
    // so nine words must be there. Missing or shorter hints fix nothing, and the window counts as
    // resizable.
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 9 * 4)
        return true;
    const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    const bool bounded = (hints[0] & MinSizeFlag) && (hints[0] & MaxSizeFlag);
    // A minimum and maximum of 400 x 300 fix the size; with a maximum of 400 x 600 the height is
    // still free and the window is resizable.
    return !(bounded && hints[5] == hints[7] && hints[6] == hints[8]);
}

QString titleOf(const Display& d, xcb_window_t window) {
    QString title = d.text(window, "_NET_WM_NAME");
    if (title.isEmpty())
        title = d.text(window, "WM_NAME");
    // A title made of blanks ends up empty here, which makes listAppWindows drop the window.
    return title.left(MaxTitle).trimmed();
}

std::vector<std::uint32_t> frameExtents(const Display& d, xcb_window_t window) {
    std::vector<std::uint32_t> extents = d.cardinals(window, "_NET_FRAME_EXTENTS");
    // Callers index four items without a check, so anything else becomes zeros, the same as a
    // window without a frame.
    if (extents.size() != 4)
        extents.assign(4, 0);
    return extents; // left, right, top, bottom
}

// The window's rectangle in root coordinates.
std::optional<QRect> rectOf(const Display& d, xcb_window_t window) {
    auto geometry = reply(xcb_get_geometry_reply(d.c(), xcb_get_geometry(d.c(), window), nullptr));
    if (!geometry)
        return std::nullopt;
    // The geometry's own x and y are relative to the parent, which may be the window manager's
    // frame. Translating the window's corner 0,0 to the root gives the position on the screen.
    auto origin = reply(xcb_translate_coordinates_reply(
        d.c(), xcb_translate_coordinates(d.c(), window, d.root(), 0, 0), nullptr));
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// The top-most ancestor of `window` below the root: the window manager's frame, or the window.
xcb_window_t topLevelOf(const Display& d, xcb_window_t window) {
    xcb_window_t top = window;
    for (;;) {
        auto tree = reply(xcb_query_tree_reply(d.c(), xcb_query_tree(d.c(), top), nullptr));
        // With a client inside a frame, the first pass moves up to the frame and the second finds
        // the root as its parent and returns the frame. A failed query ends the walk at the last
        // window reached.
        if (!tree || tree->parent == d.root() || tree->parent == XCB_WINDOW_NONE)
            return top;
        top = tree->parent;
    }
}

// The window's bounding shape in window coordinates, as the server keeps it (a window without
// a shape of its own reports its rectangle).
QRegion shapeOf(const Display& d, xcb_window_t window) {
    QRegion shape;
    auto r = reply(xcb_shape_get_rectangles_reply(
        d.c(), xcb_shape_get_rectangles(d.c(), window, XCB_SHAPE_SK_BOUNDING), nullptr));
    // An empty region thus stands for a failed request as well as for an empty shape.
    if (!r)
        return shape;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r.get()); ++i)
        shape += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    return shape;
}

} // namespace

std::vector<AppWindow> listAppWindows(const std::vector<std::uint32_t>& skip, const char* display) {
    Display d(display);
    std::vector<AppWindow> windows;
    if (!d.ok())
        return windows;
    for (xcb_window_t window : candidates(d)) {
        if (std::find(skip.begin(), skip.end(), window) != skip.end())
            continue;
        // The tests stop at the first that settles the matter. viewable() costs one round trip and
        // the others several, so it comes first.
        if (!viewable(d, window) || skipped(d, window) || !resizable(d, window))
            continue;
        const QString title = titleOf(d, window);
        if (!title.isEmpty())
            windows.push_back({window, title});
    }
    return windows;
}

std::optional<QRect> windowRect(std::uint32_t window, const char* display) {
    Display d(display);
    return d.ok() ? rectOf(d, window) : std::nullopt;
}

std::optional<QRect> visibleWindowRect(std::uint32_t window, const char* display) {
    Display d(display);
    if (!d.ok())
        return std::nullopt;
    const std::optional<QRect> own = rectOf(d, window);
    if (!own)
        return std::nullopt;
    const std::vector<std::uint32_t> e = frameExtents(d, window);
    // With left, right, top and bottom extents of 4, 4, 30 and 4, a window at 100,130 of 800 x 600
    // gives 96,100 and 808 x 634.
    return own->adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
}

bool setVisibleWindowRect(std::uint32_t window, const QRect& rect, const char* display) {
    Display d(display);
    if (!d.ok())
        return false;
    const std::vector<std::uint32_t> e = frameExtents(d, window);
    // Takes off what visibleWindowRect adds: 96,100 and 808 x 634 with extents 4, 4, 30 and 4 ask
    // for 100,130 and 800 x 600. The size is held at 1 or more because X refuses a width or height
    // of 0.
    const std::uint32_t values[] = {std::uint32_t(rect.x() + int(e[0])),
                                    std::uint32_t(rect.y() + int(e[2])),
                                    std::uint32_t(std::max(1, rect.width() - int(e[0] + e[1]))),
                                    std::uint32_t(std::max(1, rect.height() - int(e[2] + e[3])))};
    const xcb_void_cookie_t cookie =
        xcb_configure_window_checked(d.c(), window,
                                     XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                     values);
    // Waits for the server's verdict; no error means the request was valid. A window manager that
    // intercepts it may still choose another place or size.
    auto error = reply(xcb_request_check(d.c(), cookie));
    return !error;
}

void activateWindow(std::uint32_t window, const char* display) {
    Display d(display);
    if (!d.ok())
        return;
    // Mapping and raising go to the server directly, so they need no EWMH support; the message
    // after them asks for the focus. Its last item, 0, names no currently active window of the
    // sender, and sending it flushes the requests before it.
    xcb_map_window(d.c(), window);
    const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(d.c(), window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    d.sendToRoot(window, d.atom("_NET_ACTIVE_WINDOW"), {SourcePager, XCB_CURRENT_TIME, 0});
}

void iconifyWindow(std::uint32_t window, const char* display) {
    Display d(display);
    if (d.ok())
        d.sendToRoot(window, d.atom("WM_CHANGE_STATE"), {IconicState});
}

void withdrawWindow(std::uint32_t window, const char* display) {
    Display d(display);
    if (!d.ok())
        return;
    xcb_unmap_window(d.c(), window);
    // The server reports no unmapping for a window that was already unmapped, as an iconified one
    // is. This hand-made event tells the window manager in that case too.
    xcb_unmap_notify_event_t event{};
    event.response_type = XCB_UNMAP_NOTIFY;
    event.event = d.root();
    event.window = window;
    xcb_send_event(d.c(), false, d.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    d.sync();
}

void mapWindow(std::uint32_t window, const char* display) {
    Display d(display);
    if (!d.ok())
        return;
    xcb_map_window(d.c(), window);
    // Nothing else here sends the buffered map request before the connection closes.
    d.sync();
}

bool windowShown(std::uint32_t window, const char* display) {
    Display d(display);
    if (!d.ok())
        return false;
    const xcb_window_t top = topLevelOf(d, window);
    const auto mapped = [&d](xcb_window_t w) {
        auto attributes = reply(
            xcb_get_window_attributes_reply(d.c(), xcb_get_window_attributes(d.c(), w), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    // Without a frame `top` is the window itself, and asking again would repeat the first answer.
    return mapped(window) || (top != window && mapped(top));
}

bool frameShowsBeyondShape(std::uint32_t window, const char* display) {
    Display d(display);
    if (!d.ok())
        return false;
    const xcb_window_t top = topLevelOf(d, window);
    if (top == window)
        return false;
    auto at = reply(xcb_translate_coordinates_reply(
        d.c(), xcb_translate_coordinates(d.c(), window, top, 0, 0), nullptr));
    auto geometry = reply(xcb_get_geometry_reply(d.c(), xcb_get_geometry(d.c(), window), nullptr));
    if (!at || !geometry)
        return false;
    // Within the window's own rectangle the frame may show only what the window's shape does;
    // the frame's title bar and borders outside it are the window manager's own.
    const QPoint offset(at->dst_x, at->dst_y);
    // The comparison is made in the frame's coordinates. For a client of 800 x 600 at 4,30 in its
    // frame, `own` is 4,30 800 x 600, which cuts title bar and borders off the frame's shape, and
    // the window's shape is moved by 4,30 before it is subtracted.
    const QRect own(offset, QSize(geometry->width, geometry->height));
    const QRegion frame = shapeOf(d, top).intersected(own);
    return !(frame - shapeOf(d, window).translated(offset)).isEmpty();
}

bool compositingManagerRunning(const char* display) {
    Display d(display);
    if (!d.ok())
        return false;
    // The selection is named per screen: screen 0 gives _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(d.screenNumber());
    const xcb_atom_t selection = d.atom(name.constData());
    auto owner = reply(
        xcb_get_selection_owner_reply(d.c(), xcb_get_selection_owner(d.c(), selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

QRegion windowShape(std::uint32_t window, const char* display) {
    Display d(display);
    return d.ok() ? shapeOf(d, window) : QRegion();
}

} // namespace platform::capture
