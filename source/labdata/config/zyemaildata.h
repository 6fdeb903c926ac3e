#pragma once
// The laboratory's HTML mails (order confirmations, statements, reports): a body built from a
// per-language template of the "layout_files" folder with its placeholders filled, sent by the route
// the laboratory settings choose: the laboratory web service, the desktop mail client or SMTP.
//
// Template syntax: "{name}" stands for a value wherever it occurs, case ignored. The fixed names cover
// the current customer, the laboratory, the user and the report date; every "name=value" line of the
// caller's data adds its own. The lines strictly between the last line holding "Start repeat" and the
// last holding "End repeat" are repeated once per item of the "|"-separated values of their first
// placeholder. Values are HTML-escaped on the way into the body.
//
// Every send leaves its status lines in laststatus and in "lastemail.txt" of the local data folder; a
// failure always carries "Error:" there. Log lines wait in memory until savelog/appendlog: the send
// log goes to the caller's file, the server log to "<files>/logs/DDEmails.log". No password reaches a
// log or a status line.

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// What lvtobody takes of a list view: its columns and its rows. A column of width 0 is hidden.
struct tmaillistview {
    struct column {
        QString caption;
        int width = 0;
    };
    struct item {
        QString caption;      // the first column
        QStringList subitems; // the following columns
    };
    QList<column> columns;
    QList<item> items;
};

class tzyEmailData
{
public:
    tzyEmailData();

    bool labdataloaded = false;
    QStringList basehtmllist;
    QString basehtmlname;
    QString loadedtemplatename;
    int startrepeatlineno = -1;
    int endrepeatlineno = -1;
    QString Labname, LabAddress1, LabAddress2, LabTown, LabPostcode, Labtelephone, Labemail, Labccemail;
    QString SubjectReference;
    QString fsubject, fSendto;
    QStringList outlist;
    QStringList sourcedatalist;
    bool EmailSettingsfound = false;
    QString laststatus;
    QStringList Serverloglist, loglist;
    bool EmailSent = false;
    bool ZipAttachments = false;
    QString ZipAttachmentname; // empty: a name made beside the first attachment
    bool MissingTemplate = false;
    QString ServerLogname, ServerIP, ServerProcessID;

    // Builds outlist from the template (its language variant when there is one) and the data lines.
    void processtemplate(const QString &templatename, const QStringList &pdatalist, const QString &langcode);
    void findrepeatsection();
    void applytranslation(QString &s);
    void applyrepeattranslation(QString &s, int lineptr, bool &datafound);
    QString applylangtotemplatename(const QString &aname, const QString &alang) const;
    QString findsubject(const QString &acode, const QString &alang, const QString &defval) const;

    void clearbody();
    void addbody(const QStringList &pBodylist, bool withbreaks);
    void appendbody(const QStringList &pBodylist, bool withbreaks);
    // A table of delimited lines (the first line gives the headings and the delimiter).
    void addbodytable(const QStringList &pBodylist);
    // A heading and the visible columns of a list view as a table.
    void lvtobody(const tmaillistview &alv, const QString &atitle);
    void EnsureinHTML();
    void setemail(const QString &pSubject, const QString &pSendto);

    void LoadEmailConfig();
    void FindEmailSettings();
    bool Emailconfigured();
    bool OKtoemail() { return Emailconfigured(); }

    // Sends outlist to fSendto. attachlist may be null.
    void Sendemail(QObject *sender, const QString &frommail, const QString &ccemail,
                   const QStringList *attachlist);
    // Addresses are given one per line; blind copies are accepted and not sent.
    void Sendattachment(QObject *sender, const QString &pSubject, const QStringList *pSendto,
                        const QStringList *pCCto, const QStringList *pBCCto, const QString &from,
                        const QStringList *pbodylist, const QStringList *pattachlist);
    bool LastEmailSentOK() const;

    void addlog(const QString &s);
    void savelog(const QString &logname);
    void appendlog(const QString &logname) { savelog(logname); }

private:
    void addbodytable(const QStringList &pBodylist, QChar delimiter);
    QString dataitem(const QString &name, bool *found) const;
    // The attachment text to send; false (status set) when the archive could not be made.
    // notattached: a status line for each file left out of the archive (missing or unreadable).
    bool packattachments(const QStringList *attachlist, QString &attachment, QStringList &status,
                         QStringList &notattached);
    void sendviaws(QObject *sender, const QString &attachment, const QString &ccaddress, QStringList &status);
    void sendviamapi(const QString &attachment, QStringList &status);
    void sendviasmtp(const QString &attachment, const QString &ccaddress, QStringList &status);
    void finishsend(const QStringList &status);
};
