#pragma once
// Print layouts: one layout item at a time, decoded from its item line and drawn on a canvas (the
// printer's, a PDF page's or a page picture's that is saved as a JPEG file), with the printer's
// settings saved while a layout exists and put back when it is freed.
//
// The item line: 17 fields separated by ":" (a field holding ":" in double quotes):
// kind, field, preview, x, y, end x, end y (percent of the page), font, size code, bold, italic,
// underline, colour, repeating, justification, word wrap, angle.

#include "printdesigner/printerutilities.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;
class QWidget;

// Cross positions for the frame shape, hundredths of a millimetre.
struct shapedrawdata {
    int rcrossx = 0;
    int rcrossy = 0;
    int rsegwidth = 0;
    int rdropy = 0;
    int rcrossfarx = 0;
    int rsegwid = 0;
    int rcrossinsx = 0;
    int lcrossx = 0;
    int lcrossy = 0;
    int lsegwidth = 0;
    int ldropy = 0;
    int lcrossfarx = 0;
    int lsegwid = 0;
    int lcrossinsx = 0;

    void reset()
    {
        rcrossx = rcrossy = rcrossinsx = 0;
        lcrossx = lcrossy = lcrossinsx = 0;
    }
};

// Page geometry, fonts and scales of a layout.
class tlayoutbasicdefn
{
public:
    QString standardfont;
    QString fixedfont;
    QString barcodefont;
    QString printer; // part of the name of the printer the layout asks for
    QString papername;
    QString copies;
    bool askforprinter = false;
    int standardcolour = 0; // 0x00BBGGRR
    int width = 0;          // page size in device units
    int height = 0;
    double printercorr = 1.0;
    double localshapeskale = 0; // from layouts.ini; 0 counts as 1
    double shapeskale = 0.05;   // device units per millimetre; 0 counts as 2.0
    int fontscale = 0; // pens are this many times wider on a page of higher resolution; 0 counts as 1
    shapedrawdata sd;
    int dbl = 0;
    double pricedrop = 2.0;
    QString thislayoutname;
};

struct Saveprinterdefn {
    QFont font;
    int copies = 1;
    QString papername;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QString selectedprintername;
    bool ReqAskforPrinter = false;

    // Copies, font, orientation and printer name from the program's printer.
    void fromprinter();
};

struct jpegdatadefn {
    std::unique_ptr<QImage> Jpeg; // the page picture; null when there is none
    QFont font;                   // the picture's canvas font, enlarged for the printer's resolution
    int dpi = 96;                 // the resolution the picture is drawn at (the printer's)
};

struct pdfsettingsdefn {
    unsigned char pdforientation = 0;
};

// The program-wide order-print settings.
struct saveorderprintdefn {
    Saveprinterdefn savedsettings;
    bool printerasked = false;
    bool ReqPDF = false;
    bool ignoreimage = false;
    QString PDFfilename;
    int beforeprinterindex = 0;
    bool ReqAskforPrinter = false;
    int sleepbetweenpages = 0;
    bool forcecopiesset = false;
    int forcecopies = 0;

    void clear();
    void clearPDF();
    void clearprinterasked() { printerasked = false; }
    void copysaved(const Saveprinterdefn &from);
};
extern saveorderprintdefn saveorderprintdata;

// The platform's print dialog: shown by selectprinter with the owner and parent window given. The
// library has none; the program fills it.
using tprintdialoghook = std::function<void(QPrinter &printer, QObject *sender, QWidget *wnd)>;
void setprintdialoghook(tprintdialoghook hook);

// Where layout files keep their pictures: the files folder's "layout_files" (replaceable for tests).
void setlayoutfilesfolder(const QString &folder); // empty: back to the files folder's
QString layoutfilesfolder();

// Needs the application object: making one reads the program's printer.
class tlayoutdefn
{
public:
    tlayoutdefn();
    ~tlayoutdefn();
    tlayoutdefn(const tlayoutdefn &) = delete;
    tlayoutdefn &operator=(const tlayoutdefn &) = delete;

    // The item.
    QChar lttype = QLatin1Char('2');
    QString lyfield;
    QString lypreview;
    double lyx = 0;
    double lyy = 0;
    double lyendx = 0;
    double lyendy = 0;
    QString lyfont;
    int lyangle = 0;
    int lysize = 0;
    bool lyrepeatingfield = false;
    bool lybold = false;
    bool lyitalic = false;
    bool lyunderline = false;
    bool lybarcode = false;
    bool lywordwrap = false;
    int lycolour = 0;
    int lyjust = 0;
    bool lydrawn = false;

    tlayoutbasicdefn layoutdefaults;
    Saveprinterdefn Saveprinter;
    jpegdatadefn jpegdata;
    pdfsettingsdefn pdfsettings;
    int partcalcstart = 0;
    int partcalcend = 0;
    bool discovermode = false;
    QRect discoverrect{QPoint(0, 0), QPoint(0, 0)}; // left, top, right, bottom as set
    QStringList discoverlist;
    int discoverx = 0;
    int discovery = 0;
    QString textdrawn;
    QStringList textdrawnlist;
    bool csvmode = false;
    bool discardimage = false;
    tpaperlist papersizes;
    bool printersettingssaved = false;
    QStringList errorloglist;

    void clear();
    void lycopy(const tlayoutdefn &copyfrom);
    QString decodelytype(const QString &current = QString()) const;
    void layoutdecode(const QString &line);
    QString layoutencode() const;
    bool calcfield() const;
    bool partcalcfield();
    bool iscalcfield();
    void draw(QPainter &c);
    void setdiscoverrect(int ax, int ay, int bx, int by, int aangle);
    void writebarcode();

    void readlocal(const QString &layoutname);
    void savelocal(const QString &layoutname);

    void saveprintersettings();
    void restoreprintersettings();
    void getprintersettings(QString &Papersizestr);
    void setprintersettings(const QString &Papersizestr);
    int getcurrentprinterindex() const;
    bool setprinterindex(int x);
    void selectprinter(QObject *sender, QWidget *wnd);

    void setforpdf();
    void setforpdfstandard();
    void setforpdflargerpage();
    void setforpdfstandardlandscape();
    void setforpdflargerpagelandscape();

    void setasjpeg();
    // Saves the page picture as a JPEG file through a temporary beside it (never a half-written
    // file under the name) and forgets it; false when there is none or it cannot be written.
    bool saveasjpeg(const QString &ajpegname);

private:
    void drawtext(QPainter &c, int x, int y, int endx);
    void drawshape(QPainter &c, int x, int y);
    void drawimage(QPainter &c, int x, int y, int endx, int endy);
    void textoutangle(QPainter &c, int x, int y, const QString &text);
    void setpdf(int width, int height, int fontscale);
};

// Unit start-up: fills saveorderprintdata from a layout's saved printer settings and installs the order
// engine's order printer (orderprinter.h). The program calls it once after making its application
// object; finalization releases the record's texts.
void initlayoutunit();
void finalizelayoutunit();

// The path of layouts.ini in the local data folder.
QString layoutsinipath();
