#pragma once
// The check for a newer program version as the main window runs it: the daily gate, the question
// to the update service, the offer to install and the download of the installer with progress.
// The new installer is kept in the local data folder and the user is told where it is; nothing is
// started and the program keeps running.

#include "labconnect/soapservices.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class tqvlprogress;

class tupdatecheck
{
public:
    // Texts of the "Check for new version" label; enabled is false while the service is asked.
    std::function<void(const QString &text, bool enabled)> setlabel;
    // The service; by default the configured installer service.
    std::function<std::unique_ptr<tprocessorservice>()> service;
    // Where the check at start says that it failed, and why (a check by hand says it in a box).
    std::function<void(const QString &text)> logfailure;
    // Shows the download's progress; a progress dialog over owner when not set.
    tqvlprogress *progress = nullptr;
    QWidget *owner = nullptr;

    QString stampfile; // OrbilexUpdatelastchecked.txt in the working folder
    QString programpath;
    bool force = false;      // FORCEINSTALL seen at start: newer without asking
    bool addtendays = false; // FORCEINSTALL on the command line or in the program's ini
    bool indebugger = false;

    // True when a newer version is present. A manual check offers the installation.
    bool run(bool manual);

    // After run: the downloaded installer (empty when none) and the reason of a failed call.
    QString downloaded;
    QString error;
};
