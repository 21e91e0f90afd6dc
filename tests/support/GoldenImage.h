#pragma once
// Golden images of forms and widgets: written once with TAVRIN_UPDATE_GOLDEN=1 and looked at,
// later compared channel by channel. TAVRIN_GALLERY_DIR keeps a copy of every picture taken.
//
// Tests share one X server and run side by side: another test's window may take the keyboard
// focus or leave the pointer over a shot. A shot therefore never shows hover or focus states,
// and waits for the program's own animations (slides, panels opening) to end instead of
// sleeping for a guessed time.

#include "core/IKAnimation.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QString>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

// The largest difference of one colour channel between two images of one size.
inline int WorstChannelDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Keeps a copy of `image` as `name` in the gallery folder, when there is one.
inline void KeepInGallery(const QImage& image, const QString& name) {
    const QString gallery = qEnvironmentVariable("TAVRIN_GALLERY_DIR");
    if (!gallery.isEmpty())
        image.save(QDir(gallery).filePath(name));
}

// Compares `image` with the golden image `folder/name` (or writes it when asked to).
inline void ExpectGolden(const QImage& image, const QString& folder, const QString& name) {
    KeepInGallery(image, name);
    const QString path = QDir(folder).filePath(name);
    if (qEnvironmentVariableIsSet("TAVRIN_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        return;
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(golden.size(), image.size()) << name.toStdString();
    EXPECT_LE(WorstChannelDifference(image.convertToFormat(QImage::Format_RGB32), golden), 8)
        << name.toStdString();
}

// Takes hover and keyboard focus off `widget` and its children, so that a shot does not depend
// on where another test left the pointer or which window the X server activated. A popup holds
// the keyboard for as long as it is open, so its focus is part of its look and stays.
inline void ClearPointerAndFocusStates(QWidget& widget) {
    const bool keepFocus = widget.window()->windowType() == Qt::Popup;
    widget.setAttribute(Qt::WA_UnderMouse, false);
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        if (child->window() != widget.window())
            continue; // a window of its own (a popup opened from the shot) keeps its states
        child->setAttribute(Qt::WA_UnderMouse, false);
        if (!keepFocus)
            child->clearFocus();
    }
}

// Waits until the user interface's animations have ended (track bars slid to their values,
// group panels opened); the deadline is only a safety net for a busy machine.
inline void WaitForAnimations(int timeoutMs = 20000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (IKAnimationRunCount() > 0 && !deadline.hasExpired())
        QTest::qWait(10);
    EXPECT_EQ(IKAnimationRunCount(), 0) << "animations still running";
}

// Renders a widget at a device pixel ratio, without hover or focus states.
inline QImage RenderWidget(QWidget& widget, qreal ratio) {
    ClearPointerAndFocusStates(widget);
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

// Shows `widget` without taking the focus, renders it at ratio 1 and hides it again.
inline QImage ShowAndRender(QWidget& widget) {
    widget.setAttribute(Qt::WA_ShowWithoutActivating);
    widget.show();
    QApplication::processEvents();
    const QImage image = RenderWidget(widget, 1.0);
    widget.hide();
    return image;
}
