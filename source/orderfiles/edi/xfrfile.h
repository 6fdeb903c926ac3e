#pragma once
// The XFR order file: the laboratory's fixed-width order file, every line starting with the six
// characters of the order number and a record letter. The current order of the engine is turned into
// an edidefn (header, two eyes, frame), its codes translated into the laboratory's own through the
// code mapping or the combination file, and written in Windows-1252 with CR LF line ends, "." as the
// decimal mark whatever the locale; a copy is kept under the extension ".savedxfr".
//
// The writer only reads the engine: the order, its shape and its trace stay as they were, so a second
// call gives the same file.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <array>

class tQVLDatadefn;

struct ediextdefn {
    QString extra; // item code
    QChar chgtype; // "C" coating, "T" tint or UV, "G" polish
    QString descrip;
};

struct edirxdefn {
    QString lenscode;
    QString lensdescrip;
    int orddia = 0; // mm
    int sph = 0, cyl = 0, axis = 0;
    int prism1 = 0, prism2 = 0; // horizontal, vertical
    int add = 0;
    int distpd = 0;
    int ordvdec = 0;
    int seght = 0;
    int segins = 0;
    QChar seghtdir;
    std::array<ediextdefn, 5> extras;
    QChar centresmode;
    QChar psmdir1, psmdir2; // I, O, U, D or blank
    int ellh = 0;           // never filled: ELLH= is never written
    int basecurve = 0, edgesubs = 0, centsubs = 0, ocht = 0;
    QString LongerDesc;
    QChar MaterialCode, LensForm;
    int RefIndex = 0;
    int InputHt = 0;
};

struct edidefn {
    QString cusno;
    QString ordno;
    QString refer;
    QString specins;
    QString Comment;
    QChar ordtype;
    edirxdefn rightedi, leftedi;
    QString frame, framedescrip, frame_case;
    int eyesize = 0, dbl = 0, depth = 0;
    int shapea = 0;
    int framepd = 0;
    int dblint = 0;
    QChar shf;
    QChar colourid;
    QString colstr, coldesc;
    QString frmtype;
    bool polishededges = false;
    QString Sourcecodestr;
    QByteArray remoteedgestr; // the trace records for edging at the laboratory, byte for byte
    QString remotebevelstr;
    QStringList additionallist;
};

// A laboratory name that holds the word (letter case ignored; "Seiko UK" holds SEIKO, "Asda" holds
// no DA).
bool labnamehasword(const QString &labname, const QString &word);

// Writes the engine's current order as an XFR file. edifilename gives the folder and extension and
// receives the name written; errormessage is empty on success, else it says how far the writer got.
// True when the file exists afterwards.
bool makexfrfile(const QString &ordno, QString &edifilename, tQVLDatadefn &engine,
                 const QString &combifilename, QString &errormessage, const QString &versionstr);
