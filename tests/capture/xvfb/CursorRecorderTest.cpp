// The cursor track on an X server of the test's own: XTest moves the pointer and clicks, the
// root window's cursor changes; the ".tcf" file is read back with the editor's cursor reader.
#include "capture/UMFScreenRecorder.h"
#include "media/UCursorReader.h"
#include "tests/support/ButtonTimes.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/ReadAll.h"
#include "tests/support/StatusTrail.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <xcb/render.h>
#include <xcb/xtest.h>

namespace {

void Wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class XTestClient {
public:
    explicit XTestClient(const QByteArray& display) {
        Conn = xcb_connect(display.constData(), nullptr);
        // Without a server the test stops before it uses the client.
        if (!xcb_connection_has_error(Conn))
            Root = xcb_setup_roots_iterator(xcb_get_setup(Conn)).data->root;
    }
    ~XTestClient() { xcb_disconnect(Conn); }

    void Move(int x, int y) {
        xcb_test_fake_input(Conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Root, int16_t(x),
                            int16_t(y), XCB_NONE);
        Sync();
    }
    void Click(int button) {
        Press(button);
        Wait(40);
        Release(button);
    }
    void Press(int button) { FakeButton(XCB_BUTTON_PRESS, button); }
    void Release(int button) { FakeButton(XCB_BUTTON_RELEASE, button); }
    // An ARGB cursor of premultiplied pixels, made the root window's cursor.
    void SetCursor(int width, int height, const std::vector<uint32_t>& argb, int xhot, int yhot) {
        auto* formats =
            xcb_render_query_pict_formats_reply(Conn, xcb_render_query_pict_formats(Conn), nullptr);
        xcb_render_pictformat_t format = 0;
        for (auto it = xcb_render_query_pict_formats_formats_iterator(formats); it.rem;
             xcb_render_pictforminfo_next(&it))
            if (it.data->depth == 32 && it.data->direct.alpha_shift == 24 &&
                it.data->direct.red_shift == 16 && it.data->direct.blue_shift == 0)
                format = it.data->id;
        free(formats);
        const xcb_pixmap_t pixmap = xcb_generate_id(Conn);
        xcb_create_pixmap(Conn, 32, pixmap, Root, uint16_t(width), uint16_t(height));
        const xcb_gcontext_t gc = xcb_generate_id(Conn);
        xcb_create_gc(Conn, gc, pixmap, 0, nullptr);
        xcb_put_image(Conn, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(width),
                      uint16_t(height), 0, 0, 0, 32, uint32_t(argb.size() * 4),
                      reinterpret_cast<const uint8_t*>(argb.data()));
        const xcb_render_picture_t picture = xcb_generate_id(Conn);
        xcb_render_create_picture(Conn, picture, pixmap, format, 0, nullptr);
        const xcb_cursor_t cursor = xcb_generate_id(Conn);
        xcb_render_create_cursor(Conn, cursor, picture, uint16_t(xhot), uint16_t(yhot));
        xcb_change_window_attributes(Conn, Root, XCB_CW_CURSOR, &cursor);
        xcb_render_free_picture(Conn, picture);
        xcb_free_gc(Conn, gc);
        xcb_free_pixmap(Conn, pixmap);
        Sync();
    }
    void Sync() { free(xcb_get_input_focus_reply(Conn, xcb_get_input_focus(Conn), nullptr)); }
    void FakeButton(uint8_t type, int button) {
        xcb_test_fake_input(Conn, type, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            XCB_NONE);
        Sync();
    }

    xcb_connection_t* Conn;
    xcb_window_t Root = XCB_NONE;
};

// 200 × 200, premultiplied: the left half opaque with varying colours, the top right quarter
// half transparent (alpha 128, red 64, green 32), the rest fully transparent.
std::vector<uint32_t> BigCursor() {
    std::vector<uint32_t> argb(200 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            argb[std::size_t(y) * 200 + x] =
                x < 100
                    ? 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x + y) & 0xFF)
                : y < 100 ? 0x80402000u
                          : 0u;
    return argb;
}

