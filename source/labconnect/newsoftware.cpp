/*
 * Keeps installed programs up to date from a web site: asks the installer service which files have
 * newer versions, downloads a file, and puts it in place of the live one with numbered backups.
 * CheckInstaller runs these three steps for the installer program, and LaunchInstaller then starts
 * it with raised rights. Site, service and message handlers are shared by the whole process and
 * have to be set before the calls that use them. errorstr carries the reason of a failure from the
 * check or the download to the caller, and each of the two clears it when it starts.
 */
#include "labconnect/newsoftware.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/processes.h"
#include "foundation/stringlists.h"
#include "foundation/switches.h"
#include "foundation/systemqueries.h"
#include "foundation/textroutines.h"
#include "labconnect/emaildata.h"
#include "labconnect/soapservices.h"
#include "labconnect/versioncheck.h"
#include "platform/clock.h"
#include "platform/debugger.h"
#include "platform/fileopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace
{

// Returned by reference so that setmakerwebsite can write to it. Like the three functions after
// it, it holds its value in a local static, which is built at the first call and so is ready even
// for code that runs before main.
QString &website()
{
    static QString site;
    return site;
}

tinstallerservice &installer()
{
    static tinstallerservice service;
    return service;
}

tsoftwarewarning &warninghandler()
{
    static tsoftwarewarning handler;
    return handler;
}

tsoftwarewarning &infohandler()
{
    static tsoftwarewarning handler;
    return handler;
}

// Whether the file lies on the disk that holds the folder.
bool ondisk(const QString &file, const QString &folder)
{
    // Two paths are on one disk when their device numbers agree. If either cannot be queried the
    // answer is false, and getnewsoftware then checks the free space as for another disk.
    struct stat a = {};
    struct stat b = {};
    return ::stat(QFile::encodeName(file).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(folder).constData(), &b) == 0 && a.st_dev == b.st_dev;
}

// Two digits, so that the backups sort in order: 3 gives ".X03" and 10 gives ".X10".
QString backupname(const QString &live, int n)
{
    return live + QStringLiteral(".X") + QString::number(n).rightJustified(2, QLatin1Char('0'));
}

} // namespace

const QString cycleinstallername = QStringLiteral("QVLInstaller.exe");
// Asked for by checknewsoftware when the caller names no folder; downloadaddress has a default of
// its own, written with forward slashes.
const QString serverdownloadsfolder = QStringLiteral("\\html\\downloads");

// Trailing slashes go because downloadaddress appends a path that starts with one: " site// " is
// kept as "site".
void setmakerwebsite(const QString &site)
{
    website() = site.trimmed();
    while (website().endsWith(QLatin1Char('/')))
        website().chop(1);
}

// An empty site stays empty instead of becoming a bare prefix, since getnewsoftware tests for that
// to refuse the download. A site that already has a scheme is returned unchanged.
QString makerwebsite()
{
    if (website().isEmpty() || website().contains(QLatin1String("://")))
        return website();
    return gethttpprefix(QString(), false) + website();
}

void setinstallerservice(const tinstallerservice &service)
{
    installer() = service;
}

const tinstallerservice &installerservice()
{
    return installer();
}

void setsoftwarewarninghandler(tsoftwarewarning handler)
{
    warninghandler() = std::move(handler);
}

void setsoftwareinfohandler(tsoftwarewarning handler)
{
    infohandler() = std::move(handler);
}

// Without a handler the text goes to Qt's message log. It is passed as an argument, not as the
// format, so a percent sign in it does no harm; warn does the same.
void tnewsoftware::inform(const QString &text)
{
    if (infohandler())
        infohandler()(text);
    else
        qInfo("%s", qPrintable(text));
}

void tnewsoftware::warn(const QString &text)
{
    if (warninghandler())
        warninghandler()(text);
    else
        qWarning("%s", qPrintable(text));
}

