#include "platform/capture/Screen.h"

#include "platform/render/Blend.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace platform::capture {

namespace {

QRect rootRect(xcb_screen_t* screen) {
    return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

xcb_screen_t* firstScreen(xcb_connection_t* conn) {
    return xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
}

bool hasExtension(xcb_connection_t* conn, xcb_extension_t* ext) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(conn, ext);
    return data && data->present;
}

// RandR 1.5 monitors; the whole root when the server lists none.
std::vector<Monitor> readMonitors(xcb_connection_t* conn, xcb_screen_t* screen) {
    std::vector<Monitor> result;
    if (hasExtension(conn, &xcb_randr_id)) {
        free(xcb_randr_query_version_reply(conn, xcb_randr_query_version(conn, 1, 5), nullptr));
        auto* reply = xcb_randr_get_monitors_reply(
            conn, xcb_randr_get_monitors(conn, screen->root, 1), nullptr);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                Monitor m;
                auto* name =
                    xcb_get_atom_name_reply(conn, xcb_get_atom_name(conn, it.data->name), nullptr);
                if (name) {
                    m.name = QString::fromLatin1(xcb_get_atom_name_name(name),
                                                 xcb_get_atom_name_name_length(name));
                    free(name);
                }
                m.geometry = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
                m.primary = it.data->primary;
                result.push_back(m);
            }
            free(reply);
        }
    }
    if (result.empty())
        result.push_back({QStringLiteral("screen"), rootRect(screen), true});
    return result;
}

// Column spans [begin, end) of one row of the area that no monitor covers.
using Spans = std::vector<std::pair<int, int>>;

Spans uncoveredSpans(const QRect& area, const QRect& root, const std::vector<Monitor>& list,
                     int y) {
    std::vector<std::pair<int, int>> covered;
    for (const Monitor& m : list) {
        const QRect r = m.geometry.intersected(root).intersected(area);
        if (!r.isEmpty() && y >= r.top() && y <= r.bottom())
            covered.emplace_back(r.left() - area.left(), r.right() + 1 - area.left());
    }
    std::sort(covered.begin(), covered.end());
    Spans gaps;
    int x = 0;
    for (const auto& [begin, end] : covered) {
        if (begin > x)
            gaps.emplace_back(x, begin);
        x = std::max(x, end);
    }
    if (x < area.width())
        gaps.emplace_back(x, area.width());
    return gaps;
}

// Rows copied with the alpha byte set (the root has no alpha; its fourth byte is undefined).
void copyOpaque(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int width,
                int height) {
    for (int y = 0; y < height; ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(src + std::size_t(y) * srcStride);
        auto* d = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * dstStride);
        render::copyOpaque(d, s, std::size_t(width));
    }
}

// A shared-memory segment of `bytes` bytes attached to the server: its address, or null with
// `failure` naming the step that failed. The segment goes away once both sides let it go.
void* attachSegment(xcb_connection_t* conn, std::size_t bytes, xcb_shm_seg_t& segment,
                    QString& failure) {
    const int id = shmget(IPC_PRIVATE, std::max<std::size_t>(1, bytes), IPC_CREAT | 0600);
    if (id < 0)
        return failure = QStringLiteral("=failed"), nullptr;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return failure = QStringLiteral("=failed"), nullptr;
    }
    // The segment's pages are made here at once, before any picture: otherwise the server's first
    // write into it and the first reading of its picture take a fault on every page, which held
    // the recording's first pictures for a tenth of a second and more. A kernel without the
    // request leaves them to the faults.
    madvise(memory, bytes, MADV_POPULATE_WRITE);
    segment = xcb_generate_id(conn);
    xcb_generic_error_t* error =
        xcb_request_check(conn, xcb_shm_attach_checked(conn, segment, std::uint32_t(id), 0));
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        free(error);
        shmdt(memory);
        segment = 0;
        return failure = QStringLiteral("=refused"), nullptr;
    }
    return memory;
}

} // namespace

// The memory of one picture grabShared() lends out.
struct ScreenGrabber::LentBuffer {
    std::uint8_t* bytes = nullptr;
    xcb_shm_seg_t segment = 0; // 0: heap memory the grab copies into
    LentBuffer() = default;
    LentBuffer(const LentBuffer&) = delete;
    LentBuffer& operator=(const LentBuffer&) = delete;
    ~LentBuffer() {
        if (segment)
            shmdt(bytes);
        else
            delete[] bytes;
    }
};

