// Moving one file to or from the laboratory product's file store through its simple service.

#include "labdata/config/zycommon.h"

#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labconnect/emaildata.h"
#include "labconnect/soapservices.h"
#include "platform/filelookup.h"

namespace
{

// Serves both the text sent up and the error text handed back: it joins the lines of an uploaded
// file and closes each line of a result.
const QString linebreak = QStringLiteral("\r\n");

// Each line gets a closing break, so an empty list gives an empty text. The two transfer methods
// rely on this: an empty answer from them means that no error was noted.
QString joinedlines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + linebreak;
    return text;
}

// The simple service lives beside the main one under its own name.
QString simpleaddress(const QString &address, const QString &mainname, const QString &simplename)
{
    // replace changes the string it is called on, hence the copy. An address that does not hold
    // mainname comes back unchanged.
    QString result = address;
    return result.replace(mainname, simplename, Qt::CaseInsensitive);
}

// The request: items joined by "&", then percent-encoded as a whole.
QString encodedrequest(const QStringList &items, const QString &tail = QString())
{
    // The tail follows the last item without a separator, so a caller passing one starts it with
    // "&".
    return urlencodestr(listtostr(items, QLatin1Char('&')) + tail, false, false);
}

} // namespace

// The service's answer is the file's content itself, which is written to Targetfile on this side.
// Failures are gathered as lines of the returned text. Without an EmailData object the request
// still goes out, with an empty address, user and password.
QString zycommondatadefn::Downloadfileviawebservice(const QString &Sourcefile, const QString &Targetfile)
{
    QStringList results;
    const QString wsname = EmailData ? EmailData->WSName : QString();
    const QString address =
        simpleaddress(wsname, QStringLiteral("qvlwscgi"), QStringLiteral("qvlws_simple_cgi"));
    // Stays null when the factory throws, and the request below is then skipped.
    std::unique_ptr<ISimple_Processor> service;
    try {
        service = GetISimple_Processor(false, address);
    } catch (const std::exception &e) {
        results << QString::fromUtf8(e.what());
    }
    if (service) {
        try {
            const QStringList items{
                QStringLiteral("private=true"),
                QStringLiteral("user=") + (EmailData ? EmailData->WSuser : QString()),
                QStringLiteral("password=") + (EmailData ? EmailData->WSPassword : QString()),
                QStringLiteral("source=") + Sourcefile, QStringLiteral("target=") + Targetfile};
            // The answer's first six characters are compared with the start of "Error:", so both
            // "Err" and "Error: no file" count as errors. An empty text would match too, which is
            // why it is ruled out first and written as an empty file.
            const QString answer = urldecodestr(service->dodownloadtracefile(encodedrequest(items)));
            // "E", "Err" and the like are cut-off error answers, not file contents.
            if (!answer.isEmpty() && QStringLiteral("Error:").startsWith(answer.left(6), Qt::CaseInsensitive))
                results << answer;
            else if (!savetextasbytes(answer, Targetfile))
                results << QStringLiteral("Cannot write \"%1\"").arg(Targetfile);
        } catch (const std::exception &e) {
            results << QString::fromUtf8(e.what()) + linebreak + QStringLiteral("WS=") + address;
        }
    }
    return joinedlines(results);
}

QString zycommondatadefn::Uploadfileviawebservice(const QString &Sourcefile, const QString &Targetfile)
{
    QStringList results;
    const QString wsname = EmailData ? EmailData->WSName : QString();
    const QString address =
        simpleaddress(wsname, QStringLiteral("qvlwscgi.exe"), QStringLiteral("qvlws_simple_cgi.exe"));
    std::unique_ptr<ISimple_Processor> service;
    try {
        service = GetISimple_Processor(false, address);
    } catch (const std::exception &e) {
        results << QString::fromUtf8(e.what()) + QStringLiteral(" WS:") + wsname;
    }
    if (service) {
        QStringList lines;
        // lastfileerror is read straight after this call, before other file work could change it.
        // An empty list without an error may be an empty file or a missing one, so the disk is
        // asked, except for a source starting with "http".
        loadlistfromfile(lines, Sourcefile);
        // A file that cannot be read is not sent as an empty one.
        if (lastfileerror != 0)
            results << lasterrortext;
        else if (lines.isEmpty() && !Sourcefile.startsWith(QLatin1String("http"), Qt::CaseInsensitive) &&
                 !platform::fileExistsNoCase(Sourcefile))
            results << QStringLiteral("File not found \"%1\"").arg(Sourcefile);
        else {
            try {
                const QString content = lines.join(linebreak);
                const QStringList items{
                    QStringLiteral("private=true"),
                    QStringLiteral("user=") + (EmailData ? EmailData->WSuser : QString()),
                    QStringLiteral("password=") + (EmailData ? EmailData->WSPassword : QString()),
                    QStringLiteral("target=") + Targetfile, QStringLiteral("renamemethod=1")};
                // An "&" inside the content would read as the start of another item, so such
                // content goes as base64, whose alphabet has no "&": "A&B" becomes "QSZC" under
                // sourcebase64.
                const QString tail = content.contains(QLatin1Char('&'))
                                         ? QStringLiteral("&sourcebase64=") +
                                               QString::fromLatin1(texttoansi(content).toBase64())
                                         : QStringLiteral("&source=") + content;
                const QString answer = urldecodestr(service->doUploadtracefile(encodedrequest(items, tail)));
                if (answer.left(40).startsWith(QLatin1String("Error:"), Qt::CaseInsensitive))
                    results << answer;
            } catch (const std::exception &e) {
                results << QString::fromUtf8(e.what());
            }
        }
    }
    return joinedlines(results);
}
