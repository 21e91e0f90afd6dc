#pragma once
// Paints flat 16-pixel blocks, or whole pictures, straight onto the root window of an X server,
// each picture in a single copy so that a grab never sees half of it.

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

class XPainter {
public:
    static constexpr int Block = 16;

    explicit XPainter(const QByteArray& display) {
        Conn = xcb_connect(display.constData(), nullptr);
        Screen = xcb_setup_roots_iterator(xcb_get_setup(Conn)).data;
    }
    ~XPainter() { xcb_disconnect(Conn); }
    XPainter(const XPainter&) = delete;
    XPainter& operator=(const XPainter&) = delete;

    // Blocks of colours 0xRRGGBB, row by row, cols per row, with the top-left corner at (x, y).
    void PaintBlocks(int x, int y, int cols, const std::vector<uint32_t>& colours) {
        const int rows = int(colours.size()) / cols;
        const xcb_pixmap_t pixmap = xcb_generate_id(Conn);
        xcb_create_pixmap(Conn, Screen->root_depth, pixmap, Screen->root, uint16_t(cols * Block),
                          uint16_t(rows * Block));
        const xcb_gcontext_t gc = xcb_generate_id(Conn);
        xcb_create_gc(Conn, gc, pixmap, 0, nullptr);
        for (int i = 0; i < int(colours.size()); ++i) {
            const uint32_t colour = colours[std::size_t(i)];
            xcb_change_gc(Conn, gc, XCB_GC_FOREGROUND, &colour);
            const xcb_rectangle_t r{int16_t(i % cols * Block), int16_t(i / cols * Block), Block,
                                    Block};
            xcb_poly_fill_rectangle(Conn, pixmap, gc, 1, &r);
        }
        xcb_copy_area(Conn, pixmap, Screen->root, gc, 0, 0, int16_t(x), int16_t(y),
                      uint16_t(cols * Block), uint16_t(rows * Block));
        xcb_free_gc(Conn, gc);
        xcb_free_pixmap(Conn, pixmap);
        Sync();
    }

    // A picture of width × height pixels, BGRA rows without padding (the root's own 32-bit
    // layout), with its top-left corner at (x, y). It goes up in strips the size of the largest
    // request the server takes, into a pixmap copied onto the root at once.
    void PaintPicture(int x, int y, int width, int height, const uint8_t* bgra) {
        const xcb_pixmap_t pixmap = xcb_generate_id(Conn);
        xcb_create_pixmap(Conn, Screen->root_depth, pixmap, Screen->root, uint16_t(width),
                          uint16_t(height));
        const xcb_gcontext_t gc = xcb_generate_id(Conn);
        xcb_create_gc(Conn, gc, pixmap, 0, nullptr);
        const std::size_t pitch = std::size_t(width) * 4;
        // The request's length is counted in 4-byte units, its header included.
        const std::size_t room = std::size_t(xcb_get_maximum_request_length(Conn)) * 4 - 64;
        const int strip = std::max(1, int(std::min<std::size_t>(room / pitch, 65535)));
        for (int top = 0; top < height; top += strip) {
            const int rows = std::min(strip, height - top);
            xcb_put_image(Conn, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(width),
                          uint16_t(rows), 0, int16_t(top), 0, Screen->root_depth,
                          uint32_t(pitch * std::size_t(rows)), bgra + pitch * std::size_t(top));
        }
        xcb_copy_area(Conn, pixmap, Screen->root, gc, 0, 0, int16_t(x), int16_t(y), uint16_t(width),
                      uint16_t(height));
        xcb_free_gc(Conn, gc);
        xcb_free_pixmap(Conn, pixmap);
        Sync();
    }

    // Returns once the server has handled every request sent so far.
    void Sync() { free(xcb_get_input_focus_reply(Conn, xcb_get_input_focus(Conn), nullptr)); }

    xcb_connection_t* Conn;
    xcb_screen_t* Screen;
};
