/*
 * Builds an HTML mail, sends it by web service, MAPI or SMTP, and keeps a log of the steps. The
 * body gathers in outlist, either from a template whose placeholders are filled from data lines,
 * the customer record and the settings, or from plain lines and tables. Body, subject and
 * recipient must be in place before Sendemail, which loads missing settings, packs the attachments
 * and picks the route. The mail settings and the web service object are shared through commondata.
 * Each route leaves its outcome in laststatus, where the word "Error:" is the only sign of
 * failure. Log lines wait in memory until savelog.
 */
#include "labdata/config/zyemaildata.h"

#include "labdata/config/zycommon.h"
#include "labdata/tables/labtables.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/processes.h"
#include "foundation/settingstable.h"
#include "foundation/smtpmail.h"
#include "foundation/stringlists.h"
#include "foundation/switches.h"
#include "foundation/systemqueries.h"
#include "foundation/ziparchive.h"
#include "labconnect/emaildata.h"
#include "platform/clock.h"
#include "platform/filelookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace
{

// Relative to the files folder. File names are added straight on, so the closing slash is needed.
const QString layoutfolder = QStringLiteral("layout_files/");

// Values put into templates and table cells pass through here, so that an ampersand or angle
// bracket in a customer's name shows as text and does not act as markup.
QString html(const QString &text)
{
    return text.toHtmlEscaped();
}

// Pads on the left to six places, so 42 gets four blanks in front. A longer number is not cut.
QString right6(qint64 n)
{
    return QString::number(n).rightJustified(6, QLatin1Char(' '));
}

QString truefalse(bool b)
{
    return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// Looks anywhere in the text, not just at its start, because a status may begin with a result
// number, as in "5 Error: ...".
bool haserror(const QString &text)
{
    return text.contains(QLatin1String("Error:"), Qt::CaseInsensitive);
}

// A setting of the laboratory's settings table; nothing when the table or the id is missing.
std::optional<QString> setting(const QString &id)
{
    const settingstablesource *table = sharedsettingstable();
    if (!table)
        return std::nullopt;
    return table->findvalue(id);
}

// The default stands in only when no value is found; a value that is found but empty is returned
// as it is.
QString settingtext(const QString &id, const QString &def)
{
    return setting(id).value_or(def);
}

// Blanks around the number are allowed: " 25 " gives 25. An empty or non-numeric value gives the
// default.
int settingint(const QString &id, int def)
{
    const std::optional<QString> value = setting(id);
    if (!value)
        return def;
    bool ok = false;
    const int n = value->trimmed().toInt(&ok);
    return ok ? n : def;
}

// Once the setting exists only "1" means true, so "TRUE" or "yes" gives false even where the
// default is true.
bool settingflag(const QString &id, bool def)
{
    const std::optional<QString> value = setting(id);
    return value ? value->trimmed() == QLatin1String("1") : def;
}

// The line without its name part, or nothing when the line has no "=".
bool splitdataline(const QString &line, QString &name, QString &value)
{
    // The first "=" divides the line, so "note=a=b" gives the name "note" and the value "a=b". A
    // line starting with "=" has no name and is refused. The value is trimmed, the name is not.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    name = line.left(eq);
    value = line.mid(eq + 1).trimmed();
    return true;
}

} // namespace

tzyEmailData::tzyEmailData()
{
    // The name holds the day of the month only, such as 07Emails.log, and is fixed here: an object
    // that lives past midnight goes on with the same file.
    ServerLogname = getfilesfolder() + QStringLiteral("logs/") +
                    platform::clock().now().toString(QStringLiteral("dd")) + QStringLiteral("Emails.log");
    ServerIP = getlocalip();
    ServerProcessID = processidtext();
}

// ---- Building the body
// -------------------------------------------------------------------------------------

QString tzyEmailData::applylangtotemplatename(const QString &aname, const QString &alang) const
{
    // With the language "fr", "letter.html" becomes "letter_fr.html" in the same folder, or in the
    // layout folder when the name has none. The variant is used only if it exists; otherwise the
    // name comes back as it was given.
    if (alang.isEmpty())
        return aname;
    const QString name = platform::normalizeSeparators(aname);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? name.left(slash + 1) : getfilesfolder() + layoutfolder;
    const QString file = name.mid(slash + 1);
    // The dot is looked for in the file part alone, so a dot in a folder name is not taken for the
    // start of the extension.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? file.left(dot) : file;
    const QString ext = dot >= 0 ? file.mid(dot) : QString();
    const QString variant = folder + base + QLatin1Char('_') + alang + ext;
    return platform::fileExistsNoCase(variant) ? variant : aname;
}

// Replaces the body with the filled template. Lines before the repeat section are filled once, the
// section once for each item of its data, the lines after it once; the two marker lines are
// dropped. If the template is missing, the body stays empty and MissingTemplate makes the next
// Sendemail refuse.
void tzyEmailData::processtemplate(const QString &templatename, const QStringList &pdatalist,
                                   const QString &langcode)
{
    const QString name = applylangtotemplatename(templatename, langcode);
    clearbody();
    MissingTemplate = false;
    // The template read last is kept with its marker positions and used again while the name is
    // the same, so a change on disk is not seen until another name has been loaded.
    if (name != loadedtemplatename || basehtmllist.isEmpty()) {
        // A folder in the name is dropped here: the file is read from the layout folder.
        const QString file = QFileInfo(platform::normalizeSeparators(name)).fileName();
        basehtmlname = getfilesfolder() + layoutfolder + file;
        if (!platform::fileExistsNoCase(basehtmlname)) {
            // Clearing the kept name and lines makes the next call look on disk again, rather than
            // take an older template for this one.
            MissingTemplate = true;
            loadedtemplatename.clear();
            basehtmllist.clear();
            addlog(QStringLiteral("Missing template ") + basehtmlname);
            return;
        }
        loadlistfromfile(basehtmllist, platform::findPath(basehtmlname));
        loadedtemplatename = name;
        findrepeatsection();
    }
    sourcedatalist = pdatalist;

    if (startrepeatlineno <= 0) {
        QString text = basehtmllist.join(QLatin1Char('\n'));
        applytranslation(text);
        // Splitting an empty text would give a list with one empty line; the test keeps the body
        // empty instead.
        if (!text.isEmpty())
            outlist = text.split(QLatin1Char('\n'));
    } else {
        const int count = int(basehtmllist.size());
        // Without an end marker, or with one above the start marker, the section runs to the last
        // line of the template and nothing follows it.
        const bool hasend = endrepeatlineno > startrepeatlineno;
        const int sectionend = hasend ? endrepeatlineno : count;
        for (int i = 0; i < startrepeatlineno; ++i) {
            QString line = basehtmllist.at(i);
            applytranslation(line);
            outlist << line;
        }
        // Passes go on until one in which no line finds an item, and the lines of that pass are
        // thrown away. With "item=A|B", pass 0 gives A, pass 1 gives B and pass 2 ends the loop.
        // The longest list used in the section thus sets the number of passes.
        for (int pass = 0;; ++pass) {
            QStringList lines;
            bool any = false;
            for (int i = startrepeatlineno + 1; i < sectionend; ++i) {
                QString line = basehtmllist.at(i);
                bool found = false;
                applyrepeattranslation(line, pass, found);
                any = any || found;
                lines << line;
            }
            if (!any)
                break;
            outlist << lines;
        }
        if (hasend) {
            for (int i = endrepeatlineno + 1; i < count; ++i) {
                QString line = basehtmllist.at(i);
                applytranslation(line);
                outlist << line;
            }
        }
    }
    EnsureinHTML();
}

// The marker words may stand anywhere in a line, in any case. If a marker occurs more than once,
// the last one counts.
void tzyEmailData::findrepeatsection()
{
    startrepeatlineno = -1;
    endrepeatlineno = -1;
    for (int i = 0; i < basehtmllist.size(); ++i) {
        if (basehtmllist.at(i).contains(QLatin1String("Start repeat"), Qt::CaseInsensitive))
            startrepeatlineno = i;
        if (basehtmllist.at(i).contains(QLatin1String("End repeat"), Qt::CaseInsensitive))
            endrepeatlineno = i;
    }
    // The laboratory placeholders filled after this need these fields; once they are loaded the
    // call returns at once.
    LoadEmailConfig();
}

// The fixed names are filled before the data lines, so a data line such as "cusno=7" finds its
// placeholder already gone and cannot override the customer record.
void tzyEmailData::applytranslation(QString &s)
{
    // With the tables closed this record keeps its defaults, and the customer placeholders are
    // still replaced rather than left standing in the mail.
    tcustomerrec customer;
    if (labtablesopen() && customerjartable())
        customer = customerjartable()->customer;
    const QDateTime now = platform::clock().now();
    const QString reportdate = compactdatetostr(now.toString(QStringLiteral("ddMMyy")), false) +
                               QLatin1Char(' ') + now.toString(QStringLiteral("hh:mm"));
    const std::pair<const char *, QString> fixed[] = {
        {"{cusname}", customer.name},
        {"{cusadd1}", customer.address[0]},
        {"{cusadd2}", customer.address[1]},
        {"{cusadd3}", customer.address[2]},
        {"{cusadd4}", customer.address[3]},
        {"{cuspostcode}", customer.postcode},
        {"{custele}", customer.telephone},
        {"{cusemail}", customer.email},
        {"{cusno}", customer.account},
        {"{labname}", Labname},
        {"{labaddress1}", LabAddress1},
        {"{labaddress2}", LabAddress2},
        {"{labtown}", LabTown},
        {"{labpostcode}", LabPostcode},
        {"{labtelephone}", Labtelephone},
        {"{labemail}", Labemail},
        {"{subjectreference}", SubjectReference},
        {"{user}", currentusername},
        {"{Reportdate}", reportdate},
    };
    for (const auto &[placeholder, value] : fixed)
        s.replace(QLatin1String(placeholder), html(value), Qt::CaseInsensitive);
    for (const QString &line : std::as_const(sourcedatalist)) {
        QString name, value;
        if (splitdataline(line, name, value))
            s.replace(QLatin1Char('{') + name + QLatin1Char('}'), html(value), Qt::CaseInsensitive);
    }
}

// The first line with the name wins, whatever its case. The flag tells an empty value from a
// missing name, and it is written on every way out, so the pointer must not be null.
QString tzyEmailData::dataitem(const QString &name, bool *found) const
{
    for (const QString &line : sourcedatalist) {
        QString n, value;
        if (splitdataline(line, n, value) && n.compare(name, Qt::CaseInsensitive) == 0) {
            *found = true;
            return value;
        }
    }
    *found = false;
    return QString();
}

// Fills only the first placeholder of the line, and only from the data lines; fixed names such as
// {labname} are not looked up here. datafound is set but never cleared, so the caller resets it
// for each line.
void tzyEmailData::applyrepeattranslation(QString &s, int lineptr, bool &datafound)
{
    const qsizetype open = s.indexOf(QLatin1Char('{'));
    if (open < 0)
        return;
    const qsizetype close = s.indexOf(QLatin1Char('}'), open);
    if (close < 0)
        return;
    bool found = false;
    const QString value = dataitem(s.mid(open + 1, close - open - 1), &found);
    if (!found)
        return;
    // An empty value still splits into one empty item, so "item=" gives one pass of the section.
    // An index past the last item leaves the line and the flag untouched, which is what ends the
    // passes.
    const QStringList items = value.split(QLatin1Char('|'));
    if (lineptr < 0 || lineptr >= items.size())
        return;
    s.replace(open, close - open + 1, html(items.at(lineptr)));
    datafound = true;
}

// Code and language are joined to form the setting's id, so "Invoice" and "fr" look up
// "Invoicefr". If that is missing the default is used; the code without the language is not tried.
QString tzyEmailData::findsubject(const QString &acode, const QString &alang, const QString &defval) const
{
    return settingtext(acode + alang, defval);
}

void tzyEmailData::clearbody()
{
    outlist.clear();
}

void tzyEmailData::addbody(const QStringList &pBodylist, bool withbreaks)
{
    clearbody();
    appendbody(pBodylist, withbreaks);
}

// The lines are taken as HTML and not escaped. Without breaks they are added just as they are, and
// no HTML frame is put round the body.
void tzyEmailData::appendbody(const QStringList &pBodylist, bool withbreaks)
{
    if (!withbreaks) {
        outlist << pBodylist;
        return;
    }
    for (const QString &line : pBodylist)
        outlist << line + QStringLiteral("<BR>");
    EnsureinHTML();
}

void tzyEmailData::addbodytable(const QStringList &pBodylist)
{
    // The comma is only the starting value; detectlistdelimiter gets the variable to change when
    // the lines point to another one.
    QChar delimiter = QLatin1Char(',');
    detectlistdelimiter(pBodylist, delimiter);
    addbodytable(pBodylist, delimiter);
}

// The first row becomes the heading cells and the rest data cells, with numbers aligned to the
// right. The table is added to the body already there, without clearing or framing it.
void tzyEmailData::addbodytable(const QStringList &pBodylist, QChar delimiter)
{
    outlist << QStringLiteral("<table>");
    for (qsizetype row = 0; row < pBodylist.size(); ++row) {
        const QString cell = row == 0 ? QStringLiteral("th") : QStringLiteral("td");
        QStringList fields;
        delimitedtolist(delimiter, pBodylist.at(row), fields);
        outlist << QStringLiteral("<tr>");
        for (const QString &field : std::as_const(fields)) {
            const QString attribute = isnumberstr(field) ? QStringLiteral(" align=\"right\"") : QString();
            outlist << QStringLiteral("  <") + cell + QLatin1Char(' ') + attribute + QLatin1Char('>') +
                           html(field) + QStringLiteral("</") + cell + QLatin1Char('>');
        }
        outlist << QStringLiteral("</tr>");
    }
    outlist << QStringLiteral("</table>");
}

// Columns of width 0 are left out of the heading and the rows alike, so that both keep the same
// fields. Column 0 is the item's caption and column c is subitem c - 1; a subitem that is not
// there gives an empty text.
void tzyEmailData::lvtobody(const tmaillistview &alv, const QString &atitle)
{
    outlist << QStringLiteral("<H2>") + html(atitle) + QStringLiteral("</H2>");
    const QChar tab = QLatin1Char('\t');
    QStringList table;
    QString header;
    for (const auto &column : alv.columns) {
        if (column.width != 0)
            adddelimfield(header, column.caption, tab);
    }
    table << header;
    for (const auto &item : alv.items) {
        QString line;
        for (qsizetype c = 0; c < alv.columns.size(); ++c) {
            if (alv.columns.at(c).width == 0)
                continue;
            adddelimfield(line, c == 0 ? item.caption : item.subitems.value(c - 1), tab);
        }
        table << line;
    }
    // Captions may hold commas: the delimiter is known, not guessed.
    addbodytable(table, tab);
}

// May be called again after more lines are added at the inside or when a frame is present: a body
// that already opens with the HTML tag is left alone.
void tzyEmailData::EnsureinHTML()
{
    const QString text = outlist.join(QLatin1Char('\n')).trimmed();
    if (text.startsWith(QLatin1String("<HTML>"), Qt::CaseInsensitive))
        return;
    outlist.prepend(QStringLiteral("<HTML>"));
    outlist.append(QStringLiteral("</HTML>"));
}

// Must come before Sendemail, which compares the cc address with this recipient. Sendattachment
// passes several recipients as one text, divided by semicolons.
void tzyEmailData::setemail(const QString &pSubject, const QString &pSendto)
{
    fsubject = pSubject;
    fSendto = pSendto;
}

// ---- Settings
// ----------------------------------------------------------------------------------------------

void tzyEmailData::LoadEmailConfig()
{
    // Read once for each object. Without a settings table the fields become empty and still count
    // as loaded.
    if (labdataloaded)
        return;
    Labname = settingtext(QStringLiteral("LabName"), QString());
    LabAddress1 = settingtext(QStringLiteral("LabAddress1"), QString());
    LabAddress2 = settingtext(QStringLiteral("LabAddress2"), QString());
    LabTown = settingtext(QStringLiteral("LabTown"), QString());
    LabPostcode = settingtext(QStringLiteral("LabPostcode"), QString());
    Labtelephone = settingtext(QStringLiteral("LabTelephone"), QString());
    Labemail = settingtext(QStringLiteral("Labemail"), QString());
    Labccemail = settingtext(QStringLiteral("Labccemail"), QString());
    labdataloaded = true;
}

// Most values are read with the present one as default, so a missing setting keeps what commondata
// already holds.
void tzyEmailData::FindEmailSettings()
{
    emailsettingsdefn &e = commondata.Emailsettings;
    e.smtpserver = settingtext(QStringLiteral("SMTPServer"), e.smtpserver);
    e.smtpport = settingtext(QStringLiteral("SMTPPort"), e.smtpport);
    e.smtpuser = settingtext(QStringLiteral("SMTPUser"), e.smtpuser);
    // The password does not fall back to its present value, so an earlier one is not kept when the
    // setting is missing.
    e.smtppassword = decryptfromhex(settingtext(QStringLiteral("SMTPPassword"), QString()));
    e.tlscode = settingint(QStringLiteral("SMTPTLS"), e.tlscode);
    e.tlsversion = settingint(QStringLiteral("SMTPSSL"), e.tlsversion);
    e.emailviaws = settingflag(QStringLiteral("InvEmailviaWS"), e.emailviaws);
    e.emailviamapi = settingflag(QStringLiteral("InvEmailviaMAPI"), e.emailviamapi);
    // Two steps give the order: EmailSender if set, else InvSenderEmail, else the SMTP user. The
    // user must therefore have been read before this.
    e.senderemail = settingtext(QStringLiteral("InvSenderEmail"), e.smtpuser);
    e.senderemail = settingtext(QStringLiteral("EmailSender"), e.senderemail);
    EmailSettingsfound = true;
    // An object already in commondata is kept, and only its details are looked up afresh.
    if (!commondata.EmailData)
        commondata.EmailData = std::make_unique<QVLEmaildatadefn>();
    commondata.EmailData->findwsdetails();
}

// Tests in the order in which Sendemail picks the route. With the web service chosen, an SMTP
// server in the settings does not help, since that route would not be taken. A true answer for the
// web service also means that EmailData exists, which sendviaws relies on.
bool tzyEmailData::Emailconfigured()
{
    if (!EmailSettingsfound)
        FindEmailSettings();
    const emailsettingsdefn &e = commondata.Emailsettings;
    if (e.emailviaws)
        return commondata.EmailData && commondata.EmailData->OKtoemail();
    return e.emailviamapi || !e.smtpserver.isEmpty();
}

// ---- Sending
// -----------------------------------------------------------------------------------------------

bool tzyEmailData::packattachments(const QStringList *attachlist, QString &attachment, QStringList &status,
                                   QStringList &notattached)
{
    // No files give an empty text and a single file its own path, never zipped. Several files give
    // either their paths divided by line breaks or the path of one archive. False comes back only
    // when the archive cannot be made, and then status holds the reason.
    attachment.clear();
    notattached.clear();
    if (!attachlist || attachlist->isEmpty())
        return true;
    if (attachlist->size() == 1) {
        attachment = attachlist->first();
        return true;
    }
    if (!ZipAttachments) {
        attachment = attachlist->join(QStringLiteral("\r\n"));
        return true;
    }
    QString archive = ZipAttachmentname;
    if (archive.isEmpty()) {
        const QString first = platform::normalizeSeparators(attachlist->first());
        // The archive goes beside the first file: for C:/out/a.pdf at 14:07:09 on 5 March 2024 it
        // is C:/out/_Attachments_240305140709.zip. A name without a slash gives an empty folder,
        // and so a path relative to the current one.
        const QString folder = first.left(first.lastIndexOf(QLatin1Char('/')) + 1);
        archive = folder + QStringLiteral("_Attachments_") +
                  platform::clock().now().toString(QStringLiteral("yyMMddhhmmss")) + QStringLiteral(".zip");
    }
    // The archive holds this mail's files only, never those of an earlier mail of the same name. A
    // file missing is left out, as the mail's other routes leave it out, and named.
    QString error;
    QStringList leftout;
    if (!makezip(archive, *attachlist, &error, 9, &leftout)) {
        status << QStringLiteral("Error: ") + error;
        addlog(QStringLiteral("Error: ") + error);
        return false;
    }
    // Kept apart from laststatus and not marked as errors, so a file left out is named in the
    // saved status but does not make the mail count as failed.
    for (const QString &file : std::as_const(leftout)) {
        notattached << QStringLiteral(" INFO: Not attached, missing or unreadable: ") + file;
        addlog(QStringLiteral("Not attached, missing or unreadable: ") + file);
    }
    attachment = archive;
    return true;
}

void tzyEmailData::sendviaws(QObject *sender, const QString &attachment, const QString &ccaddress,
                             QStringList &status)
{
    // Needs an existing EmailData; Emailconfigured has seen to that before Sendemail comes here.
    QVLEmaildatadefn &ws = *commondata.EmailData;
    int result = 0;
    // A failure must carry "Error:", the only thing LastEmailSentOK looks for, so the word is
    // added where the service did not say it. With an attachment, result 5 and no message give "5
    // Error: the web service did not take the mail".
    QString message;
    if (!attachment.isEmpty()) {
        addlog(QStringLiteral("Attachment = ") + attachment);
        result = ws.sendattachment(attachment, fsubject, Labemail, fSendto, &outlist);
        message = ws.lastmessage;
        // 0 is the only answer that means the mail was taken.
        if (result != 0 && !haserror(message))
            message = QStringLiteral("Error: ") +
                      (message.isEmpty() ? QStringLiteral("the web service did not take the mail") : message);
    } else {
        addlog(QStringLiteral("No attach |") + fsubject + QLatin1Char('|') + fSendto + QLatin1Char('|') +
               right6(outlist.size()));
        result = ws.sendemail(sender, fsubject, fSendto, ccaddress, outlist);
        addlog(right6(result));
        // On failure the text is built from resultlist instead, with any "Error:" in it removed so
        // that the word stands once, in front.
        message = ws.lastmessage;
        // -1: the call went through and the answer says how it went; anything else failed.
        if (result != -1 && !haserror(message))
            message = QStringLiteral("Error: ") + ws.resultlist.join(QLatin1Char(' '))
                                                      .remove(QLatin1String("Error:"), Qt::CaseInsensitive)
                                                      .trimmed();
    }
    // The account's password stays out of the status, which is written to a file.
    status << QStringLiteral("Email via WS ") + ws.WSName + QLatin1Char(' ') + ws.WSuser;
    laststatus = QString::number(result) + QLatin1Char(' ') + message;
    status << laststatus;
    addlog(laststatus);
}

void tzyEmailData::sendviamapi(const QString &attachment, QStringList &status)
{
    addlog(QStringLiteral("MAPI"));
    // A path that does not name an existing file is dropped, and the mail goes without an
    // attachment.
    const QString file = QFileInfo(attachment).isFile() ? attachment : QString();
    const int result = sendmapimail(fsubject, outlist.join(QStringLiteral("\r\n")), file, Labname, Labemail,
                                    QString(), fSendto);
    status << QStringLiteral("Email via mapi");
    laststatus = QString::number(result);
    // MAPI answers 0 for success. Any other number alone would pass as sent in LastEmailSentOK, so
    // the word is added.
    if (result != 0)
        laststatus += QStringLiteral(" Error: the mail client did not take the mail");
    status << laststatus;
}

void tzyEmailData::sendviasmtp(const QString &attachment, const QString &ccaddress, QStringList &status)
{
    addlog(QStringLiteral("SMTP in zyemaildata"));
    const emailsettingsdefn &e = commondata.Emailsettings;
    SMTPDefn account;
    account.clear();
    account.Hostname = e.smtpserver;
    account.Username = e.smtpuser;
    account.Password = e.smtppassword;
    // " 587 " gives port 587; a text that is no number, or one not above 0, leaves the port that
    // clear() set.
    bool portok = false;
    const int port = e.smtpport.trimmed().toInt(&portok);
    if (portok && port > 0)
        account.Port = port;
    account.TLS = e.tlscode;
    account.SSLV = e.tlsversion;
    // With a TLS code above 0 the sender comes from the mail settings, and the caller's own from
    // address, held in Labemail, is not used for it.
    const QString from = e.tlscode > 0 ? e.senderemail : Labemail;
    const QString count = QString::number(outlist.size());

    addlog(account.Hostname);
    addlog(account.Username);
    // Only whether a password is set goes into the log, because savelog writes these lines to
    // files.
    addlog(account.Password.isEmpty() ? QStringLiteral("(no password)") : QStringLiteral("********"));
    addlog(QString::number(account.Port));
    addlog(right6(account.TLS));
    addlog(from + QLatin1Char('|') + fSendto + QLatin1Char('|') + fsubject + QLatin1Char('|') + attachment +
           QLatin1Char('|') + count);
    addlog(fSendto);
    addlog(ccaddress);
    addlog(fsubject);
    addlog(attachment);
    addlog(outlist.join(QStringLiteral("\r\n")));
    addlog(QStringLiteral("Host=") + account.Hostname);

    // With the NOEMAIL switch all is done but the sending itself. No error is noted then, so
    // LastEmailSentOK answers true.
    if (!hascommandlineoption(QStringLiteral("NOEMAIL"))) {
        try {
            const bool accepted = sendsmtpmailtls(status, account, from, false, outlist, attachment, fsubject,
                                                  ccaddress, fSendto);
            if (!accepted && !haserror(status.join(QLatin1Char('\n'))))
                status << QStringLiteral("Error: the mail server did not accept the mail");
        } catch (const std::exception &ex) {
            const QString text = QString::fromUtf8(ex.what()) + QStringLiteral(" sending email");
            addlog(text);
            status << QStringLiteral("Error: ") + text;
        }
    }
    status << QStringLiteral("email via SMTP");
    // Here laststatus takes the whole status, not just a result line as on the other routes, since
    // an error may stand in any of its lines.
    laststatus = status.join(QStringLiteral("\r\n"));
    addlog(laststatus);
}

// Reached after a route has run or when packing fails. The earlier refusals in Sendemail set
// laststatus only and leave this file as it was.
void tzyEmailData::finishsend(const QStringList &status)
{
    savelisttofile(status, getlocalfolder() + QStringLiteral("lastemail.txt"));
}

// EmailSent says that a route was tried, not that it worked; the outcome is in LastEmailSentOK.
// Every early return leaves EmailSent false and an "Error:" text in laststatus.
void tzyEmailData::Sendemail(QObject *sender, const QString &frommail, const QString &ccemail,
                             const QStringList *attachlist)
{
    EmailSent = false;
    if (MissingTemplate) {
        addlog(QStringLiteral("Missing template "));
        // Cleared here, so a missing template stops one send only and not the mails after it.
        MissingTemplate = false;
        laststatus = QStringLiteral("Error: Missing template ") + basehtmlname;
        return;
    }
    // If a template has already loaded the laboratory's data this is skipped, and Emailconfigured
    // fetches the mail settings under its own flag.
    if (!labdataloaded) {
        addlog(QStringLiteral("Load email config"));
        LoadEmailConfig();
        addlog(QStringLiteral("Find email settings"));
        FindEmailSettings();
    }

    // The caller's addresses stand in for the laboratory's during this call only.
    struct restore {
        // The owner is a reference but the two addresses are copies, taken before the changes
        // below. The destructor puts them back on every way out, early returns and exceptions
        // included, so kept must stay above the first change.
        tzyEmailData &owner;
        QString email, ccemail;
        ~restore()
        {
            owner.Labemail = email;
            owner.Labccemail = ccemail;
        }
    } const kept{*this, Labemail, Labccemail};
    if (!frommail.isEmpty()) {
        addlog(QStringLiteral("Sent from ") + frommail);
        Labemail = frommail;
    }
    // A cc equal to the recipient is ignored, which leaves the laboratory's own cc address in
    // force.
    if (!ccemail.isEmpty() && ccemail.compare(fSendto, Qt::CaseInsensitive) != 0)
        Labccemail = ccemail;

    const bool configured = Emailconfigured();
    addlog(QStringLiteral("Email configured :") + truefalse(configured) + QStringLiteral(" labemail:") +
           Labemail);
    if (!configured || Labemail.isEmpty()) {
        laststatus = configured ? QStringLiteral("Error: no sender address for the email")
                                : QStringLiteral("Error: email is not configured");
        return;
    }

    QStringList status;
    QString attachment;
    QStringList notattached;
    if (!packattachments(attachlist, attachment, status, notattached)) {
        laststatus = status.join(QStringLiteral("\r\n"));
        finishsend(status);
        return;
    }
    const QString ccaddress = Labccemail;
    const emailsettingsdefn &e = commondata.Emailsettings;
    addlog(QStringLiteral("WS=") + truefalse(e.emailviaws));
    EmailSent = true;
    if (e.emailviaws)
        sendviaws(sender, attachment, ccaddress, status);
    else if (e.emailviamapi)
        sendviamapi(attachment, status);
    else
        sendviasmtp(attachment, ccaddress, status);
    // Said after the route's own lines, which a route may start afresh.
    status << notattached;
    finishsend(status);
}

void tzyEmailData::Sendattachment(QObject *sender, const QString &pSubject, const QStringList *pSendto,
                                  const QStringList *pCCto, const QStringList * /*pBCCto*/,
                                  const QString &from, const QStringList *pbodylist,
                                  const QStringList *pattachlist)
{
    // A null list counts as empty, and blank lines are dropped: "a", " " and "b" give "a;b".
    const auto joined = [](const QStringList *list) {
        QStringList addresses;
        if (list) {
            for (const QString &line : *list) {
                if (!line.trimmed().isEmpty())
                    addresses << line.trimmed();
            }
        }
        return addresses.join(QLatin1Char(';'));
    };
    // The body is passed without breaks, so the caller's lines must already be HTML.
    addbody(pbodylist ? *pbodylist : QStringList(), false);
    setemail(pSubject, joined(pSendto));
    Sendemail(sender, from, joined(pCCto), pattachlist);
}

// An empty laststatus also counts as sent, so the answer means something only after Sendemail.
bool tzyEmailData::LastEmailSentOK() const
{
    return !haserror(laststatus);
}

// ---- Logs
// --------------------------------------------------------------------------------------------------

void tzyEmailData::addlog(const QString &s)
{
    // The same entry goes to two lists. The server's line also carries the address and process id,
    // which tell writers apart in a common file.
    const QString stamp = userdatetimetext(platform::clock().now());
    loglist << stamp + QLatin1Char(' ') + s;
    const QChar tab = QLatin1Char('\t');
    Serverloglist << stamp + tab + ServerIP + tab + ServerProcessID + tab + s;
}

// The server's lines are written on every call, the plain ones only when a name is given. Both
// lists are emptied at the end, so with an empty name the plain lines are dropped.
void tzyEmailData::savelog(const QString &logname)
{
    if (!logname.isEmpty())
        appendlisttofile(loglist, logname);
    if (!Serverloglist.isEmpty()) {
        QDir().mkpath(QFileInfo(ServerLogname).absolutePath());
        appendlisttofile(Serverloglist, ServerLogname);
    }
    loglist.clear();
    Serverloglist.clear();
}
