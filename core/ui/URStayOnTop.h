#pragma once
// Windows above the others: the recorder's tool bar alone stays above while it runs, and no
// window is activated, moved or sized on the way.

class QWidget;

// Puts `window` above the normal windows, or back among them, in place and without activating
// it.
void SetStayOnTop(QWidget& window, bool above);
// Puts every visible window of the application that stays above the others, `except` aside,
// back among the normal windows.
void NormalizeStayOnTops(const QWidget& except);
