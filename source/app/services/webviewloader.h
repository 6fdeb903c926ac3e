#pragma once
// Loads the program's web view module when the first web window opens. The web engine's libraries and
// the GL context its views share cost start-up time and memory that a session without a web window
// never needs, so neither is loaded at start.

#include <QString>

// Before the application object exists: sets what the web engine needs set that early (the shared
// GL context the engine's views use, not yet created, and Qt::AA_ShareOpenGLContexts) at no cost.
void preparewebview();
// After it: installs the browser factory of the web windows over the module at modulepath. A module that
// cannot be loaded is reported once and leaves the windows without a browser control, so the address goes to
// the default browser.
void installwebviewloader(const QString &modulepath);
