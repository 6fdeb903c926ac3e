/*
 * Reads, writes, copies, renames, deletes and searches disk files for callers whose stored names
 * may use backslashes and another letter case than the disk. Names to read are looked up by
 * diskpath, names to write or delete by exactpath. Text is read in lines through ttextfile as
 * 8-bit text, or whole through textlines, which heeds a byte-order mark. Whole-file saves and
 * copies go through replacingwriter, which renames a finished temporary file over the target.
 * Failures come back as Windows-style codes or in the shared lastioresult, lastfileerror and
 * lasterrortext, which later calls overwrite, so read them straight after the call.
 */
#include "foundation/fileroutines.h"
#include "foundation/samefile.h"

#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/formatsettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// A successful text-file open or close sets this to 0. readbytes writes it only on failure, so
// after a good read it can still hold an older code.
int lastioresult = 0;
// Opening or writing a text file with success leaves an old value here, so a caller that tests it
// afterwards, as appendlisttofile does, must zero it first.
int lastfileerror = 0;
// The message that goes with a failed list load or copy. copyfilereplacing empties it at the
// start, so text left after a copy belongs to that copy.
QString lasterrortext;

namespace
{

// Run-time I/O codes for failures after the open.
constexpr int ioreaderror = 100;
constexpr int iowriteerror = 101;
// Given when a ttextfile is closed without being open, or written without being open for writing.
constexpr int ionotopen = 103;

// Counts the first try too, so a loop that pauses between attempts pauses at most three times.
constexpr int openattempts = 4;
// The step in which ttextfile reads, and the first buffer of readall when the size of the source
// is not known.
constexpr qint64 readchunk = 65536;
constexpr qsizetype writebuffersize = 65536;
// A piece of this size or more skips the gathering buffer of replacingwriter; smaller ones wait
// there until it would pass writebuffersize.
constexpr qsizetype directwritesize = 4096;

tfilewarninghandler &filewarninghandler()
{
    // Built on first use, so a handler may be set at any point of program start. It is empty until
    // then, and callers test it before the call.
    static tfilewarninghandler handler;
    return handler;
}

tdownloadhandler &downloadhandler()
{
    // While this is empty downloadandread fetches nothing, its temporary file does not exist, and
    // the caller's list stays empty.
    static tdownloadhandler handler;
    return handler;
}

// A stored name on disk: "\" separators and any letter case.
QString diskpath(const QString &name)
{
    return platform::findPath(name);
}

// A name to write, replace, rename to or delete: its folders found whatever their letter case (stored
// paths spell them as Windows did), the file's own name exactly as given, so "Case.oma" is never taken
// for "case.oma".
QString exactpath(const QString &name)
{
    const QString normal = platform::normalizeSeparators(name);
    const qsizetype slash = normal.lastIndexOf(QLatin1Char('/'));
    // A bare name has no folder to look up (slash is -1), and neither has a name directly under
    // the root (slash is 0).
    if (slash <= 0)
        return normal;
    // The folder part keeps its slash. "DATA\Case.oma" is split into "DATA/" and "Case.oma"; if
    // the disk has "data", the result is "data/Case.oma", whether or not a "case.oma" lies there.
    return platform::findPath(normal.left(slash + 1)) + normal.mid(slash + 1);
}

// Whether anything (a dangling link included) has exactly this name.
bool entryexists(const QString &path)
{
    struct stat st = {};
    // lstat looks at the link itself; stat would follow it and report a link whose target is gone
    // as absent.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The random length keeps two programs that wait for the same file from trying again in step.
void randompause()
{
    platform::clock().sleep(platform::random(1000));
}

// Looks at the first four letters only, so http and https addresses both pass, in any letter case.
bool isaddress(const QString &name)
{
    return name.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
}

// The code for a failed remove or rename of an existing-or-not path.
int pathfailurecode(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling link needs the second test to count as present. With
    // no entry at all, the folder decides between a missing file and a missing path.
    if (!info.exists() && !info.isSymLink())
        return QFileInfo(info.absolutePath()).isDir() ? platform::ErrorFileNotFound
                                                      : platform::ErrorPathNotFound;
    // The entry is there and yet the operation failed, so the system must have refused it.
    return platform::ErrorAccessDenied;
}

QString changeext(const QString &name, const QString &ext)
{
    // A dot counts only after the last separator of either kind: "a.b/c" has its slash at 3 and
    // its dot at 1, so ".x" is added to give "a.b/c.x", while "a/b.c" becomes "a/b.x".
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return name.left(dot) + ext;
    return name + ext;
}

// The run-time library's date-time text in the user's format settings; the time is left out at
// midnight exactly.
QString datetimetext(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    const platform::FormatSettings &fs = platform::userFormatSettings();
    QString date = time.date().toString(fs.shortDateFormat);
    // The slash in the format is a placeholder for the user's separator: "dd/MM" with "." as
    // separator first gives "05/03" and then "05.03".
    if (fs.dateSeparator != QLatin1Char('/'))
        date.replace(QLatin1Char('/'), fs.dateSeparator);
    const QTime t = time.time();
    // Milliseconds take part in the comparison, so a time half a second past midnight still gets
    // its "00:00:00".
    if (t == QTime(0, 0))
        return date;
    const QString sep(fs.timeSeparator);
    return date + QLatin1Char(' ') + twodigits(t.hour()) + sep + twodigits(t.minute()) + sep +
           twodigits(t.second());
}

// A search mask as a pattern: "*" and "?" as on Windows ("x.*" also matches "x", "*." only names
// without a dot); with sets, "[...]" too. Letter case is ignored.
QRegularExpression maskpattern(const QString &mask, bool sets)
{
    QString m = mask;
    QString tail;
    bool nodot = false;
    if (m.endsWith(QLatin1String(".*"))) {
        m.chop(2);
        // The dot and what follows become optional: "x.*" turns into "x(\..*)?", which matches "x"
        // and "x.txt" but not "xy". "*.*" thus matches names without a dot too.
        tail = QStringLiteral("(\\..*)?");
    } else if (m.endsWith(QLatin1Char('.'))) {
        m.chop(1);
        // From here on the wildcards stand for characters other than a dot: "*." turns into
        // "[^.]*", which matches "readme" but not "readme.txt".
        nodot = true;
    }
    QString re;
    for (int i = 0; i < m.size(); ++i) {
        const QChar c = m.at(i);
        if (c == QLatin1Char('*')) {
            re += nodot ? QStringLiteral("[^.]*") : QStringLiteral(".*");
        } else if (c == QLatin1Char('?')) {
            re += nodot ? QStringLiteral("[^.]") : QStringLiteral(".");
        } else if (sets && c == QLatin1Char('[')) {
            const int close = m.indexOf(QLatin1Char(']'), i + 1);
            // A bracket that is not closed is an ordinary character of the name.
            if (close < 0) {
                re += QRegularExpression::escape(QString(c));
                continue;
            }
            QString set = m.mid(i + 1, close - i - 1);
            QString cls = QStringLiteral("[");
            // Masks negate a set with "!", patterns with "^": "[!a-c]" becomes "[^a-c]".
            if (set.startsWith(QLatin1Char('!'))) {
                cls += QLatin1Char('^');
                set.remove(0, 1);
            }
            for (const QChar s : set) {
                // The hyphen stays bare so that it still makes a range; escaped, "a-c" would mean
                // three single characters.
                if (s == QLatin1Char('-'))
                    cls += s;
                else
                    cls += QRegularExpression::escape(QString(s));
            }
            re += cls + QLatin1Char(']');
            // Leaves i on the closing bracket, and the loop's own step then moves past it.
            i = close;
        } else {
            re += QRegularExpression::escape(QString(c));
        }
    }
    // Anchored, so the whole name must match: "a*" does not find "ba".
    return QRegularExpression(QRegularExpression::anchoredPattern(re + tail),
                              QRegularExpression::CaseInsensitiveOption);
}

// An entry passes the attributes when each of its special kinds (folder, other non-file) is asked for.
bool attributesallow(const QFileInfo &info, int attributes)
{
    // These tests follow links: a link to a folder counts as a folder, a dangling link as a
    // non-file. Plain files pass whatever the attributes, which is why listfiles can ask with 0.
    if (info.isDir())
        return (attributes & attrfolder) != 0;
    if (!info.isFile())
        return (attributes & attrsystem) != 0;
    return true;
}

QString sizetext(const QFileInfo &info)
{
    return QString::number(info.isDir() ? 0 : info.size());
}

// The list loader's decoding: a byte-order mark selects UTF-8 or UTF-16, else 8-bit text.
QString decodetext(const QByteArray &bytes)
{
    // The mark is cut off before decoding, three bytes here and two for UTF-16, so it does not
    // show up as a character of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder dec(QStringDecoder::Utf8);
        return dec(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec(bytes.mid(2));
    }
    return platform::fromAnsi(bytes);
}

void stripbom(QStringList &list)
{
    // The lines were already decoded as 8-bit text, so the mark's three bytes now look like
    // ordinary characters. Decoding the same bytes the same way gives the text to look for.
    static const QString bom = platform::fromAnsi(QByteArray("\xEF\xBB\xBF"));
    if (!list.isEmpty() && list.first().startsWith(bom))
        list.first().remove(0, bom.size());
}

// Reads an opened file line by line into the list.
template <typename Add> void readlines(ttextfile &f, Add add)
{
    QString line;
    while (f.readln(line))
        add(line);
}

// Opens for reading with up to `tries` attempts of opentextfileread, a random pause between them.
bool openreadwithpauses(ttextfile &f, const QString &name, int tries)
{
    // One try here is a whole opentextfileread, which itself makes up to 4 attempts without a
    // pause, so tries = 2 means up to 8 opens with one pause in the middle.
    for (int attempt = 1; attempt <= tries; ++attempt) {
        if (opentextfileread(f, name))
            return true;
        if (attempt < tries)
            randompause();
    }
    return false;
}

// Writes everything, going on after a short write; false when the system refuses.
bool writeall(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size_t(size));
        // A signal came before a byte was written, so the same piece is simply tried again.
        if (done < 0 && errno == EINTR)
            continue;
        // Zero bytes for a non-empty piece counts as a refusal too; otherwise the loop could go
        // round without end.
        if (done <= 0)
            return false;
        data += done;
        size -= done;
    }
    return true;
}

