#pragma once
// A screen that shows a known pattern, and the check that a recording of it shows the pattern
// and nothing else: no pixel of a window that lay over it.

#include "media/UVideoReader.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

// The pattern's colours: squares of `Side` pixels in two colours, the square at the origin blue.
struct Pattern {
    static constexpr int Side = 20;
    static constexpr uint32_t Blue = 0x1E3CC8, Yellow = 0xE6C828;

    // The colour at a point (from the pattern's origin), and whether the point lies far enough
    // inside its square that the encoder's colour subsampling cannot blur the neighbour into it.
    static uint32_t ColorAt(int x, int y) { return (x / Side + y / Side) % 2 == 0 ? Blue : Yellow; }
    static bool Inside(int x, int y) {
        const auto clear = [](int v) { return v % Side >= 3 && v % Side < Side - 3; };
        return clear(x) && clear(y);
    }

    // A pixmap of two squares each way, which tiles the pattern from the origin of whatever it
    // is the background of.
    static xcb_pixmap_t CreateTile(xcb_connection_t* c, const xcb_screen_t* screen) {
        const xcb_pixmap_t tile = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, tile, screen->root, 2 * Side, 2 * Side);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, tile, 0, nullptr);
        const auto fill = [&](uint32_t color, std::initializer_list<xcb_rectangle_t> squares) {
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &color);
            xcb_poly_fill_rectangle(c, tile, gc, uint32_t(squares.size()), squares.begin());
        };
        fill(Blue, {{0, 0, Side, Side}, {Side, Side, Side, Side}});
        fill(Yellow, {{Side, 0, Side, Side}, {0, Side, Side, Side}});
        xcb_free_gc(c, gc);
        return tile;
    }
};

// A window of another client whose background the server itself paints with the pattern, the
// square at the screen's origin blue, below every other window. Whatever uncovers part of it is
// replaced by the pattern as soon as the server takes the request.
class PatternWindow : public Pattern {
public:
    // On `display` (null: the one of the environment).
    explicit PatternWindow(const QRect& rect, const char* display = nullptr)
        : c(xcb_connect(display, nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // The tile starts at the window's origin, a multiple of the side.
        const xcb_pixmap_t tile = CreateTile(c, screen);
        id = xcb_generate_id(c);
        const uint32_t values[] = {tile, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, int16_t(rect.x()),
                          int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, id);
        // Below every other window, as a desktop is: a window manager would otherwise keep its
        // clients under this unmanaged window, and nothing recorded could show them.
        const uint32_t bottom = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &bottom);
        xcb_free_pixmap(c, tile);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    ~PatternWindow() {
        xcb_destroy_window(c, id);
        xcb_disconnect(c);
    }
    PatternWindow(const PatternWindow&) = delete;
    PatternWindow& operator=(const PatternWindow&) = delete;

private:
    xcb_connection_t* c;
    xcb_window_t id = 0;
};

// The pattern as the wallpaper of a desktop of the test's own: the root window's background,
// which the server paints wherever no window covers it, and the picture a compositing manager
// paints the desktop with (_XROOTPMAP_ID). Being no window, nothing can be stacked below it:
// xcompmgr, when it handles its events late on a busy machine, puts a window restacked against
// one it never saw (a window manager's frame that came and went meanwhile) at the bottom of its
// order, and would paint a window at the bottom under the pattern window above.
class PatternWallpaper : public Pattern {
public:
    explicit PatternWallpaper(const char* display) : c(xcb_connect(display, nullptr)) {
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        tile = CreateTile(c, screen);
        xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &tile);
        xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
        rootPixmap = atom("_XROOTPMAP_ID");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, rootPixmap, XCB_ATOM_PIXMAP, 32,
                            1, &tile);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    ~PatternWallpaper() {
        xcb_delete_property(c, screen->root, rootPixmap);
        const uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &none);
        xcb_free_pixmap(c, tile);
        xcb_disconnect(c);
    }
    PatternWallpaper(const PatternWallpaper&) = delete;
    PatternWallpaper& operator=(const PatternWallpaper&) = delete;

    // Waits until the screen shows the pattern at its corners and its middle, which a
    // compositing manager paints when it comes to it; false when it did not within limitMs.
    bool Shown(int limitMs = 60000) const {
        const int w = screen->width_in_pixels, h = screen->height_in_pixels;
        const QPoint points[] = {{Side / 2, Side / 2},
                                 {w - Side / 2, h - Side / 2},
                                 {w / 2 + Side / 2, h / 2 + Side / 2}};
        QElapsedTimer waited;
        waited.start();
        do {
            if (std::all_of(std::begin(points), std::end(points),
                            [&](QPoint p) { return colorAt(p) == ColorAt(p.x(), p.y()); }))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (waited.elapsed() < limitMs);
        return false;
    }

private:
    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    }
    // The colour 0xRRGGBB the screen shows at p; ~0 when it cannot be read.
    uint32_t colorAt(QPoint p) const {
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                              int16_t(p.x()), int16_t(p.y()), 1, 1, ~0u),
                                nullptr);
        uint32_t color = ~0u;
        if (image && xcb_get_image_data_length(image) >= 4) {
            const uint8_t* bgrx = xcb_get_image_data(image);
            color = uint32_t(bgrx[2]) << 16 | uint32_t(bgrx[1]) << 8 | bgrx[0];
        }
        free(image);
        return color;
    }

    xcb_connection_t* c;
    xcb_screen_t* screen;
    xcb_pixmap_t tile;
    xcb_atom_t rootPixmap;
};