// The same in straight BGRA bytes: 64 × 255 / 128 rounds to 128 and 32 × 255 / 128 to 64.
QByteArray BigCursorStraight() {
    QByteArray bytes(200 * 200 * 4, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            char* p = bytes.data() + (std::size_t(y) * 200 + x) * 4;
            if (x < 100)
                p[0] = char((x + y) & 0xFF), p[1] = char(y), p[2] = char(x), p[3] = char(255);
            else if (y < 100)
                p[0] = 0, p[1] = 64, p[2] = char(128), p[3] = char(128);
        }
    return bytes;
}

TEST(CursorRecording, PathClicksAndShapesReadBack) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    XTestClient x(server.Display);
    x.SetCursor(200, 200, BigCursor(), 7, 9);
    x.Move(10, 10);
    QTemporaryDir dir;
    const QString base = dir.filePath("screen");
    TMFScreenRecorder recorder;
    recorder.Display = server.Display;
    recorder.Breadcrumb = [](const QString&) {};
    recorder.SetParams(QRect(50, 40, 320, 240), base, ScreenModeTVF, false, CaptureMethodChanges,
                       30, 100, 0, nullptr);
    recorder.StartRecord();
    Wait(50);
    recorder.SetStartTime(CaptureClockMs());
    recorder.SetRecording(true);
    x.Move(100, 100);
    Wait(60);
    x.Click(1);
    Wait(60);
    x.Move(150, 120);
    Wait(60);
    x.Click(3);
    Wait(40);
    x.Click(4); // wheel steps give no samples
    x.Click(5);
    x.Move(200, 150);
    Wait(80);
    x.SetCursor(16, 16, std::vector<uint32_t>(256, 0), 0, 0);
    Wait(100);
    x.SetCursor(200, 200, BigCursor(), 7, 9);
    Wait(100);
    recorder.SetRecording(false);
    recorder.Terminate();
    recorder.StopRecord();

    TCursorReader reader;
    ASSERT_TRUE(reader.OpenFile(base + ".tcf")) << reader.ErrorText().toStdString();
    ASSERT_EQ(reader.FPointers.size(), 1u);
    const TPointerShape& shape = reader.FPointers[0];
    EXPECT_EQ(shape._Type, 82u);
    EXPECT_EQ(shape.Width, 200u);
    EXPECT_EQ(shape.Height, 200u);
    EXPECT_EQ(shape.Pitch, 800u);
    EXPECT_EQ(shape.HotSpot, QPoint(7, 9));
    EXPECT_TRUE(shape.PointerShapeBuffer == BigCursorStraight());

    ASSERT_GT(reader.FCursors.size(), 10u);
    EXPECT_EQ(reader.FCursors[0].Time, 0);
    std::vector<std::pair<uint32_t, QPoint>> buttons;
    bool hidden = false, shownAgain = false, sawPath = false;
    for (std::size_t i = 0; i < reader.FCursors.size(); ++i) {
        const TCursorRecord& c = reader.FCursors[i];
        if (i) {
            EXPECT_GE(c.Time, reader.FCursors[i - 1].Time);
        }
        if (c.Buttons)
            buttons.emplace_back(c.Buttons, c.Position);
        sawPath = sawPath || (c.Position == QPoint(150, 110) && !c.Buttons);
        if (c.Pointer == -2)
            hidden = true;
        else if (hidden)
            shownAgain = shownAgain || c.Pointer == 0;
        else
            EXPECT_EQ(c.Pointer, 0);
    }
    const std::vector<std::pair<uint32_t, QPoint>> expected = {
        {1, QPoint(50, 60)}, {2, QPoint(50, 60)}, {4, QPoint(100, 80)}, {8, QPoint(100, 80)}};
    EXPECT_EQ(buttons, expected);
    EXPECT_TRUE(sawPath);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
    EXPECT_EQ(reader.FNrClicks, 2);
}

