#pragma once
// The program's own web view (Qt WebEngine) as the browser control of the web-ordering windows.
// Built into the program only: the library and its tests get along without a web engine.

// Before the application object exists.
void preparewebengine();
// Installs the web view as the browser control.
void installwebengineview();
