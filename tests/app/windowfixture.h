#pragma once
// The main window's surroundings for tests and benchmarks: the program's special folders inside a
// temporary folder, no debugger, an empty command line, and the program-wide settings a start changes
// put back afterwards. A fixture derives from windowfolders next to ::testing::Test.

#include "app/tracerfm.h"

#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "foundation/ui/langfile.h"
#include "platform/debugger.h"
#include "platform/specialfolders.h"
#include "recordedopener.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

namespace windowfixture
{

// The tracer simulator built beside the test programs.
inline QString tracersimpath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../tools/tracersim/tracersim"));
}

class windowfolders
{
public:
    // Makes the program, documents, temp and both app-data folders; the program's own documents
    // folder (local) is left to the start routine or the test.
    windowfolders()
    {
        using platform::SpecialFolder;
        root = tmp.path() + QStringLiteral("/");
        local = root + QStringLiteral("docs/Quarendel/");
        for (const char *f : {"program", "docs", "temp", "config", "data"})
            QDir().mkpath(root + QLatin1String(f));
        platform::setFolderOverride(SpecialFolder::ProgramFolder, root + QStringLiteral("program"));
        platform::setFolderOverride(SpecialFolder::Documents, root + QStringLiteral("docs"));
        platform::setFolderOverride(SpecialFolder::PublicDocuments, root + QStringLiteral("public"));
        platform::setFolderOverride(SpecialFolder::Temp, root + QStringLiteral("temp"));
        platform::setFolderOverride(SpecialFolder::Cache, root + QStringLiteral("cache"));
        platform::setFolderOverride(SpecialFolder::AppDataRoaming, root + QStringLiteral("config"));
        platform::setFolderOverride(SpecialFolder::AppDataLocal, root + QStringLiteral("data"));
        platform::setFolderOverride(SpecialFolder::Home, root);
        platform::setFolderOverride(SpecialFolder::Desktop, root + QStringLiteral("desktop"));
        platform::setDebuggerAttachedOverride(false);
        opennothing();
        setcommandlineparams({});
        // The files folder beside the program is looked up again under this test's program folder.
        resetfilesfolder();
    }

    ~windowfolders()
    {
        setcommandlineparams({});
        platform::clearFolderOverrides();
        resetfilesfolder();
        platform::setDebuggerAttachedOverride(std::nullopt);
        platform::setDesktopOpener({});
        programdecimalmark = keptdecimalmark;
        currentlangcode = keptlangcode;
    }

    windowfolders(const windowfolders &) = delete;
    windowfolders &operator=(const windowfolders &) = delete;

    bool foldersvalid() const { return tmp.isValid(); }

private:
    QTemporaryDir tmp;

public:
    QString root;  // the temporary folder, ending in "/"
    QString local; // the program's documents folder, ending in "/"

private:
    QChar keptdecimalmark = programdecimalmark;
    QString keptlangcode = currentlangcode;
};

// Shows the window and runs its start routine as the start timer would. True when showing the window
// had started that timer.
inline bool startwindow(TTracerfm &w)
{
    w.show();
    const bool armed = w.Starttimer->isActive();
    w.Starttimer->stop();
    w.StarttimerTimer();
    return armed;
}

} // namespace windowfixture
