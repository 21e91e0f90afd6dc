#pragma once
// A screen that shows a known pattern, and the check that a recording of it shows the pattern
// and nothing else: no pixel of a window that lay over it.

#include "media/UVideoReader.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/xcb.h>

// A window of another client whose background the server itself paints: squares of `Side`
// pixels in two colours, the square at the screen's origin blue, below every other window. Whatever
// uncovers part of it is replaced by the pattern as soon as the server takes the request.
class PatternWindow {
public:
    static constexpr int Side = 20;
    static constexpr uint32_t Blue = 0x1E3CC8, Yellow = 0xE6C828;

    // On `display` (null: the one of the environment).
    explicit PatternWindow(const QRect& rect, const char* display = nullptr)
        : c(xcb_connect(display, nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_pixmap_t tile = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, tile, screen->root, 2 * Side, 2 * Side);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, tile, 0, nullptr);
        // The tile starts at the window's origin, a multiple of the side.
        fill(gc, tile, Blue, {{0, 0, Side, Side}, {Side, Side, Side, Side}});
        fill(gc, tile, Yellow, {{Side, 0, Side, Side}, {0, Side, Side, Side}});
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
        xcb_free_gc(c, gc);
        xcb_free_pixmap(c, tile);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    ~PatternWindow() {
        xcb_destroy_window(c, id);
        xcb_disconnect(c);
    }
    PatternWindow(const PatternWindow&) = delete;
    PatternWindow& operator=(const PatternWindow&) = delete;

    // The colour at a screen point, and whether the point lies far enough inside its square
    // that the encoder's colour subsampling cannot blur the neighbour into it.
    static uint32_t ColorAt(int x, int y) { return (x / Side + y / Side) % 2 == 0 ? Blue : Yellow; }
    static bool Inside(int x, int y) {
        const auto clear = [](int v) { return v % Side >= 3 && v % Side < Side - 3; };
        return clear(x) && clear(y);
    }

private:
    void fill(xcb_gcontext_t gc, xcb_pixmap_t tile, uint32_t color,
              std::initializer_list<xcb_rectangle_t> squares) {
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &color);
        xcb_poly_fill_rectangle(c, tile, gc, uint32_t(squares.size()), squares.begin());
    }

    xcb_connection_t* c;
    xcb_window_t id = 0;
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
            if (!PatternWindow::Inside(sx, sy) || skip.contains(sx, sy))
                continue;
            const uint8_t* p = &bgra[(size_t(y) * size.width() + x) * 4];
            if (!NearColor(p, PatternWindow::ColorAt(sx, sy)) && wrong.size() < 20)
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