// The memory of the pictures grabShared() lends out, kept for reuse while the set-up lasts.
// A buffer comes back only when the last pointer to its picture is gone, from whichever
// thread let it go.
struct ScreenGrabber::Lender {
    std::mutex lock;
    std::vector<std::unique_ptr<LentBuffer>> idle;
    bool closed = false; // the set-up ended: buffers coming back are freed

    std::unique_ptr<LentBuffer> take() {
        const std::lock_guard guard(lock);
        if (idle.empty())
            return nullptr;
        std::unique_ptr<LentBuffer> buffer = std::move(idle.back());
        idle.pop_back();
        return buffer;
    }
    void give(std::unique_ptr<LentBuffer> buffer) {
        const std::lock_guard guard(lock);
        if (!closed)
            idle.push_back(std::move(buffer));
    }
    void close() {
        std::vector<std::unique_ptr<LentBuffer>> freed;
        const std::lock_guard guard(lock);
        closed = true;
        freed.swap(idle);
    }
};

std::vector<Monitor> monitors(const char* display) {
    xcb_connection_t* conn = xcb_connect(display, nullptr);
    std::vector<Monitor> result;
    if (!xcb_connection_has_error(conn))
        result = readMonitors(conn, firstScreen(conn));
    xcb_disconnect(conn);
    return result;
}

QStringList displayReport(const char* display) {
    QStringList lines;
    xcb_connection_t* conn = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return {QStringLiteral("Display: cannot connect")};
    }
    xcb_screen_t* screen = firstScreen(conn);
    lines << QStringLiteral("Screen: %1x%2, depth %3")
                 .arg(screen->width_in_pixels)
                 .arg(screen->height_in_pixels)
                 .arg(screen->root_depth);
    for (const Monitor& m : readMonitors(conn, screen))
        lines << QStringLiteral("Monitor %1: %2,%3 - %4,%5, Primary=%6")
                     .arg(m.name)
                     .arg(m.geometry.left())
                     .arg(m.geometry.top())
                     .arg(m.geometry.right() + 1)
                     .arg(m.geometry.bottom() + 1)
                     .arg(m.primary ? 1 : 0);
    lines << QStringLiteral("MIT-SHM=%1, DAMAGE=%2, RANDR=%3, XFIXES=%4, XInputExtension=%5")
                 .arg(hasExtension(conn, &xcb_shm_id))
                 .arg(hasExtension(conn, &xcb_damage_id))
                 .arg(hasExtension(conn, &xcb_randr_id))
                 .arg(hasExtension(conn, &xcb_xfixes_id))
                 .arg(hasExtension(conn, &xcb_input_id));
    xcb_disconnect(conn);
    return lines;
}

struct ScreenGrabber::State {
    xcb_connection_t* conn = nullptr;
    xcb_screen_t* screen = nullptr;
    QRect grabRect; // the area within the root, in root pixels
    std::vector<Spans> gaps;
    bool anyGap = false;
    std::uint8_t damageEvent = 0;
    std::uint8_t randrEvent = 0;
    bool randr = false;
    xcb_damage_damage_t damage = 0;
    xcb_shm_seg_t segment = 0;
    void* shm = nullptr;
    // A change of the area waits here until a grab took it: the first wait reports one.
    bool changed = true;
    bool ok = false;
    // Where the server writes the area straight into lent memory.
    bool direct = false;
    std::shared_ptr<Lender> lender = std::make_shared<Lender>();

    ~State() {
        // The server lets the lent segments go with the connection; lent pictures stay mapped
        // until their last pointer is gone.
        lender->close();
        if (conn && segment)
            xcb_shm_detach(conn, segment);
        if (shm)
            shmdt(shm);
        if (conn)
            xcb_disconnect(conn);
    }
};

ScreenGrabber::ScreenGrabber(const QRect& area, GrabMethod method, const char* display)
    : area_(area), method_(method),
      display_(display ? QString::fromLocal8Bit(display) : QString()) {
    setUp();
}

ScreenGrabber::~ScreenGrabber() = default;

