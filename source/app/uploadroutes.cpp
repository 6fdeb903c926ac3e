// The decisions of the trace upload that need no window.

#include "app/uploadroutes.h"

#include "app/labsettings.h"
#include "app/tracelistcache.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/samefile.h"
#include "foundation/stringlists.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/formatsettings.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"
#include "tracedata/tracecodecs.h"

#include <QDir>

#include <algorithm>
#include <QFile>
#include <QFileInfo>

// This is both the text shown and the value checktraceentry compares a reference with, so the list
// and that check have to use the same constant.
const QString noreferencetext = QStringLiteral("No Reference");
const QString uploadlogname = QStringLiteral("Quarendeltracerftp.log");
const QString nidekconvertername = QStringLiteral("OMA2NDK.exe");

namespace
{

// The value runs from the first "=" to the end, so "A=b=c" gives "b=c". A missing record and one
// with nothing after "=" both give an empty text; a caller that has to tell them apart asks
// findrecord, as correctionframetype does.
QString recordvalue(const QStringList &records, const QString &label)
{
    const int i = findrecord(records, label);
    return i < 0 ? QString() : records.at(i).mid(records.at(i).indexOf(QLatin1Char('=')) + 1);
}

// Before the first TRCFMT record, or at the end.
int trcfmtplace(const QStringList &records)
{
    const int i = findrecord(records, QStringLiteral("TRCFMT"));
    // The size of the list is a valid place for insert and appends there, so callers need no case
    // of their own for a job without TRCFMT.
    return i < 0 ? int(records.size()) : i;
}

} // namespace

QString recordlabel(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line without "=" is returned whole, so a label alone does not prove that the line is a
    // record; findrecord and dropstaleuploadstamp look for the "=" themselves.
    return eq < 0 ? line : line.left(eq);
}

