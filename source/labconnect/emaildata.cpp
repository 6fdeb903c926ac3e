/*
 * Sends mail by passing requests of name=value fields to a SOAP service, which answers in text.
 * Both ways of sending use the address and account held in the object, so findwsdetails or the
 * caller must fill these first. sendattachment makes two calls, the upload and then the mail that
 * refers to the uploaded file, and judges the answers itself. The plain sendemail makes one call
 * and leaves the answer in resultlist for the caller to judge. Exceptions derived from
 * std::exception and those of the SOAP layer end as a negative result with their text kept.
 */
#include "labconnect/emaildata.h"

#include "foundation/cipher.h"
#include "foundation/settingstable.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labconnect/soapservices.h"
#include "platform/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

QString servicedatestr()
{
    return platform::clock().now().toString(QStringLiteral("ddMMyy"));
}

// The lines "a" and "b" become "a<br>b" before encoding. Padding is cut from the end: the single
// line "A" encodes to "QQ==" and is returned as "QQ".
QString servicebody64(const QStringList &lines)
{
    QByteArray encoded = texttoansi(lines.join(QStringLiteral("<br>"))).toBase64();
    while (encoded.endsWith('='))
        encoded.chop(1);
    return QString::fromLatin1(encoded);
}

QVLEmaildatadefn::QVLEmaildatadefn() : emailerrormessage(QStringLiteral("Email error:")) {}

// Empties the message and its results but keeps the account, Caller and lastmessage, so the object
// can send again without findwsdetails.
void QVLEmaildatadefn::clear()
{
    Subject.clear();
    Sendto.clear();
    ccto.clear();
    bodylist.clear();
    resultlist.clear();
}

// Tests just that the three fields are filled; whether the service accepts them shows when
// something is sent.
bool QVLEmaildatadefn::OKtoemail() const
{
    return !WSName.isEmpty() && !WSuser.isEmpty() && !WSPassword.isEmpty();
}

// The table holds the password as encrypted hex text. It is decrypted here once, and the requests
// use the member as it stands.
void QVLEmaildatadefn::findwsdetails()
{
    const settingstablesource *table = sharedsettingstable();
    WSName = findsettingvalue(table, QStringLiteral("WSAddress"), QString());
    WSuser = findsettingvalue(table, QStringLiteral("WSUser"), QString());
    WSPassword = decryptfromhex(findsettingvalue(table, QStringLiteral("WSPassword"), QString()));
}

namespace
{

// Looks at the start of the line in any letter case: "error: full" counts, "Upload Error:" does
// not.
bool lineiserror(const QString &line)
{
    return line.startsWith(QLatin1String("Error:"), Qt::CaseInsensitive);
}

} // namespace

