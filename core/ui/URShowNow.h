#pragma once
// Putting a window on the screen before a long step that keeps the event loop away (the load of
// a take after a recording, the stop of the recording engines): a window shown and left to the
// event loop would reach the screen only after that step, leaving the user meanwhile looking at
// an empty desktop.

class QWidget;

// How long a window manager that does not map the window may hold the caller up.
inline constexpr int ShowNowLimitMs = 1000;

// Shows `window` and returns once it is exposed and painted, or after `limitMs`. Only the window
// system's events and timers run meanwhile: the user's input waits for the event loop.
void ShowNow(QWidget& window, int limitMs = ShowNowLimitMs);