// Opens that may succeed when tried again: a file another program holds for a moment, or a
// temporary name that was taken meanwhile. A missing folder or a name that is too long stays so.
bool worthretrying(int code)
{
    return code == platform::ErrorSharingViolation || code == platform::ErrorAccessDenied ||
           code == platform::ErrorFileExists || code == platform::ErrorAlreadyExists ||
           code == platform::ErrorTooManyOpenFiles;
}

// A temporary name beside the target: "<name>.<random>.$$$", or a short hidden name when that would
// pass the file system's limit on a name.
QString temporaryname(const QString &target)
{
    return platform::ownTemporaryPath(target);
}

// Writes bytes to a temporary name beside the target and renames it over the target, so the
// target is either the old file or the whole new one. The temporary file is opened through the
// open seam with up to 4 attempts and random pauses, and takes the old target's permissions.
// Returns 0 or the failing step's code.
class replacingwriter
{
public:
    explicit replacingwriter(const QString &target)
    {
        // Exactly the name asked for: a file whose name differs only in letter case is another file.
        const QString path = exactpath(target);
        const QByteArray native = QFile::encodeName(path);
        struct stat st = {};
        if (::stat(native.constData(), &st) == 0) {
            m_hadtarget = true;
            // Only the read, write and execute bits are kept; commit gives them to the new file.
            m_oldmode = st.st_mode & 0777;
        }
        m_target = native;
        m_path = path;
    }
    ~replacingwriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Every early return between open and commit ends here, so callers need no cleanup of
        // their own. Once m_done is set the temporary name has been renamed away and is no longer
        // this writer's to delete.
        if (!m_done && !m_temp.isEmpty())
            ::unlink(m_temp.constData());
    }
    // Two copies would both close the descriptor and unlink the temporary file, so copying is
    // barred.
    replacingwriter(const replacingwriter &) = delete;
    replacingwriter &operator=(const replacingwriter &) = delete;

    int open()
    {
        int code = 0;
        for (int attempt = 1; attempt <= openattempts; ++attempt) {
            // A fresh name for every attempt: two writers of one file never share a temporary file.
            m_tempname = temporaryname(m_path);
            m_temp = QFile::encodeName(m_tempname);
            // NewOnly makes the open fail when the name is taken, so an existing file is not
            // written into.
            m_fd = platform::openDescriptor(m_tempname, QIODevice::WriteOnly | QIODevice::NewOnly, &code);
            if (m_fd >= 0)
                return 0;
            // A missing folder would fail the same way each time, so it is reported at once,
            // without the pauses.
            if (!worthretrying(code))
                return code;
            // A taken name needs no wait, since the next attempt uses another name; the other
            // causes need time to pass.
            if (attempt < openattempts && code != platform::ErrorFileExists)
                randompause();
        }
        return code;
    }
    // Small pieces are gathered so that a list costs few system calls; large ones go straight out.
    bool write(const QByteArray &bytes)
    {
        // The buffer goes out first, or the large piece would land in the file ahead of earlier
        // small ones.
        if (bytes.size() >= directwritesize)
            return flush() && noted(writeall(m_fd, bytes.constData(), bytes.size()));
        // With 65000 bytes gathered, a piece of 600 would make 65600, above 65536, so the 65000
        // are written first and the 600 start a new buffer.
        if (m_buffer.size() + bytes.size() > writebuffersize && !flush())
            return false;
        m_buffer.append(bytes);
        return true;
    }
    // The code of a failed write: a full disk says so, any other failure is a write error.
    int writefailure() const
    {
        // An exhausted quota counts as a full disk. The cast gives both branches the type int.
        return m_writeerrno == ENOSPC || m_writeerrno == EDQUOT ? int(platform::ErrorDiskFull) : iowriteerror;
    }
    // Writes, syncs and renames; on failure the target is untouched and the temporary file removed.
    int commit()
    {
        // The order matters: the last bytes, then permissions, sync and close on the temporary
        // file, and the rename at the very end, so that the target's name leads to the new data
        // only when they are complete.
        if (!flush())
            return writefailure();
        // Done before the rename, so the new file does not appear under the target's name with
        // other permissions. A target that did not exist keeps the mode the open gave.
        if (m_hadtarget)
            ::fchmod(m_fd, m_oldmode);
        // Without the sync, a crash soon after the rename could leave the target's name on a file
        // whose data had not reached the disk.
        const bool synced = noted(::fsync(m_fd) == 0);
        const bool closed = noted(::close(m_fd) == 0);
        // Cleared whatever close returned, or the destructor would close the number again, by then
        // perhaps that of another file.
        m_fd = -1;
        if (!synced || !closed)
            return writefailure();
        if (std::rename(m_temp.constData(), m_target.constData()) != 0)
            return platform::winErrorFromErrno(errno);
        m_done = true;
        return 0;
    }