// The upload must succeed before the mail is requested, because the mail refers to the file by its
// place in the user-file area. Each failure leaves its text in lastmessage, except -1, which
// leaves it empty.
int QVLEmaildatadefn::sendattachment(const QString &attachmentfile, const QString &subjectstr,
                                     const QString &fromaddress, const QString &emaillist,
                                     const QStringList *pbodylist)
{
    lastmessage.clear();
    if (!OKtoemail())
        return -1;
    try {
        // The member itself is extended, so a second call finds "/soap" there and does not add it
        // again, and a later plain sendemail uses the longer address too.
        if (!WSName.contains(QLatin1String("/soap"), Qt::CaseInsensitive))
            WSName += QStringLiteral("/soap");
        std::unique_ptr<IProcessor> service = GetIProcessor(false, WSName);
        const QString filename = QFileInfo(attachmentfile).fileName();
        const QString date = servicedatestr();

        QFile file(attachmentfile);
        // Thrown to the handler below, so an unreadable file gives -3 before any request has gone
        // out.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read " + filename + ": " + file.errorString()).toStdString());
        const QByteArray bytes = file.readAll();
        const QString crlf = QStringLiteral("\r\n");
        // One field per line. Base64 without line breaks keeps the file's bytes from being taken
        // for further fields.
        const QString upload = QStringLiteral("private=true") + crlf + QStringLiteral("FDZ=") + date + crlf +
                               QStringLiteral("user=") + WSuser + crlf + QStringLiteral("password=") +
                               WSPassword + crlf + QStringLiteral("target={userfiles}") + filename + crlf +
                               QStringLiteral("sourcebase64=") + QString::fromLatin1(bytes.toBase64()) + crlf;
        const QStringList uploadanswer =
            splitlines(urldecodestr(service->doUploadtracefile(urlencodestr(upload, false, false))));
        // value() gives an empty string for a line that is not there, so an answer of fewer than
        // two lines is not an error by itself.
        if (lineiserror(uploadanswer.value(0)) || lineiserror(uploadanswer.value(1))) {
            lastmessage = uploadanswer.join(QLatin1Char(' '));
            return -4;
        }

        // The first address becomes Email and the others CC: "a; b,c" gives Email=a and CC=b;c.
        // Empty parts are skipped, so a trailing separator adds nobody.
        const QStringList addresses =
            emaillist.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
        QStringList lines{QStringLiteral("FDZ=") + date, QStringLiteral("user=") + WSuser,
                          QStringLiteral("password=") + WSPassword,
                          QStringLiteral("Email=") + addresses.value(0).trimmed(),
                          QStringLiteral("Subject=") + subjectstr};
        if (addresses.size() > 1) {
            QStringList others;
            for (qsizetype i = 1; i < addresses.size(); ++i)
                others << addresses.at(i).trimmed();
            lines << QStringLiteral("CC=") + others.join(QLatin1Char(';'));
        }
        // Must name the same {userfiles} path as the target of the upload, or the mail would refer
        // to another file.
        lines << QStringLiteral("From=") + fromaddress << QStringLiteral("Attach={userfiles}") + filename;
        // A missing or empty body is replaced by one line naming the file.
        const QStringList body = pbodylist && !pbodylist->isEmpty()
                                     ? *pbodylist
                                     : QStringList{QStringLiteral("Please find attached report ") + filename};
        const QString request =
            listtostr(lines, QLatin1Char('&')) + QStringLiteral("&body64=") + servicebody64(body);
        lastmessage = urldecodestr(service->doSendEmail(urlencodestr(request, false, false)));
        // Wider than the test of the upload: "Error:" anywhere in the answer counts as refused.
        return lastmessage.contains(QLatin1String("Error:"), Qt::CaseInsensitive) ? -6 : 0;
    } catch (const esoapexception &e) {
        lastmessage = e.message();
    } catch (const std::exception &e) {
        lastmessage = QString::fromUtf8(e.what());
    }
    return -3;
}

// Stores the message in the object before sending, so the same mail can be sent again with
// sendemail(acaller).
int QVLEmaildatadefn::sendemail(QObject *acaller, const QString &subjectstr, const QString &emailtostr,
                                const QString &emailccstr, const QStringList &pbodylist)
{
    Subject = subjectstr;
    Sendto = emailtostr;
    ccto = emailccstr;
    bodylist = pbodylist;
    return sendemail(acaller);
}

// Does not ask OKtoemail, nor does it add "/soap": the address is used as it stands in WSName.
int QVLEmaildatadefn::sendemail(QObject *acaller)
{
    Caller = acaller;
    lastmessage.clear();
    resultlist.clear();
    try {
        // A node of its own: the plain form goes without a proxy.
        auto node = std::make_shared<TExtraSoapConfig>();
        std::unique_ptr<IProcessor> service = GetIProcessor(false, WSName, nullptr, node);
        QString text;
        for (const QString &line : bodylist)
            text += line + QStringLiteral("\r\n");
        // The line ends become "|", including those inside a body line: "Hello" and "Bye" are sent
        // as "Hello|Bye|". This differs from servicebody64, which puts "<br>" between lines and
        // none at the end.
        text.replace(QLatin1String("\r\n"), QLatin1String("|"));
        QByteArray encoded = texttoansi(text).toBase64();
        while (encoded.endsWith('='))
            encoded.chop(1);
        QString request = QStringLiteral("FDZ=") + servicedatestr() + QStringLiteral("&user=") + WSuser +
                          QStringLiteral("&password=") + WSPassword + QStringLiteral("&email=") + Sendto;
        if (!ccto.isEmpty())
            request += QStringLiteral("&cc=") + ccto;
        request +=
            QStringLiteral("&subject=") + Subject + QStringLiteral("&body64=") + QString::fromLatin1(encoded);
        lastmessage = urldecodestr(service->doSendEmail(urlencodestr(request, false, false)));
        // A refusal by the service also comes this way and still returns -1, so the caller has to
        // search resultlist for it.
        resultlist = lastmessage.split(QLatin1Char('\n'));
        return -1;
    } catch (const esoapexception &e) {
        // After an exception the text is in resultlist, under the prefix "Error:", while
        // lastmessage stays empty.
        resultlist << QStringLiteral("Error:") + e.message();
    } catch (const std::exception &e) {
        resultlist << QStringLiteral("Error:") + QString::fromUtf8(e.what());
    }
    return -2;
}
