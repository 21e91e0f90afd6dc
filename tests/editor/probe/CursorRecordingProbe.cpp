// A second process for the killed-recording test: a screen recording of the rectangle
// (0, 0, 320, 240) of $DISPLAY into "screen.tvf" and "screen.tcf" of the folder given first.
// It paints the rectangle and clicks in it with XTest over and over; once the recorder has taken
// a click it prints "click <media time>" and flushes. It never ends by itself.

#include "capture/UMFScreenRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

class Desktop {
public:
    Desktop() : Conn(xcb_connect(nullptr, nullptr)) {
        Root = xcb_setup_roots_iterator(xcb_get_setup(Conn)).data->root;
        Gc = xcb_generate_id(Conn);
        xcb_create_gc(Conn, Gc, Root, 0, nullptr);
    }
    ~Desktop() { xcb_disconnect(Conn); }

    // A change the screen worker takes a picture of.
    void Paint(uint32_t colour) {
        xcb_change_gc(Conn, Gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t rectangle{0, 0, 320, 240};
        xcb_poly_fill_rectangle(Conn, Root, Gc, 1, &rectangle);
        Sync();
    }
    void ClickAt(int x, int y) {
        xcb_test_fake_input(Conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Root, int16_t(x),
                            int16_t(y), XCB_NONE);
        xcb_test_fake_input(Conn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
        Sync();
        xcb_test_fake_input(Conn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            XCB_NONE);
        Sync();
    }

private:
    void Sync() { free(xcb_get_input_focus_reply(Conn, xcb_get_input_focus(Conn), nullptr)); }

    xcb_connection_t* Conn;
    xcb_window_t Root;
    xcb_gcontext_t Gc;
};

// The media time of the latest left click the recorder has taken; -1000 before the first.
int LatestClick(TCursorRecorderThread& cursor) {
    TCursorRecord sample, left, right;
    TPointerShape shape;
    return cursor.GetCursor(0, sample, shape, left, right) ? left.Time : -1000;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    Desktop desktop;
    TMFScreenRecorder recorder;
    recorder.Breadcrumb = [](const QString&) {};
    recorder.SetParams(QRect(0, 0, 320, 240), folder.filePath("screen"), ScreenModeTVF, false,
                       CaptureMethodChanges, 30, 80, 0, nullptr);
    recorder.StartRecord();
    // The cursor worker listens for buttons once it has asked the server for the pointer's
    // shape (status 3): a click before that would go unseen.
    while (recorder.CursorRecorderThread()->m_status() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    recorder.SetStartTime(CaptureClockMs());
    recorder.SetRecording(true);
    // The clicks count once the screen track holds a picture: the test kills right after them,
    // and a loaded machine may start the screen worker later than the cursor's.
    desktop.Paint(0x406080);
    recorder.ScreenRecorderThread()->WaitForFirstPicture(20000);
    for (int i = 0;; ++i) {
        desktop.Paint(i % 2 ? 0x204080 : 0x806040);
        const int before = LatestClick(*recorder.CursorRecorderThread());
        desktop.ClickAt(20 + 10 * (i % 25), 40 + 5 * (i % 30));
        while (LatestClick(*recorder.CursorRecorderThread()) == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::printf("click %d\n", LatestClick(*recorder.CursorRecorderThread()));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
}