private:
    bool flush()
    {
        const bool good = noted(writeall(m_fd, m_buffer.constData(), m_buffer.size()));
        // Emptied even after a failure, and commit does not look back at earlier writes. A caller
        // must therefore not commit once write has returned false, or a file with a gap would
        // replace the target.
        m_buffer.clear();
        return good;
    }
    // Must wrap the system call directly, before another call can change errno. Only the first
    // failure is kept, since later ones tend to be its consequences.
    bool noted(bool good)
    {
        if (!good && m_writeerrno == 0)
            m_writeerrno = errno;
        return good;
    }

    QByteArray m_target;
    QString m_path;
    QString m_tempname;
    // Empty until open has chosen a name, which tells the destructor that there is nothing to
    // unlink.
    QByteArray m_temp;
    QByteArray m_buffer;
    mode_t m_oldmode = 0;
    int m_writeerrno = 0;
    bool m_hadtarget = false;
    // At 0 or above the writer owns the descriptor and must close it; -1 means none is open.
    int m_fd = -1;
    bool m_done = false;
};

// Reads the rest of an open file: one read when it is a plain file of the size it had when opened.
bool readall(int fd, qint64 size, bool regular, QByteArray &bytes, qint64 maxbytes = -1)
{
    // A file larger than the caller takes is not read at all; one that grows while it is read, no
    // further than one byte past the bound.
    if (maxbytes >= 0 && regular && size > maxbytes)
        return false;
    // One byte more than expected, so that a short read shows the end at once.
    qsizetype capacity = regular && size < qint64(std::numeric_limits<qsizetype>::max() / 2)
                             ? qsizetype(size) + 1
                             : qsizetype(readchunk);
    bytes = QByteArray(capacity, Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(capacity - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Nothing is handed out on failure, so a caller cannot mistake the first part of a
            // file for the whole.
            bytes.clear();
            return false;
        }
        total += got;
        if (maxbytes >= 0 && total > maxbytes) {
            bytes.clear();
            return false;
        }
        // A plain file of 100 bytes gets a capacity of 101. One read returns 100, which equals the
        // size and is below the capacity, so the loop ends without another read to find the end.
        if (got == 0 || (regular && total == size && total < capacity))
            break;
        if (total == capacity) {
            // At least doubles, so a long stream needs few moves of its bytes: 65536 becomes
            // 131072. A small file that has grown goes from 101 to 65637.
            capacity += qMax(capacity, qsizetype(readchunk));
            bytes.resize(capacity);
        }
    }
    // Cuts off the part of the buffer that was allocated but not filled.
    bytes.truncate(total);
    return true;
}

// readfilebytes and readexistingfilebytes; askseamwhenmissing tells them apart.
QByteArray readbytes(const QString &name, bool *ok, bool *found, bool askseamwhenmissing,
                     qint64 maxbytes = -1, bool exactname = false)
{
    const platform::ReadableFile file = platform::openReadable(name, askseamwhenmissing, exactname);
    // Set before the read, so a file that exists but cannot be read gives found = true with ok =
    // false.
    if (found)
        *found = !file.missing;
    QByteArray bytes;
    bool good = false;
    if (file.fd < 0) {
        // A missing file is no error for a caller that allows for it, so lastioresult then keeps
        // its old value.
        if (!file.missing || askseamwhenmissing)
            lastioresult = file.winError;
    } else {
        good = readall(file.fd, file.size, file.regular, bytes, maxbytes);
        ::close(file.fd);
        // A file too large for its reader is found, and says it could not be read.
        if (!good && maxbytes >= 0)
            lastioresult = 100;
    }
    if (ok)
        *ok = good;
    return bytes;
}

} // namespace

QString temporaryfilename(const QString &target)
{
    return temporaryname(target);
}

// --- ttextfile ---

ttextfile::ttextfile() : m_file(std::make_unique<QFile>()) {}

ttextfile::~ttextfile() = default;

bool ttextfile::isopen() const
{
    return m_file->isOpen();
}

// Still gives the last opened name after a close, because reset does not clear it.
QString ttextfile::filename() const
{
    return m_file->fileName();
}