// The separators of the folder stay readable while the file name is encoded in full: "a b&c.exe"
// becomes "a%20b%26c.exe", so that "&" cannot start a new field.
QString tnewsoftware::downloadaddress(const QString &exename, const QString &webfolder)
{
    const QString folder = webfolder.isEmpty() ? QStringLiteral("/html/downloads/") : webfolder;
    return makerwebsite() + QStringLiteral("/cgi-bin/gf.php?sub=") +
           QString::fromLatin1(QUrl::toPercentEncoding(folder, "/\\")) + QStringLiteral("&filename=") +
           QString::fromLatin1(QUrl::toPercentEncoding(exename));
}

// One fixed name for every download, which is why getnewsoftware erases the file both before and
// after use.
QString tnewsoftware::tempdownloadfile()
{
    return getlocalfolder() + QStringLiteral("orbilexdownload.tmp");
}

// Worked out and created at the first call, then remembered in flogfolder; a later change of the
// files folder is not followed.
QString tnewsoftware::logfolder()
{
    if (flogfolder.isEmpty()) {
        flogfolder = getfilesfolder() + QStringLiteral("logs/");
        QDir().mkpath(flogfolder);
    }
    return flogfolder;
}

// Each entry is written twice, to the local folder and to the log folder.
void tnewsoftware::appendinstallerlog(const QStringList &lines)
{
    QDir().mkpath(getlocalfolder());
    appendlisttofile(lines, getlocalfolder() + QStringLiteral("QVLInstaller.log"));
    appendlisttofile(lines, logfolder() + QStringLiteral("QVLInstaller.log"));
}

// Returns the service's answer, or a text starting with "Error" when there is no service or the
// SOAP call fails. The callers write it to the log as the result and do not let it change their
// own outcome.
QString tnewsoftware::sendnotice(const QString &emailto, const QString &subject, const QStringList &body)
{
    const tinstallerservice &service = installer();
    if (service.address.isEmpty())
        return QStringLiteral("Error: no installer service");
    const QStringList lines{QStringLiteral("FDZ=") + servicedatestr(),
                            QStringLiteral("user=QVLInstaller"),
                            QStringLiteral("password=") + decryptfromhex(service.passwordhex),
                            QStringLiteral("Email=") + emailto,
                            QStringLiteral("Subject=") + subject,
                            QStringLiteral("From=") + service.fromaddress};
    const QString request =
        listtostr(lines, QLatin1Char('&')) + QStringLiteral("&body64=") + servicebody64(body);
    try {
        std::unique_ptr<tprocessorservice> processor = getprocessorforaddress(service.address);
        return urldecodestr(processor->doSendEmail(urlencodestr(request, false, false)));
    } catch (const esoapexception &e) {
        return QStringLiteral("Error:") + e.message();
    }
}

