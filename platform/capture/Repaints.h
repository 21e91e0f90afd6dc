#pragma once
// What the X server repainted on the screen since a moment: the DAMAGE extension's report of
// the root window, which covers every window drawn into the screen and what a compositing
// manager paints there. A window's change (a new shape, an unmap, a move) shows on the screen
// only once what was beneath it is painted again: by the server at once where the root's
// background shows, by the window beneath once it takes its expose, by a compositing manager
// once it gets to it, which a busy machine can hold back for seconds. Opens its own connection.

#include <QRegion>
#include <memory>

namespace platform::capture {

class Repaints {
public:
    // Starts watching: the server has taken the watch when the constructor returns, so every
    // change asked for after it is seen.
    explicit Repaints(const char* display = nullptr);
    ~Repaints();
    Repaints(const Repaints&) = delete;
    Repaints& operator=(const Repaints&) = delete;

    // Whether every pixel of `region` (root coordinates) was painted since the watch began.
    // True when there is nothing to watch with (no display, no DAMAGE): nobody waits for it.
    bool cover(const QRegion& region);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace platform::capture
