#pragma once
// Special folders of the desktop, mapped to the XDG folders. Every folder can be overridden, so
// tests (and the LOCALFOLDER switch) can point the program elsewhere.

#include <QString>

namespace platform
{

enum class SpecialFolder {
    Documents,       // XDG documents folder
    PublicDocuments, // XDG public share folder: files shared with other users
    AppDataLocal,    // XDG data home (~/.local/share)
    AppDataRoaming,  // XDG config home (~/.config)
    Temp,            // $TMPDIR or /tmp
    Cache,           // XDG cache home (~/.cache): the user's own files that can be made again
    Desktop,         // XDG desktop folder
    ProgramFolder,   // the folder of the running program
    Home,            // the user's home
};

// The folder's path with "/" separators and without a trailing "/".
QString specialFolder(SpecialFolder kind);

// An empty path removes the override.
void setFolderOverride(SpecialFolder kind, const QString &path);
void clearFolderOverrides();

// The full path of the running program; its folder follows the ProgramFolder override.
QString programPath();

// "Quarendel": the product's folder under each special folder.
QString productFolderName();

// The base of the local data folder given with the LOCALFOLDER switch; used unchanged (the product
// folder name is appended directly, so it should end in a separator). Empty removes it.
void setLocalFolderOverride(const QString &base);
QString localFolderOverride();

// The local data folder, with a trailing "/": the LOCALFOLDER base followed by the product folder
// name when that is set; otherwise the product folder in the public documents folder when only that
// one exists, else the product folder in the user's documents. Computed on every call, not created.
QString localDataFolder();

} // namespace platform
