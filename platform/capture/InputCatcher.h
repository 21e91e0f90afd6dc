#pragma once
// A window that takes the pointer over a rectangle of the screen and shows nothing (an X
// input-only window). A window of the program whose visible shape is smaller than the area where
// it must take presses (the drawing layer without a compositing manager shows only what was
// drawn) puts a catcher of its own size directly below itself: presses beside the drawn pixels
// reach the catcher instead of the windows underneath. It keeps its own connection, watched on
// the thread that made it.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform::capture {

struct CaughtPointer {
    enum Kind { Press, Move, Release } kind = Move;
    QPoint pos;     // in the catcher's (and so its owner's) coordinates
    int button = 0; // X button number of a press or release: 1 left, 2 middle, 3 right
};

class InputCatcher {
public:
    explicit InputCatcher(const char* display = nullptr);
    ~InputCatcher();
    InputCatcher(const InputCatcher&) = delete;
    InputCatcher& operator=(const InputCatcher&) = delete;

    bool ok() const;
    // Covers `rect` (root coordinates) directly below `owner`'s top-level frame and shows.
    void placeBelow(std::uint32_t owner, const QRect& rect);
    void hide();
    bool shown() const { return mapped; }
    std::uint32_t window() const { return id; }

    // Called on the making thread for every press, move and release over the catcher (and
    // for the moves and the release of a drag that began on it, wherever they go).
    std::function<void(const CaughtPointer&)> onPointer;

private:
    void readEvents();

    struct Connection;
    std::unique_ptr<Connection> conn;
    std::unique_ptr<QSocketNotifier> notifier;
    std::uint32_t id = 0;
    bool mapped = false;
};

} // namespace platform::capture