// Downloads to the temporary file first and moves it to the target afterwards, so a broken
// download does not touch a program already there. True means that the target is in place;
// otherwise errorstr says why.
bool tnewsoftware::getnewsoftware(const QString &exefolder, const QString &exename, const QString &webfolder,
                                  const QString &emailto, const QString &emailnotes)
{
    errorstr.clear();
    fetched = false;
    const QString target = addpathdelimiter(exefolder) + exename;
    const QString address = downloadaddress(exename, webfolder);
    QDir().mkpath(exefolder);
    if (AProgressbar) {
        AProgressbar->setmaximum(0);
        AProgressbar->setposition(0);
    }
    const QString temp = tempdownloadfile();
    QDir().mkpath(QFileInfo(temp).absolutePath());
    erasediskfile(temp);
    // An old file still there could be taken for the new download, so nothing is fetched and no
    // notice is sent.
    if (QFileInfo::exists(temp)) {
        errorstr = QStringLiteral("Cannot delete file:") + temp;
        warn(errorstr);
        return false;
    }
    bool result = false;
    {
        // The block ends the client's life before the downloaded file is moved.
        TQVLPost client(AProgressbar);
        // Without a site the left side is false and GetFile is not called.
        result = !makerwebsite().isEmpty() && client.GetFile(address, temp);
        // The reason is the first of these that has text: the client's error, the server's
        // response, then one of the fixed sentences below.
        if (!result && errorstr.isEmpty())
            errorstr = client.ErrorStr.isEmpty() ? client.ResponseText : client.ErrorStr;
        if (!result && errorstr.isEmpty())
            errorstr = makerwebsite().isEmpty() ? QStringLiteral("No download site is configured.")
                                                : QStringLiteral("The download ended without the file.");
    }
    // Stays true when the saving below fails, so a caller can tell a failed download from a file
    // that arrived but could not be placed.
    fetched = result;
    if (result) {
        // The installer replaces the old one in one step, or the old one stays as it was. On the
        // download's disk it is renamed into place; a copy to another disk must leave that disk its
        // reserve, as the download left its own.
        QString why;
        int code = 0;
        // Checked beforehand, as a file cannot take the place of a folder.
        if (QFileInfo(target).isDir()) {
            code = platform::ErrorAccessDenied;
            why = QStringLiteral("a folder has this name");
        } else if (!ondisk(temp, exefolder)) {
            // A negative value means the free space is unknown, and the copy is then tried. With
            // 500 bytes free, a file of 200 and a reserve of 400, only 300 would remain, so the
            // copy is refused.
            const qint64 free = diskspacefor(exefolder);
            if (free >= 0 && free - QFileInfo(temp).size() < downloaddiskreserve) {
                code = platform::ErrorDiskFull;
                why = QStringLiteral("the disk would keep less than %1 bytes free").arg(downloaddiskreserve);
            }
        }
        if (code == 0) {
            code = movefilebycopy(temp, target);
            // Filled after a successful move too, but read only when the test below finds a
            // failure.
            why = (lasterrortext.isEmpty() ? QStringLiteral("error") : lasterrortext) +
                  QStringLiteral(" (%1)").arg(code);
        }
        // A move that reports success is still checked against the disk.
        if (code != 0 || !QFileInfo(target).isFile()) {
            result = false;
            errorstr = QStringLiteral("Cannot save downloaded file:") + target + QStringLiteral(": ") + why;
            if (reportfailures)
                warn(errorstr);
        }
    }
    // Reached after success and failure alike, so no part of a download is left for the next call.
    erasediskfile(temp);
    // Failures are reported as well: the second line of the body is then errorstr instead of the
    // target.
    if (!emailto.isEmpty()) {
        QStringList body{QFileInfo(exename).fileName() + QStringLiteral(" was downloaded"),
                         result && errorstr.isEmpty() ? QStringLiteral("and placed in ") + target : errorstr,
                         QString(), emailnotes};
        const QString answer = sendnotice(emailto, QStringLiteral("Software Download"), body);
        QStringList entry{platform::clock().now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
                              QLatin1Char(' ') + getlocalip(),
                          QStringLiteral("Email=") + emailto, QStringLiteral("Subject=Software Download"),
                          QStringLiteral("From=") + installer().fromaddress};
        entry << body << QStringLiteral("Result=") + answer << QString();
        appendinstallerlog(entry);
    }
    if (AProgressbar)
        AProgressbar->setposition(0);
    return result;
}

