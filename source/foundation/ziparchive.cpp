/*
 * Packs files into a ZIP archive through minizip and reads an archive's entries back, holding all
 * contents in memory on the way. Packing has two stages: makezip first collects bytes and time of
 * each readable file, one entry per file name, then hands them to writeentry one by one. The
 * result grows under a temporary name and takes the archive's name once the entries and the
 * closing directory are written. Reading walks the entries in archive order and reports success
 * apart from the list.
 */
#include "foundation/ziparchive.h"

#include "foundation/fileroutines.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <unzip.h>
#include <zip.h>

namespace
{

QString failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return text;
}

// Opens, fills and closes one entry. The data goes in as raw deflate (the negative window bits),
// the form a ZIP entry needs, without zlib's own header.
bool writeentry(zipFile zip, const QString &name, const QByteArray &data, const QDateTime &when, int level)
{
    // dosDate stays zero, which makes minizip build the entry's time stamp from tmz_date.
    zip_fileinfo info{};
    const QDate d = when.date();
    const QTime t = when.time();
    info.tmz_date.tm_year = static_cast<uInt>(d.year());
    // tm_mon counts months from 0 while QDate counts from 1: March is 3 there and 2 here.
    info.tmz_date.tm_mon = static_cast<uInt>(d.month() - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(d.day());
    info.tmz_date.tm_hour = static_cast<uInt>(t.hour());
    info.tmz_date.tm_min = static_cast<uInt>(t.minute());
    info.tmz_date.tm_sec = static_cast<uInt>(t.second());
    const QByteArray entry = name.toUtf8();
    // Bit 11 of the general flags marks a UTF-8 name.
    if (zipOpenNewFileInZip4(zip, entry.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                             level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                             1 << 11) != ZIP_OK)
        return false;
    // An empty file needs no write: opening and closing the entry is enough to record it with
    // length 0.
    const bool written = data.isEmpty() || zipWriteInFileInZip(zip, data.constData(),
                                                               static_cast<unsigned>(data.size())) == ZIP_OK;
    // The close stands first in the condition so that the entry is closed after a failed write
    // too.
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

} // namespace

// After a failure the entries read up to then are still returned, so a caller must look at ok
// before relying on the list.
QList<QPair<QString, QByteArray>> readzipentries(const QString &archive, bool *ok)
{
    QList<QPair<QString, QByteArray>> entries;
    if (ok)
        *ok = false;
    unzFile unz = unzOpen64(QFile::encodeName(archive).constData());
    if (!unz)
        return entries;
    bool good = true;
    for (int status = unzGoToFirstFile(unz); status == UNZ_OK; status = unzGoToNextFile(unz)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(unz, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(unz) != UNZ_OK) {
            good = false;
            break;
        }
        QByteArray data;
        char buffer[65536];
        int n = 0;
        // A positive n is a count of bytes, 0 the end of the entry and a negative n an error,
        // which the test after the loop picks up.
        while ((n = unzReadCurrentFile(unz, buffer, sizeof(buffer))) > 0)
            data.append(buffer, n);
        // Closing comes first, so the entry is closed after a read error as well; it is also where
        // minizip reports a checksum that does not match.
        if (unzCloseCurrentFile(unz) != UNZ_OK || n < 0) {
            good = false;
            break;
        }
        entries.append({(info.flag & (1 << 11)) ? QString::fromUtf8(name) : QString::fromLatin1(name), data});
    }
    unzClose(unz);
    if (ok)
        *ok = good;
    return entries;
}

// If none of the files can be read, an archive without entries is still written and the result is
// true; leftout then tells the caller what happened.
bool makezip(const QString &archive, const QStringList &files, QString *error, int level,
             QStringList *leftout)
{
    if (leftout)
        leftout->clear();
    // Only the files given: an archive left at the name by an earlier run (another report, another
    // mail) gives nothing, so that a file missing now is never stood in for by an earlier one.
    QList<QPair<QString, QByteArray>> entries;
    // Runs parallel to entries: times[i] belongs to entries[i], so both must be changed together.
    QList<QDateTime> times;
    for (const QString &path : files) {
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            if (leftout)
                leftout->append(path);
            continue;
        }
        const QString name = QFileInfo(path).fileName();
        const QByteArray data = file.readAll();
        // A read that broke off would give a shortened file, so its bytes are dropped.
        if (file.error() != QFileDevice::NoError) {
            if (leftout)
                leftout->append(path);
            continue;
        }
        const QDateTime modified = QFileInfo(path).lastModified();
        bool replaced = false;
        // A later file of the same name takes over the earlier one's place: a/x.txt, b/y.txt,
        // c/x.txt give x.txt with the bytes of c, then y.txt.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].first == name) {
                entries[i].second = data;
                times[i] = modified;
                replaced = true;
            }
        }
        if (!replaced) {
            entries.append({name, data});
            times.append(modified);
        }
    }
    const QString temp = temporaryfilename(archive);
    zipFile zip = zipOpen64(QFile::encodeName(temp).constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        failed(error, QStringLiteral("cannot write the archive ") + archive);
        return false;
    }
    bool good = true;
    // Stops at the first entry that fails. A level outside -1 to 9, such as 12, becomes zlib's
    // default.
    for (qsizetype i = 0; i < entries.size() && good; ++i)
        good = writeentry(zip, entries[i].first, entries[i].second, times[i],
                          level < -1 || level > 9 ? Z_DEFAULT_COMPRESSION : level);
    // zipClose stands before good so that the handle is released even after a failed entry; it
    // also writes the directory without which the archive could not be read.
    good = zipClose(zip, nullptr) == ZIP_OK && good;
    // The new archive takes the old one's place in one step: killed at any moment, the archive's
    // name holds one whole archive, the old or the new.
    if (good)
        good = movefilebycopy(temp, archive) == 0;
    if (!good) {
        QFile::remove(temp);
        failed(error, QStringLiteral("cannot write the archive ") + archive);
    }
    return good;
}
