#pragma once
// The held queue: completed jobs of accounts in another country, one queue file per country and
// account ("<country>_<account>.txt" in the files folder's "Completed_Queue"), one job number a line.

#include <QString>

class usersessiondefn;

class HeldQueueobj
{
public:
    // Appends the job number when the country code is set and is not the laboratory's own. False when
    // nothing could be written: the file could not be written, or the country or account would
    // lead out of the queue folder.
    bool AddtoHeldQueue(const usersessiondefn &session, const QString &countrycode, const QString &account,
                        qint64 jobnumber);
    // The queue folder, with a trailing "/".
    static QString heldqueuefolder();
};
