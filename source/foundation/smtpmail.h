#pragma once
// Mail straight to an SMTP server over libcurl (plain, or with TLS), writing a step-by-step log into
// the caller's list, and mail handed to the desktop's mail client (xdg-email), which shows its own
// compose window.
//
// Sending blocks the calling thread for the whole connection (the transfer pump keeps the window
// alive). Certificate checks stay on. The password never reaches the log. The routines never throw;
// the SMTP ones answer true exactly when the server accepted the message, and otherwise leave why in
// lasterrortext (fileroutines.h): "no mail server set", the connection's failure or the server's reply.

#include <QString>
#include <QStringList>

#include <functional>

// An SMTP account.
struct SMTPDefn {
    QString Hostname;
    QString Username;
    QString Password;
    int Port = 25;
    // 0 no TLS; 1 the connection starts encrypted; 2 TLS required (the server must offer it);
    // 3 TLS used when the server offers it.
    int TLS = 0;
    // 1: TLS 1.2 only; any other value: TLS 1.0 to 1.2.
    int SSLV = 0;

    void clear();
};

// A message before it is rendered: what addaddresses and the routines fill in.
struct tmailmessage {
    QString fromaddress;
    QString fromname;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString bodytype = QStringLiteral("text/plain");
    QString body;
    struct attachment {
        QString path;
        QString mimetype; // empty: application/octet-stream
    };
    QList<attachment> attachments;

    // The whole message as it goes to the server (CR LF lines, MIME multipart/mixed). Blind copies
    // are not written into the headers.
    QByteArray render() const;
    // Every recipient's address (to, cc, bcc) without display names.
    QStringList envelopeaddresses() const;
};

// A list of addresses separated by ";": "!"-prefixed ones (the "!" removed) become blind copies,
// the others copies.
void addmailccbcc(const QString &addresslist, tmailmessage &message);

// "john.smith@host" gives "John.smith (Program)": the part before the first "@" with its words
// capitalised and, in brackets, the name of the running program (or the service it stands for).
QString maildisplayname(const QString &address);
// The same with the program's file name given (for tests).
QString maildisplayname(const QString &address, const QString &exename);

// A reply line of the server as the session log keeps it: UTF-8 (a bad byte read as a replacement
// character), every control character (line breaks included) a blank, trimmed. A reply is the
// server's text: it must not make lines of its own in the log.
QString smtpreplyline(const char *data, qsizetype size);

// server: a host name, optionally ":" and a port (25 when none). attachments: paths separated by
// "|"; missing files are left out. The log list is cleared first.
bool sendsmtpmail(QStringList &log, const QString &server, const QString &fromaddress,
                  const QString &recipients, const QString &cclist, const QString &subject,
                  const QString &attachments, const QStringList &body, bool deleteattachments,
                  const QString &sendername);

// The account's host, port, TLS mode and versions; with TLS the client logs in first. attachments:
// one path, or paths one per line.
bool sendsmtpmailtls(QStringList &log, const SMTPDefn &account, const QString &fromaddress,
                     bool deleteattachments, const QStringList &body, const QString &attachments,
                     const QString &subject, const QString &cclist, const QString &recipients);

// One text as a plain mail; the log is discarded.
bool sendsimplemail(const QString &subject, const QString &text, const QString &server,
                    const QString &fromaddress, const QString &recipients, const QString &cclist);

// An order file (name=value lines) attached to a mail whose subject is USER ": " refer; the names
// listed in omitfile are left out of the body. With attachonly the body holds only the first line.
bool mailorderfile(const QString &omitfile, const QString &orderfile, const QString &server,
                   const QString &fromaddress, const QString &recipients, const QString &cclist,
                   bool attachonly);

// The desktop's compose window with the message filled in. 0 when the mail client took it, -1
// when it could not be started, else its exit code; a non-zero result also goes to the mail error
// handler as "Error sending mail (<code>).".
int sendmapimail(const QString &subject, const QString &body, const QString &attachment,
                 const QString &sendername, const QString &senderaddress, const QString &recipientname,
                 const QString &recipientaddress, const QString &unused = QString());
int mapisendmail(const QByteArray &subject, const QByteArray &body, const QByteArray &attachment,
                 const QByteArray &sendername, const QByteArray &senderaddress,
                 const QByteArray &recipientname, const QByteArray &recipientaddress,
                 const QByteArray &unused = QByteArray());

// The program that sendmapimail starts; "xdg-email" unless set (tests). Empty restores it.
void setmailclientprogram(const QString &program);
// Where sendmapimail's error goes; the window layer shows it as an error dialog. Without a handler
// it goes to the log.
using tmailerrorhandler = std::function<void(const QString &text)>;
void setmailerrorhandler(tmailerrorhandler handler);

// A file of trusted certificates (PEM) for the mail server's certificate, for servers signed by a
// private authority; empty means the system's store.
void setmailcafile(const QString &path);
