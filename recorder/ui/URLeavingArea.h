#pragma once
// The program's windows leaving the recorded area at REC and at a resume. A compositing manager
// paints the screen anew only once it gets to it, which a busy machine can hold back for
// seconds after the server took the change: until then a grab of the screen still shows the
// frame's handles, its size panel or the tool bar where they were. Notes what the program's
// windows show in the area before they change, and tells when the screen painted over what they
// no longer show there. Without a compositing manager the server paints the root's background
// at the change itself and the windows beneath paint their part as they would for the user, so
// nothing is waited for.

#include "platform/capture/Repaints.h"

#include <QRect>
#include <QRegion>
#include <optional>

class TRLeavingArea {
public:
    // Call before any window changes.
    explicit TRLeavingArea(const QRect& area);

    // Whether the screen painted over all that the program's windows showed in the area before
    // and do not show there now.
    bool Cleared();

private:
    // What the program's top-level windows show in the area now, the window manager's frames
    // included, as the toolkit holds them.
    QRegion shownInArea() const;

    QRect area;
    QRegion before;
    std::optional<platform::capture::Repaints> repaints;
};
