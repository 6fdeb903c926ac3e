#pragma once
// Opens the chart window from its module beside the program (orbilex_chartwindow.so), loaded when the
// window is first opened: Qt Charts and the GL libraries it brings cost start-up time that a session
// without a chart never needs.

class QString;
class QTreeWidget;

// The chart window module beside the program.
QString chartwindowmodulepath();

// Shows the chart window of the module at modulepath for the list view with the title (modally, as
// showchartwindow). The module is loaded on the first call and kept to the end. One that cannot be loaded
// is logged and reported to the user in a message box, at each attempt, and false is returned.
bool showchartwindowfrom(const QString &modulepath, QTreeWidget *view, const QString &title);

// The chart window of "Make chart": the one of the module beside the program.
void showchartwindowbesideprogram(QTreeWidget *view, const QString &title);
