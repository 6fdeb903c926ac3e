#pragma once
// Ini files with the rules of Windows' private profile functions, as the program's settings files
// have always been read and written:
// - section and key names are compared without regard to letter case; the first section and the
//   first key of a name win; a write keeps the spelling already in the file;
// - the order of sections, keys, comments (lines starting with ";") and blank lines is kept;
// - a value is everything after the first "=", trimmed of blanks; one pair of surrounding double
//   or single quotes is removed on read; a line without "=" is a key without a value (listed, but
//   read as the default);
// - a new key goes after the last entry of its section, a new section at the end of the file;
// - every write saves the whole file at once (temporary file + rename); a missing file reads as
//   empty and is created by the first write; a write into a missing folder fails;
// - the file is 8-bit Windows-1252 text with CR LF line ends (a file that starts with a UTF-8 or
//   UTF-16 byte-order mark is read and written back in that form; a file with text but no section
//   is logged);
// - every call re-reads the file when it changed on disk since it was last read;
// - a file that holds a password key (a key whose name contains "password", any letter case, with
//   a value, plain or enciphered, or still empty) is written readable and writable by its owner only.
// A line ends at a line feed (the carriage return before it is part of the line end); a lone
// carriage return is text of its line, read and written as such.
// Writes that would break the file's structure are refused (false): a line feed in a name or
// value, a key that is empty, starts with "[" or ";" or holds "=".

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform
{

class IniFile
{
public:
    explicit IniFile(const QString &path);

    QString fileName() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    bool writeString(const QString &section, const QString &key, const QString &value);

    // Decimal, or hexadecimal after "0x" or "$"; a value outside 32 bits or no number gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    bool writeInteger(const QString &section, const QString &key, int value);

    // Read as an integer: 0 is false, any other integer true, anything else def. Written as 1 or 0.
    bool readBool(const QString &section, const QString &key, bool def) const;
    bool writeBool(const QString &section, const QString &key, bool value);

    // "." is the decimal mark, whatever the locale; no number (or not finite) gives def.
    double readFloat(const QString &section, const QString &key, double def) const;
    bool writeFloat(const QString &section, const QString &key, double value);

    QStringList readSection(const QString &section) const;       // key names, in file order
    QStringList readSections() const;                            // section names, in file order
    QStringList readSectionValues(const QString &section) const; // "key=value" lines
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;

    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);

    // Several changes as one rewrite: beginUpdate takes the lock file "<file>.lock" (waiting for
    // another process's update to end) and reads the file again; writes until endUpdate change only
    // the lines in memory, and endUpdate saves them at once and lets the lock go. False when the lock
    // could not be taken, or the save failed. Without withlock no lock file is made (a file of one
    // program's own, whose folder may be read-only): the changes are still saved as one rewrite.
    bool beginUpdate(bool withlock = true);
    bool endUpdate();

private:
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        quint64 inode = 0;
        bool operator==(const Stamp &) const = default;
    };

    void refresh() const;
    bool save();
    Stamp currentStamp() const;
    static bool isSettled(const Stamp &stamp);

    QString m_path;
    // The file as lines without their line ends; parsed on demand.
    mutable QStringList m_lines;
    // The file's byte-order mark, kept when it is written back: none (8-bit text), UTF-8 or UTF-16.
    enum class Mark { None, Utf8, Utf16LE, Utf16BE };
    mutable Mark m_mark = Mark::None;
    mutable bool m_loaded = false;
    mutable Stamp m_stamp;
    mutable bool m_settled = false;
    int m_lockfd = -1;
    bool m_updating = false;
    bool m_changed = false;
};

// An update of an ini file for the life of a scope; finish() ends it early and says whether the
// changes were saved.
class IniUpdate
{
public:
    explicit IniUpdate(IniFile &file, bool withlock = true) : m_file(file)
    {
        m_locked = m_file.beginUpdate(withlock);
    }
    ~IniUpdate() { finish(); }
    IniUpdate(const IniUpdate &) = delete;
    IniUpdate &operator=(const IniUpdate &) = delete;
    bool locked() const { return m_locked; }
    bool finish()
    {
        if (m_done)
            return m_saved;
        m_done = true;
        m_saved = m_file.endUpdate() && m_locked;
        return m_saved;
    }

private:
    IniFile &m_file;
    bool m_locked = false;
    bool m_done = false;
    bool m_saved = false;
};

} // namespace platform