void ttextfile::reset()
{
    if (m_file->isOpen())
        m_file->close();
    // Bytes left unread from the old file would otherwise come out as the first lines of the next
    // one opened with this object.
    m_buffer.clear();
    m_pos = 0;
    m_atend = false;
}

bool ttextfile::fill()
{
    if (m_atend || !m_file->isOpen())
        return false;
    // Drops the bytes already handed out, which shifts the rest to the front. Positions and
    // pointers into m_buffer taken before a call to fill are void after it.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const QByteArray more = m_file->read(readchunk);
    if (more.isEmpty()) {
        // Stays set until reset, so no further reads are tried once one has brought nothing.
        m_atend = true;
        return false;
    }
    m_buffer.append(more);
    return true;
}

// May read the next chunk to find the answer, so it can change the buffer. Unread bytes are tested
// first and cost no read.
bool ttextfile::eof()
{
    return m_pos >= m_buffer.size() && !fill();
}

// Takes CR LF, a lone CR and a lone LF as line ends and leaves them out of the line. A last line
// without an end is still returned, and an end at the close of the file adds no empty line after
// it.
bool ttextfile::readln(QString &line)
{
    line.clear();
    if (!m_file->isOpen() || !m_file->isReadable())
        return false;
    if (eof())
        return false;
    // Each pass scans again from m_pos with a fresh pointer, since fill moves the bytes. A line
    // longer than one chunk is gathered this way.
    for (;;) {
        const char *data = m_buffer.constData();
        const qsizetype n = m_buffer.size();
        qsizetype i = m_pos;
        while (i < n && data[i] != '\r' && data[i] != '\n')
            ++i;
        if (i < n) {
            // A CR as the last byte read so far may be followed by its LF in the next chunk.
            if (data[i] == '\r' && i + 1 == n && fill())
                continue;
            line = platform::fromAnsi(m_buffer.mid(m_pos, i - m_pos));
            // For "ab\r\ncd" the scan stops at 2, the line is "ab", and next goes from 3 to 4 to
            // skip the LF, so the following call starts at "c".
            qsizetype next = i + 1;
            if (m_buffer.at(i) == '\r' && next < m_buffer.size() && m_buffer.at(next) == '\n')
                ++next;
            m_pos = next;
            return true;
        }
        // No more bytes will come, so the rest is the last line. It cannot be empty, because eof
        // returned false above.
        if (!fill()) {
            line = platform::fromAnsi(m_buffer.mid(m_pos));
            m_pos = m_buffer.size();
            return true;
        }
    }
}

bool ttextfile::write(const QString &text)
{
    if (!m_file->isOpen() || !m_file->isWritable()) {
        lastfileerror = ionotopen;
        return false;
    }
    const QByteArray bytes = platform::toAnsi(text);
    // QFile gathers small writes, so a full disk may show up only when closetextfile flushes.
    if (m_file->write(bytes) != bytes.size()) {
        lastfileerror = iowriteerror;
        return false;
    }
    return true;
}

// Ends lines with CR LF whatever the platform; the opening routines here do not ask Qt to
// translate line ends.
bool ttextfile::writeln(const QString &line)
{
    return write(line + QStringLiteral("\r\n"));
}

// --- opening and closing ---

void clearioresult()
{
    lastioresult = 0;
}

bool opentextfileread(ttextfile &f, const QString &name)
{
    // Closes whatever the object still had open, so one ttextfile can serve several files in turn.
    f.reset();
    f.file().setFileName(diskpath(name));
    int code = 0;
    for (int attempt = 1; attempt <= openattempts; ++attempt) {
        if (platform::openFile(f.file(), QIODevice::ReadOnly, &code)) {
            lastioresult = 0;
            return true;
        }
        // These two may clear up by themselves and are tried again at once; anything else, such as
        // a missing file, ends the loop. A caller that wants pauses goes through
        // openreadwithpauses.
        if (code != platform::ErrorAccessDenied && code != platform::ErrorSharingViolation)
            break;
    }
    lastioresult = code;
    lastfileerror = code;
    return false;
}

bool opentextfilewrite(ttextfile &f, const QString &name, bool append)
{
    f.reset();
    f.file().setFileName(exactpath(name));
    // The exact name is tested, so appending to a file that is not there creates it, even if one
    // differing in letter case exists.
    const bool appending = append && QFileInfo::exists(f.file().fileName());
    const QIODevice::OpenMode mode =
        appending ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate);
    int code = 0;
    for (int attempt = 1; attempt <= openattempts; ++attempt) {
        if (platform::openFile(f.file(), mode, &code)) {
            lastioresult = 0;
            return true;
        }
        // Unlike the other two opens, this one pauses and tries again after any failure, so even a
        // missing folder takes all four attempts.
        if (attempt < openattempts)
            randompause();
    }
    lastioresult = code;
    lastfileerror = code;
    return false;
}

bool opentextfileappend(ttextfile &f, const QString &name)
{
    f.reset();
    f.file().setFileName(exactpath(name));
    int code = 0;
    for (int attempt = 1; attempt <= openattempts; ++attempt) {
        // Append also creates the file when it is missing, so no test for its existence is needed.
        if (platform::openFile(f.file(), QIODevice::WriteOnly | QIODevice::Append, &code)) {
            lastioresult = 0;
            return true;
        }
        if (code != platform::ErrorAccessDenied && code != platform::ErrorSharingViolation)
            break;
    }
    // Sets lastioresult only; lastfileerror keeps its earlier value, unlike with the other two
    // opens.
    lastioresult = code;
    return false;
}

bool Opentextfile(ttextfile &f, const QString &name, int mode)
{
    switch (mode) {
    case 0:
        return opentextfileread(f, name);
    case 1:
        return opentextfilewrite(f, name, false);
    case 2:
        // The existence test ignores letter case, but opentextfilewrite then looks for the exact
        // name: with only "a.txt" on disk, mode 2 for "A.txt" starts a new file "A.txt".
        return opentextfilewrite(f, name, platform::fileExistsNoCase(name));
    default:
        // An unknown mode touches neither the file object nor the error codes.
        return false;
    }
}

// Flushes before the reset, because QFile::close returns no result and a failed last write would
// go unseen. A good close sets lastioresult to 0 but leaves lastfileerror, so the code of an
// earlier failed writeln survives.
bool closetextfile(ttextfile &f)
{
    int code = 0;
    if (!f.isopen())
        code = ionotopen;
    else if (f.file().isWritable() && !f.file().flush())
        code = iowriteerror;
    f.reset();
    lastioresult = code;
    if (code != 0)
        lastfileerror = code;
    return code == 0;
}

