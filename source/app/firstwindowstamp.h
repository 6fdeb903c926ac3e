#pragma once
// Measurement aid for the start-up benchmark. With ORBILEX_FIRSTWINDOW_FD naming an open file
// descriptor, the moment the window is first on screen (exposed and painted) is written to it as
// CLOCK_MONOTONIC nanoseconds on one line. A window that settles later (its start routine still has
// work to show) also writes, on a second line, the moment its settled state is on screen: the last
// paint of its start. Then the descriptor is closed. Without the variable, nothing happens.

class QWidget;

// Call before the window is shown. With settleslater, the window calls firstwindowsettled when its
// start is over.
void reportfirstwindow(QWidget *window, bool settleslater = false);

// The window's start is over: once what it left to paint is on screen, that moment is written.
void firstwindowsettled(QWidget *window);
