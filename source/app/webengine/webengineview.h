#pragma once
// The program's own web view (Qt WebEngine) as the browser control of the web-ordering windows.
// Built as a module of its own beside the program, which loads it when the first web window opens
// (app/services/webviewloader.h): the program itself links neither the web engine nor GL.

class QWidget;
class twebbrowser;

// The module's one entry, looked up by this name: a new web view as a child of parent.
#define ORBILEX_WEBVIEW_ENTRY "orbilex_newwebbrowser"
extern "C" twebbrowser *orbilex_newwebbrowser(QWidget *parent);
