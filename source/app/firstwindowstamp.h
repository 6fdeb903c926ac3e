#pragma once
// Measurement aid for the start-up benchmark. With ORBILEX_FIRSTWINDOW_FD naming an open file
// descriptor, the moment the window is first on screen (exposed and painted) is written to it as
// CLOCK_MONOTONIC nanoseconds on one line, and the descriptor is closed. Without it, nothing happens.

class QWidget;

// Call before the window is shown.
void reportfirstwindow(QWidget *window);
