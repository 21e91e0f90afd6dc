#include "platform/capture/MovedReleaseGuard.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace platform::capture {

namespace {

struct Release {
    std::uint32_t time = 0;
    QPoint at;
};

// A root coordinate of an XInput2 event (16.16 fixed point) as Qt reads it.
int whole(xcb_input_fp1616_t value) {
    return int(double(value) / 0x10000);
}

// The root window's pixel of a global position of Qt's: a screen keeps its top-left corner in
// both and scales the rest by its pixel ratio.
QPoint rootPixel(QPointF at) {
    const QScreen* screen = QGuiApplication::screenAt(at.toPoint());
    if (!screen)
        return at.toPoint();
    const QPointF origin = screen->geometry().topLeft();
    return (origin + (at - origin) * screen->devicePixelRatio()).toPoint();
}

} // namespace

// Sees every XInput2 pointer event before Qt turns it into its own events, and every event Qt
// then sends to an object of the application.
struct MovedReleaseGuard::Filter : QObject, QAbstractNativeEventFilter {
    std::uint8_t inputOpcode = 0;
    // Where the last press, move or release of a master pointer was delivered.
    std::optional<QPoint> last;
    // The latest releases away from it; Qt makes up its move as it turns the release into its
    // own event, soon after.
    std::array<std::optional<Release>, 16> moved{};
    std::size_t next = 0;

    Filter() {
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return;
        const auto* input = xcb_get_extension_data(x11->connection(), &xcb_input_id);
        if (!input || !input->present)
            return;
        inputOpcode = input->major_opcode;
        QCoreApplication::instance()->installNativeEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Filter() override {
        if (!inputOpcode)
            return;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        QCoreApplication::instance()->removeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_GE_GENERIC)
            return false;
        const auto* ge = static_cast<const xcb_ge_generic_event_t*>(message);
        const bool release = ge->event_type == XCB_INPUT_BUTTON_RELEASE;
        if (ge->extension != inputOpcode || !(release || ge->event_type == XCB_INPUT_BUTTON_PRESS ||
                                              ge->event_type == XCB_INPUT_MOTION))
            return false;
        // Press, release and motion share one layout; a slave device's own events (its id as
        // their source) are not the pointer Qt follows.
        const auto* pointer = static_cast<const xcb_input_button_press_event_t*>(message);
        if (pointer->deviceid == pointer->sourceid)
            return false;
        const QPoint at(whole(pointer->root_x), whole(pointer->root_y));
        if (release && last && *last != at) {
            moved[next] = Release{pointer->time, at};
            next = (next + 1) % moved.size();
        }
        last = at;
        return false;
    }

    // The move Qt made up for a moved release carries the release's time and place.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseMove)
            return false;
        const auto* move = static_cast<const QMouseEvent*>(event);
        const auto time = std::uint32_t(move->timestamp());
        const QPoint at = rootPixel(move->globalPosition());
        return std::any_of(moved.begin(), moved.end(), [&](const std::optional<Release>& r) {
            return r && r->time == time && r->at == at;
        });
    }
};

MovedReleaseGuard::MovedReleaseGuard() : filter(std::make_unique<Filter>()) {}

MovedReleaseGuard::~MovedReleaseGuard() = default;

} // namespace platform::capture