// Moves a downloaded program into the live folder and keeps up to ten earlier ones, .X01 being the
// newest. The result tells whether the move took place.
bool tnewsoftware::installnewsoftware(const QString &downloadfolder, const QString &livefolder,
                                      const QString &exename, const QString &emailname,
                                      const QString &emailbody, const QString &sitename)
{
    Q_UNUSED(sitename);
    const QString live = addpathdelimiter(livefolder) + exename;
    const QString downloaded = addpathdelimiter(downloadfolder) + exename;
    // Without a downloaded file the live one and its backups stay as they are.
    if (!QFileInfo(downloaded).isFile())
        return false;
    // The oldest backup goes first to free its name. Counting down then gives each rename a free
    // target: .X02 becomes .X03 before .X01 becomes .X02. Counting up, .X01 would meet the .X02
    // still in place.
    erasediskfile(backupname(live, 10));
    for (int n = 9; n >= 1; --n) {
        if (QFileInfo::exists(backupname(live, n)))
            renamediskfile(backupname(live, n), backupname(live, n + 1));
    }
    // Frees the live name for the new file and makes the program used so far the newest backup.
    if (QFileInfo::exists(live))
        renamediskfile(live, backupname(live, 1));
    movefilebycopy(downloaded, live);
    // Judged by the files themselves: the download must be gone from its folder and a live file
    // must be there.
    const bool moved = !QFileInfo::exists(downloaded) && QFileInfo::exists(live);
    const QString stamp = platform::clock().now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    if (moved && !emailname.isEmpty()) {
        QStringList body{QStringLiteral("The following was updated ") + exename, QString()};
        // The caller separates lines of the text with "|": "a|b" gives two body lines.
        body << emailbody.split(QLatin1Char('|'));
        const QString answer = sendnotice(emailname, QStringLiteral("Software Installation"), body);
        QStringList entry{stamp + QStringLiteral(" Install Software"), QStringLiteral("Email=") + emailname,
                          QStringLiteral("Subject=Software Installation"),
                          QStringLiteral("From=") + installer().fromaddress};
        entry << body << QStringLiteral("Result=") + answer << QString();
        appendinstallerlog(entry);
    }
    appendinstallerlog({stamp + QLatin1Char(' ') + getlocalip(), QStringLiteral("Updated ") + exename,
                        emailbody, QString()});
    return moved;
}

