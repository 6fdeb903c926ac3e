/*
 * Loads the chart window's module at run time and calls its entry, passing on the list view and
 * title. The call returns when the modal window closes.
 */
#include "foundation/ui/chartwindowloader.h"

#include "foundation/ui/chartwindow.h"
#include "foundation/ui/dialogs.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QString>

QString chartwindowmodulepath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" ORBILEX_CHARTWINDOW_MODULE);
}

bool showchartwindowfrom(const QString &modulepath, QTreeWidget *view, const QString &title)
{
    using chartwindowentry = void (*)(QTreeWidget *, const QString &);
    QLibrary module(modulepath);
    // Kept until the program ends: the window made by it is kept for the next chart.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    // resolve() loads the library itself when needed, so the one null test below covers both a
    // file that cannot be loaded and a module without the entry.
    const auto entry = reinterpret_cast<chartwindowentry>(module.resolve(ORBILEX_CHARTWINDOW_ENTRY));
    if (!entry) {
        const QString message =
            QStringLiteral("The chart window could not be loaded (%1).").arg(module.errorString());
        qWarning("%s", qUtf8Printable(message));
        showmessagebox(message, true, QStringLiteral("Make chart"));
        return false;
    }
    entry(view, title);
    return true;
}

void showchartwindowbesideprogram(QTreeWidget *view, const QString &title)
{
    showchartwindowfrom(chartwindowmodulepath(), view, title);
}