int findrecord(const QStringList &records, const QString &label)
{
    for (int i = 0; i < records.size(); ++i) {
        const QString &line = records.at(i);
        // A line without "=" never matches, even when its whole text equals the label. The label
        // is compared untrimmed here, unlike in dropstaleuploadstamp, so "TRCFMT =" is not found
        // as "TRCFMT".
        if (line.indexOf(QLatin1Char('=')) >= 0 && recordlabel(line).compare(label, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

tuploadroute chooseuploadroute(bool uselan, bool usephp, bool usewebservice)
{
    // The flags can be set together, so the order of these tests is the rule of precedence; FTP is
    // what remains when none is set.
    if (uselan)
        return tuploadroute::copy;
    if (usewebservice)
        return tuploadroute::webservice;
    if (usephp)
        return tuploadroute::script;
    return tuploadroute::ftp;
}

ttraceentrycheck checktraceentry(const QString &reference, const QString &path, const tracenotetexts &texts,
                                 const QString &notuploadedtext)
{
    ttraceentrycheck check;
    const QString note = readtracenote(path, QString(), texts).note;
    // The note is tested before the reference, so a job with a bad note and no reference is
    // reported by its note.
    if (!isnumberstr(note)) {
        check.message = notuploadedtext + QLatin1Char(' ') + reference + QLatin1Char('\n') + note;
        return check;
    }
    if (reference == noreferencetext) {
        check.message = noreferencetext;
        return check;
    }
    check.accepted = true;
    return check;
}

tcopytarget copytarget(const QString &hosttracefolder, const QString &filename, bool subfolders)
{
    tcopytarget target;
    target.folder = platform::folderWithSlash(hosttracefolder);
    target.name = filename;
    // Only the first dash splits: "10-A-2.oma" goes into the sub-folder "10" as "A-2.oma". Without
    // a dash, or with subfolders off, the target set so far is already the answer.
    const qsizetype dash = filename.indexOf(QLatin1Char('-'));
    if (dash < 0 || !subfolders)
        return target;
    const QString sub = filename.left(dash);
    if (sub == QLatin1String(".") || sub == QLatin1String(".."))
        return target;
    if (sub.isEmpty()) {
        // Folder and name are still filled in on a refusal, so a caller has to test refusal before
        // using path(); copytolanfolder does so before it makes any folder.
        target.refusal =
            programmessage(QStringLiteral("%1 names no customer before \"-\": not copied")).arg(filename);
        return target;
    }
    target.folder += sub + QLatin1Char('/');
    target.name = filename.mid(dash + 1);
    return target;
}

QString tcopytarget::key() const
{
    // Only the folder part is folded. "A.oma" and "a.oma" in one folder keep different keys, while
    // "/Lab/" and "/lab/" give the same one. Normalizing first makes composed and decomposed
    // accents compare equal.
    return folder.normalized(QString::NormalizationForm_C).toCaseFolded() + name;
}

QString lanfolderproblem(const QString &hosttracefolder)
{
    if (!isfullfolderpath(hosttracefolder))
        return programmessage(QStringLiteral("The folder \"%1\" is not a full path: nothing was copied"))
            .arg(hosttracefolder);
    // A path can count as full and still not start with "/" once its separators are normalized;
    // such a path names no folder here and gets the same kind of refusal.
    if (!platform::normalizeSeparators(hosttracefolder.trimmed()).startsWith(QLatin1Char('/')))
        return QStringLiteral("Copy file ") + hosttracefolder + QStringLiteral(" not found");
    return QString();
}

namespace
{

// The folder as the file system finds it: its existing part resolved (links, letter case as the
// program's look-ups take it), the rest as given; empty for a folder that is no full path.
QString resolvedfolder(const QString &folder)
{
    const QString given = platform::normalizeSeparators(folder.trimmed());
    if (!isfullfolderpath(folder) || !given.startsWith(QLatin1Char('/')))
        return QString();
    QString at = QDir::cleanPath(platform::findPath(QDir::cleanPath(given)));
    QString rest;
    // canonicalFilePath is empty for a path that does not exist, so the loop moves names from the
    // end of the path into rest until an existing part is left. With only "/mnt/lab" present,
    // "/mnt/lab/new/a" collects "a", then "new/a", and ends as the resolved "/mnt/lab" followed by
    // "/new/a".
    for (;;) {
        const QString canonical = QFileInfo(at).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + rest);
        const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QDir::cleanPath(given);
        rest = rest.isEmpty() ? at.mid(slash + 1) : at.mid(slash + 1) + QLatin1Char('/') + rest;
        // A slash at position 0 leaves the root, not an empty text, so the walk ends at a folder
        // that exists.
        at = slash == 0 ? QStringLiteral("/") : at.left(slash);
    }
}

// The existing folders that hold the folder, from the folder itself (or its nearest existing part) up to
// the root, as the file system finds them.
QStringList existingfoldersabove(const QString &resolved)
{
    QStringList folders;
    QString at = resolved;
    while (!at.isEmpty()) {
        // Parts not made yet are passed over, because they have no identity on the disk to
        // compare.
        if (QFileInfo(at).isDir())
            folders << at;
        // The root is its own parent in this walk, so without this stop the loop would not end.
        if (at == QLatin1String("/"))
            break;
        const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
        at = slash <= 0 ? QStringLiteral("/") : at.left(slash);
    }
    return folders;
}

} // namespace

townfolder ownfolderat(const QString &folder, const QList<townfolder> &own)
{
    const QString target = resolvedfolder(folder);
    // A folder that cannot be resolved is reported as none of the own folders; it is not an error
    // here, and the copy routine refuses it through lanfolderproblem.
    if (target.isEmpty())
        return {};
    // A folder is the same folder under every path that reaches it: a bind mount or a second share
    // names no link, so the folders are judged by their identity on the disk as well as by their paths.
    const QStringList above = existingfoldersabove(target);
    // The first match in the order of the list is returned, even when a later own folder lies
    // deeper and fits more closely.
    for (const townfolder &candidate : own) {
        const QString home = resolvedfolder(candidate.path);
        if (home.isEmpty())
            continue;
        // The "/" after home keeps "/data/traces2" from counting as inside "/data/traces". The
        // root already ends in "/" and must not get a second one, or nothing would lie inside it.
        if (target.compare(home, Qt::CaseInsensitive) == 0 ||
            target.startsWith(home == QLatin1String("/") ? home : home + QLatin1Char('/'),
                              Qt::CaseInsensitive))
            return candidate;
        // The path test has failed, so each existing folder from the target up to the root is
        // compared with home by identity. Testing the target alone would miss a new sub-folder
        // below a second mount of home.
        if (QFileInfo(home).isDir() && std::any_of(above.cbegin(), above.cend(),
                                                   [&home](const QString &at) { return samefile(at, home); }))
            return candidate;
    }
    return {};
}

bool samelabfile(const QString &labini, const QString &file)
{
    if (file.isEmpty() || labini.isEmpty())
        return false;
    const QFileInfo a(platform::findPath(labini));
    const QFileInfo b(platform::findPath(file));
    // Identity can only be asked of files that exist; an ini not written yet is still recognized
    // by its path.
    return a.absoluteFilePath().compare(b.absoluteFilePath(), Qt::CaseInsensitive) == 0 ||
           (a.exists() && b.exists() && samefile(a.absoluteFilePath(), b.absoluteFilePath()));
}

namespace
{

// Whether inner is outer or lies inside it, as ownfolderat finds folders.
bool folderwithin(const QString &inner, const QString &outer)
{
    // The caption "folder" is only a marker: ownfolderat reports no match by an empty caption, so
    // the text given here must not be empty.
    return !ownfolderat(inner, {townfolder{QStringLiteral("folder"), outer}}).caption.isEmpty();
}

// Whether a copy of the kind given into target, which lies in other (another laboratory's folder of the
// other kind), lands where one laboratory's own set-up already puts such a file: other is the sending
// laboratory's own folder of its kind too (the two files share that folder, and the sender alone would
// put the copy there among its own files), or target is (or lies inside) the other laboratory's own
// folder of the kind sent, inside other (the copy stands among that laboratory's files of its kind, where
// its own set-up keeps them).
bool copyplacegiven(const QString &target, const townfolder &other, const QList<townfolder> &own,
                    const QString &labini, tlabfilekind kind)
{
    for (const townfolder &folder : own) {
        if (folder.lab.isEmpty())
            continue;
        // Each folder lying within the other means that they are one folder, however the two paths
        // are written.
        if (folder.kind == other.kind && samelabfile(labini, folder.lab) &&
            folderwithin(folder.path, other.path) && folderwithin(other.path, folder.path))
            return true;
        // For example, laboratory B takes jobs in "/b" and measurements in "/b/m". A measurement
        // sent by A into "/b/m/x" is let through, because "/b/m" is B's own place for measurements
        // inside "/b". Sent into "/b/y" it finds no such folder, and "/b" goes on refusing it.
        if (folder.kind == kind && samelabfile(other.lab, folder.lab) && folderwithin(target, folder.path) &&
            folderwithin(folder.path, other.path))
            return true;
    }
    return false;
}

} // namespace

QList<townfolder> ownfoldersbesides(const QList<townfolder> &own, const QString &labini, tlabfilekind kind)
{
    QList<townfolder> besides;
    for (const townfolder &folder : own) {
        // An empty lab marks the program's own folder, which stays in whatever the kind. A
        // laboratory's folder stays only if its kind differs from the one sent and it is not the
        // sender's.
        if (folder.lab.isEmpty() || (folder.kind != kind && !samelabfile(labini, folder.lab)))
            besides.append(folder);
    }
    return besides;
}

townfolder copyownfolderat(const QString &target, const QList<townfolder> &own, const QString &labini,
                           tlabfilekind kind)
{
    // Each candidate is asked about alone, because ownfolderat stops at its first match: given the
    // whole list, a folder that permits the copy could hide a later one that refuses it.
    for (const townfolder &candidate : ownfoldersbesides(own, labini, kind)) {
        if (ownfolderat(target, {candidate}).caption.isEmpty())
            continue;
        // The exemption is for laboratory folders only; a program folder that holds the target
        // refuses the copy in every case.
        if (!candidate.lab.isEmpty() && copyplacegiven(target, candidate, own, labini, kind))
            continue;
        return candidate;
    }
    return {};
}

QString copyerrortext(int code, const QString &why)
{
    // Both texts go in with one arg call, so a "%1" that happens to stand in why, in a file name
    // for instance, is left as it is.
    return programmessage(QStringLiteral("Copy error:%1 %2")).arg(QString::number(code), why);
}

tlancopy copytolanfolder(const QString &file, const QString &hosttracefolder, bool subfolders,
                         const QString &name)
{
    tlancopy result;
    const tcopytarget target =
        copytarget(hosttracefolder, name.isEmpty() ? QFileInfo(file).fileName() : name, subfolders);
    // The laboratory's folder and its sub-folder as the file system finds them, as every stored path
    // is found: a folder written in another letter case is that folder, and the copy goes into it. Made
    // as written, it would be a second folder beside the laboratory's, which the laboratory never reads
    // (on the local disk, when the folder written is a share's).
    const QString folder = platform::findPath(target.folder);
    result.target = folder + target.name;
    // The code stays 0 only if every test passes and the copy succeeds. The tests form one chain,
    // so the first failure gives the code and the text, and no later step touches the disk.
    int code = 0;
    QString text;
    // The laboratory's folder without the sub-folder is looked up by itself because mkpath below
    // makes every missing parent. Without the isDir test on it, an unmounted share would be built
    // as a local folder and the copy reported as done.
    const QString base = platform::findPath(platform::folderWithSlash(hosttracefolder));
    if (const QString problem = lanfolderproblem(hosttracefolder); !problem.isEmpty()) {
        code = platform::ErrorPathNotFound;
        text = problem;
    } else if (!target.refusal.isEmpty()) {
        code = platform::ErrorInvalidName;
        text = target.refusal;
    } else if (!QFileInfo(base).isDir()) {
        code = platform::ErrorPathNotFound;
        text = programmessage(QStringLiteral("Copy file %1 not found")).arg(hosttracefolder);
    } else if (!QDir().mkpath(folder)) {
        code = platform::ErrorPathNotFound;
        text = programmessage(QStringLiteral("Copy file %1 not made")).arg(folder);
    } else if (QFileInfo(result.target).isDir()) {
        // A folder under the job's name is never replaced; the copy would only fail as it is renamed.
        code = platform::ErrorAccessDenied;
        text = programmessage(QStringLiteral("Copy file %1 is a folder")).arg(result.target);
    } else {
        // This runs only once the folder is known to exist and before the new copy makes its own
        // temporary file.
        removestaletemporaries(folder);
        code = copyfilereplacing(file, result.target);
        // The text is taken directly after the copy that it describes, and it is used only when
        // code is not 0.
        text = lasterrortext;
    }
    if (code != 0) {
        // The result goes back with target filled in and copied still false, so a path in target
        // does not mean that a file is there.
        result.log = copyerrortext(code, text);
        return result;
    }
    result.copied = true;
    result.log = QStringLiteral("Copied:") + folder;
    return result;
}

QString accountnameproblem(const QString &account, bool singlefolder)
{
    // The test covers the codes below 0x20 and 0x7f, which takes in tab, carriage return and line
    // feed.
    const bool control = std::any_of(account.cbegin(), account.cend(),
                                      [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    // A server of the laboratory's may drop a folder name's closing dots and blanks: "10." and
    // "10 " would be account 10's folder, and "." the trace folder itself.
    if (account.endsWith(QLatin1Char('.')) || account.endsWith(QLatin1Char(' ')))
        return programmessage(QStringLiteral("The account \"%1\" ends in \".\" or a blank, which a server "
                                             "drops from a folder name: it would be another account's folder "
                                             "at the laboratory. Nothing was sent"))
            .arg(account);
    // The lists keep a laboratory's accounts joined by ":": one holding ":" or a double quote would be
    // read back as other accounts.
    if (accountsplits(account))
        return programmessage(QStringLiteral("The account \"%1\" holds \":\" or a double quote: the "
                                             "laboratory lists keep the accounts joined by \":\", and would "
                                             "read it as other accounts. Nothing was sent"))
            .arg(account);
    // ".." is refused anywhere in the text, so "a..b" fails too, although it is no step upwards by
    // itself.
    if (!control && !account.contains(QLatin1Char('/')) && !account.contains(QLatin1Char('\\')) &&
        !account.contains(QStringLiteral(".."))) {
        // The underscore matters only in a shared folder, where ftpremotename joins account and
        // file name with it. With a folder for each account, "12_3" is accepted.
        if (singlefolder && account.contains(QLatin1Char('_')))
            return programmessage(QStringLiteral("The account \"%1\" holds \"_\": in a folder the accounts "
                                                 "share, the laboratory reads a job's account up to the first "
                                                 "\"_\" of its name, and would take these jobs for another "
                                                 "account's. Nothing was sent"))
                .arg(account);
        return QString();
    }
    return programmessage(QStringLiteral("The account \"%1\" holds \"/\", \"\\\", \"..\" or a control "
                                         "character: an account is one folder name at the laboratory. "
                                         "Nothing was sent"))
        .arg(account);
}

bool accountisfilesection(const QString &account)
{
    static const QStringList ownsections{QStringLiteral("Lab"),      QStringLiteral("Data"),
                                         QStringLiteral("Control"),  QStringLiteral("Correction"),
                                         QStringLiteral("Required"), QStringLiteral("Orbilex"),
                                         QStringLiteral("ControlFolder")};
    // The name is compared trimmed and in any letter case, so " data " is caught as well as
    // "Data". A bracket is refused at any place in the text.
    return ownsections.contains(account.trimmed(), Qt::CaseInsensitive) || account.contains(QLatin1Char('[')) ||
           account.contains(QLatin1Char(']'));
}

QString labaccountproblem(const QString &account, bool singlefolder)
{
    // The general rules come first, so an account that breaks several of them is reported by the
    // reason that also stops a sending.
    if (const QString refused = accountnameproblem(account, singlefolder); !refused.isEmpty())
        return refused;
    if (accountisfilesection(account))
        return programmessage(QStringLiteral("The account \"%1\" is the name of a section of the laboratory's "
                                             "file, or holds a bracket: its password would be kept over the "
                                             "laboratory's own settings. Nothing was stored"))
            .arg(account);
    if (!platform::isAnsiRepresentable(account))
        return programmessage(QStringLiteral("The laboratory's file cannot hold the account \"%1\": it has a "
                                             "character the file's code page has no code for. Nothing was "
                                             "stored"))
            .arg(account);
    return QString();
}

QString storelabaccount(const QString &inipath, const QString &account, bool singlefolder)
{
    if (const QString refused = labaccountproblem(account, singlefolder); !refused.isEmpty())
        return refused;
    platform::IniFile ini(inipath);
    const QString section = QStringLiteral("Data");
    const QString key = QStringLiteral("UserAccountnumber");
    // A successful write is not enough: the value is read back and has to equal the account
    // exactly, so one that the file returns changed, with blanks lost for instance, is reported as
    // not kept.
    if (ini.writeString(section, key, account) && ini.readString(section, key, QString()) == account)
        return QString();
    return programmessage(QStringLiteral("The account \"%1\" could not be written into %2. Nothing was stored"))
        .arg(account, inipath);
}

QStringList ftpremotefolders(bool fenwrightupload, const QString &fenwrightfolder,
                             const QString &hosttracefolder, bool singlefolder, const QString &account)
{
    // With this switch the laboratory's folder, the account and singlefolder play no part.
    if (fenwrightupload)
        return {fenwrightfolder};
    QStringList folders{hosttracefolder};
    // For account "10", "lab10/traces" gives that folder and then "10", while "traces/10" is used
    // alone, since a second "10" would lead one level too deep. An empty account adds no folder.
    if (!singlefolder && !account.isEmpty() && !foldernamesinclude(hosttracefolder, account))
        folders << account;
    return folders;
}

bool foldernamesinclude(const QString &folder, const QString &names)
{
    // Whole folder names, in a row: "lab10/traces" does not hold "10", "traces/10" does.
    const auto parts = [](QString text) {
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Empty parts are skipped, so leading, trailing and doubled separators make no difference.
        return text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    };
    // A laboratory's server may find its folders in any letter case: "traces/ACC12" is account
    // acc12's folder.
    const auto same = [](const QString &a, const QString &b) {
        return a.normalized(QString::NormalizationForm_C)
                   .compare(b.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive) == 0;
    };
    const QStringList in = parts(folder);
    const QStringList wanted = parts(names);
    // Without this test an empty name would match any folder that has a part, because the inner
    // loop would have nothing to disprove.
    if (wanted.isEmpty())
        return false;
    // The window slides over the folder's parts one at a time: "b/10" is found in "a/b/10" at 1
    // but not in "b/a/10", where the parts are not neighbours. More wanted names than parts leave
    // the loop unentered and give false.
    for (qsizetype at = 0; at + wanted.size() <= in.size(); ++at) {
        bool all = true;
        for (qsizetype i = 0; all && i < wanted.size(); ++i)
            all = same(in.at(at + i), wanted.at(i));
        if (all)
            return true;
    }
    return false;
}

QString ftpremotename(const QString &filename, bool singlefolder, const QString &account)
{
    // Account "12" and file "J1.oma" give "12_J1.oma" in a shared folder; otherwise the account is
    // carried by the folder alone.
    return singlefolder ? account + QLatin1Char('_') + filename : filename;
}

QString uploadfailedmessage(const userconstdefn &mess, const QStringList &reasons)
{
    QString text = messtext(mess.gUploadFailedmess, programmessage(QStringLiteral("Upload Failed")));
    for (qsizetype i = 0; i < reasons.size() && i < shownfailures; ++i)
        text += QLatin1Char('\n') + reasons.at(i);
    // Seven reasons show the first five and then "... and 2 more"; exactly five show no such line.
    if (reasons.size() > shownfailures)
        text += QStringLiteral("\n... and %1 more in the upload log").arg(reasons.size() - shownfailures);
    return text;
}

bool sayuploadrunend(const userconstdefn &mess, qsizetype chosen, qsizetype sent, const QStringList &problems,
                     const QStringList &reasons, bool confirm)
{
    // Problems fail a run even when every chosen file was sent. They are put before the reasons,
    // so they take the first of the limited lines that uploadfailedmessage shows.
    const bool failed = sent < chosen || !problems.isEmpty();
    if (failed)
        warningmessage(uploadfailedmessage(mess, problems + reasons), QString());
    else if (confirm)
        dialogmessage(messtext(mess.gUploadcompletemess, programmessage(QStringLiteral("Upload completed"))),
                      tmsgdlgtype::information, {tmsgdlgbtn::ok}, 0, tmsgdlgbtn::ok);
    // The result does not depend on confirm, which only decides whether a success is announced.
    return failed;
}

bool matchesuploadrefs(const QString &caption, const QStringList &references)
{
    // Only the last extension is dropped, so "J1.2.oma" is compared as "J1.2". selectuploadrefs
    // relies on this for its second choice, the fits that differ in letter case.
    const QString name = QFileInfo(caption).completeBaseName();
    for (const QString &reference : references) {
        if (name.compare(reference, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString stampdatetext(const QDateTime &when)
{
    return when.date().toString(platform::userFormatSettings().shortDateFormat);
}

QString stampdatetimetext(const QDateTime &when)
{
    const QString sep(platform::userFormatSettings().timeSeparator);
    const QTime t = when.time();
    // Hours run from 00 to 23 and each part has two digits, so five past nine and seven seconds is
    // "09:05:07" where the user's separator is ":".
    return stampdatetext(when) + QLatin1Char(' ') +
           QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0')) + sep +
           QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')) + sep +
           QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
}

bool writeuploadstamp(tomafileobj &job, const QString &path, QDateTime *modified)
{
    // The time has to be read before the save, which gives the file a new one. The caller gets it
    // even when the write then fails.
    const QDateTime before = QFileInfo(path).lastModified();
    if (modified)
        *modified = before;
    if (!job.writeomafile(path))
        return false;
    // The stamp is written; a time that cannot be put back leaves the file as any save leaves it.
    if (before.isValid()) {
        QFile file(path);
        // ExistingOnly keeps ReadWrite from making an empty file if the path has gone since the
        // save. The file must be open for setFileTime to work, and this mode does not truncate it.
        if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            file.setFileTime(before, QFileDevice::FileModificationTime);
    }
    return true;
}

bool stampuploaded(QStringList &records, const QDateTime &now)
{
    // The limit is tested before anything else, so a job of 10 records is not restamped even if it
    // already carries the stamp, while one of 11 is.
    if (records.size() <= 10)
        return false;
    const QString label = QStringLiteral("_Uploaded");
    const int existing = findrecord(records, label);
    if (existing >= 0) {
        // The record is replaced where it stands, so a repeated upload adds no second stamp and
        // needs no TRCFMT record.
        records[existing] = label + QLatin1Char('=') + stampdatetext(now);
        return true;
    }
    const int trcfmt = findrecord(records, QStringLiteral("TRCFMT"));
    if (trcfmt < 0)
        return false;
    records.insert(trcfmt, label + QLatin1Char('=') + stampdatetimetext(now));
    return true;
}

bool dropstaleuploadstamp(QStringList &records)
{
    const qsizetype before = records.size();
    records.removeIf([](const QString &line) {
        // The label is trimmed here, so " _uploaded =" goes as well, a form that findrecord would
        // miss. A line without "=" is no record and stays.
        return line.contains(QLatin1Char('=')) &&
               recordlabel(line).trimmed().compare(QLatin1String("_Uploaded"), Qt::CaseInsensitive) == 0;
    });
    return records.size() != before;
}

bool dropstaleuploadstamp(QByteArray &jobbytes)
{
    tomafileobj job;
    job.takefilebytes(jobbytes);
    // The order matters: the bytes are taken in, split into the list, changed there, joined again
    // and only then read back. Without listtoomastr the bytes would not show the removal.
    job.omastrtolist();
    if (!dropstaleuploadstamp(job.omalist))
        return false;
    job.listtoomastr();
    // The caller's bytes are replaced only after a stamp was removed, so a job without one is not
    // altered by the trip through the list.
    jobbytes = job.filebytes();
    return true;
}

int correctionframetype(const QStringList &records)
{
    QString value = recordvalue(records, QStringLiteral("FTYP"));
    // The index is asked, not the value: an FTYP record that is present but empty does not fall
    // back to TRCFMT and goes on to the number conversion below.
    if (findrecord(records, QStringLiteral("FTYP")) < 0) {
        const ttrcfmtsetting setting(recordvalue(records, QStringLiteral("TRCFMT")));
        return setting.source == QLatin1Char('P') ? 3 : 2;
    }
    if (value.contains(QLatin1Char(';'))) {
        QString right;
        QString left;
        splitrightleft(value, right, left);
        // "1;3" gives the left part, 3, while "1;~" gives 1, because "~" on the left points to the
        // right part.
        value = left.trimmed() == QLatin1String("~") ? right : left;
    }
    return strtointsafe(value);
}

QString correctionforframetype(int frametype, const QString &fullrim, const QString &pattern)
{
    if (frametype == 1 || frametype == 2)
        return fullrim;
    if (frametype == 3)
        return pattern;
    // An unknown frame type, such as the 0 of an unreadable value, offers no correction at all
    // instead of guessing one.
    return {};
}

tcorrectionbefore correctionbefore(const QStringList &records)
{
    // A _B4 record wins by being present, even when it is empty. A job corrected before thus gives
    // its sizes from before the first correction, not the corrected CIRC, HBOX and VBOX. This has
    // to be read before addcorrectionrecords, which removes the _B4 records.
    auto either = [&records](const QString &first, const QString &second) {
        return findrecord(records, first) >= 0 ? recordvalue(records, first) : recordvalue(records, second);
    };
    tcorrectionbefore before;
    before.circ = either(QStringLiteral("_B4CIRC"), QStringLiteral("CIRC"));
    before.hbox = either(QStringLiteral("_B4HBOX"), QStringLiteral("HBOX"));
    before.vbox = either(QStringLiteral("_B4VBOX"), QStringLiteral("VBOX"));
    return before;
}

void addcorrectionrecords(QStringList &records, const tcorrectionbefore &before, const QString &correction,
                          const QDateTime &now)
{
    // The loop runs backwards because removeAt shifts the later records down; forwards, the record
    // after each removed one would be skipped. The prefix "_CORR" takes in "_CORRECT" too.
    for (int i = records.size() - 1; i >= 0; --i) {
        const QString label = recordlabel(records.at(i));
        if (label.startsWith(QLatin1String("_B4"), Qt::CaseInsensitive) ||
            label.startsWith(QLatin1String("_CORR"), Qt::CaseInsensitive))
            records.removeAt(i);
    }
    // The place is looked up after the removals, since records taken out above TRCFMT would have
    // moved it.
    const int at = trcfmtplace(records);
    const QStringList added{
        QStringLiteral("_B4CIRC=") + before.circ, QStringLiteral("_B4HBOX=") + before.hbox,
        QStringLiteral("_B4VBOX=") + before.vbox, QStringLiteral("_CORRECT=") + correction,
        QStringLiteral("_CORR=") + stampdatetimetext(now)};
    for (int i = 0; i < added.size(); ++i)
        records.insert(at + i, added.at(i));
}