// Writes a track file as an earlier recording left it.
bool WriteTrack(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Starts the worker recording from now.
void StartRecording(TCursorRecorderThread& cursor) {
    cursor.SetStartTime(CaptureClockMs());
    cursor.Start();
    cursor.StartRecording();
}

// A finished track of 50 samples as an earlier recording left it: no shape, then the count and
// 20 bytes a sample (time 10 × i, position (i, 2 × i), no buttons, pointer 0), little-endian.
QByteArray EarlierTrack() {
    QByteArray bytes = QByteArray::fromHex("00000000"
                                           "32000000");
    for (int32_t i = 0; i < 50; ++i)
        for (const int32_t value : {10 * i, i, 2 * i, 0, 0})
            bytes.append(reinterpret_cast<const char*>(&value), 4);
    return bytes;
}

// A new recording over an earlier one's track of the same name never writes that track while it
// runs: killed at any moment it leaves it whole, beside its own unfinished track, which holds
// what it took so far. Abandoned, it leaves it too; ended well, its finished track takes the name
// and the unfinished one goes.
TEST(CursorRecording, AnEarlierTrackOfTheNameIsReplacedOnlyWhenTheRecordingEndsWell) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    for (const bool abandoned : {true, false}) {
        SCOPED_TRACE(abandoned ? "abandoned" : "ended well");
        QTemporaryDir dir;
        const QString base = dir.filePath("screen");
        const QString track = base + ".tcf", unfinished = track + ".part";
        ASSERT_TRUE(WriteTrack(track, EarlierTrack()));
        TCursorRecorderThread cursor(QPoint(), base, 30, 0, CaptureMethodChanges, server.Display);
        StartRecording(cursor);
        // What a kill would leave once the recording took a few samples.
        TCursorReader sofar;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(sofar.OpenFile(unfinished) && sofar.FNrCursors >= 3) &&
               std::chrono::steady_clock::now() < giveUp)
            Wait(5);
        EXPECT_GE(sofar.FNrCursors, 3);
        EXPECT_EQ(ReadAll(track), EarlierTrack());

        if (abandoned)
            cursor.Abandon();
        cursor.StopRecording();
        cursor.Terminate();
        ASSERT_TRUE(cursor.WaitFor(10000));
        TCursorReader after;
        if (abandoned) {
            EXPECT_EQ(ReadAll(track), EarlierTrack());
            // Left for the run's clean-up, which deletes what the run made.
            EXPECT_TRUE(QFileInfo::exists(unfinished));
        } else {
            ASSERT_TRUE(after.OpenFile(track)) << after.ErrorText().toStdString();
            EXPECT_GE(after.FNrCursors, sofar.FNrCursors);
            EXPECT_NE(ReadAll(track), EarlierTrack());
            EXPECT_FALSE(QFileInfo::exists(unfinished));
        }
    }
}

// True once `done` holds, false when it still does not after ten seconds.
bool WaitUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        Wait(5);
    }
    return true;
}

// The time of the earlier killed recording's sample: an hour, beyond what this recording's own
// first samples reach however long a busy machine keeps its worker from them.
constexpr int32_t KilledSampleMs = 3600000;

// The unfinished track an earlier killed recording left: the head -1, then one sample (kind 2)
// at KilledSampleMs and (999, 999), far from anything the test's pointer does.
QByteArray KilledRecordingsTrack() {
    QByteArray bytes;
    for (const int32_t value : {-1, 2, KilledSampleMs, 999, 999, 0, 0})
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    return bytes;
}

// A killed recording's unfinished track in the folder is no later recording's: the recording
// journals its own from its start, so a kill leaves its own samples and none of the earlier
// run's; ended well, no unfinished track of the name stays behind.
TEST(CursorRecording, ARecordingJournalsItsOwnTrackOverAKilledRecordingsOne) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    QTemporaryDir dir;
    const QString base = dir.filePath("screen");
    const QString unfinished = TCursorReader::UnfinishedName(base + ".tcf");
    ASSERT_TRUE(WriteTrack(unfinished, KilledRecordingsTrack()));
    TCursorRecorderThread cursor(QPoint(), base, 30, 0, CaptureMethodChanges, server.Display);
    StartRecording(cursor);
    TCursorReader sofar;
    const auto ownSamples = [&] {
        return sofar.OpenFile(unfinished) && sofar.FNrCursors >= 3 &&
               std::none_of(sofar.FCursors.begin(), sofar.FCursors.end(),
                            [](const TCursorRecord& c) { return c.Position == QPoint(999, 999); });
    };
    EXPECT_TRUE(WaitUntil(ownSamples));
    EXPECT_LT(sofar.FDurationMs, KilledSampleMs);
    cursor.StopRecording();
    cursor.Terminate();
    ASSERT_TRUE(cursor.WaitFor(10000));
    TCursorReader finished;
    ASSERT_TRUE(finished.OpenFile(base + ".tcf")) << finished.ErrorText().toStdString();
    EXPECT_GE(finished.FNrCursors, sofar.FNrCursors);
    EXPECT_FALSE(QFileInfo::exists(unfinished));
}

