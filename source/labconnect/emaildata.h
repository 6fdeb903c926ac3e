#pragma once
// Mail sent through the laboratory product's web service: the service delivers it, so the program
// needs no mail server of its own. With an attachment the file is first uploaded into the service's
// user-file area and the mail names it. No operation throws; failures are negative results.

#include <QObject>
#include <QString>
#include <QStringList>

class QVLEmaildatadefn
{
public:
    QVLEmaildatadefn();

    QString WSName;
    QString WSuser;
    QString WSPassword; // never logged
    QObject *Caller = nullptr;
    QString Subject;
    QString Sendto;
    QString ccto;
    QStringList bodylist;
    QStringList resultlist;
    QString lastmessage;
    QString emailerrormessage;

    void clear();
    bool OKtoemail() const;
    // The service address and account from the laboratory settings table.
    void findwsdetails();

    // 0 accepted, -1 no account (nothing sent), -3 an exception (its message in lastmessage),
    // -4 the upload refused, -6 the mail refused. emaillist: addresses separated by ";" or ",".
    int sendattachment(const QString &attachmentfile, const QString &subjectstr, const QString &fromaddress,
                       const QString &emaillist, const QStringList *pbodylist = nullptr);
    // The plain form: -1 when the call went through, -2 after an exception.
    int sendemail(QObject *acaller, const QString &subjectstr, const QString &emailtostr,
                  const QString &emailccstr, const QStringList &pbodylist);
    int sendemail(QObject *acaller);
};

// Fields of the requests, shared with the download notice.
// Today's date as DDMMYY from the program's clock.
QString servicedatestr();
// Body lines joined by "<br>", as 8-bit text in Base64 without "=" padding.
QString servicebody64(const QStringList &lines);