bool closetextfile2(ttextfile &f)
{
    return closetextfile(f);
}

// True says that the file could be opened; a failed write or close is found in lastfileerror.
bool writelistappend(const QString &name, const QStringList &list)
{
    ttextfile f;
    if (!opentextfileappend(f, name))
        return false;
    for (const QString &line : list)
        f.writeln(line);
    closetextfile(f);
    return true;
}

// --- whole lists ---

void setfilewarninghandler(tfilewarninghandler handler)
{
    // With an empty handler, savelisttofile logs its warning instead.
    filewarninghandler() = std::move(handler);
}

void setdownloadhandler(tdownloadhandler handler)
{
    downloadhandler() = std::move(handler);
}

void loadlistfromfile(QStringList &list, const QString &name)
{
    lastfileerror = 0;
    // Cleared before anything can fail, so after an error the list is empty and not left with old
    // lines.
    list.clear();
    if (isaddress(name)) {
        // The download ends in another call of this function, with the temporary file's name.
        downloadtolist(list, name);
        return;
    }
    const QString path = diskpath(name);
    // A missing file or a folder is not an error here: the list is empty and lastfileerror is 0.
    if (!QFileInfo(path).isFile())
        return;
    QFile file(path);
    int code = 0;
    if (!platform::openFile(file, QIODevice::ReadOnly, &code)) {
        lasterrortext = platform::translatedText(QStringLiteral("Cannot open file \"%1\". %2"))
                            .arg(path, platform::winErrorText(code));
        lastfileerror = -4;
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns the bytes it got even after a failure, so only error() tells a short read
    // from a short file.
    if (file.error() != QFileDevice::NoError) {
        lasterrortext = QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString());
        lastfileerror = -4;
        return;
    }
    list = textlines(bytes);
}

// Lets callers who already hold the bytes get the same lines that loadlistfromfile gives.
QStringList textlines(const QByteArray &bytes)
{
    return splitlines(decodetext(bytes));
}

void readtextfiletolist(QStringList &list, const QString &name)
{
    list.clear();
    if (isaddress(name)) {
        downloadtolistprogress(list, name, nullptr);
        return;
    }
    if (!platform::fileExistsNoCase(name))
        return;
    ttextfile f;
    // Two rounds only, since a file held by another program can still be read by way of the copy
    // below.
    if (openreadwithpauses(f, name, 2)) {
        readlines(f, [&](const QString &line) { list.append(line); });
        closetextfile(f);
    } else if (lastioresult == platform::ErrorSharingViolation) {
        // Another program holds the file: read a copy of it instead.
        const QString copy = changeext(diskpath(name), QStringLiteral(".tmpread"));
        if (QFileInfo::exists(copy))
            erasediskfile(copy);
        // f can be used again after the failed opens, as opentextfileread resets it first.
        if (copyfileblocks(name, copy) == 0 && opentextfileread(f, copy)) {
            readlines(f, [&](const QString &line) { list.append(line); });
            closetextfile(f);
        }
        // Also clears up when the copy failed or could not be opened.
        erasediskfile(copy);
    }
    stripbom(list);
}

void readtextfiletostrings(QStringList &strings, const QString &name)
{
    strings.clear();
    if (isaddress(name)) {
        downloadtostrings(strings, name, nullptr);
        return;
    }
    if (!platform::fileExistsNoCase(name))
        return;
    ttextfile f;
    // Four rounds of up to four attempts each, with a pause between rounds. There is no fallback
    // to a copy, so a file that stays locked gives an empty list.
    if (openreadwithpauses(f, name, openattempts)) {
        readlines(f, [&](const QString &line) { strings.append(line); });
        closetextfile(f);
    }
    stripbom(strings);
}

// Takes local names only, and leaves the first line as it was read, without the stripbom step of
// the two readers above.
void readtextfiletohashlist(tstringlist &list, const QString &name)
{
    list.clear();
    if (!platform::fileExistsNoCase(name))
        return;
    ttextfile f;
    if (openreadwithpauses(f, name, openattempts)) {
        readlines(f, [&](const QString &line) { list.add(line); });
        closetextfile(f);
    }
}

void savelisttofile(const QStringList &list, const QString &name)
{
    lastfileerror = 0;
    {
        // The inner block ends the writer's life before the warning below, so the temporary file
        // is gone by the time a handler runs.
        replacingwriter writer(name);
        const int opencode = writer.open();
        lastioresult = opencode;
        if (opencode != 0) {
            lastfileerror = opencode;
            return;
        }
        for (const QString &line : list) {
            if (!writer.write(platform::toAnsi(line) + "\r\n")) {
                lastfileerror = writer.writefailure();
                // The set lastfileerror then skips the commit, and the destructor removes the
                // unfinished file; the old target stays as it was.
                break;
            }
        }
        if (lastfileerror == 0)
            lastfileerror = writer.commit();
    }
    const QString ext = QFileInfo(name).suffix();
    // The check comes after the save and does not stop it. One line beginning with "R=" in a list
    // saved as .oma or .iso is enough, and the warning is given once.
    if (ext.compare(QLatin1String("oma"), Qt::CaseInsensitive) == 0 ||
        ext.compare(QLatin1String("iso"), Qt::CaseInsensitive) == 0) {
        for (const QString &line : list) {
            if (line.startsWith(QLatin1String("R="))) {
                const QString text = QStringLiteral("Saving OMA file as a text file");
                if (filewarninghandler())
                    filewarninghandler()(text);
                else
                    qWarning("%s", qPrintable(text));
                break;
            }
        }
    }
}

bool appendlisttofile(const QStringList &list, const QString &name)
{
    // Nothing to add counts as success: no file is created and the error codes stay as they are.
    if (list.isEmpty())
        return true;
    // The result below is read from lastfileerror, so a code left by an earlier call must not be
    // taken for this one's.
    lastfileerror = 0;
    ttextfile f;
    if (!opentextfilewrite(f, name, true))
        return false;
    for (const QString &line : list)
        f.writeln(line);
    closetextfile(f);
    return lastfileerror == 0;
}

void downloadtolist(QStringList &list, const QString &address)
{
    downloadtolistprogress(list, address, nullptr);
}

