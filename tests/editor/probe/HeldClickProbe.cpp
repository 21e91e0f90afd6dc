// A second process for the editor's test on a desktop with a window manager: the editor's window
// on the display the test laid out (at the scale factor it sets), guarded against releases the
// window manager held back as the program is, showing a project with one clip from 1 s to 3 s on
// its first track. It clicks the clip's middle with a quick left click and a double click, each
// while the window manager (the process named first) is stopped, the pointer moved 3 s later and
// two tracks down at once, then drags it a second later, and prints the clip as the editor then has
// it:
//   clip <start ms> <end ms> <track>

#include "core/URProject.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URTimeline.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/capture/MovedReleaseGuard.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/objects/SceneTestContext.h"
#include "tests/support/XPointer.h"

#include <QApplication>
#include <QPoint>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>
#include <xcb/xcb.h>

namespace {

// The root window's pixel under `local` of `widget`: its window's pixels, the window's pixel
// ratio times Qt's own, placed by the server.
QPoint rootPixel(const QWidget& widget, QPoint local) {
    const QWidget& window = *widget.window();
    const QPoint inWindow = widget.mapTo(&window, local) * window.devicePixelRatio();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* placed = xcb_translate_coordinates_reply(
        c,
        xcb_translate_coordinates(c, xcb_window_t(window.winId()), root, int16_t(inWindow.x()),
                                  int16_t(inWindow.y())),
        nullptr);
    const QPoint at = placed ? QPoint(placed->dst_x, placed->dst_y) : QPoint();
    free(placed);
    xcb_disconnect(c);
    return at;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const platform::capture::MovedReleaseGuard movedReleases;
    const pid_t manager = argc > 1 ? pid_t(std::atoi(argv[1])) : 0;
    if (manager <= 0)
        return 2; // a signal to process 0 would stop the whole group
    const QTemporaryDir dir;
    const SettingsTestScope settings(dir);
    RegisterEngineKinds();
    RegisterDrawableKinds();
    const SceneTestContext scene;
    TEditor editor;
    editor.resize(1300, 760);
    if (!ShowActive(editor)) {
        std::fprintf(stderr, "the editor's window never became the active one\n");
        return 1;
    }
    TRProject* project = ShowNewProject(editor, 8000);
    TRObject* clip = project->AddObject(CreateObjectOfType(project, otShape));
    clip->SetTrack(0);
    clip->SetTimeStartField(1000);
    clip->SetTimeEnd(3000);
    project->History_Init();
    const auto onTimeline = [&](std::int32_t time, std::int32_t track) {
        return rootPixel(editor.Timeline, TimelinePoint(editor.Timeline, time, track));
    };
    // The middle of the clip's body, clear of its transition zones.
    const QPoint at = onTimeline(2000, 0);
    // A right click opens the timeline's menu, which would take the clicks after it.
    constexpr xpointer::Click clicks[] = {{1, 1}, {1, 2}};
    xpointer::clickAwayThenDrag(at, onTimeline(5000, 2), onTimeline(3000, 0) - at, manager, clicks);
    (void)QTest::qWaitFor([&] { return clip->TimeStart() == 2000 && clip->Track() == 0; },
                          xpointer::WaitMs);
    std::printf("clip %d %d %d\n", clip->TimeStart(), clip->TimeEnd(), clip->Track());
    return 0;
}
