#pragma once
// Moving jobs of the trace folder into an archive folder: a job goes with its ".nidek" twin, and a
// job archived before under the same name is never replaced unless the caller says so; otherwise the
// job goes in under the first free name "<name>_<n>", its twin beside it.

#include <QString>
#include <QStringList>

// The ".nidek" twin of a job file: the file of the same name with ".nidek", letter case ignored
// unless that spelling belongs to another job of the folder (a "Case.oma" beside "case.oma").
QString jobtwinpath(const QString &jobpath);

// Where a job (its file name) would go in the archive folder.
struct tarchiveplace {
    bool taken = false; // the archive holds a job (or twin) of that name already
    QString stem;       // the job's own name without extension
    QString freestem;   // the first "<stem>_<n>" whose job and twin names are both free
    QString suffix;     // the job file's extension, with its dot
};
tarchiveplace archiveplace(const QString &name, const QString &archive);

// Moves the job and its twin from the folder into the archive under stem (the place's stem, to
// replace, or its free stem). A replaced job's twin goes with it unless the moved job's own twin
// takes its place. 0, or the code of the first failure (the job is then where it was, or in the
// archive, never lost).
int archivejob(const QString &folder, const QString &name, const QString &archive, const QString &stem);

// Archives the named jobs of the folder without asking: a job whose name the archive holds goes in
// beside it under the first free name. The log lines: jobs not archived, and jobs archived under
// another name.
QStringList archivejobsbeside(const QString &folder, const QStringList &names, const QString &archive);
