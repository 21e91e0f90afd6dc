#include "editor/ui/URProjectTabBar.h"

#include <algorithm>

namespace {

// A tab's name gets 150 pixels between a padding of 8 and a border of 1 on either side. The
// width lives here rather than in the style sheet: a width there holds even a narrowed tab's
// frame and name at full width, painting them over the next tab.
constexpr int NameWidth = 150;
constexpr int Padding = 8;
constexpr int Border = 1;
constexpr int TabWidth = NameWidth + 2 * (Padding + Border);
// The narrowest tab still shows the start and the end of a name around the ellipsis.
constexpr int MinimumTabWidth = 60;

} // namespace

TRProjectTabBar::TRProjectTabBar(QWidget* parent) : QTabBar(parent) {
    setDrawBase(false);
    setExpanding(false);
    setElideMode(Qt::ElideMiddle);
    setStyleSheet(QString("QTabBar::tab { background: #2B333E; color: #B8BEC6; padding: 4px %1px;"
                          " border: %2px solid #3E4A5A; border-bottom: none; }"
                          "QTabBar::tab:selected { background: #00A1A1; color: #FFFFFF; }")
                      .arg(Padding)
                      .arg(Border));
}

QSize TRProjectTabBar::tabSizeHint(int index) const {
    return {TabWidth, QTabBar::tabSizeHint(index).height()};
}

QSize TRProjectTabBar::minimumTabSizeHint(int index) const {
    return {std::min(TabWidth, MinimumTabWidth), tabSizeHint(index).height()};
}
