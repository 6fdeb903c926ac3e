/*
 * Holds one item of a printed order layout at a time, reads it from or writes it to a delimited
 * line, and draws it through a QPainter. layoutdecode fills the item; draw scales its percentage
 * positions to the page size in layoutdefaults and passes it on as a line, box, text, lens shape
 * or image. In csvmode drawtext only collects texts, and in discovermode it records rectangles
 * instead of painting. Every layout object saves the shared program printer's settings when built
 * and puts them back when destroyed. The PDF and JPEG routines prepare other page targets, with
 * setasjpeg needed before saveasjpeg.
 */
#include "orderfiles/layouts/layoutmanu.h"
#include "orderfiles/layouts/orderprinter.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "foundation/ui/listviews.h"
#include "platform/inifile.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QScreen>

#include <climits>
#include <cmath>
#include <cstdlib>

// Shared by the whole program: initlayoutunit fills it from the printer and finalizelayoutunit
// empties it again.
saveorderprintdefn saveorderprintdata;

namespace
{

// The number of fields in a stored item line. layoutencode and layoutdecode must agree on both the
// count and the order; a new field belongs at the end, because shorter stored lines are padded
// with empty fields when read.
constexpr int itemfields = 17;
const QChar itemdelimiter = QLatin1Char(':');

tprintdialoghook &printdialoghook()
{
    // A function-local static is built on first use, so the hook can be set whatever order the
    // program's globals are initialised in.
    static tprintdialoghook hook;
    return hook;
}

QString &layoutfilesoverride()
{
    static QString folder;
    return folder;
}

// Page positions far beyond any page are held here, so that sums of positions and sizes stay in range.
constexpr int farthest = 100000000;

// To the nearest whole number, halves to even, held within the farthest page position.
int whole(double v)
{
    // NaN would pass through the clamp, and casting it to int is undefined, so NaN and infinities
    // become 0.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::nearbyint(v), double(-farthest), double(farthest)));
}

// Products of device sizes stay inside int.
int clampint(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Colours are stored as one integer with red in the lowest byte, then green, then blue: 255 is
// pure red and 65280 pure green. fromcolour packs them the same way, so the two must change
// together.
QColor tocolour(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int fromcolour(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

bool flag(const QString &field)
{
    // Only a leading "1" counts as true, so the empty fields added to a short line read as false.
    return field.startsWith(QLatin1Char('1'));
}

// A text field as the line reader gives it back: a field holding ":" is quoted (by adddelimfield),
// and a double quote inside it would end the quoting early, so it becomes a single quote; a field
// that starts with a double quote is quoted too, or the reader would take the rest of the line into it.
QString storablefield(const QString &field)
{
    if (field.contains(QLatin1Char(':'))) {
        // This change is lossy: a field holding both a colon and double quotes comes back with
        // single quotes after a save and a load.
        QString f = field;
        f.replace(QLatin1Char('"'), QLatin1Char('\''));
        return f;
    }
    if (field.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + field + QLatin1Char('"');
    return field;
}

QString flagtext(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

int penwidth(const QPainter &c)
{
    return c.pen().width();
}

// Negative widths are raised to 0, and Qt draws a pen of width 0 as a line one device pixel wide,
// so a very thin line still shows.
void setpenwidth(QPainter &c, int width)
{
    QPen pen = c.pen();
    pen.setWidth(std::max(0, width));
    c.setPen(pen);
}

void setpencolour(QPainter &c, int colour)
{
    QPen pen = c.pen();
    pen.setColor(tocolour(colour));
    c.setPen(pen);
}

int screenpixelsperinch()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return std::max(1, whole(screen->logicalDotsPerInchX()));
    // Without a screen there is no density to ask for, so 96 stands in and setasjpeg still has a
    // divisor above zero.
    return 96;
}

} // namespace

// ---- Settings records ------------------------------------------------------------------------------------

void Saveprinterdefn::fromprinter()
{
    // Reads the live printer without touching the paper name, which keeps its earlier value. The
    // copy count is taken as it comes, while saveprintersettings raises it to at least 1.
    tprinterobj &printer = programprinter();
    copies = printer.copies();
    font = printer.canvasfont();
    orientation = printer.orientation();
    selectedprintername = printer.printername();
}

void saveorderprintdefn::clear()
{
    *this = saveorderprintdefn();
    // Set after the reset to defaults, so a cleared record holds 0 copies until copysaved brings
    // in a real count.
    savedsettings.copies = 0;
}

void saveorderprintdefn::clearPDF()
{
    PDFfilename.clear();
    ReqPDF = false;
}

// Takes over font, copies and paper only; orientation and printer name in savedsettings stay as
// they were.
void saveorderprintdefn::copysaved(const Saveprinterdefn &from)
{
    savedsettings.font = from.font;
    savedsettings.copies = from.copies;
    savedsettings.papername = from.papername;
}

void setprintdialoghook(tprintdialoghook hook)
{
    printdialoghook() = std::move(hook);
}

void setlayoutfilesfolder(const QString &folder)
{
    layoutfilesoverride() = folder;
}

// A folder set through setlayoutfilesfolder wins; setting an empty one brings back the usual place
// below the program's files folder. drawimage looks here for pictures named without a path.
QString layoutfilesfolder()
{
    if (!layoutfilesoverride().isEmpty())
        return addpathdelimiter(layoutfilesoverride());
    return getfilesfolder() + QStringLiteral("layout_files/");
}

QString layoutsinipath()
{
    return addpathdelimiter(getlocalfolder()) + QStringLiteral("layouts.ini");
}

// ---- Life ------------------------------------------------------------------------------------------------

tlayoutdefn::tlayoutdefn()
{
    // Building a layout already touches the shared printer: its settings are read here and written
    // back by the destructor. With two layouts alive at once, the one destroyed last decides what
    // the printer ends up with.
    saveprintersettings();
}

tlayoutdefn::~tlayoutdefn()
{
    jpegdata.Jpeg.reset();
    restoreprintersettings();
}

// ---- The item --------------------------------------------------------------------------------------------

void tlayoutdefn::clear()
{
    // A cleared item is an empty text item. lydrawn and the printer, picture and mode settings are
    // not part of the item and stay as they are.
    lttype = QLatin1Char('2');
    lyfield.clear();
    lypreview.clear();
    lyfont.clear();
    lyx = lyy = lyendx = lyendy = 0;
    lysize = lycolour = lyjust = 0;
    lyangle = 0;
    lybold = lyitalic = lyunderline = lywordwrap = lyrepeatingfield = lybarcode = false;
}

// Copies the item's own fields only. lydrawn, the saved printer settings and the modes stay those
// of the receiving object.
void tlayoutdefn::lycopy(const tlayoutdefn &copyfrom)
{
    lttype = copyfrom.lttype;
    lyfield = copyfrom.lyfield;
    lypreview = copyfrom.lypreview;
    lyx = copyfrom.lyx;
    lyy = copyfrom.lyy;
    lyendx = copyfrom.lyendx;
    lyendy = copyfrom.lyendy;
    lyfont = copyfrom.lyfont;
    lysize = copyfrom.lysize;
    lybold = copyfrom.lybold;
    lyunderline = copyfrom.lyunderline;
    lyitalic = copyfrom.lyitalic;
    lycolour = copyfrom.lycolour;
    lyjust = copyfrom.lyjust;
    lybarcode = copyfrom.lybarcode;
    lyrepeatingfield = copyfrom.lyrepeatingfield;
    lywordwrap = copyfrom.lywordwrap;
    lyangle = copyfrom.lyangle;
}

// An unknown type gives back the caller's current text, so a display keeps what it showed.
QString tlayoutdefn::decodelytype(const QString &current) const
{
    switch (lttype.unicode()) {
    case '0':
        return QStringLiteral("Box");
    case '1':
        return QStringLiteral("Line");
    case '2':
        return QStringLiteral("Text");
    case '3':
        return QStringLiteral("Image");
    default:
        return current;
    }
}

void tlayoutdefn::layoutdecode(const QString &line)
{
    // A rectangle left from the previous item must not be taken for this one if drawing it records
    // none.
    if (discovermode)
        discoverrect.setCoords(0, 0, 0, 0);
    QStringList f;
    strtolist(line, f, itemdelimiter);
    // Padding makes every index up to 16 valid, so short or empty lines decode to blank, zero and
    // false values instead of reading past the list.
    while (f.size() < itemfields)
        f.append(QString());
    // An empty type field becomes the null character, which draw ignores and layoutencode writes
    // back as an empty field.
    lttype = f.at(0).isEmpty() ? QChar(0) : f.at(0).at(0);
    lyfield = f.at(1);
    lypreview = f.at(2);
    lyx = strtofloatsafe(f.at(3));
    lyy = strtofloatsafe(f.at(4));
    lyendx = strtofloatsafe(f.at(5));
    lyendy = strtofloatsafe(f.at(6));
    lyfont = f.at(7);
    lysize = strtointsafe(f.at(8));
    lybold = flag(f.at(9));
    lyitalic = flag(f.at(10));
    lyunderline = flag(f.at(11));
    lycolour = strtointsafe(f.at(12));
    lyrepeatingfield = flag(f.at(13));
    lyjust = strtointsafe(f.at(14));
    lywordwrap = flag(f.at(15));
    lyangle = strtointsafe(f.at(16));
    // draw skips plain text that is already marked as drawn, so each newly decoded item has to
    // start unmarked. lybarcode is not one of the stored fields and keeps its value.
    lydrawn = false;
}

QString tlayoutdefn::layoutencode() const
{
    QString line;
    // The order here is the file format and must match the indexes in layoutdecode.
    const QString fields[itemfields] = {lttype.unicode() == 0 ? QString() : QString(lttype),
                                        lyfield,
                                        lypreview,
                                        floattostr2dp(lyx),
                                        floattostr2dp(lyy),
                                        floattostr2dp(lyendx),
                                        floattostr2dp(lyendy),
                                        lyfont,
                                        inttostrsafe(lysize),
                                        flagtext(lybold),
                                        flagtext(lyitalic),
                                        flagtext(lyunderline),
                                        inttostrsafe(lycolour),
                                        flagtext(lyrepeatingfield),
                                        inttostrsafe(lyjust),
                                        flagtext(lywordwrap),
                                        inttostrsafe(lyangle)};
    for (const QString &field : fields)
        adddelimfield(line, storablefield(field), itemdelimiter);
    return line;
}

// True when the whole field is one placeholder, such as "<SHAPE>", whose value arrives in
// lypreview.
bool tlayoutdefn::calcfield() const
{
    return lyfield.startsWith(QLatin1Char('<')) && lyfield.endsWith(QLatin1Char('>'));
}

// Finds a placeholder inside other text and keeps its 1-based ends for drawtext. In "No <AB> x"
// the start is 4 and the end 7, and 4 + 2 < 7 accepts it; at least two characters must stand
// between the brackets. A missing "<" gives a start of 0 and the answer false.
bool tlayoutdefn::partcalcfield()
{
    partcalcstart = int(lyfield.indexOf(QLatin1Char('<'))) + 1;
    partcalcend = partcalcstart > 0 ? int(lyfield.indexOf(QLatin1Char('>'))) + 1 : 0;
    return partcalcstart > 0 && partcalcstart + 2 < partcalcend;
}

bool tlayoutdefn::iscalcfield()
{
    // Both tests run before they are combined, since partcalcfield also refreshes partcalcstart
    // and partcalcend; writing them straight into one "or" would skip that whenever the first is
    // true.
    const bool whole = calcfield();
    const bool part = partcalcfield();
    return whole || part;
}

// ---- Drawing ---------------------------------------------------------------------------------------------

void tlayoutdefn::draw(QPainter &c)
{
    // Draws the current item, leaving the pen's colour and width as it found them outside csvmode.
    // Positions are percentages of the page, so one layout fits each page size.
    textdrawn.clear();
    int width = layoutdefaults.width;
    int height = layoutdefaults.height;
    QColor savedpencolour;
    int savedpenwidth = 0;
    if (csvmode) {
        // When texts are only collected the page size hardly matters, so the screen's size is used
        // if there is one, and the pen is left alone.
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            width = screen->geometry().width();
            height = screen->geometry().height();
        }
    } else {
        savedpencolour = c.pen().color();
        savedpenwidth = penwidth(c);
        setpencolour(c, lycolour);
        const int w = penwidth(c);
        // lysize above 4 is the pen width itself, and 1 to 4 are codes relative to the current
        // pen: a pen of 3 becomes 6, 1, 12 or 24. Zero or a negative size keeps the pen.
        if (lysize > 4)
            setpenwidth(c, lysize);
        else if (lysize == 1)
            setpenwidth(c, w * 2);
        else if (lysize == 2)
            setpenwidth(c, w / 2);
        else if (lysize == 3)
            setpenwidth(c, w * 4);
        else if (lysize == 4)
            setpenwidth(c, w * 8);
    }
    // For example, lyx 50 on a page 2481 wide gives 1240.5, which rounds to the even 1240.
    const int x = whole(lyx / 100 * width);
    const int y = whole(lyy / 100 * height);
    const int endx = whole(lyendx / 100 * width);
    const int endy = whole(lyendy / 100 * height);

    switch (lttype.unicode()) {
    case '1':
        if (discovermode)
            setdiscoverrect(x, y, endx, endy, lyangle);
        else
            c.drawLine(x, y, endx, endy);
        break;
    case '0':
        if (discovermode) {
            setdiscoverrect(x, y, endx, endy, lyangle);
        } else {
            QPainterPath path;
            path.moveTo(x, y);
            path.lineTo(endx, y);
            path.lineTo(endx, endy);
            path.lineTo(x, endy);
            path.closeSubpath();
            c.strokePath(path, c.pen());
        }
        break;
    case '2': {
        // Strips the two brackets. The result is used only when calcfield confirms that they are
        // there.
        const QString name = lyfield.mid(1, lyfield.size() - 2);
        if (calcfield() && name.compare(QLatin1String("SHAPE"), Qt::CaseInsensitive) == 0) {
            drawshape(c, x, y);
        } else if (lybarcode) {
            // A fixed text has no preview and stands for itself, while a placeholder without a
            // value gives an empty text, so its name in brackets is not reported.
            textdrawn = lypreview.isEmpty() && !iscalcfield() ? lyfield : lypreview;
            writebarcode();
        } else if (!lydrawn) {
            drawtext(c, x, y, endx);
        }
        break;
    }
    case '3':
        drawimage(c, x, y, endx, endy);
        break;
    default:
        break;
    }
    if (!csvmode) {
        QPen pen = c.pen();
        pen.setColor(savedpencolour);
        pen.setWidth(savedpenwidth);
        c.setPen(pen);
    }
    // Marks the item for every type, but only the plain text branch looks at it: a second draw
    // without a new decode repeats lines, boxes, shapes and images, yet not texts.
    lydrawn = true;
}

// Takes the top left corner of the text, whereas Qt positions text by its baseline; hence the
// font's ascent is added. Angles outside 0 to 360 are drawn as level text.
void tlayoutdefn::textoutangle(QPainter &c, int x, int y, const QString &text)
{
    int angle = lyangle;
    if (angle < 0 || angle > 360)
        angle = 0;
    const QFontMetrics fm(c.font(), c.device());
    if (angle == 0) {
        c.drawText(QPoint(x, y + fm.ascent()), text);
        return;
    }
    c.save();
    QFont f = c.font();
    f.setWeight(f.bold() ? QFont::Bold : QFont::Normal);
    c.setFont(f);
    c.setBrush(Qt::NoBrush);
    // The origin moves to the text's corner before turning, so the text swings around its own
    // start and not around the corner of the page. save and restore keep the turn from reaching
    // later items.
    c.translate(x, y);
    c.rotate(-angle); // counter-clockwise on the page
    c.drawText(QPoint(0, fm.ascent()), text);
    c.restore();
}

// Chooses font and size, builds the final text, records it, then places it. The text is recorded
// before the csvmode exit, so collecting and painting give the same strings. drawimage also comes
// here when a picture can't be shown.
void tlayoutdefn::drawtext(QPainter &c, int x, int y, int endx)
{
    const QFont savedfont = c.font();
    const QColor savedpencolour = c.pen().color();
    bool barcode = false;
    bool code128 = false;
    if (!csvmode) {
        QFont f = c.font();
        if (!lyfont.isEmpty()) {
            QString fontname = lyfont;
            if (lyfont.compare(QLatin1String("Fixed"), Qt::CaseInsensitive) == 0) {
                fontname = layoutdefaults.fixedfont;
            } else if (lyfont.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0) {
                fontname = layoutdefaults.standardfont;
            } else if (lyfont.compare(QLatin1String("Barcode"), Qt::CaseInsensitive) == 0) {
                fontname = layoutdefaults.barcodefont;
                barcode = true;
                code128 = fontname.contains(QLatin1String("128"));
            }
            // The prefix names a barcode font directly: "SBF_Code128" gives the family "Code128"
            // and, because of the "128", the Code 128 encoding. "SF_" names an ordinary font in
            // the same way.
            if (lyfont.contains(QLatin1String("SBF_"), Qt::CaseInsensitive)) {
                fontname = lyfont.mid(4);
                barcode = true;
                code128 = fontname.contains(QLatin1String("128"));
            } else if (lyfont.contains(QLatin1String("SF_"), Qt::CaseInsensitive)) {
                fontname = lyfont.mid(3);
            }
            f.setFamily(fontname);
        }
        // The size codes are steps from the painter's font: from 10 points, codes 1 to 4 give 12,
        // 8, 14 and 18, while 0 and -1 keep 10. A font sized in pixels reports no point size, so
        // 10 is assumed.
        int size = f.pointSize() > 0 ? f.pointSize() : 10;
        if (lysize > 4 || lysize < -1)
            size = lysize;
        else if (lysize == 1)
            size += 2;
        else if (lysize == 2)
            size -= 2;
        else if (lysize == 3)
            size += 4;
        else if (lysize == 4)
            size += 8;
        // Points are points on every device (Qt turns them into the device's pixels), so the page's
        // scale, which widens pens, leaves text sizes alone.
        // A negative size is a size of the character cell: the same number of points is near enough.
        // Qt takes no size below one point.
        f.setPointSize(static_cast<int>(std::clamp<long long>(std::llabs(size), 1, 4000)));
        if (lycolour != 0)
            setpencolour(c, lycolour);
        else
            setpencolour(c, layoutdefaults.standardcolour);
        f.setBold(lybold);
        f.setItalic(lyitalic);
        f.setUnderline(lyunderline);
        c.setFont(f);
    } else if (!lyfont.isEmpty()) {
        // Only the barcode encoding matters when texts are collected.
        QString fontname;
        if (lyfont.compare(QLatin1String("Barcode"), Qt::CaseInsensitive) == 0) {
            fontname = layoutdefaults.barcodefont;
            barcode = true;
        }
        if (lyfont.contains(QLatin1String("SBF_"), Qt::CaseInsensitive)) {
            fontname = lyfont.mid(4);
            barcode = true;
        }
        code128 = fontname.contains(QLatin1String("128"));
    }

    QString text = lypreview;
    // The ends are 1-based, so left takes what precedes "<" and mid starts just after ">". For "No
    // <AB> x" with the preview "7" the text becomes "No 7 x".
    if (partcalcfield())
        text = lyfield.left(partcalcstart - 1) + lypreview + lyfield.mid(partcalcend);
    else if (lypreview.isEmpty() && !iscalcfield())
        text = lyfield;
    // Fonts other than 128 get the text between asterisks; makecode128 prepares the text for a 128
    // font.
    if (barcode)
        text = code128 ? makecode128(text) : QLatin1Char('*') + text + QLatin1Char('*');
    textdrawn = text;
    textdrawnlist.append(text);
    if (csvmode)
        return;

    const QFontMetrics fm(c.font(), c.device());
    if (lyrepeatingfield) {
        // The preview of a repeating field holds its rows separated by "|". They are stacked one
        // font height apart, starting at y.
        QStringList parts;
        strtolist(text, parts, QLatin1Char('|'));
        const int lineheight = fm.height();
        int py = y;
        for (const QString &part : parts) {
            const int w = fm.horizontalAdvance(part);
            // With any justification other than 0, x is the right edge, so the text starts its own
            // width further left.
            const int px = lyjust != 0 ? x - w : x;
            if (discovermode)
                setdiscoverrect(px, py, px + w, py + lineheight, 0);
            else
                textoutangle(c, px, py, part);
            py += lineheight;
        }
    } else if (lyjust != 0) {
        const int w = fm.horizontalAdvance(text);
        if (discovermode)
            setdiscoverrect(x - w, y, x, y + fm.height(), lyangle);
        else
            textoutangle(c, x - w, y, text);
    } else if (discovermode) {
        setdiscoverrect(x, y, x + fm.horizontalAdvance(text), y + fm.height(), lyangle);
    } else {
        const int textwidth = fm.horizontalAdvance(text);
        // Wrapping is left off for texts of up to 30 characters, which may run past endx on one
        // line.
        if (lywordwrap && text.size() > 30 && x + textwidth > endx) {
            const int lineheight = fm.height();
            const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QString current = words.value(0);
            int currentwidth = fm.horizontalAdvance(current);
            int py = y;
            bool broke = false;
            for (qsizetype i = 1; i < words.size(); ++i) {
                const QString piece = QLatin1Char(' ') + words.at(i);
                const int piecewidth = fm.horizontalAdvance(piece);
                if (x + currentwidth + piecewidth > endx) {
                    textoutangle(c, x, py, current);
                    // The new line starts with the bare word, but the width kept includes the
                    // space before it, so later lines are measured slightly wider than they are
                    // and may break a little early.
                    current = words.at(i);
                    currentwidth = piecewidth;
                    py += lineheight;
                    broke = true;
                } else {
                    current += piece;
                    currentwidth += piecewidth;
                }
            }
            // If no break was needed the original text is drawn, because joining the words again
            // would have lost repeated spaces.
            textoutangle(c, x, py, broke ? current : text);
        } else {
            textoutangle(c, x, y, text);
        }
    }
    c.setFont(savedfont);
    setpencolour(c, fromcolour(savedpencolour));
}

// Draws the right lens shape and beside it the left one, both from the preview text. Crosses come
// from layoutdefaults.sd, and lyunderline, which has no other use for a shape, turns on the
// centring marks and the line between the lenses.
void tlayoutdefn::drawshape(QPainter &c, int x, int y)
{
    QString righttext = lypreview;
    QString lefttext;
    // A colon separates right from left. Without one, a semicolon does, but only if the text also
    // holds a "+". With neither, the whole text is the right shape and the left is its mirror
    // image.
    qsizetype split = lypreview.indexOf(QLatin1Char(':'));
    if (split < 0 && lypreview.contains(QLatin1Char(';')) && lypreview.contains(QLatin1Char('+')))
        split = lypreview.indexOf(QLatin1Char(';'));
    if (split >= 0) {
        righttext = lypreview.left(split);
        lefttext = lypreview.mid(split + 1);
    }

    tradiilist right;
    right.shapecolor = 0;
    right.loadfromradiistr(righttext);
    right.dbl = layoutdefaults.dbl;
    right.findabed();
    // The distance between the two lens centres, against which the cross positions, given as pupil
    // distances, are turned into decentrations.
    const int framepd = right.a + right.dbl;
    const shapedrawdata &sd = layoutdefaults.sd;
    right.crossx = pdtodecentration(sd.rcrossx, framepd);
    // The inset value takes the place of the plain one only when its decentration is above zero.
    if (pdtodecentration(sd.rcrossinsx, framepd) > 0)
        right.crossx = pdtodecentration(sd.rcrossinsx, framepd);
    right.crossy = sd.rcrossy;

    // A zero scale would shrink the shape to nothing. The replacement is written into
    // layoutdefaults and so holds for later shapes too, as does the local scale that readlocal
    // loads anew for each shape.
    if (layoutdefaults.shapeskale == 0)
        layoutdefaults.shapeskale = 2.0;
    readlocal(layoutdefaults.thislayoutname);
    if (layoutdefaults.localshapeskale == 0)
        layoutdefaults.localshapeskale = 1;
    // The factor from shape units to device units. With scales 2 and 1 and a printercorr of 1 it
    // is 0.02, so the square of 8000 units for each lens is 160 wide.
    const double f =
        layoutdefaults.localshapeskale * layoutdefaults.shapeskale / 100 * layoutdefaults.printercorr;
    const int side = whole(8000 * f);

    const int savedwidth = penwidth(c);
    if (!csvmode) {
        const int w = savedwidth;
        // Whole-number division makes lines grow with the page: a width of 2481 gives 3, while 595
        // gives 0, which the check for zero below lifts to 1. With lysize 0, a pen of 1 and a
        // fontscale of 4, the larger page ends at 3 * 4 = 12.
        const long long unit = layoutdefaults.width / 800;
        long long width = w;
        if (lysize > 4)
            width = lysize;
        else if (lysize == 0 || lysize == 2)
            width = unit * w;
        else if (lysize == 1)
            width = unit * 2 * w;
        else if (lysize == 3)
            width = unit * 4 * w;
        else if (lysize == 4)
            width = unit * 8 * w;
        if (width == 0)
            width = 1;
        if (lysize == 2) {
            width /= 2;
            if (width == 0)
                width = 1;
        }
        if (lybold && width == 1)
            width = 2;
        if (layoutdefaults.fontscale > 0)
            width *= layoutdefaults.fontscale;
        // The width is capped before narrowing to int, as several factors have been multiplied by
        // now.
        setpenwidth(c, clampint(std::min<long long>(width, 10000)));
    }

    right.polygondraw = false;
    right.borderdraw = false;
    right.drawcross = true;
    right.drawcentring = lyunderline;
    right.drawshaperel(c, x, y, side, side, 0, false);

    // The left shape mirrors its own text when there is one, else the right shape.
    tradiilist left;
    left.shapecolor = 0;
    left.polygondraw = false;
    left.borderdraw = false;
    if (!lefttext.isEmpty()) {
        tradiilist source;
        source.loadfromradiistr(lefttext);
        left.mirrorshape(source);
    } else {
        left.mirrorshape(right);
    }
    left.findabed();
    int lcross = pdtodecentration(sd.lcrossx, framepd);
    if (pdtodecentration(sd.lcrossinsx, framepd) > 0)
        lcross = pdtodecentration(sd.lcrossinsx, framepd);
    // The left shape is mirrored, so its cross goes to the opposite side and the sign turns.
    left.crossx = -lcross;
    left.crossy = sd.lcrossy;

    // Distance from the right lens to the left; a missing dbl is drawn as 2000. With a = 5000, dbl
    // = 1800 and f = 0.02 the distance is 6800 units, so the left square starts 136 to the right
    // and the middle line stands 68 from the right lens's centre.
    const int d = (right.dbl == 0 ? 2000 : right.dbl) + right.a;
    if (lyunderline) {
        const int cx = x + side / 2 + whole(f * (d / 2));
        const int top = y + side / 2 - whole(2000 * f);
        const int bottom = y + side / 2 + whole(2000 * f);
        if (discovermode)
            setdiscoverrect(cx, top, cx, bottom, 0);
        else
            c.drawLine(cx, top, cx, bottom);
    }
    const int lx = clampint(static_cast<long long>(x) + whole(f * d));
    left.drawcross = true;
    left.drawcentring = lyunderline;
    left.drawshaperel(c, lx, y, side, side, 0, false);
    // Puts back the width found on entry, which draw may already have adapted to lysize; draw then
    // restores the caller's own.
    setpenwidth(c, savedwidth);
}

void tlayoutdefn::drawimage(QPainter &c, int x, int y, int endx, int endy)
{
    if (discardimage) {
        errorloglist.append(QStringLiteral("Discard image ") + lyfield);
        return;
    }
    QString file = lyfield;
    // The name is tried as given first. Only a bare name without slashes is then looked up in the
    // layout folder, so a path that fails is not searched for elsewhere.
    if (!QFileInfo::exists(file) && !lyfield.contains(QLatin1Char('/')) &&
        !lyfield.contains(QLatin1Char('\\')))
        file = layoutfilesfolder() + lyfield;
    // The test for an empty name is needed because the folder path alone would otherwise be looked
    // at; isFile turns away directories.
    if (lyfield.isEmpty() || !QFileInfo(file).isFile()) {
        errorloglist.append(QStringLiteral("image file not found ") + lyfield);
        drawtext(c, x, y, endx);
        return;
    }
    QImageReader reader(file);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        const QString error = reader.errorString();
        // The reason is added to the preview so that drawtext can show it for a field whose text
        // comes from there.
        lypreview += QLatin1Char(' ') + error;
        errorloglist.append(QStringLiteral("Error ") + error + QStringLiteral(" loading image ") + lyfield);
        drawtext(c, x, y, endx);
        return;
    }
    errorloglist.append(QStringLiteral("Image loaded ") + lyfield + inttostrpad6(x) + inttostrpad6(y) +
                        inttostrpad6(endx) + inttostrpad6(endy) + inttostrpad6(picture.width()) +
                        inttostrpad6(picture.height()));
    if (discovermode) {
        discoverrect = QRect(QPoint(x, y), QPoint(endx, endy));
        return;
    }
    // A QRect made from two points includes both, so one is taken off each end: from 10 to 110 the
    // picture is 100 wide, not 101.
    c.drawImage(QRect(QPoint(x, y), QPoint(endx - 1, endy - 1)), picture);
}

// Records the box an item covers, turned with its text around the starting corner. At 90 degrees a
// text 50 wide and 10 high at (100, 200) runs upwards, giving left 100, right 110, top 150 and
// bottom 200 after the swaps. Angles other than 90, 180 and 270 keep the level box.
void tlayoutdefn::setdiscoverrect(int ax, int ay, int bx, int by, int aangle)
{
    int left = ax;
    int top = ay;
    int right = bx;
    int bottom = by;
    const int w = bx - ax;
    const int h = by - ay;
    if (aangle == 90) {
        bottom = top - w;
        right = left + h;
    } else if (aangle == 270) {
        bottom = top + w;
        right = left - h;
    } else if (aangle == 180) {
        right = left - w;
        bottom = top - h;
    }
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    discoverrect.setCoords(left, top, right, bottom);
}

void tlayoutdefn::writebarcode()
{
    // Barcodes reach the page through barcode fonts.
}

// ---- Local shape scale -----------------------------------------------------------------------------------

void tlayoutdefn::readlocal(const QString &layoutname)
{
    if (layoutname.isEmpty())
        return;
    const platform::IniFile ini(layoutsinipath());
    // The layout's own section comes first, then the common "PrintOrder" section, then 1. An empty
    // layout name returns earlier and leaves the current scale unchanged.
    QString value = ini.readString(layoutname, QStringLiteral("Localscale"), QString());
    if (value.isEmpty())
        value = ini.readString(QStringLiteral("PrintOrder"), QStringLiteral("Localscale"), QString());
    layoutdefaults.localshapeskale = value.isEmpty() ? 1 : strtofloatsafe(value);
}

void tlayoutdefn::savelocal(const QString &layoutname)
{
    platform::IniFile ini(layoutsinipath());
    ini.writeString(layoutname, QStringLiteral("Localscale"), floattostr2dp(layoutdefaults.localshapeskale));
}

// ---- Printer settings ------------------------------------------------------------------------------------

void tlayoutdefn::getprintersettings(QString &Papersizestr)
{
    tprinterobj &printer = programprinter();
    // Paper must not be changed in the middle of a print job, so a running job leaves everything
    // alone.
    if (printer.printing())
        return;
    QString error;
    tpaperlist list;
    if (!getpapernames(&list, printer.printerindex(), error))
        return;
    papersizes = list;
    const int number = printer.papernumber();
    if (number < 0)
        return;
    for (const tpapername &paper : papersizes) {
        if (paper.number == number) {
            Papersizestr = paper.name;
            break;
        }
    }
    if (Papersizestr.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0)
        printer.setpapernumber(11);
    else if (Papersizestr.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        printer.setpapernumber(9);
}

void tlayoutdefn::setprintersettings(const QString &Papersizestr)
{
    tprinterobj &printer = programprinter();
    if (printer.printing())
        return;
    // Nothing saved, nothing to select.
    if (Papersizestr.isEmpty())
        return;
    // 0 means that no number has been found yet. A4 and A5 get their numbers below even if the
    // paper list could not be read or lacks them.
    int number = 0;
    QString error;
    tpaperlist list;
    if (!getpapernames(&list, printer.printerindex(), error)) {
        warningmessage(QStringLiteral("Error on getting Printer Paper sizes:") + error, QString());
    } else {
        papersizes = list;
        for (const tpapername &paper : papersizes) {
            if (paper.name == Papersizestr) {
                number = paper.number;
                break;
            }
        }
    }
    if (Papersizestr.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0)
        number = 11;
    else if (Papersizestr.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        number = 9;
    if (number == 0) {
        // If reading the list gave an error the user has already been warned, so no second message
        // follows.
        if (error.isEmpty())
            warningmessage(QStringLiteral("Error on getting Printer Paper sizes:") +
                               QStringLiteral("paper not listed ") + Papersizestr,
                           QString());
        return;
    }
    if (!printer.setpapernumber(number))
        warningmessage(QStringLiteral("Error on setting printer settings ") +
                           QStringLiteral("paper size not accepted ") + Papersizestr,
                       QString());
}

void tlayoutdefn::saveprintersettings()
{
    printersettingssaved = true;
    tprinterobj &printer = programprinter();
    Saveprinter.copies = printer.copies();
    // A driver may report no copies; restoring such a count later would be of no use, so at least
    // 1 is kept.
    if (Saveprinter.copies <= 0)
        Saveprinter.copies = 1;
    Saveprinter.font = printer.canvasfont();
    Saveprinter.orientation = printer.orientation();
    Saveprinter.selectedprintername = printer.printername();
    getprintersettings(Saveprinter.papername);
}

// Applies the saved copies, font, orientation and paper to whichever printer is selected now.
// During a print job nothing is restored.
void tlayoutdefn::restoreprintersettings()
{
    tprinterobj &printer = programprinter();
    if (printer.printing())
        return;
    printer.setcopies(Saveprinter.copies);
    printer.canvasfont() = Saveprinter.font;
    printer.setorientation(Saveprinter.orientation);
    setprintersettings(Saveprinter.papername);
}

int tlayoutdefn::getcurrentprinterindex() const
{
    return programprinter().printerindex();
}

bool tlayoutdefn::setprinterindex(int x)
{
    QString error;
    if (programprinter().setprinterindex(x, error))
        return true;
    // The reason for a refusal goes to errorloglist, and the caller sees only false.
    errorloglist.append(QStringLiteral("Set printer index to ") + QString::number(x) + QLatin1Char(' ') +
                        error);
    return false;
}

void tlayoutdefn::selectprinter(QObject *sender, QWidget *wnd)
{
    // Without a hook from setprintdialoghook the call does nothing.
    if (printdialoghook())
        printdialoghook()(programprinter().printer(), sender, wnd);
}

// ---- PDF and JPEG pages ----------------------------------------------------------------------------------

void tlayoutdefn::setpdf(int width, int height, int fontscale)
{
    layoutdefaults.width = width;
    layoutdefaults.height = height;
    layoutdefaults.fontscale = fontscale;
    layoutdefaults.shapeskale = 1.0;
}

void tlayoutdefn::setforpdf()
{
    setforpdflargerpage();
}

void tlayoutdefn::setforpdfstandard()
{
    setpdf(595, 842, 1);
}

void tlayoutdefn::setforpdfstandardlandscape()
{
    setpdf(842, 595, 1);
}

void tlayoutdefn::setforpdflargerpage()
{
    setpdf(2481, 3507, 4);
}

void tlayoutdefn::setforpdflargerpagelandscape()
{
    setpdf(3507, 2481, 4);
}

void tlayoutdefn::setasjpeg()
{
    tprinterobj &printer = programprinter();
    // An image with a side of 0 would be a null QImage and could not be painted on, so each side
    // is at least 1.
    const int w = std::max(1, printer.pagewidth());
    const int h = std::max(1, printer.pageheight());
    jpegdata.Jpeg = std::make_unique<QImage>(w, h, QImage::Format_RGB32);
    jpegdata.Jpeg->fill(Qt::white);
    QFont font = printer.canvasfont();
    // Whole number of times the printer is finer than the screen: 600 against 96 gives 6.25,
    // rounded to 6. The font then grows one point at a time until "MMMM" is that many times as
    // wide as at the start.
    const int factor = whole(double(printer.resolution()) / screenpixelsperinch());
    const int start = QFontMetrics(font, jpegdata.Jpeg.get()).horizontalAdvance(QStringLiteral("MMMM"));
    int size = font.pointSize() > 0 ? font.pointSize() : 10;
    // A font that does not grow stops at a sane size.
    while (size < 2000 && QFontMetrics(font, jpegdata.Jpeg.get()).horizontalAdvance(QStringLiteral("MMMM")) <
                              start * factor) {
        ++size;
        font.setPointSize(size);
    }
    jpegdata.font = font;
    jpegdata.dpi = std::max(1, printer.resolution());
}

// Ends the picture begun by setasjpeg. The page is released whether or not the write succeeds, so
// a second call returns false until setasjpeg runs again.
bool tlayoutdefn::saveasjpeg(const QString &ajpegname)
{
    if (!jpegdata.Jpeg)
        return false;
    // The picture is tagged with the resolution it was drawn at, so that it prints at the page's size.
    QImage &page = *jpegdata.Jpeg;
    // JPEG density is set per metre and an inch is 0.0254 m, so 300 dots per inch become 11811.
    const int dotspermetre = qRound(jpegdata.dpi / 0.0254);
    page.setDotsPerMeterX(dotspermetre);
    page.setDotsPerMeterY(dotspermetre);
    // The picture is encoded in memory first, so a failed encoding never reaches writebytestofile.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    const bool encoded = writer.write(page);
    jpegdata.Jpeg.reset();
    return encoded && !bytes.isEmpty() && writebytestofile(bytes, ajpegname);
}

// ---- Unit start-up ---------------------------------------------------------------------------------------

void initlayoutunit()
{
    // Building this temporary object reads the printer's settings, which copysaved then takes
    // over; when it goes out of scope its destructor writes them back to the printer. clear has to
    // come before copysaved, or it would wipe them.
    const tlayoutdefn layout;
    saveorderprintdata.clear();
    saveorderprintdata.copysaved(layout.Saveprinter);
    installorderprinter();
}

void finalizelayoutunit()
{
    saveorderprintdata.clear();
}
