#include "core/ui/URShowNow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

bool Exposed(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle && handle->isExposed();
}

} // namespace

void ShowNow(QWidget& window, int limitMs) {
    window.show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!Exposed(window)) {
        // The window manager maps the window in its own time: its events are waited for.
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (Exposed(window) || clock.elapsed() >= limitMs)
                loop.quit();
        });
        look.start(5);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!Exposed(window))
        return;
    window.repaint();
    // What was painted goes to the display now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
