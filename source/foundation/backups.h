#pragma once
// Numbered backup copies of a file, and the URL-protocol keys that let a web page or another program
// start this one with an argument.
//
// Copies sit beside the file, named like it with the extension replaced by a dot and three digits:
// ".000" while a backup runs, ".001" the newest kept copy, ".002" the one before, and so on. A file
// without an extension, or whose own extension is a number, keeps its whole name and gets the
// three digits appended, so that it never counts among its own copies.

#include <QString>

class TQVLBackup
{
public:
    // Folder and name from the path; three copies kept.
    explicit TQVLBackup(const QString &FullPath);
    // The folder gets a trailing "/" when it has no trailing delimiter.
    TQVLBackup(const QString &Folder, const QString &FileName, int BackupCount);

    // Copies the file to ".000", renumbers every copy from ".001" up (closing gaps) and deletes the
    // highest-numbered ones beyond the number to keep.
    void Backup();
    // Puts copy Revision back as the file; the file it replaces becomes ".001". Nothing happens when
    // that copy does not exist or cannot be read.
    void Restore(int Revision);
    void Restore() { Restore(1); }

    // The name of copy number revision (full path).
    QString copyname(int revision) const;

    int pBackupCount = 3;
    QString pFolder;
    QString pFileName;

private:
    QString copystem() const;
};

// The URL-protocol keys, kept as the desktop entry of the system's URL handlers.
bool urlprotocolkeyexists(const QString &name);
bool writeurlprotocolkeys(const QString &name, const QString &programpath);
