#pragma once
// Leaves out the move Qt makes up to carry a button release the X server delivered away from
// where the pointer was at the event before it. A window manager that takes a press on a window
// first (to focus and raise it) holds the pointer still until it lets the press through; the
// server then delivers what it held back, and every event of it carries the place the pointer
// is at by then: the release of a quick click comes where the pointer went after the click. Qt
// carries a release's place by a move it makes up just before the release, the button still
// held, which every widget that drags on moves would take for the pointer's own: a click would
// move, size or draw to where the pointer went next. While a guard lives, that move reaches no
// object of the application; the release itself still comes, at its own place.
// It watches the application's own connection (through Qt); off X it sees nothing, and no move
// is made up.

#include <memory>

namespace platform::capture {

class MovedReleaseGuard {
public:
    // Made once the application object is; lives no longer than it.
    MovedReleaseGuard();
    ~MovedReleaseGuard();
    MovedReleaseGuard(const MovedReleaseGuard&) = delete;
    MovedReleaseGuard& operator=(const MovedReleaseGuard&) = delete;

private:
    struct Filter;
    std::unique_ptr<Filter> filter;
};

} // namespace platform::capture
