#pragma once
// Other applications' windows and the shape of our own, over the window manager's EWMH
// properties and the SHAPE extension: the list of application windows with their titles, the
// visible rectangle (frame included) of one, activating, moving and sizing it, whether a
// compositing manager runs, and the bounding shape of a window as the server holds it. Each call
// opens its own connection.

#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::capture {

struct AppWindow {
    std::uint32_t id = 0;
    QString title;
};

// The window manager's client windows that are viewable, not hidden, not dock or desktop
// windows, not in `skip`, resizable (their size hints do not fix the size) and carry a
// non-empty title (cut to 259 characters, trimmed); in the window manager's order.
std::vector<AppWindow> listAppWindows(const std::vector<std::uint32_t>& skip = {},
                                      const char* display = nullptr);

// The window's own rectangle in root coordinates, as the server holds it now; unset when the
// window is gone.
std::optional<QRect> windowRect(std::uint32_t window, const char* display = nullptr);
// The window's rectangle in root coordinates grown by its frame extents; unset when the
// window is gone.
std::optional<QRect> visibleWindowRect(std::uint32_t window, const char* display = nullptr);
// Moves and sizes the window so that its frame covers `rect`; false when it is gone.
bool setVisibleWindowRect(std::uint32_t window, const QRect& rect, const char* display = nullptr);
// Maps (restores) the window and asks the window manager to make it the active window.
void activateWindow(std::uint32_t window, const char* display = nullptr);

// Asks the window manager to iconify the window (ICCCM WM_CHANGE_STATE).
void iconifyWindow(std::uint32_t window, const char* display = nullptr);

// Takes the window off the screen without a window manager's help: unmaps it and tells a window
// manager, if one runs, that it is withdrawn (ICCCM's synthetic UnmapNotify). The server has
// taken the unmap when the call returns.
void withdrawWindow(std::uint32_t window, const char* display = nullptr);
// Maps a withdrawn window again; a mapped window stays as it is.
void mapWindow(std::uint32_t window, const char* display = nullptr);

// Whether the window shows on the screen: it is viewable, or the window manager's frame around
// it still is (a window the program unmapped or iconified is gone only once its frame went too).
bool windowShown(std::uint32_t window, const char* display = nullptr);

// Whether the window manager's frame around the window shows, within the window's rectangle,
// more than the window's own shape: a frame takes a new shape of its window only once the
// window manager has got to it, and until then still shows what the window no longer does.
// False for a window without a frame.
bool frameShowsBeyondShape(std::uint32_t window, const char* display = nullptr);
// Whether a compositing manager owns the screen's compositing selection.
bool compositingManagerRunning(const char* display = nullptr);

// The window's bounding shape in window coordinates, as the server keeps it.
QRegion windowShape(std::uint32_t window, const char* display = nullptr);

} // namespace platform::capture
