#pragma once
// A turn of the mouse wheel over a choice the user is not working in (a combo box or a spin box
// without the keyboard focus) scrolls past it and changes nothing: a laboratory, a language or a hole's
// setting is changed only where the user clicked or typed.

class QCoreApplication;

// Watches every widget of the application; a second call does nothing.
void installwheelguard(QCoreApplication *application);