// The latest left click the worker reports, (-1, -1) while there is none.
QPoint LatestLeftClick(TCursorRecorderThread& cursor) {
    TCursorRecord now, left, right;
    TPointerShape shape;
    cursor.GetCursor(0, now, shape, left, right);
    return left.Time >= 0 ? left.Position : QPoint(-1, -1);
}

// How many samples the unfinished track of `base` holds so far.
int SamplesTaken(const QString& base) {
    TCursorReader sofar;
    return sofar.OpenFile(TCursorReader::UnfinishedName(base + ".tcf")) ? sofar.FNrCursors : 0;
}

// Waits until the worker took `count` more samples: it has looked at the events that reached
// its connection before, and the display's clock has moved on.
bool WaitForSamples(const QString& base, int count) {
    const int sofar = SamplesTaken(base);
    return WaitUntil([&] { return SamplesTaken(base) >= sofar + count; });
}

// The button flags and positions of a finished track's samples that hold any.
std::vector<std::pair<uint32_t, QPoint>> ButtonSamples(const TCursorReader& reader) {
    std::vector<std::pair<uint32_t, QPoint>> buttons;
    for (const TCursorRecord& c : reader.FCursors)
        if (c.Buttons)
            buttons.emplace_back(c.Buttons, c.Position);
    return buttons;
}

// A cursor worker recording on the test's own X server, the track "screen" in a folder of its
// own, and a client that moves and clicks there and hears the buttons' times.
struct RecordingCursor {
    OwnXServer server;
    XTestClient x{server.Display};
    ButtonTimes times{server.Display.constData()};
    QTemporaryDir dir;
    QString base = dir.filePath("screen");
    TCursorRecorderThread cursor{QPoint(), base, 30, 0, CaptureMethodChanges, server.Display};

    // Sampling has begun: the worker watches the buttons.
    bool Start() {
        if (!server.Ok() || !times.Ready())
            return false;
        StartRecording(cursor);
        return WaitUntil([&] { return SamplesTaken(base) >= 2; });
    }
    bool Finish(TCursorReader& reader) {
        cursor.StopRecording();
        cursor.Terminate();
        return cursor.WaitFor(10000) && reader.OpenFile(base + ".tcf");
    }
};

// The click that stops a recording on the recorder's own tool bar is the user's handling of the
// recorder: from its press on no button transition is a click, whether the worker took it before
// the stop asked to forget it or after; the clicks before it stay, in the track and as the latest
// click the live picture draws.
TEST(CursorRecording, TheStoppingClickAndWhatFollowsItAreNoClicks) {
    RecordingCursor r;
    ASSERT_TRUE(r.Start());
    XTestClient& x = r.x;

    x.Move(40, 30);
    x.Click(1);
    ASSERT_TRUE(WaitUntil([&] { return LatestLeftClick(r.cursor) == QPoint(40, 30); }));
    // The user's hand takes longer than a tick of the display's clock to click again.
    ASSERT_TRUE(WaitForSamples(r.base, 2));
    x.Move(200, 150);
    x.Press(1);
    const uint32_t stopPress = r.times.Latest(platform::capture::LeftDown);
    x.Release(1);
    ASSERT_TRUE(WaitUntil([&] { return LatestLeftClick(r.cursor) == QPoint(200, 150); }));
    r.cursor.ForgetClicksFrom(stopPress);
    EXPECT_EQ(LatestLeftClick(r.cursor), QPoint(40, 30));
    // A click the worker takes after the stop asked: the recorder is still being handled.
    x.Move(220, 160);
    x.Click(3);
    ASSERT_TRUE(WaitForSamples(r.base, 3));

    TCursorReader reader;
    ASSERT_TRUE(r.Finish(reader)) << reader.ErrorText().toStdString();
    const std::vector<std::pair<uint32_t, QPoint>> userClick = {{1, QPoint(40, 30)},
                                                                {2, QPoint(40, 30)}};
    EXPECT_EQ(ButtonSamples(reader), userClick);
    EXPECT_EQ(reader.FNrClicks, 1);
}

