// The laboratory script and web-service senders.

#include "app/labsenders.h"

#include "app/labsettings.h"
#include "app/sizecorrection.h"
#include "app/tracereference.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/qvlpost.h"
#include "foundation/samefile.h"
#include "foundation/storedpasswords.h"
#include "foundation/systemqueries.h"
#include "foundation/textroutines.h"
#include "foundation/ui/dialogs.h"
#include "labconnect/qvlftp.h"
#include "labconnect/soapservices.h"
#include "platform/clock.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>

#include <exception>

namespace
{

const QString scriptpath = QStringLiteral("/cgi-bin/fw.php");
const QString crlf = QStringLiteral("\r\n");

QString runheader(const QString &route, const QString &folder, const QString &account, qsizetype files)
{
    return route + folder + QLatin1Char(' ') + account + QStringLiteral("  ") + QString::number(files) +
           QStringLiteral(" files");
}

QString filestem(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

// A job's twin under the job's name: "<name>.nidek".
QString twinname(const QString &jobname)
{
    return QFileInfo(jobname).completeBaseName() + QStringLiteral(".nidek");
}

QStringList replylines(const QString &reply)
{
    QString text = reply;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// A failure's text: a SOAP fault's comes from the service and may be of any length.
QString exceptiontext(const std::exception &e)
{
    return loggablereply(QString::fromUtf8(e.what()));
}

// A character beyond Latin-1 as the reply's escapes bring it, for a pattern: itself (a reply not
// escaped), its UTF-8 bytes one character each (the service's escape), the two characters this
// program's own escape makes of it, or the two bytes of an East Asian code page's character (a lead
// byte 0x81-0xFE, then 0x40-0xFE), as a service machine of such a code page writes it.
QString escapedforms(char16_t character)
{
    const QString plain(QChar{character});
    QStringList forms{plain, QString::fromLatin1(plain.toUtf8()),
                      urldecodestr(urlencodestr(plain, false, false))};
    forms.removeDuplicates();
    for (QString &form : forms)
        form = QRegularExpression::escape(form);
    forms << QStringLiteral("[\\x{81}-\\x{FE}][\\x{40}-\\x{FE}]");
    return QStringLiteral("(?:") + forms.join(QLatin1Char('|')) + QLatin1Char(')');
}

} // namespace

tmakerweb makerweb()
{
    return makerwebforhost(QString::fromLatin1(defaultmakerwebhost));
}

tmakerweb makerwebforhost(const QString &host)
{
    return {host, host.section(QLatin1Char('.'), 1)};
}

// ---- Addresses, folders and texts ---------------------------------------------------------------------

QString scriptaddress(const QString &scheme, const QString &site, const tmakerweb &web)
{
    QString address = scheme + web.host + scriptpath;
    if (!site.contains(QLatin1String("ftp"), Qt::CaseInsensitive)) {
        const QString word = getlocationtype(site);
        if (word.compare(QLatin1String("www"), Qt::CaseInsensitive) != 0)
            address = scheme + word + QLatin1Char('.') + web.domain + scriptpath;
    }
    if (!site.contains(web.domain, Qt::CaseInsensitive))
        address = scheme + site + scriptpath;
    return address;
}

QString scriptfolder(const QString &folder, bool fenwrightupload)
{
    QString result = folder;
    const QString word = QStringLiteral("folder");
    const qsizetype at = result.indexOf(word, 0, Qt::CaseInsensitive);
    if (at >= 0)
        result = result.mid(at + word.size() + 1);
    if (fenwrightupload)
        result = QStringLiteral("orbilex");
    result.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return result;
}

QString scriptcustomer(const QString &scriptfolder, const QString &account)
{
    if (scriptfolder.isEmpty())
        return account;
    const QString folder =
        scriptfolder.endsWith(QLatin1Char('\\')) ? scriptfolder : scriptfolder + QLatin1Char('\\');
    return folder + account;
}

QString servicefolderword(const QString &folder)
{
    const QStringList parts = folder.split(QLatin1Char('/'));
    QString word;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        if (parts.at(i).compare(QLatin1String("folder"), Qt::CaseInsensitive) == 0)
            word = parts.at(i + 1);
    }
    return word;
}

QString serviceaddress(const QString &labwebservice, const QString &scheme, const QString &labwebsite,
                       const QString &folderword, const tmakerweb &web, bool haswsswitch,
                       const QString &wsvalue)
{
    if (haswsswitch && !wsvalue.isEmpty())
        return wsvalue;
    QString address = labwebservice;
    if (address.isEmpty())
        address = scheme + getlocationtype(labwebsite) + QLatin1Char('.') + web.domain +
                  QStringLiteral("/cgi-bin/") + folderword + QStringLiteral("/qvlwscgi.exe/soap");
    address.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
    address.remove(QStringLiteral("https://"), Qt::CaseInsensitive);
    return scheme + address;
}

QString serviceuploadrequest(const QString &user, const QString &password, const QString &job,
                             const QString &tracedatabase64)
{
    const QString text = QStringLiteral("User=") + user + crlf + QStringLiteral("Password=") + password +
                         crlf + QStringLiteral("Job=") + job + crlf + QStringLiteral("Tracedata=") +
                         tracedatabase64 + crlf;
    return urlencodestr(text, false, false);
}

QString serviceuserrequest(const QString &user, const QString &password)
{
    const QString text = QStringLiteral("User=") + user + crlf + QStringLiteral("Password=") + password +
                         crlf + QStringLiteral("UserofInterest=") + user + crlf;
    return urlencodestr(text, false, false);
}

QString cleanservicereply(const QString &decodedreply)
{
    // The service writes its date and time in its own machine's form: "15/12/2026 10:00:00",
    // "15.12.2026 10.00.00", "2026-12-15T10:00:00Z", "12/15/2026 02:30:00 PM", "2026-12-15 오전 10:00:00",
    // "Dec 15, 2026 2:30:00 PM", "Tue, 15 Dec 2026 14:30:00 GMT", "2024-01-15 10:00:00 +01:00". A weekday
    // may come first, a mark of the morning or afternoon before or after the time, a zone last. Only what
    // a date and time can be is dropped: the reply's own word follows it as it came. Its words may come
    // in any script, and through the reply's escapes a letter beyond Latin-1 arrives as several
    // characters, so a mark before the time is any short run without a blank or a digit; the year, month
    // and day marks of "2026年12月15日 14:30:00" are read in each escape the reply can come in.
    static const QString letter = QStringLiteral("[\\p{L}\\x{80}-\\x{FF}]");
    static const QRegularExpression datetime(
        QStringLiteral("^\\s*(?:") + letter + QStringLiteral("{2,9}\\.?(?:,\\s*|\\s+))?") +
        QStringLiteral("(?:\\d{1,4}[./-]\\s?\\d{1,2}[./-]\\s?\\d{1,4}\\.?"
                       "|\\d{1,4}") +
        escapedforms(u'\u5E74') + QStringLiteral("\\s?\\d{1,2}") + escapedforms(u'\u6708') +
        QStringLiteral("\\s?\\d{1,2}") + escapedforms(u'\u65E5') + QStringLiteral("|\\d{1,2}\\.?[ .-]?") +
        letter + QStringLiteral("{3,9}\\.?[ .-]?\\d{2,4}|") + letter +
        QStringLiteral("{3,9}\\.?[ .-]?\\d{1,2}(?:st|nd|rd|th)?,?[ .-]?\\d{2,4})"
                       "(?:[ T]+|,\\s*)(?:[^\\s\\d]{1,8}\\s*)?"
                       "\\d{1,2}([:.])\\d{2}(?:\\1\\d{2}(?:[.,]\\d+)?)?(?:\\s*[AaPp]\\.?[Mm]\\.?)?"
                       "(?:\\s*(?:Z|(?:GMT|UTC|UT)(?:[+-]\\d{1,2}(?::?\\d{2})?)?|[+-]\\d{2}(?::?\\d{2})?"
                       "|CEST|CET|EEST|EET|WEST|WET|BST|IST|MSK|EST|EDT|CST|CDT|MST|MDT|PST|PDT|AKST|AKDT"
                       "|HST|JST|KST|AEST|AEDT|ACST|ACDT|AWST|NZST|NZDT|SAST))?"
                       "(?![\\d:])"));
    QString reply = decodedreply;
    if (const QRegularExpressionMatch date = datetime.match(reply); date.hasMatch())
        reply = reply.mid(date.capturedLength());
    else if (reply.size() >= 20 && reply.at(2) == QLatin1Char('/') && reply.at(5) == QLatin1Char('/'))
        reply = reply.mid(19);
    if (reply == crlf || reply == QLatin1String("\n") || reply == QLatin1String("\r"))
        reply.clear();
    return reply;
}

bool servicereplysaved(const QString &cleanedreply)
{
    // The service says a job is kept with "Saved: <job>" after its date and time. Its refusals can
    // hold the same word ("Not saved: disk full"), so the word has to open the reply.
    return cleanedreply.isEmpty() ||
           cleanedreply.trimmed().startsWith(QLatin1String("Saved:"), Qt::CaseInsensitive);
}

QString controldaysfromreply(const QString &decodedreply)
{
    for (const QString &line : replylines(decodedreply)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String("ControlDays"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

QString loggablereply(const QString &reply)
{
    // Only the part that can be shown is looked at: a flood of one line is never copied whole.
    const qsizetype dropped = std::max<qsizetype>(0, reply.size() - maxloggedreplychars);
    QStringList lines = replylines(reply.left(maxloggedreplychars));
    for (QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).contains(QLatin1String("password"), Qt::CaseInsensitive))
            line = line.left(eq + 1) + QStringLiteral("****");
    }
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    QString text = lines.join(QStringLiteral("; "));
    if (dropped > 0)
        text += QStringLiteral(" ... (") +
                programmessage(QStringLiteral("%1 more characters not shown")).arg(dropped) + QLatin1Char(')');
    return text;
}

// ---- The senders --------------------------------------------------------------------------------------

void tlabsenders::status(const QString &text) const
{
    if (showstatus)
        showstatus(text);
}

bool tlabsenders::correction(const QString &filename) const
{
    return !checkforcorrection || checkforcorrection(filename);
}

void tlabsenders::done() const
{
    if (filedone)
        filedone();
}

void tlabsenders::failed(const QString &file, const QString &reason)
{
    failures << (file.isEmpty() ? reason : QFileInfo(file).fileName() + QStringLiteral(": ") + reason);
}

// A job file's copy loses a correction an older version left on its radii; anything else is left as
// it is. False when a copy that needed it could not be written.
bool tlabsenders::takeoffcorrection(const QString &copy)
{
    tomafileobj job;
    if (!job.readomafile(copy))
        return true;
    job.omastrtolist();
    if (!takeoffcarriedcorrection(job.omalist))
        return true;
    job.listtoomastr();
    return job.writeomafile(copy);
}

QString tlabsenders::owntargetrefusal(const QString &file, const QString &name, const QString &targetfolder,
                                      const QString &targetpath, tlabfilekind kind) const
{
    // One file on the disk, by whatever path: a link, a bind mount or a share of the folder.
    if (QFileInfo::exists(file) && samefile(file, targetpath))
        return programmessage(QStringLiteral("%1 would be copied onto the job itself in %2: not copied"))
            .arg(name, targetfolder);
    // The laboratory sent to takes copies in its own folders, and another copy laboratory's folders of
    // the files' kind take them too; another's folders of the other kind are refused where the copy would
    // stand among that laboratory's files of the other kind (copyownfolderat).
    const townfolder own = copyownfolderat(targetfolder, settings.ownfolders, account.LiveIniname, kind);
    if (!own.lab.isEmpty())
        return programmessage(QStringLiteral("%1 would be copied into %2, %3, and would replace that "
                                             "laboratory's files: not copied"))
            .arg(name, targetfolder, own.caption);
    if (!own.caption.isEmpty())
        return programmessage(
                   QStringLiteral(
                       "%1 would be copied into %2, one of the program's own folders (%3): not copied"))
            .arg(name, targetfolder, own.caption);
    return QString();
}

tlabsenders::tsendable tlabsenders::sendable(const QString &file, const QString &name) const
{
    tsendable result;
    if (!checkforcorrection) {
        result.path = file;
        return result;
    }
    ensuretempproductfolder();
    result.folder = std::make_unique<QTemporaryDir>(gettempproductfolder() + QStringLiteral("sendXXXXXX"));
    const QString copy = result.folder->filePath(name);
    if (!result.folder->isValid() || copyfilereplacing(file, copy) != 0) {
        result.error = QStringLiteral("Copy file ") + copy + QStringLiteral(" not made");
        return result;
    }
    if (checkchosen) {
        result.error = checkchosen(file, copy);
        if (!result.error.isEmpty())
            return result;
    }
    if (!takeoffcorrection(copy)) {
        result.error = QStringLiteral("Copy file ") + copy + QStringLiteral(" not made");
        return result;
    }
    // A correction confirmed but not written would send the job uncorrected.
    lastfileerror = 0;
    if (!correction(copy)) {
        result.error =
            QStringLiteral("Copy file ") + copy + QStringLiteral(" not corrected (") +
            platform::winErrorText(lastfileerror != 0 ? lastfileerror : int(platform::ErrorGenFailure)) +
            QLatin1Char(')');
        return result;
    }
    result.path = copy;
    return result;
}

bool tlabsenders::twinned(tsendable &sent, const QString &file, const QString &name, QStringList &loglist)
{
    if (!maketwin)
        return true;
    if (!sent.folder) {
        ensuretempproductfolder();
        sent.folder = std::make_unique<QTemporaryDir>(gettempproductfolder() + QStringLiteral("twinXXXXXX"));
    }
    const QString twin = sent.folder->isValid() ? sent.folder->filePath(twinname(name)) : QString();
    const QString why = twin.isEmpty()
                            ? gettempproductfolder() + QStringLiteral(": ") + sent.folder->errorString()
                            : maketwin(sent.path, twin, loglist);
    if (!why.isEmpty()) {
        loglist << QStringLiteral("Nidek file not created: ") + twinname(name) + QStringLiteral(" (") + why +
                       QLatin1Char(')');
        failed(file, loglist.constLast());
        return false;
    }
    if (QFileInfo(twin).isFile())
        sent.twin = twin;
    return true;
}

void tlabsenders::uploadviacopy(const QString &folder, bool subfolders, tlabfilekind kind,
                                QStringList &uploadedlist, QStringList &loglist, const QStringList &flist)
{
    // A folder that can take no copy is said for each file before any size correction is asked.
    const QString folderproblem = lanfolderproblem(folder);
    // The targets copied so far, with the names of the files that went there.
    QHash<QString, QString> written;
    for (const QString &file : flist) {
        loglist << QStringLiteral("Copying:") + file;
        if (!folderproblem.isEmpty()) {
            loglist << copyerrortext(platform::ErrorPathNotFound, folderproblem);
            failed(file, loglist.constLast());
            done();
            continue;
        }
        const QString name = QFileInfo(file).fileName();
        status(settings.uploadtext + QLatin1Char(' ') + name);
        // A name that cannot be placed, or that lands on a file this run copied, goes nowhere:
        // before any correction is asked.
        const tcopytarget target = copytarget(folder, name, subfolders);
        QString refusal = target.refusal;
        if (refusal.isEmpty())
            refusal = owntargetrefusal(file, name, target.folder, target.path(), kind);
        if (refusal.isEmpty() && written.contains(target.key()))
            refusal = programmessage(QStringLiteral("%1 would replace %2, copied by this upload: not copied"))
                          .arg(name, written.value(target.key()));
        if (!refusal.isEmpty()) {
            loglist << copyerrortext(platform::ErrorInvalidName, refusal);
            failed(file, loglist.constLast());
            done();
            continue;
        }
        // The correction is answered under the name the job gets at the laboratory.
        tsendable sent = sendable(file, target.name);
        if (sent.path.isEmpty()) {
            loglist << copyerrortext(platform::ErrorAccessDenied, sent.error);
            failed(file, loglist.constLast());
            done();
            continue;
        }
        // A job whose twin cannot be made does not go without it.
        if (!twinned(sent, file, target.name, loglist)) {
            done();
            continue;
        }
        const tlancopy copy = copytolanfolder(sent.path, folder, subfolders, name);
        loglist << copy.log;
        bool copied = copy.copied;
        if (!copied)
            failed(file, copy.log);
        if (copied && !sent.twin.isEmpty()) {
            loglist << QStringLiteral("Copying:") + sent.twin;
            const tlancopy twin = copytolanfolder(sent.twin, folder, subfolders, twinname(name));
            loglist << twin.log;
            copied = twin.copied;
            if (!copied) {
                // A job goes with its twin or not at all: the copy just made goes again.
                QString why = twin.log;
                if (QFile::remove(copy.target))
                    loglist << QStringLiteral("Removed:") + copy.target;
                else
                    why += programmessage(QStringLiteral("; %1 is at the laboratory without its twin"))
                               .arg(copy.target);
                failed(file, why);
            }
        }
        if (copied) {
            uploadedlist << file;
            written.insert(target.key(), name);
        }
        done();
    }
}

void tlabsenders::uploadviaftp(TQVLFtp &ftp, const tftpsite &site, QStringList &uploadedlist,
                               QStringList &loglist, const QStringList &flist)
{
    status(settings.uploadtext + QStringLiteral(" FTP"));
    // An account that would be a server path, or that a shared folder's names would not tell from
    // another, sends nothing: no folder is changed into or made.
    if (const QString refused = accountnameproblem(site.account, site.singlefolder); !refused.isEmpty()) {
        loglist << refused;
        failed(QString(), refused);
        done();
        return;
    }
    // The client keeps to this laboratory's site until the run ends: a laboratory picked meanwhile, or
    // another upload started from the events a transfer lets through, never takes the rest of the files.
    if (!ftp.beginrun(site.site, site.user, site.password, site.passive)) {
        const QString busy = programmessage(QStringLiteral("Another upload through this FTP link is still "
                                                           "running: nothing was sent"));
        loglist << busy;
        failed(QString(), busy);
        done();
        return;
    }
    const auto held = qScopeGuard([&ftp] { ftp.endrun(); });
    // The program's close stops the run's transfers: the files not sent are said as such.
    const tuploadtransfers transfers;
    // Files go byte for byte: an ASCII transfer would change their line ends.
    ftp.ForceBinary = true;
    ftp.SetTransferType(true);
    ftp.savelog();
    ftp.makeconnection();
    ftp.savelog();
    if (!ftp.connectionmade) {
        loglist << QStringLiteral("Connection error:") + ftp.errmessage;
        loglist << QStringLiteral("Not connected:");
        failed(QString(), QStringLiteral("Connection error:") + ftp.errmessage);
        done();
        return;
    }
    bool infolder = true;
    for (const QString &folder : site.folders) {
        if (!ftp.ftpcd(folder)) {
            // Files sent into another folder than the laboratory's would be lost.
            loglist << QStringLiteral("Could not change to ") + folder + QLatin1Char(':') + ftp.errmessage;
            failed(QString(), loglist.constLast());
            infolder = false;
            break;
        }
        ftp.savelog();
    }
    if (infolder) {
        for (const QString &file : flist) {
            if (transfers.ended()) {
                loglist << file + QLatin1Char(':') + uploadclosedtext();
                failed(file, uploadclosedtext());
                done();
                continue;
            }
            const QFileInfo info(file);
            // The bar is this file's from the moment its name is shown.
            ftp.startprogress(info.size());
            status(settings.uploadtext + QLatin1Char(' ') + info.completeBaseName());
            tsendable copy = sendable(file, info.fileName());
            if (copy.path.isEmpty()) {
                loglist << file + QLatin1Char(':') + copy.error;
                failed(file, copy.error);
                done();
                continue;
            }
            if (!twinned(copy, file, info.fileName(), loglist)) {
                done();
                continue;
            }
            const QString remote = ftpremotename(info.fileName(), site.singlefolder, site.account);
            ftp.errmessage.clear();
            ftp.errcode = 0;
            // The local size (read after the correction) lets the client refuse a transfer the
            // server cut short.
            const qint64 size = QFileInfo(copy.path).size();
            ftp.startprogress(size);
            bool sent = ftp.uploadfile(copy.path, QString(), remote, size, false, false);
            ftp.savelog();
            // The twin follows its job; a job whose twin did not go is not counted as sent.
            if (sent && !copy.twin.isEmpty()) {
                const QString twinremote =
                    ftpremotename(twinname(info.fileName()), site.singlefolder, site.account);
                ftp.errmessage.clear();
                ftp.errcode = 0;
                const qint64 twinsize = QFileInfo(copy.twin).size();
                ftp.startprogress(twinsize);
                sent = ftp.uploadfile(copy.twin, QString(), twinremote, twinsize, false, false);
                ftp.savelog();
                if (sent) {
                    loglist << QStringLiteral("Uploaded:") + copy.twin;
                } else {
                    // A job goes with its twin or not at all: the job just sent is taken off again.
                    QString why = ftp.errmessage.isEmpty() ? QStringLiteral("not sent") : ftp.errmessage;
                    if (!ftp.deletefile(remote))
                        why += programmessage(QStringLiteral("; %1 is at the laboratory without its twin"))
                                   .arg(remote);
                    ftp.savelog();
                    ftp.errmessage = why;
                }
            }
            if (sent) {
                loglist << QStringLiteral("Uploaded:") + file;
                uploadedlist << file;
            } else {
                const QString reason = ftp.errmessage.isEmpty() ? QStringLiteral("not sent") : ftp.errmessage;
                loglist << file + QLatin1Char(':') + reason;
                failed(file, reason);
            }
            done();
        }
    }
    if (!ftp.disconnect())
        loglist << QStringLiteral("Disconnection error:") + ftp.errmessage;
    ftp.savelog();
    done();
}

void tlabsenders::uploadviaphp(const QString &ftpfolder, const QString &webuser, const QString &password,
                               QStringList &uploadedlist, QStringList &loglist, const QStringList &flist)
{
    Q_UNUSED(password); // the script is not given the password
    loglist << runheader(QStringLiteral("Upload via PHP "), ftpfolder, webuser, flist.size());
    if (flist.isEmpty())
        return;
    // The script files each post under the folder and the account: an account that would be a path
    // of the server's posts nothing.
    if (const QString refused = accountnameproblem(webuser); !refused.isEmpty()) {
        loglist << refused;
        failed(QString(), refused);
        done();
        return;
    }
    // The program's close stops the run's posts: the files not sent are said as such.
    const tuploadtransfers transfers;
    try {
        TQVLPost post;
        post.SetSite(scriptaddress(settings.scheme, settings.hostftpsite, settings.maker));
        post.SetName(QStringLiteral("file"));
        post.SetStallTimeout(settings.stalltimeout);
        const QString customer = scriptcustomer(scriptfolder(ftpfolder, settings.fenwrightupload), webuser);
        for (const QString &file : flist) {
            if (transfers.ended()) {
                loglist << QStringLiteral("PHP upload ") + file
                        << QStringLiteral("Failed ") + uploadclosedtext();
                failed(file, loglist.constLast());
                done();
                continue;
            }
            status(settings.uploadtext + QLatin1Char(' ') + filestem(file));
            tsendable copy = sendable(file, QFileInfo(file).fileName());
            loglist << QStringLiteral("PHP upload ") + file;
            if (copy.path.isEmpty()) {
                loglist << QStringLiteral("Failed ") + copy.error;
                failed(file, copy.error);
                done();
                continue;
            }
            if (!twinned(copy, file, QFileInfo(file).fileName(), loglist)) {
                done();
                continue;
            }
            // The job, then its twin (made of the job as it goes): the job counts as sent only when
            // both went.
            QStringList posts{copy.path};
            if (!copy.twin.isEmpty())
                posts << copy.twin;
            bool sent = true;
            for (const QString &part : std::as_const(posts)) {
                if (part != copy.path)
                    loglist << QStringLiteral("PHP upload ") + part;
                // A post cannot be taken back: a twin that does not follow its job is said with it.
                const QString alone =
                    part == copy.path ? QString()
                                      : programmessage(QStringLiteral("; %1 is at the laboratory without its twin"))
                                            .arg(QFileInfo(file).fileName());
                try {
                    if (post.PostFile(part, customer)) {
                        loglist << QStringLiteral("Success");
                    } else {
                        loglist << QStringLiteral("Failed");
                        failed(file, QStringLiteral("Failed ") + post.ResponseText + alone);
                        sent = false;
                    }
                } catch (const std::exception &e) {
                    loglist << QStringLiteral("Failed ") + exceptiontext(e);
                    failed(file, loglist.constLast() + alone);
                    sent = false;
                }
                loglist << post.ResponseText;
                if (!sent)
                    break;
            }
            if (sent)
                uploadedlist << file;
            done();
        }
    } catch (const std::exception &e) {
        loglist << QStringLiteral("Failed ") + exceptiontext(e);
        failed(QString(), loglist.constLast());
    }
}

void tlabsenders::uploadviawebservice(const QString &ftpfolder, const QString &webuser,
                                      const QString &password, QStringList &uploadedlist,
                                      QStringList &loglist, const QStringList &flist)
{
    loglist << runheader(QStringLiteral("Upload via WS "), ftpfolder, webuser, flist.size());
    if (flist.isEmpty())
        return;
    // The program's close stops the run's calls: the files not sent are said as such.
    const tuploadtransfers transfers;
    try {
        const QString address = serviceaddress(settings.labwebservice, settings.scheme, settings.labwebsite,
                                               servicefolderword(ftpfolder), settings.maker,
                                               settings.haswsswitch, settings.wsswitch);
        std::unique_ptr<IProcessor> service =
            processorfactory ? processorfactory(address) : GetIProcessor(false, address);
        if (!service) {
            loglist << QStringLiteral("Failed No web service at ") + address;
            failed(QString(), loglist.constLast());
            return;
        }
        for (const QString &file : flist) {
            if (transfers.ended()) {
                loglist << QStringLiteral("WS upload ") + file
                        << QStringLiteral("Failed ") + uploadclosedtext();
                failed(file, loglist.constLast());
                done();
                continue;
            }
            const QString job = decodejobname(filestem(file));
            // The service files what it gets by job name: a twin sent there would be kept as the job.
            if (maketwin)
                loglist << QStringLiteral("Nidek file not sent: the web service takes jobs only: ") + file;
            status(settings.uploadtext + QLatin1Char(' ') + job);
            // The service reads its request as lines of "key=value": a line break in the job's name
            // would give it another line (another "User=", say).
            if (hascontrolcharacter(job)) {
                loglist << QStringLiteral("WS upload ") + file;
                loglist << QStringLiteral("Failed ") +
                               programmessage(QStringLiteral("%1: the job's name holds a line break or another "
                                                             "control character, which the web service would "
                                                             "read as another line of the request: not sent"))
                                   .arg(QFileInfo(file).fileName());
                failed(file, loglist.constLast());
                done();
                continue;
            }
            const tsendable copy = sendable(file, QFileInfo(file).fileName());
            tomafileobj oma;
            const bool read = !copy.path.isEmpty() && oma.readomafile(copy.path);
            loglist << QStringLiteral("WS upload ") + file;
            if (!read) {
                loglist << QStringLiteral("Failed Cannot read ") + file +
                               (copy.error.isEmpty() ? QString() : QStringLiteral(": ") + copy.error);
                failed(file, loglist.constLast());
                done();
                continue;
            }
            oma.encodebase64();
            const QString request =
                serviceuploadrequest(webuser, password, job, QString::fromLatin1(oma.omastrasbase64));
            QString reply;
            try {
                reply = cleanservicereply(urldecodestr(service->doUploadtracefile(request)));
            } catch (const std::exception &e) {
                loglist << QStringLiteral("Failed ") + exceptiontext(e);
                failed(file, loglist.constLast());
                done();
                continue;
            }
            if (servicereplysaved(reply)) {
                uploadedlist << file;
                loglist << QStringLiteral("Success ") + settings.wsswitch;
            } else {
                loglist << QStringLiteral("Failed ") + loggablereply(reply);
                failed(file, loglist.constLast());
            }
            done();
        }

        const QString today = datetoyymmdd(platform::clock().now());
        // A closed program asks nothing more, a password least of all.
        if (!transfers.ended() && !account.Controldays.isEmpty() &&
            (account.Userlastchecked != today || settings.indebugger)) {
            getwebserviceuserdata(*service, loglist);
            account.Userlastchecked = today;
        }
    } catch (const std::exception &e) {
        loglist << QStringLiteral("Failed ") + exceptiontext(e);
        failed(QString(), loglist.constLast());
    }
}

void tlabsenders::getwebserviceuserdata(IProcessor &service, QStringList &loglist)
{
    const QString ininame = platform::findPath(account.LiveIniname);
    if (account.Useraccountpassword.isEmpty()) {
        const platform::IniFile ini(ininame);
        const QString name =
            ini.readString(QStringLiteral("Lab"), QStringLiteral("Name"), account.labtext).trimmed();
        QString answer;
        if (inputdialog(account.passwordcaption + QLatin1Char(' ') + name,
                        account.passwordprompt + QLatin1Char(' ') + account.labtext, answer)) {
            QString error;
            if (storeencipheredpassword(ininame, account.Useraccountnumber, QStringLiteral("password"),
                                        answer, &error))
                account.Useraccountpassword = answer;
            else
                showmessagebox(error, true, QString());
        }
    }
    try {
        const QString reply = urldecodestr(
            service.doGetUser(serviceuserrequest(account.Useraccountnumber, account.Useraccountpassword)));
        loglist << QStringLiteral("WS get user data ") + loggablereply(reply);
        const QString days = controldaysfromreply(reply);
        if (!days.isEmpty()) {
            account.Controldays = days;
            platform::IniFile(ininame).writeString(QStringLiteral("Control"), QStringLiteral("LocalDays"),
                                                   days);
        }
    } catch (const std::exception &) {
        // The user data is a nicety: the upload itself is done.
        if (processevents)
            processevents();
    }
}
