#pragma once
// The releases of a pointer button that the X server delivered to the program away from where
// the pointer was at the event before them. A window manager that takes a press on a window
// first (to focus and raise it) holds the pointer still until it lets the press through; the
// server then delivers what it held back, and every event of it carries the place the pointer
// is at by then: the release of a quick click comes where the pointer went after the click. Qt
// carries a release's place by a move it makes up just before the release, the button still
// held, which a drag would take for the pointer's own. Watches the program's own connection
// (through Qt); off X it sees nothing, and no move is made up.

#include <QPoint>
#include <cstdint>
#include <memory>

namespace platform::capture {

class MovedReleases {
public:
    MovedReleases();
    ~MovedReleases();
    MovedReleases(const MovedReleases&) = delete;
    MovedReleases& operator=(const MovedReleases&) = delete;

    // Whether a move at `at` (root coordinates) of the event time `time` is the one Qt made up
    // for a release the server delivered there: the button was not held on the way.
    bool madeUp(std::uint32_t time, QPoint at) const;

private:
    struct Filter;
    std::unique_ptr<Filter> filter;
};

} // namespace platform::capture