// Whether a BGRA pixel is the colour 0xRRGGBB, beyond what the encoding changes.
inline bool NearColor(const uint8_t* p, uint32_t want) {
    constexpr int Tolerance = 48;
    const int dr = std::abs(int(p[2]) - int((want >> 16) & 0xFF));
    const int dg = std::abs(int(p[1]) - int((want >> 8) & 0xFF));
    const int db = std::abs(int(p[0]) - int(want & 0xFF));
    return std::max({dr, dg, db}) <= Tolerance;
}

// The pixels of a frame that are not the pattern (beyond what the encoding changes), as
// "x,y" texts; `origin` is the screen point of the frame's top-left pixel. Screen points in
// `skip` (what the user drew on purpose) are not looked at.
inline QStringList NotThePattern(const std::vector<uint8_t>& bgra, QSize size, QPoint origin,
                                 const QRect& skip = QRect()) {
    QStringList wrong;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int sx = origin.x() + x, sy = origin.y() + y;
            if (!Pattern::Inside(sx, sy) || skip.contains(sx, sy))
                continue;
            const uint8_t* p = &bgra[(size_t(y) * size.width() + x) * 4];
            if (!NearColor(p, Pattern::ColorAt(sx, sy)) && wrong.size() < 20)
                wrong << QString("%1,%2").arg(x).arg(y);
        }
    return wrong;
}

// Every picture of a recorded file, with the time it begins at, in order.
inline void
ForEachPicture(const QString& file,
               const std::function<void(int, const std::vector<uint8_t>&, QSize)>& look) {
    TVideoReaderEx reader(file);
    ASSERT_TRUE(reader.IsValid()) << file.toStdString() << ": " << reader.ErrorText().toStdString();
    const QSize size(reader.GetWidth(), reader.GetHeight());
    std::vector<uint8_t> picture(size_t(size.width()) * size.height() * 4);
    const int count = reader.Reader()->FNrFrames;
    ASSERT_GT(count, 0) << file.toStdString();
    for (int i = 1; i <= count; ++i) {
        const int timeMs = reader.Reader()->GetBeginTime(i);
        reader.GetFrame(timeMs, picture.data());
        look(timeMs, picture, size);
    }
}

// Every picture of a recorded file checked against the pattern, `skip` left out.
inline void ExpectEveryPictureThePattern(const QString& file, QPoint origin,
                                         const QRect& skip = QRect()) {
    SCOPED_TRACE(file.toStdString());
    ForEachPicture(file, [&](int timeMs, const std::vector<uint8_t>& picture, QSize size) {
        const QStringList wrong = NotThePattern(picture, size, origin, skip);
        EXPECT_TRUE(wrong.isEmpty()) << "picture at " << timeMs << " ms, not the pattern at "
                                     << wrong.join(" ").toStdString();
    });
}

// The first and the last picture of a recorded file, each checked against the pattern.
inline void ExpectOnlyThePattern(const QString& file, QPoint origin) {
    SCOPED_TRACE(file.toStdString());
    TVideoReaderEx reader(file);
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    const QSize size(reader.GetWidth(), reader.GetHeight());
    std::vector<uint8_t> picture(size_t(size.width()) * size.height() * 4);
    for (const int timeMs : {0, reader.GetDurationMs() - 1}) {
        reader.GetFrame(timeMs, picture.data());
        const QStringList wrong = NotThePattern(picture, size, origin);
        EXPECT_TRUE(wrong.isEmpty()) << "picture at " << timeMs << " ms, not the pattern at "
                                     << wrong.join(" ").toStdString();
    }
}