// Asks the service about one program, or about each name in a list when exepath ends in .progstxt,
// and collects the answer lines whose file is newer on the server. True means that toinstalllist
// has something in it. One failed request does not stop the others, so errorstr can hold text even
// when the result is true.
bool tnewsoftware::checknewsoftware(const QString &exepath, const QString &aWebFolder,
                                    const tsoftwarelabel &label)
{
    auto show = [&label](const QString &text) {
        if (label)
            label(text);
    };
    errorstr.clear();
    toinstalllist.clear();
    QString webfolder = aWebFolder.isEmpty() ? serverdownloadsfolder : aWebFolder;
    // The folder is passed on with a closing backslash, whichever way the caller wrote it.
    if (!webfolder.endsWith(QLatin1Char('\\')))
        webfolder += QLatin1Char('\\');
    const QFileInfo program(exepath);
    const QString localfolder = addpathdelimiter(program.absolutePath());
    QStringList names;
    // A list file holds one program name per line; blank lines are skipped. The files are looked
    // for in the folder of the list itself.
    if (exepath.endsWith(QLatin1String(".progstxt"), Qt::CaseInsensitive)) {
        QStringList lines;
        loadlistfromfile(lines, exepath);
        for (const QString &line : std::as_const(lines)) {
            if (!line.trimmed().isEmpty())
                names << line.trimmed();
        }
    } else {
        names << program.fileName();
    }
    const QString address = installer().address;
    if (address.isEmpty()) {
        // With an empty list there was nothing to ask, so the missing service is not reported as
        // an error.
        if (!names.isEmpty())
            errorstr = QStringLiteral("Error:No installer service is configured.");
        show(QString());
        return false;
    }
    const std::unique_ptr<tprocessorservice> processor = getprocessorforaddress(address);
    const bool debug = hascommandlineoption(QStringLiteral("DEBUG"));
    for (int i = 0; i < names.size(); ++i) {
        show(QStringLiteral("Calling Web Service %1 of %2").arg(i + 1).arg(names.size()));
        const QString request = filedatarequest(webfolder, names.at(i));
        QString answer;
        try {
            answer = decodefiledataanswer(processor->doGetFileData(request));
        } catch (const esoapexception &e) {
            // Messages of several failed requests are kept, one per line.
            if (!errorstr.isEmpty())
                errorstr += QStringLiteral("\r\n");
            errorstr += QStringLiteral("Error:") + e.message();
            continue;
        }
        if (debug)
            inform(QStringLiteral("Folder=") + localfolder + QLatin1Char('\n') + urldecodestr(request) +
                   QStringLiteral("\ngf=") + answer.left(500));
        for (const QString &raw : answer.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // Skips lines without "=" and lines with nothing before it.
            if (eq <= 0)
                continue;
            show(line);
            // Only a name in this folder: the server's answer never points elsewhere.
            QString name = line.left(eq).trimmed();
            // Cuts after the last separator of either kind: "a\b/c.exe" gives "c.exe". Without a
            // separator both searches give -1, and the cut starts at 0 and keeps the whole name.
            name = name.mid(
                std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
            const QStringList fields = line.mid(eq + 1).split(QLatin1Char('|'));
            // Under a debugger each line with a name is taken, without comparing times.
            bool add = platform::isDebuggerAttached();
            if (!add && fields.size() >= 2 && !name.isEmpty()) {
                const QFileInfo local(localfolder + name);
                const QDateTime servertime = ddmmyyyytimetodatetime(fields.at(1).trimmed());
                // The second field is the server's time. A file not present locally, a time that
                // cannot be read and an equal time all leave the line out: this finds updates, not
                // new programs.
                add = local.isFile() && servertime.isValid() && local.lastModified() < servertime;
            }
            // The whole line is kept, with the server's path and fields, not the shortened name
            // used for the comparison.
            if (add)
                toinstalllist << line;
        }
    }
    show(QString());
    return !toinstalllist.isEmpty();
}

// ExePath is a folder here, not a program. A missing installer is fetched at once; an existing one
// is replaced when checknewsoftware finds a newer one. Nothing is returned: the outcome shows in
// the label, which is emptied after a successful install.
void tnewsoftware::CheckInstaller(const QString &ExePath, const tsoftwarelabel &label)
{
    auto show = [&label](const QString &text) {
        if (label)
            label(text);
    };
    show(QStringLiteral("Checking Installer..."));
    const QString folder = addpathdelimiter(ExePath);
    const QString live = folder + cycleinstallername;
    // The check runs only if the file exists, since checknewsoftware does not list a file missing
    // locally. Coming back without a find can also mean that the request failed, and errorstr then
    // has the reason.
    if (QFileInfo::exists(live) && !checknewsoftware(live, QString(), label)) {
        if (!errorstr.isEmpty())
            show(errorstr);
        return;
    }
    show(QStringLiteral("Downloading Installer..."));
    // A separate folder keeps the download away from the live installer until installnewsoftware
    // has made its backup.
    const QString newfolder = folder + QStringLiteral("new");
    QDir().mkpath(newfolder);
    const bool downloaded = getnewsoftware(newfolder, cycleinstallername);
    if (!downloaded || !QFileInfo(addpathdelimiter(newfolder) + cycleinstallername).isFile()) {
        show(errorstr.isEmpty() ? QStringLiteral("Cannot download ") + cycleinstallername : errorstr);
        return;
    }
    show(QStringLiteral("Installing Installer..."));
    // The empty mail name means that no notice is sent; the log entry is still written.
    if (!installnewsoftware(newfolder, ExePath, cycleinstallername, QString(), QString(), QString())) {
        show(QStringLiteral("Cannot install ") + live);
        return;
    }
    show(QString());
}

// Starts the installer in the program's folder and hands it the program's path.
bool tnewsoftware::LaunchInstaller(const QString &ThisProgram, const tsoftwarelabel &label)
{
    const QString folder = addpathdelimiter(QFileInfo(ThisProgram).absolutePath());
    // Its outcome is not asked for: when no update could be fetched, the installer already in the
    // folder is started.
    CheckInstaller(folder, label);
    int errorcode = 0;
    // The quotes keep a path with spaces together as one argument. The error code is not passed
    // on; the caller learns just whether the start succeeded.
    return shellrunelevated(folder + cycleinstallername, QLatin1Char('"') + ThisProgram + QLatin1Char('"'),
                            folder, errorcode, swshownormal);
}
