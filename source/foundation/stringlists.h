#pragma once
// String lists: splitting and joining delimited text with the program's double-quote rule,
// name=value lines, right;left value pairs and a line-number index over CSV lists.
//
// Plain lists are QStringList. tstringlist is the list object for the few places that need a
// sorted list, a duplicates rule, a name-value separator of their own or a fast name lookup
// (the CSV index).
//
// namepart, valuepart and the routines built on them split at the program-wide name-value
// separator; findnameindex, gethashedvalue and getindexedrows use the list's own separator.

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class tstringlist
{
public:
    enum class tduplicates { accept, ignore, error };

    tstringlist() = default;
    explicit tstringlist(const QStringList &lines);

    // Settings. Changing sorted to true sorts the lines at once.
    bool sorted() const { return m_sorted; }
    void setsorted(bool on);
    bool casesensitive() const { return m_casesensitive; }
    void setcasesensitive(bool on);
    tduplicates duplicates() const { return m_duplicates; }
    void setduplicates(tduplicates rule) { m_duplicates = rule; }
    QChar namevalueseparator() const { return m_separator; }
    void setnamevalueseparator(QChar separator);

    // Lines.
    int count() const { return m_lines.size(); }
    bool isempty() const { return m_lines.isEmpty(); }
    const QStringList &strings() const { return m_lines; }
    QString item(int index) const;             // empty when the index is out of range
    void setstrings(const QStringList &lines); // sorted (duplicates rule applied) when sorted
    void clear();
    // On a sorted list the line goes to its sorted place; returns its index, or -1 when the
    // duplicates rule refused it (error). With ignore, the index of the line already held.
    int add(const QString &line);
    void insert(int index, const QString &line);  // ignored on a sorted list and out of range
    void setitem(int index, const QString &line); // ignored on a sorted list and out of range
    void removeat(int index);                     // ignored out of range
    void sort();

    // Look-ups with the list's own comparison (letter case ignored unless casesensitive).
    int comparestrings(const QString &a, const QString &b) const;
    int indexof(const QString &line) const;
    // Binary search of a sorted list: true on a hit; index is the hit or the insertion point.
    bool find(const QString &line, int &index) const;
    // The first line whose part before the list's separator equals the name; -1 when none.
    int indexofname(const QString &name) const;
    QString nameat(int index) const;                // the part before the separator
    QString valueat(int index) const;               // the part after the separator, not trimmed
    QString valueofname(const QString &name) const; // empty when absent

private:
    QString hashkey(const QString &name) const;
    void changed() { m_namesvalid = false; }

    QStringList m_lines;
    bool m_sorted = false;
    bool m_casesensitive = false;
    tduplicates m_duplicates = tduplicates::accept;
    QChar m_separator = QLatin1Char('=');
    // Name look-up index, rebuilt on the first look-up after a change.
    mutable QHash<QString, int> m_names;
    mutable bool m_namesvalid = false;
};

// Name=value texts.
QString namepart(const QString &text);
QString valuepart(const QString &text);
QString valuepartupper(const QString &text);
QString valuepartraw(const QString &text);
void splitrightleft(const QString &text, QString &right, QString &left);
QString rightvalue(const QString &text);
QString leftvalue(const QString &text);
QString makerightleft(const QString &name, const QString &right, const QString &left);
QString makerightleftdot(const QString &name, const QString &right, const QString &left);

// Splitting and joining.
// The lines of a text: CR LF, LF or a lone CR ends a line; a line end at the very end adds no empty line.
QStringList splitlines(const QString &text);
void strtolist(const QString &text, QStringList &list, QChar delimiter);
void strtolistnoempty(const QString &text, QChar delimiter, QStringList &list);
void delimitedtolist(QChar delimiter, const QString &text, QStringList &list);
QString listtostr(const QStringList &list, QChar delimiter);
// A join that reads back whole (through strtolistexact) whatever the texts hold. It writes what
// listtostr writes whenever strtolist reads that back unchanged (an empty last line apart), so older
// files read the same; otherwise three double quotes and the delimiter, then every field enclosed
// in double quotes with its inner quotes doubled (a start listtostr never writes). For texts that
// must come back as they were; listtostr stays for fields a caller quoted.
QString listtostrexact(const QStringList &list, QChar delimiter);
// Reads what listtostrexact wrote: the enclosed form after its mark, anything else as strtolist
// reads it. As with strtolist, an empty last field is not added.
void strtolistexact(const QString &text, QStringList &list, QChar delimiter);
QString listtostrplain(const QStringList &list, QChar delimiter);
QString listtoquotedstr(const QStringList &list, QChar delimiter, QChar quote);
void addcsvfield(QString &line, const QString &field);
void adddelimfield(QString &line, const QString &field, QChar delimiter);
void adddelimfieldwide(QString &line, const QString &field, QChar delimiter);
void addwidedelimfield(QString &line, const QString &field, QChar delimiter);
void addquotedfield(QString &line, const QString &field, QChar delimiter);
void detectdelimiter(QChar &delimiter, const QString &text);
void detectlistdelimiter(const QStringList &list, QChar &delimiter);
QString firstcsvfield(const QString &text);

// Lines of a list.
QString listitem(const QStringList &list, int index);
QString stringsitem(const QStringList &list, int index);
int columnletterstoindex(const QString &letters); // -1 for anything but letters A-Z
QString listitembycolumn(const QStringList &row, const QString &letters);
int indexofnocase(const QStringList &list, const QString &text);
bool findcommonitem(QStringList &first, const QStringList &second, QString &item);
// Plain lists use "=" and ignore letter case, as a new tstringlist does.
int findnameindex(const QStringList &list, const QString &name);
int findnameindex(const tstringlist &list, const QString &name);
bool findnamevalue(const QStringList &list, const QString &name, QString &value);
QString gethashedvalue(const tstringlist &list, const QString &name);
bool updatelistvalue(QStringList &list, const QString &name, const QString &value);
bool updatelistvalue(tstringlist &list, const QString &name, const QString &value);
bool insertnamevaluebefore(QStringList &list, const QString &name, const QString &newname,
                           const QString &value);
void movenamevaluebefore(QStringList &list, const QString &name, const QString &newname,
                         const QString &value);
void removelistname(const QString &name, QStringList &list);
void removelistname(const QString &name, tstringlist &list);
void swapnamesandvalues(const QStringList &source, QStringList &target);
bool freestringlist(std::unique_ptr<QStringList> &list);

// CSV index: one line per key, "key=row:row...", over the 0-based lines of a CSV list whose
// line 0 is the header. A delimiter of character 0 means "detect".
void buildcsvindex(const QStringList &list, tstringlist &index, int column, QChar delimiter);
void indexcsv(const QStringList &list, tstringlist &index);
void indexcsvcolumn(const QStringList &list, tstringlist &index, int column);
void indexcsvfirstcolumn(const QStringList &list, tstringlist &index, QChar delimiter);
void indexcsvcolumnletters(const QStringList &list, tstringlist &index, const QString &letters);
void getindexedrows(const tstringlist &index, const QStringList &data, const QString &key, QChar separator,
                    QStringList &result);
