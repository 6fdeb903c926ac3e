// minizip, opened when the program first reads or writes an archive rather than when it starts. A
// library that cannot be opened reads as one that opens no archive and fails every call.

#include "platform/ondemandlibrary.h"

#include <unzip.h>
#include <zip.h>

namespace
{
// The trailing 1 is the library's ABI number, so the parameter lists below have to agree with that
// ABI as well as with the included headers. Moving to another number means checking each forwarded
// signature again.
constexpr const char *miniziplibrary = "libminizip.so.1";
} // namespace

// Each entry gives the result to hand back when the call can't be forwarded, then the typed
// parameters, then the same names in the same order for passing on; two swapped arguments of like
// type would still compile. The failure result follows what minizip itself returns: a null handle
// from the two open functions, a negative code from the others. The sign matters for
// unzReadCurrentFile, where a positive result is a byte count and 0 is the end of the entry, so a
// failure given as 0 would look like an entry read to its end.
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, zipFile, zipOpen64, nullptr, (const void *path, int append),
                         (path, append))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, zipOpenNewFileInZip4, ZIP_INTERNALERROR,
                         (zipFile file, const char *filename, const zip_fileinfo *info,
                          const void *extralocal, uInt extralocalsize, const void *extraglobal,
                          uInt extraglobalsize, const char *comment, int method, int level, int raw,
                          int windowbits, int memlevel, int strategy, const char *password,
                          uLong crcforcrypting, uLong versionmadeby, uLong flagbase),
                         (file, filename, info, extralocal, extralocalsize, extraglobal, extraglobalsize,
                          comment, method, level, raw, windowbits, memlevel, strategy, password,
                          crcforcrypting, versionmadeby, flagbase))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, zipWriteInFileInZip, ZIP_INTERNALERROR,
                         (zipFile file, const void *buffer, unsigned size), (file, buffer, size))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, zipCloseFileInZip, ZIP_INTERNALERROR, (zipFile file), (file))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, zipClose, ZIP_INTERNALERROR,
                         (zipFile file, const char *comment), (file, comment))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, unzFile, unzOpen64, nullptr, (const void *path), (path))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, unzGoToFirstFile, UNZ_INTERNALERROR, (unzFile file), (file))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, unzGoToNextFile, UNZ_INTERNALERROR, (unzFile file), (file))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, unzGetCurrentFileInfo64, UNZ_INTERNALERROR,
                         (unzFile file, unz_file_info64 *info, char *name, uLong namesize, void *extra,
                          uLong extrasize, char *comment, uLong commentsize),
                         (file, info, name, namesize, extra, extrasize, comment, commentsize))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, unzOpenCurrentFile, UNZ_INTERNALERROR, (unzFile file), (file))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, unzReadCurrentFile, UNZ_INTERNALERROR,
                         (unzFile file, voidp buffer, unsigned size), (file, buffer, size))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, unzCloseCurrentFile, UNZ_INTERNALERROR, (unzFile file), (file))
ORBILEX_ONDEMAND_FORWARD(miniziplibrary, int, unzClose, UNZ_INTERNALERROR, (unzFile file), (file))
