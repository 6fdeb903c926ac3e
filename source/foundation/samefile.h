#pragma once
// Whether two paths name one file or folder on the disk.

#include <QString>

// The same name, or one file (or folder) reached through links or another spelling of its path.
// Names that differ only in letter case are two files.
bool samefile(const QString &src, const QString &dst);