bool ScreenGrabber::ready() const {
    return state_ && state_->ok;
}

bool ScreenGrabber::rebuild() {
    trail_.clear();
    lost_ = !setUp();
    return !lost_;
}

bool ScreenGrabber::setUp() {
    state_ = std::make_unique<State>();
    State& s = *state_;
    const QByteArray name = display_.toLocal8Bit();
    s.conn = xcb_connect(display_.isEmpty() ? nullptr : name.constData(), nullptr);
    note(QStringLiteral("connect"));
    if (xcb_connection_has_error(s.conn))
        return note(QStringLiteral("=failed")), false;
    s.screen = firstScreen(s.conn);
    const QRect root = rootRect(s.screen);
    s.grabRect = area_.intersected(root);
    const std::vector<Monitor> list = readMonitors(s.conn, s.screen);
    for (int y = 0; y < area_.height(); ++y) {
        s.gaps.push_back(uncoveredSpans(area_, root, list, area_.top() + y));
        s.anyGap = s.anyGap || !s.gaps.back().empty();
    }
    s.randr = hasExtension(s.conn, &xcb_randr_id);
    if (s.randr) {
        s.randrEvent = xcb_get_extension_data(s.conn, &xcb_randr_id)->first_event;
        xcb_randr_select_input(s.conn, s.screen->root, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
    }
    if (method_ == GrabMethod::SharedMemory) {
        note(QStringLiteral(",shm"));
        if (!hasExtension(s.conn, &xcb_shm_id))
            return note(QStringLiteral("=missing")), false;
        note(QStringLiteral(",damage"));
        if (!hasExtension(s.conn, &xcb_damage_id))
            return note(QStringLiteral("=missing")), false;
        free(xcb_damage_query_version_reply(s.conn, xcb_damage_query_version(s.conn, 1, 1),
                                            nullptr));
        s.damageEvent = xcb_get_extension_data(s.conn, &xcb_damage_id)->first_event;
        s.damage = xcb_generate_id(s.conn);
        xcb_damage_create(s.conn, s.damage, s.screen->root, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
        note(QStringLiteral(",segment"));
        QString failure;
        s.shm = attachSegment(s.conn, std::size_t(area_.width()) * std::max(1, area_.height()) * 4,
                              s.segment, failure);
        if (!s.shm)
            return note(failure), false;
        s.direct = s.grabRect == area_ && !s.anyGap;
    }
    xcb_flush(s.conn);
    s.ok = !xcb_connection_has_error(s.conn);
    return s.ok;
}

bool ScreenGrabber::waitForChange(int timeoutMs) {
    if (method_ == GrabMethod::GetImage || !ready() || lost_)
        return !lost_;
    State& s = *state_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool damaged = false;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(s.conn)) {
            const int type = event->response_type & 0x7F;
            if (type == s.damageEvent + XCB_DAMAGE_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                damaged = true;
                const QRect box(notify->area.x, notify->area.y, notify->area.width,
                                notify->area.height);
                s.changed = s.changed || box.intersects(area_);
            } else if (s.randr && type == s.randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
                lost_ = true;
            }
            free(event);
        }
        if (damaged) {
            // Damage cleared here reaches the next grab, which the server handles after this.
            xcb_damage_subtract(s.conn, s.damage, XCB_NONE, XCB_NONE);
            xcb_flush(s.conn);
            damaged = false;
        }
        if (xcb_connection_has_error(s.conn))
            lost_ = true;
        // The change stays until a grab takes it: a caller that takes no picture now (paused,
        // or its grab failed) is told of it again at its next wait.
        if (lost_ || s.changed)
            return s.changed && !lost_;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{xcb_get_file_descriptor(s.conn), POLLIN, 0};
        poll(&fd, 1, int(left.count()));
    }
}

