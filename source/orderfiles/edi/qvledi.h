#pragma once
// The EDI file maker: names the order's EDI file by the laboratory's settings, has the XFR writer fill
// it, copies or mails it onwards, and writes the wholesale order files (CSE, MAX, Lucas, CZV, OPC) of
// the engine's wholesale list. Every operation works on the program-wide engine's current order and
// leaves that order as it was.
//
// Files go out in Windows-1252 with CR LF line ends and "." as the decimal mark whatever the locale,
// each written whole through the atomic save. The engine creates one maker in its init through the
// maker that installediobjmaker (below) installs.

#include <QString>
#include <QStringList>

#include <functional>

class tQVLDatadefn;
class usersessiondefn;

class TEDIobj
{
public:
    TEDIobj();

    QString edifilename;  // full name of the EDI file, set by GetEDIFilename
    QString errormessage; // error text of the last EDI file; empty means success
    QString aversionstr;  // version text for the S record
    int Usefileformat = -1;
    bool MakeLocalfile = false; // the order goes to a second supplier (set by each GetEDIFilename)

    // Asks for the account of a CSE file when the order has none: true with a non-blank answer, false
    // when the user cancels. The default asks in the program's input dialog.
    using taccountprompt = std::function<bool(QString &account)>;
    taccountprompt accountprompt;

    void init();
    void done() {}

    // The EDI file's full name for a format (-1: the laboratory's), also kept in edifilename.
    QString GetEDIFilename(int aEDIFileFormat);
    // Writes the order's EDI file and sends it to the laboratory's other folders and addresses. True
    // when the file was written and every copy and mail went out; errormessage says what failed.
    bool makeedifile(const QString &ordno, const QString &enteredyymmdd, usersessiondefn &usersessiondata);

    // Wholesale files; each gives true when its file was written (filename receives the name).
    bool makecsefile(const QString &ordno, const QString &enteredyymmdd, usersessiondefn &usersessiondata,
                     bool fullmode, QString &filename, const QStringList *apriceslist = nullptr);
    bool makemaxfile(const QString &ordno, const QString &enteredyymmdd, usersessiondefn &usersessiondata,
                     bool fullmode, QString &filename);
    bool makelucasfile(const QString &ordno, const QString &enteredyymmdd, usersessiondefn &usersessiondata,
                       bool fullmode, QString &filename);
    bool makeczvwholesalefile(const QString &ordno, const QString &enteredyymmdd,
                              usersessiondefn &usersessiondata, bool fullmode, QString &csefilename);
    bool makeopcfile(const QString &ordno, const QString &enteredyymmdd, const QString &cusno,
                     usersessiondefn &usersessiondata, bool fullmode, QString &filename);
    // Two order routes no laboratory defines a file for yet: the first writes nothing and gives false,
    // the second writes nothing and gives true; neither changes its arguments.
    bool makevisionwebfile(const QString &ordno, const QString &enteredyymmdd,
                           usersessiondefn &usersessiondata, bool fullmode, QString &filename);
    bool makedirectedifile(QStringList &urllist, usersessiondefn &labusersessiondata,
                           QStringList &edifilenames);
    // The bulk sales-order XML of the wholesale list.
    bool makeRhein_Bulkfile(const QString &ordno, const QString &edifilename, const QString &enteredyymmdd,
                            QString &errormessage, bool aMakeSave);

private:
    // The order number of the record counter recno.txt (account + four digits), one more each call.
    QString nextrecordnumber(tQVLDatadefn &engine, const usersessiondefn &usersessiondata, int &number);
};

// The extension (with its dot) that GetEDIFilename gives a format; the laboratory name and user name
// pick the variants of formats 4, 5, 6 and 7.
QString ediextension(int format, const QString &labname, const QString &username);

// Installs the maker with which the order engine creates its ediobj (also done when this unit starts).
void installediobjmaker();
