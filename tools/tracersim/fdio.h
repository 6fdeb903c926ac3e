#pragma once
// Small helpers over the simulators' terminal descriptors.

#include <QByteArray>
#include <QString>

// Puts the terminal into raw mode with non-blocking reads; false (errno set) when that fails.
bool makeraw(int handle);
// Text of the current errno.
QString lasterror();
// Everything the non-blocking descriptor has to give now (retrying on EINTR).
QByteArray readavailable(int handle);
