#pragma once
// Order parameters from the web or a scanned order file: name=value lines, names compared without
// regard to case, the first line of a name wins, a missing name reads as an empty value.
//
// Every key both readers know is one row of userparamkeytable: how the web order intake reads it,
// how the engine's user-parameter extraction reads it, at which step each assigns it and into which
// order fields. Rows without fields are read by the step's own code through readuserkey, which takes
// the way from the same row.

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

class tInputdefn;

// How a key's value is read.
enum class tkeyread : unsigned char {
    none,       // not read by this reader
    raw,        // exactly as it stands, not trimmed
    rawdecoded, // URL-decoded, not trimmed
    trimmed,    // trimmed
    single,     // trimmed; with a ";" the part before it, or when blank the part after (255 at most)
    flag,       // true exactly when the single value is "1"
    mm,         // the single value in whole millimetres, halves to even; "0" becomes empty
    pair,       // "right;left", "~" repeating the right; URL-decoded unless the list already is
    pairplain,  // as pair, never URL-decoded
    pairsingle, // "right;left" untrimmed and without "~", plus a single value (right, else left)
};

// The two readers.
enum class tkeyreader : unsigned char { web, engine };

struct tuserparamkey {
    const char *key;
    tkeyread web;
    int webstep; // step of the web intake that assigns the fields (0: read by the step's own code)
    tkeyread engine;
    int enginestep;
    QString tInputdefn::*right = nullptr; // the field (single ways) or the right eye's field
    QString tInputdefn::*left = nullptr;  // the left eye's field (pair ways)
    bool tInputdefn::*flag = nullptr;     // the field of a flag
};

std::span<const tuserparamkey> userparamkeytable();
// The row of a key (name compared without regard to case); null when the table has none.
const tuserparamkey *finduserparamkey(const QString &key);
tkeyread userkeyread(const QString &key, tkeyreader reader);

// The value of the first line named key (case ignored), untrimmed; empty when there is none.
QString userparamvalue(const QStringList &list, const QString &key);

// One value read the given way. For the pair ways right and left receive the eyes' parts and the
// result tells whether the value was non-empty (an empty one leaves right and left as they were,
// trimmed). For the single ways the result is the value. decoded: the list is already URL-decoded.
struct tpairvalue {
    QString right, left, single;
    bool given = false;
};
QString readsinglevalue(const QString &value);
QString readvalue(const QString &value, tkeyread how);
tpairvalue readpairvalue(const QString &value, tkeyread how, tkeyreader reader, bool decoded);

// The value of one key read the way its row names for the reader.
QString readuserkey(const QStringList &list, const QString &key, tkeyreader reader);
tpairvalue readuserpair(const QStringList &list, const QString &key, tkeyreader reader, bool decoded);
// Reads key into right and left the pair way: assigned when given, else both only trimmed.
bool readuserpairinto(const QStringList &list, const QString &key, tkeyreader reader, bool decoded,
                      QString &right, QString &left);
// Assigns every row of the reader's step that names fields, in table order.
void applyuserkeys(const QStringList &list, tInputdefn &inp, tkeyreader reader, int step, bool decoded);
// The bevel: its code ("Bevel", else from the laboratory's bevel code), curve, millimetres and
// percentage only with a code, and the "BI" flags (1 incline, 2 step, 3 T) added to those set.
void applyuserbevel(const QStringList &list, tInputdefn &inp, tkeyreader reader);

// ---- Names from web input that become file names ---------------------------------------------------------
// A plain file name made from a web name: every "/" and "\" and every ".." removed, blanks and
// control characters trimmed. Empty when nothing usable is left.
QString webfilename(const QString &name);
// A path to a file under root made from a web name; empty, with errortext set to "Invalid file name "
// and the name, when the name held a folder part or ".." (it would leave root) or nothing usable.
QString confinedpath(const QString &root, const QString &name, QString &errortext);
// True when path lies inside root (both made absolute and cleaned; root itself does not count).
bool pathinside(const QString &root, const QString &path);

// The name (without ".oma") of a web or scanned order's trace in its customer's folder: the job
// reference with every character other than an ASCII letter or digit turned into "_". When that changed
// the reference, "-" and the forty hex digits of a checksum of the reference follow, so references that
// differ only in such characters ("A/1", "A.1", "noreference-1") keep traces of their own. Empty for a
// blank reference.
QString webtracename(const QString &jobreference);
// Writes an order's trace (through write, given the path) into the customer's folder: under its
// reference's name (webtracename), replacing the trace the same reference sent before, or, for an
// order without a reference, under the next free "noreference-<n>.oma". path is the file written, or
// the one that could not be; false when the write failed.
bool writeordertrace(const QString &folder, const QString &jobreference,
                     const std::function<bool(const QString &path)> &write, QString &path);
// The first name stem + n + suffix (n from 1) that nothing has, holding what write put in a temporary
// file beside it: renamed there only while the name is free, so a waiting file is never replaced, also
// by another program choosing at the same moment. Empty when write failed or no name could be taken
// (the temporary file is gone then).
QString writeundernextfreename(const QString &stem, const QString &suffix,
                               const std::function<bool(const QString &temporary)> &write);
// Renames file to the first name stem + n + suffix from n = next on that nothing has, in one step each
// (never replacing a file); next then follows the number taken, so a run of files costs one try
// each. Empty, with the file left where it was, when no name could be taken.
QString placeundernextfreename(const QString &file, const QString &stem, const QString &suffix, int &next);
