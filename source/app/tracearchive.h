#pragma once
// Moving jobs of the trace folder into an archive folder: a job goes with its twins (jobfamily.h), and
// a job archived before under the same name is never replaced unless the caller says so; otherwise the
// job goes in under the first free name "<name>_<n>", its twins beside it.

#include <QList>
#include <QString>
#include <QStringList>

struct townfolder;

// Where a job (its file name) would go in the archive folder.
struct tarchiveplace {
    bool taken = false; // the archive holds a job (or a twin) of that name already
    QString stem;       // the job's own name without extension
    QString freestem;   // the first "<stem>_<n>" whose job and twin names are all free
    QString suffix;     // the job file's extension, with its dot
};
tarchiveplace archiveplace(const QString &name, const QString &archive);

// Moves the job and its twins from the folder into the archive under stem (the place's stem, to
// replace, or its free stem). A replaced job's twins go unless the moved job's own twins take their
// places. 0, or the code of the failure: the whole family is then where it was, and why (when given)
// names the file that did not go and the reason.
int archivejob(const QString &folder, const QString &name, const QString &archive, const QString &stem,
               QString *why = nullptr);

// Archives the named jobs of the folder without asking: a job whose name the archive holds goes in
// beside it under the first free name. The log lines: jobs not archived, and jobs archived under
// another name.
QStringList archivejobsbeside(const QString &folder, const QStringList &names, const QString &archive);

// The program's own folder (a trace folder, the measurement folder, the control-shape folder) that
// the chosen archive is, however it is spelt or linked: a job "archived" there would stay listed as a
// trace, be listed and sent as a measurement, or be erased with the old control shapes. An archive
// inside one of them (the trace folder's "archive") is a folder of its own; an archive inside a
// laboratory's copy folder (labcopy) is not: the laboratory would take the job in unsent. Empty
// caption: none.
townfolder archiveownfolder(const QString &archive, const QList<townfolder> &own);
