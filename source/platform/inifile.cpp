#include "platform/inifile.h"

#include "platform/codepage.h"
#include "platform/fileopen.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform
{

namespace
{

enum class Kind { Blank, Comment, Section, Entry };

struct Line {
    Kind kind = Kind::Blank;
    QString name;  // section or key name, trimmed
    QString value; // everything after the first "=", trimmed
    bool hasValue = false;
};

Line parse(const QString &raw)
{
    Line line;
    const QString t = raw.trimmed();
    if (t.isEmpty()) {
        return line;
    }
    if (t.startsWith(QLatin1Char(';'))) {
        line.kind = Kind::Comment;
        return line;
    }
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = t.mid(1, close - 1).trimmed();
            return line;
        }
    }
    line.kind = Kind::Entry;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0) {
        line.name = t;
        return line;
    }
    line.name = t.left(eq).trimmed();
    line.value = t.mid(eq + 1).trimmed();
    line.hasValue = true;
    return line;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q) {
            return value.mid(1, value.size() - 2);
        }
    }
    return value;
}

// Only a line feed ends a line when the file is read: a lone carriage return is written as it was read.
bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n'));
}

// The range of the first section of the name: its header line and the line after its last line.
struct Range {
    qsizetype header = -1;
    qsizetype end = -1;
};

Range findSection(const QStringList &lines, const QString &section)
{
    Range r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line l = parse(lines.at(i));
        if (l.kind != Kind::Section) {
            continue;
        }
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (sameName(l.name, section)) {
            r.header = i;
        }
    }
    if (r.header >= 0) {
        r.end = lines.size();
    }
    return r;
}

qsizetype findKey(const QStringList &lines, const Range &r, const QString &key, Line *found = nullptr)
{
    for (qsizetype i = r.header + 1; i < r.end; ++i) {
        const Line l = parse(lines.at(i));
        if (l.kind == Kind::Entry && sameName(l.name, key)) {
            if (found) {
                *found = l;
            }
            return i;
        }
    }
    return -1;
}

// A 32-bit integer: optional sign, then decimal digits or "$" and hexadecimal digits;
// hexadecimal up to FFFFFFFF wraps into the negative range.
bool parseInteger(QString s, int *out)
{
    if (s.size() > 2 && s.at(0) == QLatin1Char('0') &&
        (s.at(1) == QLatin1Char('x') || s.at(1) == QLatin1Char('X'))) {
        s = QLatin1Char('$') + s.mid(2);
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    const bool hex = i < s.size() && s.at(i) == QLatin1Char('$');
    if (hex) {
        ++i;
    }
    if (i >= s.size()) {
        return false;
    }
    const qint64 limit = hex ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char d = s.at(i).toLatin1();
        int digit = -1;
        if (d >= '0' && d <= '9') {
            digit = d - '0';
        } else if (hex && d >= 'a' && d <= 'f') {
            digit = d - 'a' + 10;
        } else if (hex && d >= 'A' && d <= 'F') {
            digit = d - 'A' + 10;
        }
        if (digit < 0) {
            return false;
        }
        v = v * (hex ? 16 : 10) + digit;
        if (v > limit) {
            return false;
        }
    }
    if (hex && v > 0x7FFFFFFFLL) {
        v -= 0x100000000LL;
    }
    if (negative) {
        v = -v;
    }
    if (v < -2147483648LL || v > 2147483647LL) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

// 15 significant digits, the exponent written as "E" with no "+" and no leading zeros.
QString floatText(double value)
{
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e < 0) {
        return s;
    }
    QString exponent = s.mid(e + 1);
    const bool negative = exponent.startsWith(QLatin1Char('-'));
    if (exponent.startsWith(QLatin1Char('+')) || negative) {
        exponent.remove(0, 1);
    }
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) {
        exponent.remove(0, 1);
    }
    return s.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
}