bool ScreenGrabber::grab(std::uint8_t* dest) {
    if (!ready() || lost_)
        return false;
    State& s = *state_;
    const QRect& g = s.grabRect;
    if (!g.isEmpty()) {
        std::uint8_t* target =
            dest +
            (std::size_t(g.top() - area_.top()) * area_.width() + (g.left() - area_.left())) * 4;
        xcb_generic_error_t* error = nullptr;
        if (method_ == GrabMethod::SharedMemory) {
            auto* reply = xcb_shm_get_image_reply(
                s.conn,
                xcb_shm_get_image(s.conn, s.screen->root, g.left(), g.top(), g.width(), g.height(),
                                  ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, s.segment, 0),
                &error);
            if (reply)
                copyOpaque(static_cast<const std::uint8_t*>(s.shm), g.width() * 4, target, stride(),
                           g.width(), g.height());
            free(reply);
        } else {
            auto* reply =
                xcb_get_image_reply(s.conn,
                                    xcb_get_image(s.conn, XCB_IMAGE_FORMAT_Z_PIXMAP, s.screen->root,
                                                  g.left(), g.top(), g.width(), g.height(), ~0u),
                                    &error);
            if (reply && xcb_get_image_data_length(reply) >= g.width() * g.height() * 4)
                copyOpaque(xcb_get_image_data(reply), g.width() * 4, target, stride(), g.width(),
                           g.height());
            else if (!error)
                lost_ = true;
            free(reply);
        }
        if (error || xcb_connection_has_error(s.conn)) {
            free(error);
            lost_ = true;
            return false;
        }
    }
    if (s.anyGap)
        for (int y = 0; y < area_.height(); ++y)
            for (const auto& [begin, end] : s.gaps[std::size_t(y)])
                std::memset(dest + (std::size_t(y) * area_.width() + begin) * 4, 0,
                            std::size_t(end - begin) * 4);
    tookChange();
    return !lost_;
}

void ScreenGrabber::tookChange() {
    // Every change reported so far had its damage cleared before this grab went to the server:
    // the picture holds it, and damage after it is reported anew.
    if (!lost_)
        state_->changed = false;
}

} // namespace platform::capture

namespace platform::capture {

std::unique_ptr<ScreenGrabber::LentBuffer> ScreenGrabber::newBuffer() {
    State& s = *state_;
    auto buffer = std::make_unique<LentBuffer>();
    QString failure;
    if (s.direct)
        buffer->bytes = static_cast<std::uint8_t*>(attachSegment(
            s.conn, std::size_t(stride()) * area_.height(), buffer->segment, failure));
    // Without a segment of its own the picture is copied out of the grabber's.
    if (!buffer->bytes)
        buffer->bytes = new std::uint8_t[std::size_t(stride()) * area_.height()];
    return buffer;
}

bool ScreenGrabber::grabInto(const LentBuffer& buffer) {
    State& s = *state_;
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_shm_get_image_reply(
        s.conn,
        xcb_shm_get_image(s.conn, s.screen->root, area_.left(), area_.top(), area_.width(),
                          area_.height(), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, buffer.segment, 0),
        &error);
    const bool ok = reply && !error && !xcb_connection_has_error(s.conn);
    free(reply);
    free(error);
    lost_ = lost_ || !ok;
    return ok;
}

std::shared_ptr<const std::uint8_t> ScreenGrabber::grabShared() {
    if (!ready() || lost_)
        return nullptr;
    State& s = *state_;
    std::unique_ptr<LentBuffer> buffer = s.lender->take();
    if (!buffer)
        buffer = newBuffer();
    bool ok = false;
    if (buffer->segment) {
        ok = grabInto(*buffer);
        tookChange();
    } else {
        ok = grab(buffer->bytes);
    }
    if (!ok) {
        s.lender->give(std::move(buffer));
        return nullptr;
    }
    LentBuffer* lent = buffer.release();
    return std::shared_ptr<const std::uint8_t>(lent->bytes,
                                               [lender = s.lender, lent](const std::uint8_t*) {
                                                   lender->give(std::unique_ptr<LentBuffer>(lent));
                                               });
}

bool ScreenGrabber::lendAhead() {
    if (!ready() || lost_ || !state_->direct)
        return false;
    std::unique_ptr<LentBuffer> buffer = newBuffer();
    // The server's first write into a segment takes a fault on each of its pages, a good part
    // of what it costs to write the picture: a grab now takes it, the picture is not used. The
    // changes the area had stay for the next grab that is used.
    if (!buffer->segment || !grabInto(*buffer))
        return false;
    state_->lender->give(std::move(buffer));
    return true;
}

} // namespace platform::capture
