/*
 * Keeps the full path in FPath and shows a shortened copy that is cut again at each resize. A
 * click works on the full path, and the colour follows the hover and enabled states through glow.
 */
#include "recorder/ui/URLinkLabel.h"

#include "platform/system/Shell.h"

#include <QFileInfo>
#include <QMouseEvent>

TRLinkLabel::TRLinkLabel(QWidget* parent) : QLabel(parent), Opener(platform::system::openPath) {
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    // Long paths are shortened to the room there is; they never widen the page.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(40);
    glow(false);
}

void TRLinkLabel::SetPath(const QString& path) {
    FPath = path;
    setToolTip(path);
    showElided();
}

void TRLinkLabel::showElided() {
    setText(fontMetrics().elidedText(FPath, Qt::ElideMiddle, width()));
}

void TRLinkLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showElided();
}

void TRLinkLabel::Click() {
    const QFileInfo target(FPath);
    // A relative path would be looked up from the current directory, so it counts as nothing to
    // open.
    if (!FPath.isEmpty() && target.isAbsolute() && target.exists()) {
        if (Opener)
            Opener(target.absoluteFilePath());
        return;
    }
    if (Chooser)
        Chooser();
}

void TRLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the label calls the click off.
    if (event->button() == Qt::LeftButton && isEnabled() &&
        rect().contains(event->position().toPoint()))
        Click();
}

void TRLinkLabel::enterEvent(QEnterEvent*) {
    glow(true);
}

void TRLinkLabel::leaveEvent(QEvent*) {
    glow(false);
}

void TRLinkLabel::changeEvent(QEvent* event) {
    // Restyling raises change events of other types, so this test also keeps glow from setting
    // itself off again.
    if (event->type() == QEvent::EnabledChange)
        glow(FHover);
    QLabel::changeEvent(event);
}

void TRLinkLabel::glow(bool on) {
    FHover = on;
    const char* colour = !isEnabled() ? "#8A8A8A" : on ? "#4FA3FF" : "#2A6FD6";
    setStyleSheet(QString("color: %1; text-decoration: %2;")
                      .arg(colour, on && isEnabled() ? "underline" : "none"));
}
