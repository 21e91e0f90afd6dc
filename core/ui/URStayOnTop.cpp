#include "core/ui/URStayOnTop.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

void SetStayOnTop(QWidget& window, bool above) {
    const Qt::WindowFlags flags = window.windowFlags().setFlag(Qt::WindowStaysOnTopHint, above);
    if (flags == window.windowFlags())
        return;
    // QWidget::setWindowFlags makes the window anew: hidden, to be shown (and placed and
    // activated) again. The window system is told of the one change instead.
    window.overrideWindowFlags(flags);
    if (QWindow* handle = window.windowHandle())
        handle->setFlags(flags);
}

void NormalizeStayOnTops(const QWidget& except) {
    // Hidden windows keep their place above for when they show: the recorder's own frame and
    // panels are such.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &except && window->isVisible() &&
            window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            SetStayOnTop(*window, false);
}