namespace
{

// Fetches the address into a temporary file of the downloads folder and hands its name to read.
template <typename Read> void downloadandread(const QString &address, tdownloadprogress *progress, Read read)
{
    const QString folder = getlocalfolder() + QStringLiteral("downloads/");
    QDir().mkpath(folder);
    const QString temp = folder + QStringLiteral("__TMP") + datestampyymmdd(QDateTime()) + timehhmmss(false) +
                         QStringLiteral(".txt");
    // A leftover of this name would otherwise be read as the new download if the fetch brought
    // nothing.
    if (QFileInfo::exists(temp))
        QFile::remove(temp);
    if (progress)
        progress->showprogress();
    if (downloadhandler())
        downloadhandler()(address, temp, progress);
    // The file is deleted right after this call, so read must take in the whole contents before it
    // returns.
    read(temp);
    QFile::remove(temp);
    if (progress)
        progress->hideprogress();
}

} // namespace

void downloadtolistprogress(QStringList &list, const QString &address, tdownloadprogress *progress)
{
    list.clear();
    downloadandread(address, progress, [&](const QString &temp) { loadlistfromfile(list, temp); });
}

void downloadtostrings(QStringList &strings, const QString &address, tdownloadprogress *progress)
{
    strings.clear();
    // Reads line by line as 8-bit text, whereas downloadtolistprogress loads the file whole and
    // lets a byte-order mark choose the decoding.
    downloadandread(address, progress, [&](const QString &temp) { readtextfiletostrings(strings, temp); });
}

// --- bytes ---

QByteArray readfilebytes(const QString &name, bool *ok)
{
    // Here a missing file is a failure like any other, and its code goes into lastioresult.
    return readbytes(name, ok, nullptr, true);
}

QByteArray readexistingfilebytes(const QString &name, bool *ok, bool *found)
{
    // A missing file gives ok = false and found = false and leaves lastioresult alone.
    return readbytes(name, ok, found, false);
}

// A negative maxbytes sets no bound. A file above the bound gives no bytes, ok = false, found =
// true and 100 in lastioresult.
QByteArray readexistingfilebytes(const QString &name, qint64 maxbytes, bool *ok, bool *found, bool exactname)
{
    return readbytes(name, ok, found, false, maxbytes, exactname);
}

QByteArray loadfilebytes(const QString &name)
{
    // An empty result may mean an empty, a missing or an unreadable file; ok and found of
    // readexistingfilebytes tell them apart.
    return readexistingfilebytes(name);
}

bool writebytestofile(const QByteArray &bytes, const QString &name)
{
    replacingwriter writer(name);
    int code = writer.open();
    lastioresult = code;
    // commit runs only after a good write; after a bad one the writer's destructor drops the
    // temporary file and the old target stays.
    if (code == 0)
        code = writer.write(bytes) ? writer.commit() : writer.writefailure();
    if (code != 0)
        lastfileerror = code;
    return code == 0;
}

bool savetextasbytes(const QString &text, const QString &name)
{
    return writebytestofile(texttoansi(text), name);
}

// --- copy, move, rename, delete ---

namespace
{

// Records why a copy failed, in the program's language, and hands back its code.
int copyfailed(int code, const QString &text)
{
    // Returning the code lets the caller set the message and leave in one statement.
    lasterrortext = text;
    return code;
}

} // namespace

int copyfileblocks(const QString &source, const QString &target)
{
    // Never into the target itself: a copy cut short (a full disk, a killed program) would leave
    // the old file cut too.
    return copyfilereplacing(source, target);
}

// Returns 0, -1 when both names lead to the same file, or the code of the step that failed. The
// source is held whole in memory, so the copy needs as much memory as the file has bytes.
int copyfilereplacing(const QString &source, const QString &target)
{
    lasterrortext.clear();
    const QString src = diskpath(source);
    const QString dst = exactpath(target);
    if (samefile(src, dst)) {
        lasterrortext = platform::translatedText(QStringLiteral("Copy file %1 not made: it is %2 itself"))
                            .arg(target, source);
        return -1;
    }
    const QFileInfo targetinfo(dst);
    // Tested before the source is read, so a large file is not loaded for a folder that does not
    // exist.
    if (!QFileInfo(targetinfo.absolutePath()).isDir())
        return copyfailed(platform::ErrorPathNotFound,
                          platform::translatedText(QStringLiteral("Copy file %1 not reset")).arg(target));
    bool ok = false;
    const QByteArray bytes = readfilebytes(src, &ok);
    // A read that fails after a good open records no code of its own, so ioreaderror is given when
    // lastioresult is 0.
    if (!ok)
        return copyfailed(lastioresult != 0 ? lastioresult : ioreaderror,
                          platform::translatedText(QStringLiteral("Copy file %1 not reset")).arg(source));
    replacingwriter writer(dst);
    int code = writer.open();
    if (code != 0)
        return copyfailed(code,
                          platform::translatedText(QStringLiteral("Copy file %1 not reset")).arg(target));
    if (!writer.write(bytes))
        return copyfailed(writer.writefailure(),
                          platform::translatedText(QStringLiteral("Copy file write error: %1"))
                              .arg(platform::winErrorText(writer.writefailure())));
    code = writer.commit();
    if (code != 0)
        return copyfailed(code, platform::translatedText(QStringLiteral("Copy file %1 close error: %2"))
                                    .arg(target, platform::winErrorText(code)));
    return 0;
}

