#pragma once
// The application-wide message hook: one handler that sees every event of the application before
// its receiver does (a window that turns Enter into Tab installs one). The program's dialog
// switches it off while its edit box has the focus, so Enter there presses the default button.

#include <functional>

class QEvent;
class QObject;

// Returns true when the event was handled and must not reach its receiver.
using tmessagehook = std::function<bool(QObject *receiver, QEvent *event)>;

tmessagehook applicationmessagehook();
// An empty hook switches it off.
void setapplicationmessagehook(tmessagehook hook);