// The clicks that pause and resume a recording on the recorder's tool bar are the user's
// handling of the recorder: the press and release of each are no clicks, whether the worker took
// them before it was asked to forget them or after; the clicks before and after them stay.
TEST(CursorRecording, ThePausingClickIsNoClickButTheClicksAfterItStay) {
    RecordingCursor r;
    ASSERT_TRUE(r.Start());
    XTestClient& x = r.x;
    // A click on the tool bar at (x, y), forgotten once the tool bar has seen its release.
    const auto toolbarClick = [&](int atX, int atY) {
        x.Move(atX, atY);
        x.Press(1);
        const uint32_t press = r.times.Latest(platform::capture::LeftDown);
        x.Release(1);
        r.cursor.ForgetClick(press, r.times.Latest(platform::capture::LeftUp));
    };

    x.Move(40, 30);
    x.Click(1);
    ASSERT_TRUE(WaitUntil([&] { return LatestLeftClick(r.cursor) == QPoint(40, 30); }));
    // The user's hand takes longer than a tick of the display's clock to click again.
    ASSERT_TRUE(WaitForSamples(r.base, 2));
    toolbarClick(200, 150); // Pause
    ASSERT_TRUE(WaitForSamples(r.base, 2));
    EXPECT_EQ(LatestLeftClick(r.cursor), QPoint(40, 30));
    toolbarClick(210, 150); // Resume
    ASSERT_TRUE(WaitForSamples(r.base, 2));
    x.Move(220, 160);
    x.Click(1);
    ASSERT_TRUE(WaitUntil([&] { return LatestLeftClick(r.cursor) == QPoint(220, 160); }));
    ASSERT_TRUE(WaitForSamples(r.base, 2));

    TCursorReader reader;
    ASSERT_TRUE(r.Finish(reader)) << reader.ErrorText().toStdString();
    const std::vector<std::pair<uint32_t, QPoint>> userClicks = {
        {1, QPoint(40, 30)}, {2, QPoint(40, 30)}, {1, QPoint(220, 160)}, {2, QPoint(220, 160)}};
    EXPECT_EQ(ButtonSamples(reader), userClicks);
    EXPECT_EQ(reader.FNrClicks, 2);
}

// The cursor worker's statuses as it records and ends: 1 connecting, 2 watching the pointer,
// 3 sampling, 4 terminating, 5 writing the track and then its sample count, 7 the track
// written, 8 the track closed (or none written), 9 finished once it no longer watches the
// pointer. "!" marks a status set once the worker's connection to the X server is closed.
TEST(CursorRecording, EachStepSetsItsStatus) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    QTemporaryDir dir;
    const struct {
        const char* name;
        QString base;
        QRegularExpression trail;
    } cases[] = {
        {"no track", QString(), QRegularExpression("^1 2 3 4 8 9!$")},
        {"a track", dir.filePath("screen"), QRegularExpression("^1 2 3 4 5( \\d+)? 7 8 9!$")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusTrail trail;
        Trailed<TCursorRecorderThread> cursor(trail, QPoint(), c.base, 30, 0, CaptureMethodChanges,
                                              server.Display);
        cursor.Mark = MarkClosedConnection(2);
        StartRecording(cursor);
        EXPECT_TRUE(WaitUntil([&] { return trail.Contains("3"); }));
        cursor.StopRecording();
        cursor.Terminate();
        ASSERT_TRUE(cursor.WaitFor(10000));
        EXPECT_TRUE(c.trail.match(QString::fromStdString(trail.Text())).hasMatch()) << trail.Text();
    }
}

} // namespace
