// The desktop's opener replaced, for as long as the object lives, by one that records the addresses
// it is given.
#pragma once

#include "platform/process.h"

#include <QString>
#include <QStringList>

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
    ~recordedopener() { platform::setDesktopOpener({}); }
    recordedopener(const recordedopener &) = delete;
    recordedopener &operator=(const recordedopener &) = delete;
    QStringList opened;
};
