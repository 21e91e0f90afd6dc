#pragma once
// The project tabs beside the menus. Each tab asks for its full width, but where the row beside
// the menus is too narrow for all of them they share it down to a floor, their names elided in
// the middle so that names alike at the start stay apart; only below that floor does the bar
// scroll.

#include <QTabBar>

class TRProjectTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TRProjectTabBar(QWidget* parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
};