// Compares device and inode, so links and hard links to one file count as the same. If either name
// cannot be looked up, only equal spelling makes them the same.
bool samefile(const QString &src, const QString &dst)
{
    if (src == dst)
        return true;
    struct stat a = {};
    struct stat b = {};
    return ::stat(QFile::encodeName(src).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(dst).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

namespace
{

// Deletes the temporaries of the folder that the test passes and that were last written more than
// maxage seconds ago.
int removestale(const QString &folder, qint64 maxage, const std::function<bool(const QString &)> &test,
                const QStringList &patterns = {QStringLiteral("*") + tempfilesuffix})
{
    const QDateTime now = platform::clock().now();
    int removed = 0;
    const QDir dir(diskpath(folder));
    // Hidden files must be included, since the short form of a temporary name begins with a dot.
    const QFileInfoList entries = dir.entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : entries) {
        // The tests run from name to age to deletion, and only a deletion that worked is counted.
        // With maxage 3600, a file written 3601 seconds ago goes and one of 3600 stays, which
        // spares a save still under way.
        if (test(info.fileName()) && info.lastModified().secsTo(now) > maxage &&
            QFile::remove(info.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

const QRegularExpression &temporarypattern()
{
    // Must fit the names that temporaryfilename gives. "x.ini.ab12cd34.$$$" captures "x.ini." and
    // "ab12cd34"; the short form ".~ab12cd34.$$$" captures ".~" in place of the file's name.
    // Capital letters or another length than eight do not match.
    static const QRegularExpression pattern(QStringLiteral("^(.+\\.|\\.~)([a-z0-9]{8})\\.\\$\\$\\$$"));
    return pattern;
}

} // namespace

bool istemporaryfilename(const QString &filename)
{
    return temporarypattern().match(filename).hasMatch();
}

int removestaletempfiles(const QString &folder, qint64 maxage)
{
    // Every save of the program, the settings files' included, goes through a name temporaryfilename
    // gives; what else the folder holds (a user's "notes.$$$", "x.ini.backup") is not the program's.
    return removestaletemporaries(folder, QString(), maxage);
}

int removestaletempfilesexcept(const QString &folder, const QStringList &spared, qint64 maxage)
{
    // The spared names are compared exactly and without a folder, so pass plain file names.
    return removestale(folder, maxage, [&spared](const QString &name) {
        return temporarypattern().match(name).hasMatch() && !spared.contains(name);
    });
}

int removestaletemporaries(const QString &folder, const QString &filename, qint64 maxage)
{
    return removestale(folder, maxage, [&filename](const QString &name) {
        // For filename "x.ini" the first capture must be "x.ini.". Short hidden names do not tell
        // their target, so they go only when filename is empty.
        const QRegularExpressionMatch match = temporarypattern().match(name);
        return match.hasMatch() && (filename.isEmpty() || match.captured(1) == filename + QLatin1Char('.'));
    });
}

int movefilebycopy(const QString &source, const QString &target)
{
    // On one disk the file is renamed over the target in one step, so its bytes never need room
    // twice; across disks (or where the rename is refused) it is copied and then deleted.
    const QString from = diskpath(source);
    const QString to = exactpath(target);
    const QFileInfo info(from);
    // A link is left to the copy, because rename would move the link and not the contents. Two
    // names of one file are left to it too: rename would do nothing and report success, while the
    // copy refuses with -1.
    if (info.isFile() && !info.isSymLink() && !QFileInfo(to).isDir() && !samefile(from, to) &&
        std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        lasterrortext.clear();
        return 0;
    }
    const int code = copyfileblocks(source, target);
    if (code != 0)
        return code;
    // Reached only after a complete copy, so a failure before this point keeps the source. A code
    // from here means that the target is finished but the source is still there.
    return erasediskfile(source);
}

int erasediskfile(const QString &name)
{
    const QString path = exactpath(name.trimmed());
    const QFileInfo info(path);
    // Folders are refused outright, whether empty or not.
    if (info.isDir())
        return platform::ErrorAccessDenied;
    if (QFile::remove(path))
        return 0;
    // QFile::remove says only that it failed, so the cause is worked out afterwards from the state
    // of the disk.
    return removefailurecode(path);
}

// Meant to be called after a failed deletion; it tests nothing but the present state, so it gives
// an error code even for a file that could be deleted.
int removefailurecode(const QString &path)
{
    const QFileInfo info(path);
    // A file stays when its folder takes no change (a read-only medium or folder): said as such.
    if ((info.exists() || info.isSymLink()) && !QFileInfo(info.absolutePath()).isWritable())
        return platform::ErrorWriteProtect;
    return pathfailurecode(path);
}

int renamediskfile(const QString &oldname, const QString &newname)
{
    const QString from = diskpath(oldname.trimmed());
    const QString to = exactpath(newname);
    if (!QFileInfo::exists(from))
        return pathfailurecode(from);
    // When both names lead to one file the rename goes on, which allows a change of letter case
    // alone on a disk that ignores case.
    if (entryexists(to) && !samefile(from, to))
        return platform::ErrorAlreadyExists;
    if (QFile::rename(from, to))
        return 0;
    return QFileInfo(QFileInfo(to).absolutePath()).isDir() ? platform::ErrorAccessDenied
                                                           : platform::ErrorPathNotFound;
}

// Both names are taken exactly, so unlike renamediskfile it does not find an old name spelled in
// another letter case.
int renamenoreplace(const QString &oldname, const QString &newname)
{
    const QByteArray from = QFile::encodeName(exactpath(oldname));
    const QByteArray to = QFile::encodeName(exactpath(newname));
    // The system checks and renames in one step, so no other program can take the new name between
    // the two.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        return platform::ErrorAlreadyExists;
    // These two mean that the file system or the kernel does not know the flag; any other error is
    // a real failure of the rename.
    if (errno != EINVAL && errno != ENOSYS)
        return platform::winErrorFromErrno(errno);
    // A file system without the flag: a second link fails when the name is taken.
    if (::link(from.constData(), to.constData()) != 0)
        return errno == EEXIST ? int(platform::ErrorAlreadyExists) : platform::winErrorFromErrno(errno);
    ::unlink(from.constData());
    return 0;
}

bool filewithinaday(const QString &name)
{
    const QFileInfo info(diskpath(name));
    if (!info.exists())
        return false;
    const qint64 secs = info.lastModified().secsTo(platform::clock().now());
    // Looks both ways: a file dated an hour ahead gives -3600 and still counts, so a small
    // difference between clocks does no harm.
    return secs >= -86400 && secs <= 86400;
}

bool pathnotfound(const QString &path)
{
    QString p = platform::normalizeSeparators(path.trimmed());
    if (p.isEmpty())
        return true;
    // Drops a closing slash so that the last name is not empty, but keeps a lone "/" as the root.
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    const QString name = p.mid(slash + 1);
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        QStringList found;
        const QString folder = slash < 0 ? QStringLiteral("./") : p.left(slash + 1);
        return searchfiles(folder, name, &found, false, attranyfile, nullptr, nullptr) != 0;
    }
    const QString disk = diskpath(p);
    return !QFileInfo::exists(disk) && !QFileInfo(disk).isSymLink();
}

// --- searching folders ---

int searchfiles(const QString &folder, const QString &masks, QStringList *list, bool fullpath, int attributes,
                QStringList *dates, QStringList *sizes)
{
    // base keeps the caller's spelling and is what full paths in the list begin with; the folder
    // as found on disk serves only for the search.
    const QString base = platform::folderWithSlash(folder);
    if (!list)
        return -1;
    list->clear();
    if (dates)
        dates->clear();
    if (sizes)
        sizes->clear();
    QStringList masklist;
    strtolist(masks, masklist, QLatin1Char(';'));
    int result = 1;
    const QString dir = diskpath(base.isEmpty() ? QStringLiteral(".") : base);
    const bool dirfound = QFileInfo(dir).isDir();
    // The folder is searched once for each mask, so results come in mask order, and "a.txt" is
    // listed twice for "*.txt;a.*".
    for (const QString &mask : masklist) {
        const QRegularExpression pattern = maskpattern(mask, false);
        int found = 0;
        if (dirfound) {
            QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                it.next();
                const QFileInfo info = it.fileInfo();
                const QString entry = info.fileName();
                // Names beginning with a dot are left out even when the mask matches them.
                if (entry.startsWith(QLatin1Char('.')) || !pattern.match(entry).hasMatch() ||
                    !attributesallow(info, attributes))
                    continue;
                list->append(fullpath ? base + entry : entry);
                // Sizes and dates are added in step with the names, so one index fits all three
                // lists.
                if (sizes)
                    sizes->append(sizetext(info));
                if (dates)
                    dates->append(datetimetext(info.lastModified()));
                ++found;
            }
        }
        // The search's final code: no more files after a hit, else not found or no such path.
        lastfileerror =
            !dirfound ? platform::ErrorPathNotFound : (found > 0 ? 18 : platform::ErrorFileNotFound);
        // Looks at the whole list, while lastfileerror tells of the latest mask: "*.txt;*.zzz"
        // with only text files returns 0 but leaves ErrorFileNotFound.
        result = list->isEmpty() ? 1 : 0;
    }
    return result;
}

int listfiles(const QString &folder, const QString &masks, QStringList *list)
{
    // Attributes 0 leave out folders and other non-files.
    return searchfiles(folder, masks, list, false, 0, nullptr, nullptr);
}

int listfilesdetails(const QString &folder, const QString &masks, QStringList *list, QStringList *dates,
                     QStringList *sizes)
{
    return searchfiles(folder, masks, list, false, 0, dates, sizes);
}

// Takes a single mask; a semicolon in it is not split as in searchfiles. Returns 255 without a
// list, 1 when nothing was found, else 0.
int listrecentfiles(const QString &folder, const QString &mask, QStringList *list, int days,
                    QStringList *dates)
{
    if (!list)
        return 255;
    list->clear();
    if (dates)
        dates->clear();
    // Counts whole days back to midnight: with days = 1 a file written yesterday morning is listed
    // at any hour of today, and with days = 0 only today's files are.
    const QDateTime since(platform::clock().now().date().addDays(-days), QTime(0, 0));
    const QString dir = diskpath(platform::folderWithSlash(folder));
    const QRegularExpression pattern = maskpattern(mask, false);
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString entry = info.fileName();
        if (entry.startsWith(QLatin1Char('.')) || !pattern.match(entry).hasMatch())
            continue;
        if (info.lastModified() > since) {
            list->append(entry);
            if (dates)
                dates->append(datetimetext(info.lastModified()));
        }
    }
    return list->isEmpty() ? 1 : 0;
}

// Adds to the list without clearing it, so 0 says that the list holds something, which may be
// names from before the call.
int listsubfolders(const QString &folder, const QString &mask, QStringList *list)
{
    if (!list)
        return 255;
    const QString dir = diskpath(platform::folderWithSlash(folder));
    const QRegularExpression pattern = maskpattern(mask, false);
    QDirIterator it(dir, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString entry = it.fileName();
        if (!entry.startsWith(QLatin1Char('.')) && pattern.match(entry).hasMatch())
            list->append(entry);
    }
    return list->isEmpty() ? 1 : 0;
}

int findoldfilestree(const QString &folder, const QString &mask, QStringList &list, QStringList &sizes,
                     QStringList &dates, int days)
{
    const QString dir = diskpath(platform::folderWithSlash(folder));
    // Sets such as "[a-c]*" work here, unlike in the other searches. The mask is held against the
    // file's own name, not against the subfolders on the way.
    const QRegularExpression pattern = maskpattern(mask, true);
    const QDateTime limit = platform::clock().now().addDays(-days);
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString entry = info.fileName();
        if (entry.startsWith(QLatin1Char('.')) || !pattern.match(entry).hasMatch())
            continue;
        // days = 0 switches the age test off. With days = 30, files changed within the last 30
        // days are passed over.
        if (days != 0 && info.lastModified() > limit)
            continue;
        list.append(info.filePath());
        sizes.append(sizetext(info));
        dates.append(datetimetext(info.lastModified()));
    }
    // The lists are not cleared, so the count includes entries the caller already had.
    return list.size();
}

int getfilesizedatetime(const QString &name, qint64 &size, QDateTime &time)
{
    const QFileInfo info(diskpath(name));
    if (!info.exists()) {
        // Both results are reset for a missing file, so the caller does not go on with values from
        // an earlier call.
        size = 0;
        time = QDateTime();
        return platform::ErrorFileNotFound;
    }
    size = info.isDir() ? 0 : info.size();
    time = info.lastModified();
    return 0;
}

int getfilesizedate(const QString &name, qint64 &size, QString &datetext)
{
    QDateTime time;
    const int code = getfilesizedatetime(name, size, time);
    datetext = code == 0 ? datetimetext(time) : QString();
    return code;
}

int purgeoldfiles(const QString &folder, const QString &mask, int days)
{
    const QString dir = diskpath(platform::folderWithSlash(folder));
    const QRegularExpression pattern = maskpattern(mask, false);
    // Counted from the present moment, not from midnight as in listrecentfiles.
    const QDateTime limit = platform::clock().now().addDays(-days);
    QStringList noted;
    QDirIterator it(dir, QDir::Files | QDir::NoDotAndDotDot);
    // Stops at purgelimit files in one call; older files beyond that wait for the next call.
    while (it.hasNext() && noted.size() < purgelimit) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.fileName().startsWith(QLatin1Char('.')) || !pattern.match(info.fileName()).hasMatch())
            continue;
        if (info.lastModified() < limit)
            noted.append(info.filePath());
    }
    // Deleting starts only after the walk has ended, so the iterator does not run over a folder
    // that changes beneath it.
    for (const QString &path : noted)
        erasediskfile(path);
    // The number of files picked, whatever came of each deletion.
    return noted.size();
}
