// A second process for the killed-recording test: a screen recording of the rectangle
// (0, 0, 320, 240) of $DISPLAY into "screen.tvf" and "screen.tcf" of the folder given first.
// It paints the rectangle and clicks in it with XTest, as a user would with the recorder's tool
// bar over the recording: a click, Pause, a click, Resume, a click, Stop. Once the recorder has
// taken a click it prints "click <media time>", and for Pause, Resume and Stop it tells the
// recorder to forget the click and prints "forgotten <media time>"; after Stop it prints
// "stopped". Every line is flushed at once. It never ends by itself.

#include "capture/UMFScreenRecorder.h"
#include "tests/support/ButtonTimes.h"

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

class Desktop {
public:
    Desktop() : Conn(xcb_connect(nullptr, nullptr)) {
        Root = xcb_setup_roots_iterator(xcb_get_setup(Conn)).data->root;
        Gc = xcb_generate_id(Conn);
        xcb_create_gc(Conn, Gc, Root, 0, nullptr);
        Sync();
    }
    ~Desktop() { xcb_disconnect(Conn); }

    // The times of its clicks can be had.
    bool Ready() const { return Times.Ready(); }

    // A change the screen worker takes a picture of.
    void Paint(uint32_t colour) {
        xcb_change_gc(Conn, Gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t rectangle{0, 0, 320, 240};
        xcb_poly_fill_rectangle(Conn, Root, Gc, 1, &rectangle);
        Sync();
    }
    // The display's times of the click's press and release.
    std::pair<uint32_t, uint32_t> ClickAt(int x, int y) {
        xcb_test_fake_input(Conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Root, int16_t(x),
                            int16_t(y), XCB_NONE);
        const uint32_t press = FakeButton(XCB_BUTTON_PRESS, platform::capture::LeftDown);
        return {press, FakeButton(XCB_BUTTON_RELEASE, platform::capture::LeftUp)};
    }

private:
    void Sync() { free(xcb_get_input_focus_reply(Conn, xcb_get_input_focus(Conn), nullptr)); }
    // The display's time of a fake transition of the left button.
    uint32_t FakeButton(uint8_t type, uint32_t flag) {
        xcb_test_fake_input(Conn, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
        Sync();
        return Times.Latest(flag);
    }

    xcb_connection_t* Conn;
    xcb_window_t Root;
    xcb_gcontext_t Gc;
    ButtonTimes Times;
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
    // Without the times of its clicks it cannot tell the recorder which to forget.
    if (!desktop.Ready())
        return 3;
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
    enum Role { Content, Pause, Resume, Stop };
    TCursorRecorderThread& cursor = *recorder.CursorRecorderThread();
    const Role roles[] = {Content, Pause, Content, Resume, Content, Stop};
    for (int i = 0; i < int(std::size(roles)); ++i) {
        desktop.Paint(i % 2 ? 0x204080 : 0x806040);
        const int before = LatestClick(cursor);
        const auto [press, release] = desktop.ClickAt(20 + 10 * i, 40 + 5 * i);
        while (LatestClick(cursor) == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int taken = LatestClick(cursor);
        // The recorder learns that the click was on its own controls only after the worker
        // has taken it.
        if (roles[i] == Stop)
            cursor.ForgetClicksFrom(press);
        else if (roles[i] != Content)
            cursor.ForgetClick(press, release);
        std::printf("%s %d\n", roles[i] == Content ? "click" : "forgotten", taken);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    std::printf("stopped\n");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
