// The desktop's opener replaced, for as long as the object lives, by one that records the addresses
// it is given. Tests never start the desktop's own opener: it would open a browser on the machine, and
// its answer, coming seconds later, would show a box in whatever test runs then.
#pragma once

#include "platform/process.h"

#include <QString>
#include <QStringList>

// Takes what the program asks to open as opened, recording nothing.
inline void opennothing()
{
    platform::setDesktopOpener([](const QString &, QString *) { return true; });
}

class recordedopener
{
public:
    recordedopener()
    {
        platform::setDesktopOpener([this](const QString &address, QString *) {
            opened << address;
            return true;
        });
    }
    ~recordedopener() { opennothing(); }
    recordedopener(const recordedopener &) = delete;
    recordedopener &operator=(const recordedopener &) = delete;
    QStringList opened;
};
