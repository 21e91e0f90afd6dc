#include "core/ui/URApplicationHint.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QRect>
#include <QToolTip>
#include <QWidget>

namespace {

TRApplicationHint* installed = nullptr;

} // namespace

TRApplicationHint::TRApplicationHint() {
    QCoreApplication::instance()->installEventFilter(this);
    installed = this;
}

TRApplicationHint::~TRApplicationHint() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    if (installed == this)
        installed = nullptr;
}

bool TRApplicationHint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto* control = static_cast<QWidget*>(watched);
    // A control without a hint leaves it to its parent, and one that times its own hint keeps
    // its time.
    if (control->toolTip().isEmpty() || control->toolTipDuration() >= 0)
        return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), control->toolTip(), control,
                       QRect(), FHideAfter);
    return true;
}

TRApplicationHint* InstalledApplicationHint() {
    return installed;
}