// A key named like a password, set or still empty: the file is its owner's alone. An empty one
// counts too, so a file made before its password is typed is never readable by others.
bool holdsPassword(const QStringList &lines)
{
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const QString key = eq >= 0 ? text.left(eq) : text;
        if (key.contains(QLatin1String("password"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path) {}

IniFile::Stamp IniFile::currentStamp() const
{
    Stamp s;
    struct stat st {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0) {
        return s;
    }
    s.exists = true;
    s.size = st.st_size;
    s.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.inode = st.st_ino;
    return s;
}

// File times advance in coarse steps, so a change made within the same step leaves size and time
// alone. A file changed less than two seconds ago is therefore read again on every call.
bool IniFile::isSettled(const Stamp &stamp)
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const qint64 nowNs = static_cast<qint64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    return !stamp.exists || nowNs - stamp.mtimeNs > 2000000000LL;
}

void IniFile::refresh() const
{
    // During an update the lines in memory are the file (nobody else writes under the lock).
    if (m_updating && m_loaded) {
        return;
    }
    const Stamp now = currentStamp();
    if (m_loaded && m_settled && now == m_stamp) {
        return;
    }
    const bool changed = !m_loaded || !(now == m_stamp);
    m_lines.clear();
    m_mark = Mark::None;
    m_stamp = now;
    m_loaded = true;
    m_settled = isSettled(now);
    if (!now.exists) {
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    QByteArray bytes = file.readAll();
    // A byte-order mark selects UTF-8 or UTF-16 (a file saved as "Unicode"), as the list reader does.
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_mark = Mark::Utf8;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        m_mark = Mark::Utf16LE;
        text = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        m_mark = Mark::Utf16BE;
        text = QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    } else {
        text = fromAnsi(bytes);
    }
    m_lines = text.split(QLatin1Char('\n'));
    if (!m_lines.isEmpty() && m_lines.last().isEmpty()) {
        m_lines.removeLast();
    }
    bool section = false;
    for (QString &line : m_lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        section = section || parse(line).kind == Kind::Section;
    }
    // Every switch of such a file reads as its default: say so once for each version of the file.
    if (!section && changed && !text.trimmed().isEmpty()) {
        qWarning("Ini file \"%s\" holds no section; its settings read as their defaults", qPrintable(m_path));
    }
}

bool IniFile::beginUpdate(bool withlock)
{
    if (m_updating) {
        return true;
    }
    if (!withlock) {
        m_loaded = false;
        refresh();
        m_updating = true;
        m_changed = false;
        return true;
    }
    const QByteArray lockname = QFile::encodeName(m_path + QStringLiteral(".lock"));
    m_lockfd = ::open(lockname.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    bool locked = m_lockfd >= 0;
    while (locked && ::flock(m_lockfd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            locked = false;
        }
    }
    if (!locked) {
        qWarning("Ini file \"%s\" could not be locked for an update", qPrintable(m_path));
        if (m_lockfd >= 0) {
            ::close(m_lockfd);
        }
        m_lockfd = -1;
    }
    // What another process saved before the lock was ours is read again.
    m_loaded = false;
    refresh();
    m_updating = true;
    m_changed = false;
    return locked;
}

bool IniFile::endUpdate()
{
    if (!m_updating) {
        return true;
    }
    m_updating = false;
    const bool saved = !m_changed || save();
    m_changed = false;
    if (m_lockfd >= 0) {
        ::flock(m_lockfd, LOCK_UN);
        ::close(m_lockfd);
        m_lockfd = -1;
    }
    return saved;
}

bool IniFile::save()
{
    if (m_updating) {
        m_changed = true;
        return true;
    }
    QString text;
    for (const QString &line : std::as_const(m_lines)) {
        text += line;
        text += QLatin1String("\r\n");
    }
    QByteArray bytes;
    if (m_mark == Mark::Utf8) {
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    } else if (m_mark == Mark::Utf16LE) {
        bytes = QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE)(text);
    } else if (m_mark == Mark::Utf16BE) {
        bytes = QByteArray("\xFE\xFF") + QStringEncoder(QStringEncoder::Utf16BE)(text);
    } else {
        bool ok = false;
        bytes = toAnsi(text, &ok);
        if (!ok) {
            // A value the code page cannot hold would be stored as '?': refuse instead.
            m_loaded = false;
            return false;
        }
    }
    // Saved through a temporary of the program's own kind, which the start clears when a kill left it;
    // a file holding a password is its owner's alone from its first byte.
    if (!platform::saveFileThroughTemporary(m_path, bytes, holdsPassword(m_lines))) {
        // Forget the change; the next call reads the file as it is.
        m_loaded = false;
        return false;
    }
    m_stamp = currentStamp();
    m_settled = isSettled(m_stamp);
    return true;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    refresh();
    const Range r = findSection(m_lines, section.trimmed());
    if (r.header < 0) {
        return def;
    }
    Line l;
    if (findKey(m_lines, r, key.trimmed(), &l) < 0 || !l.hasValue) {
        return def;
    }
    return unquoted(l.value);
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (hasLineBreak(s) || hasLineBreak(k) || k.isEmpty() || k.contains(QLatin1Char('=')) ||
        k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')) || hasLineBreak(value)) {
        return false;
    }
    refresh();
    const Range r = findSection(m_lines, s);
    if (r.header < 0) {
        m_lines.append(QLatin1Char('[') + s + QLatin1Char(']'));
        m_lines.append(k + QLatin1Char('=') + value);
        return save();
    }
    Line existing;
    const qsizetype at = findKey(m_lines, r, k, &existing);
    if (at >= 0) {
        m_lines[at] = existing.name + QLatin1Char('=') + value;
        return save();
    }
    // After the section's last non-blank line, so blank lines between sections stay between them.
    qsizetype insertAt = r.header + 1;
    for (qsizetype i = r.header + 1; i < r.end; ++i) {
        if (parse(m_lines.at(i)).kind != Kind::Blank) {
            insertAt = i + 1;
        }
    }
    m_lines.insert(insertAt, k + QLatin1Char('=') + value);
    return save();
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    int v = 0;
    return parseInteger(readString(section, key, QString()), &v) ? v : def;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString text = readString(section, key, QString());
    if (!number.match(text).hasMatch()) {
        return def;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    return (ok && std::isfinite(v)) ? v : def;
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    return writeString(section, key, floatText(value));
}

QStringList IniFile::readSection(const QString &section) const
{
    refresh();
    QStringList keys;
    const Range r = findSection(m_lines, section.trimmed());
    for (qsizetype i = r.header + 1; r.header >= 0 && i < r.end; ++i) {
        const Line l = parse(m_lines.at(i));
        if (l.kind == Kind::Entry) {
            keys.append(l.name);
        }
    }
    return keys;
}

QStringList IniFile::readSections() const
{
    refresh();
    QStringList sections;
    for (const QString &raw : std::as_const(m_lines)) {
        const Line l = parse(raw);
        if (l.kind == Kind::Section) {
            sections.append(l.name);
        }
    }
    return sections;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList out;
    for (const QString &key : readSection(section)) {
        out.append(key + QLatin1Char('=') + readString(section, key, QString()));
    }
    return out;
}

bool IniFile::sectionExists(const QString &section) const
{
    refresh();
    return findSection(m_lines, section.trimmed()).header >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    refresh();
    const Range r = findSection(m_lines, section.trimmed());
    return r.header >= 0 && findKey(m_lines, r, key.trimmed()) >= 0;
}

bool IniFile::eraseSection(const QString &section)
{
    refresh();
    const Range r = findSection(m_lines, section.trimmed());
    if (r.header < 0) {
        return true;
    }
    m_lines.remove(r.header, r.end - r.header);
    return save();
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    refresh();
    const Range r = findSection(m_lines, section.trimmed());
    const qsizetype at = r.header < 0 ? -1 : findKey(m_lines, r, key.trimmed());
    if (at < 0) {
        return true;
    }
    m_lines.removeAt(at);
    return save();
}

} // namespace platform
