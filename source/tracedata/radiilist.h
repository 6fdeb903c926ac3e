#pragma once
// One eye's frame shape: radii around the box centre, with its boxing data, geometry, checks and drawing.

#include "shapemath.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

class QPainter;

// Bifocal segment drawn with a shape.
struct drawinfodefn {
    bool hasdata = false;
    int insetx = 0;
    int dropy = 0;
    int segmentwidth = 0; // millimetres when below 100, else hundredths

    void clear()
    {
        hasdata = false;
        insetx = 0;
        dropy = 0;
        segmentwidth = 0;
    }
};

// Resampling styles of convertshape, shared by every shape. The straight-line switch is cleared by
// every convertshape; the midway switch stays until changed.
extern bool straightlineresample;
extern bool midwayresample;

// The entries of one list of a shape (radii, x or y): kept as numbers, the entry texts made only when
// asked for. An entry text that the numbers cannot give back exactly (a value or angle too long for its
// columns, or any other text a caller stores) is kept as given.
class tentrylist
{
public:
    tentrylist() = default;
    tentrylist(const QStringList &texts); // NOLINT(google-explicit-constructor): lists are assigned freely

    qsizetype size() const { return static_cast<qsizetype>(items.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return items.empty(); }
    void clear();
    void reserve(qsizetype n) { items.reserve(static_cast<size_t>(std::max<qsizetype>(n, 0))); }

    // Numbers: the angle and the integer exactly as extractangle and extractradius read the entry text.
    double angle(qsizetype i) const
    {
        const item &it = items[static_cast<size_t>(i)];
        return it.istext() ? textangle(it) : static_cast<double>(it.millis) / 1000.0;
    }
    int value(qsizetype i) const
    {
        const item &it = items[static_cast<size_t>(i)];
        return it.istext() ? textvalue(it) : it.value;
    }
    // Appends the entry combineangleradius(angle, value).
    void add(double angle, int value)
    {
        item it{};
        if (makeitem(angle, value, it))
            push(it);
        else
            addastext(angle, value);
    }
    // Entry i keeps its angle text and takes value as its integer.
    void setvalue(qsizetype i, int value);
    // Appends an entry with the angle text of entry i of from and value as its integer.
    void addlike(const tentrylist &from, qsizetype i, int value)
    {
        const item &src = from.items[static_cast<size_t>(i)];
        if (!src.istext() && value >= -9999 && value <= 99999)
            push(item{src.millis, value});
        else
            addliketext(from, i, value);
    }

    // Texts
    QString at(qsizetype i) const;
    QString operator[](qsizetype i) const { return at(i); }
    QStringList texts() const;
    // Appends the text of entry i after its 7 angle characters, trimmed.
    void appendvaluetext(qsizetype i, QString &out) const;
    // The same for entries from to end (exclusive), separated by separator.
    void appendvaluetexts(qsizetype from, qsizetype end, QChar separator, QString &out) const;
    void settext(qsizetype i, const QString &text);
    void append(const QString &text);
    tentrylist &operator<<(const QString &text)
    {
        append(text);
        return *this;
    }
    void prepend(const QString &text);
    void removeAt(qsizetype i);

    // Order of the entry texts, which is the order of the angles.
    bool issorted() const;
    void sort();

    bool operator==(const tentrylist &other) const;
    bool operator==(const QStringList &other) const;

private:
    friend class tradiilist;

    // A number that two lists share only while they hold the same entries: it is given out when first
    // asked for, travels with copies and is dropped by every change. Results worked out from the
    // entries are kept under it.
    quint64 stamp();

    // An entry kept as numbers, or (millis textmark) as the text at index value of odd.
    static constexpr int textmark = INT_MIN;
    // A plain pair of numbers (no member initialisers), so that lists of them are copied as one block;
    // item{} is all zeros.
    struct item {
        int millis; // angle in thousandths of a degree, -99999 to 999999
        int value;  // -9999 to 99999 (for a text, its index)
        bool istext() const { return millis == textmark; }
    };
    std::vector<item> items;
    std::vector<QString> odd;
    // The entries are known to be in order (false: not known either way).
    bool inorder = true;
    quint64 stampvalue = 0;

    void changed() { stampvalue = 0; }
    // True when next may follow prev, judged cheaply: entries of numbers that are not negative compare
    // as numbers (textmark is negative); for anything else the order is left to be checked when it is
    // asked for.
    static bool knowninorder(const item &prev, const item &next)
    {
        return prev.millis >= 0 && next.millis >= 0 && prev.value >= 0 && next.value >= 0 &&
               (prev.millis != next.millis ? prev.millis < next.millis : prev.value <= next.value);
    }
    void push(const item &it)
    {
        if (inorder && !items.empty())
            inorder = knowninorder(items.back(), it);
        items.push_back(it);
        changed();
    }
    // Entry i was replaced: the order holds when it still fits between its neighbours.
    void replaced(size_t i)
    {
        if (inorder)
            inorder = (i == 0 || knowninorder(items[i - 1], items[i])) &&
                      (i + 1 == items.size() || knowninorder(items[i], items[i + 1]));
        changed();
    }
    // Numbers whose entry text is exactly 12 characters and reads back as the same numbers; false for
    // anything else (such entries are kept as text).
    static bool makeitem(double angle, int value, item &out)
    {
        if (!std::isfinite(angle) || !(std::abs(angle) < 1e9) || value < -9999 || value > 99999)
            return false;
        const double scaled = angle * 1000.0;
        // |scaled| is below 2^51, where nearesteven rounds as llrint does.
        const long long v = static_cast<long long>(nearesteven(scaled));
        // Next to a half, printf's own rounding decides; the text is made by the general route then.
        if (std::abs(std::abs(scaled - static_cast<double>(v)) - 0.5) < 1e-6)
            return false;
        if (v < -99999 || v > 999999 || (v == 0 && std::signbit(angle)))
            return false;
        out = item{static_cast<int>(v), value};
        return true;
    }
    void addastext(double angle, int value);
    void addliketext(const tentrylist &from, qsizetype i, int value);
    double textangle(const item &it) const;
    int textvalue(const item &it) const;
    item itemfortext(const QString &text);
    bool less(const item &l, const item &r) const
    {
        // Texts of numbers that are not negative order as the numbers do: blanks come before digits.
        // (textmark is negative, so texts are compared as texts.)
        if (l.millis >= 0 && r.millis >= 0 && l.value >= 0 && r.value >= 0)
            return l.millis != r.millis ? l.millis < r.millis : l.value < r.value;
        return textless(l, r);
    }
    bool textless(const item &l, const item &r) const;
};

// Colours are 24-bit values with red in the low byte and blue in the high byte.
class tradiilist
{
public:
    tradiilist();
    ~tradiilist() = default;
    tradiilist(const tradiilist &) = default;
    tradiilist &operator=(const tradiilist &) = default;

    // Life cycle and lists
    void init();
    void clear();
    void clearerrors();
    int readcount() const;

    // Entry: angle with three decimals right-aligned in 7 characters, then the integer in 5 characters.
    static QString combineangleradius(double angle, int radius);
    static double extractangle(const QString &entry);
    static int extractradius(const QString &entry);
    QString radiuselement(int i) const;
    QString angleelement(int i) const;
    int extractradiuselement(int i) const;
    double extractangleelement(int i) const;

    void addradiilist(double angle, int radius);
    void addxlist(int xval);
    void addylist(int yval);
    void load(const QStringList &entries);
    void copyradii(const tradiilist &other);
    void makexylists();
    void makeradiilistfromxy();

    // Geometry
    void findabed();
    void findcirc();
    int circ();
    int findradiusforangle(double angle) const
    {
        // The usual case is answered here: an angle in range whose entry at the proportional index lies
        // within 0.1 degree of it.
        const int n = static_cast<int>(radiilist.size());
        if (n > 9 && angle >= 0 && angle < 360.0) {
            const int k = static_cast<int>(nearesteven(n * angle / 360.0));
            if (k < n && std::abs(radiilist.angle(k) - angle) <= 0.1)
                return radiilist.value(k);
        }
        return searchradiusforangle(angle);
    }
    void finddrillxy(int angle, int &x, int &y) const;
    int findnearest(double angle, int x, int y) const;
    bool centred() const;
    void centreshape();
    void rotateshape(double angle);
    void mirrorshape(const tradiilist &other);
    void swoplistandangle();
    void adjustshape(int xdiff, int ydiff);
    void adjustshapebyquadrant(int nasaldiff, int tempdiff, int upperdiff, int lowerdiff);
    int adjustcirc(int xdiff);
    void amendshape(int newa, int newb);
    void explode(int delta);
    bool hasfixedarea() const;
    bool infixedarea(double angle) const;
    int calcboxht(int ht, int pd, int framepd, int htdircode);
    int calcmsu(int allow, int hdec, int vdec) const;
    void makeabed(int pa, int pb, int ped, int pdbl, int npoints);

    // Helpers for set-up and debugging that the program itself does not call.
    void calcuncutdiashape(int basedia, int safetyallowance, int hfitt, int vfitt);
    // A round blank of basedia (millimetres when below 100) less the safety allowance as a box shape of
    // 128 points, with what fits it centred: a bridge of 15 mm, height code 3 (above the lower box
    // line), the centre's height and the monocular PD that puts the optical centre at the blank's.
    void calcuncutdiashapev2(int basedia, int safetyallowance, int &pdbl, int &htdircode, int &ht, int &pd);
    void find8pts(QStringList &L8list, QStringList &A8list) const;
    void datatodebuglist(QStringList &dbglist) const;
    bool adddrawedgedata(double angle, int radius, int acolour);

    // Checking, resampling and smoothing (shapedraw.cpp)
    bool goodtrace();
    bool abedshape() const;
    void convertshape(int pointsintarget);
    void reduceshape(int pointsintarget);
    bool converttoeven();
    void smoothout();

    // Drawing and pictures (shapedraw.cpp). eyecode 1 draws the shape mirrored left to right.
    void drawshaperel(QPainter &canvas, int pleft, int ptop, int imwidth, int imheight, int eyecode,
                      bool ShowText);
    void drawshape(QPainter &canvas, int imwidth, int imheight, int eyecode, bool ShowText);
    void drawbotheyes(QPainter &canvas, int imwidth, int imheight);
    bool makejpeg(int imwidth, int imheight, const QString &jpegfilename, int eyecode, int quality = 75);
    bool saveasjpeg(int imwidth, int imheight, int eyecode, const QString &jpegfilename, bool ShowText,
                    int quality = 75);
    bool saveaspng(int imwidth, int imheight, int eyecode, const QString &pngfilename, bool ShowText);

    // Trace encodings (tracecodecs.cpp)
    bool unevenfmt() const;
    bool supportedTrcFrmt() const;
    bool supportedZFrmt() const;
    bool binaryformat() const;
    bool patterntrace() const;
    void changetrcfmt(int npoints, bool binary);
    bool makeasciiradiilist(QStringList &datalist, bool trcfmt);
    bool makebinaryradiilist(QByteArray &datastr, bool trcfmt);
    bool makeevenradiilist(QStringList &datalist, bool trcfmt);
    QString makeradiistr(bool DeltaMode);
    void loadfromradiistr(const QString &text);
    QByteArray makejtsradiistr();
    // End of trace encodings

    // Shapes in record lists (vcashapes.cpp)
    // trcfmt selects the outline pass (TRCFMT, R, A) or the height pass (ZFMT, Z, ZA). A null right or
    // left shape is made for the call and dropped again. The shape called on ends up holding the right
    // eye, or the left eye mirrored when the right one is not complete; true when it holds any radius.
    // Reading never fails loudly: bad data ends it with false and the shapes keep what was decoded.
    bool extractradiilistfromomalist2(const QStringList &omalist, tradiilist *rightlist, tradiilist *leftlist,
                                      bool trcfmt);
    bool extractradiilistfromomalist(const QStringList &omalist, bool trcfmt);
    bool extractradiilistfromomafile(const QString &datafilename, bool trcfmt);
    bool extractradiilistfromomafile2(const QString &datafilename, tradiilist *rightlist,
                                      tradiilist *leftlist, bool trcfmt);
    // Frame name, bridge, eye size and frame types from FRAM, BRGSIZ, EYESIZ, FTYP, ETYP, _FTYPECODE.
    void extractframedata(const QStringList &omalist);
    // The A (ZA) record lines of each eye, whole; true when any was found.
    static bool extractanglelistfromomalist2(const QStringList &omalist, QStringList &rightlist,
                                             QStringList &leftlist, bool trcfmt);
    // Replaces the trace records of the list by those of the shapes (eyes with more than 10 radii),
    // where the first old trace record stood, and writes HBOX, VBOX, CIRC, DBL, FCRV and ZTILT.
    static bool passradiilisttoomalist2(QStringList &omalist, tradiilist *rightlist, tradiilist *leftlist,
                                        bool trcfmt);
    // End of shapes in record lists

    // The ASCII data records the shape was read from, kept for writing it back while its entries stay as
    // they are (see sourcerecords).
    void keepsourcerecords(QStringList records, bool heights);
    bool sourcerecordsfit(bool trcfmt) const;

    // Read access to the box extremes (written only by the geometry).
    int getmina() const { return mina; }
    int getmaxa() const { return maxa; }
    int getminb() const { return minb; }
    int getmaxb() const { return maxb; }
    int getlastradiusadded() const { return lastradiusadded; }

private:
    int mina = 0;
    int maxa = 0;
    int minb = 0;
    int maxb = 0;
    int lastradiusadded = -1;
    QByteArray lastjpegkey; // digest of everything the last saved JPEG was drawn from

    friend bool decodetracerecord(tradiilist &target, const QByteArray &value, const QString &trcfmt);
    // Appends radii[k] at (first + k) / npoints x 360 degrees for k below count, as addradiilist does
    // one by one.
    void addevenradii(const int *radii, qsizetype count, qint64 first, int npoints);

    // Circumference worked out for the radii entries that carry this stamp (0: none).
    quint64 circstamp = 0;
    int circfound = 0;

    // The ASCII data records this shape was read from, when writing its entries makes exactly these
    // records again: while the entries still carry sourcestamp, writing the shape back puts them in as
    // they are instead of making them anew.
    QStringList sourcerecords;
    quint64 sourcestamp = 0;
    bool sourceheights = false; // Z records

    // The x and y lists were made from the radii entries carrying xyradiistamp, and still carry the
    // stamps they had then; the box found from those entries, when boxstamp is that stamp too. Boxing
    // entries that have not changed since gives the same, so it is not worked again.
    struct boxfound {
        int mina = 0, maxa = 0, minb = 0, maxb = 0;
        int minaptr = -1, maxaptr = -1, minbptr = -1, maxbptr = -1;
        int maxradius = 0;
        double maxradiusangle = 0;
        int longestradius = 0, longestradiusangle = 0, ed = 0, edangle = 0;
    };
    quint64 xyradiistamp = 0;
    quint64 xystampx = 0;
    quint64 xystampy = 0;
    quint64 boxstamp = 0;
    boxfound box;
    bool xylistscurrent() const
    {
        return xyradiistamp != 0 && radiilist.stampvalue == xyradiistamp && xlist.stampvalue == xystampx &&
               ylist.stampvalue == xystampy;
    }
    void setbox(const boxfound &found);
    void keepxystamps();

    // findradiusforangle for any angle and shape.
    int searchradiusforangle(double angle) const;

    void buildxylists(std::vector<int> *radii, std::vector<int> *xs, std::vector<int> *ys);
    std::vector<int> resampledradii(int pointsintarget) const;
    void resampleinto(int pointsintarget, std::vector<int> &result) const;

public:
    tentrylist xlist;
    tentrylist ylist;
    tentrylist radiilist;
    int maxaptr = -1;
    int minaptr = -1;
    int maxbptr = -1;
    int minbptr = -1;
    int a = 0;
    int b = 0;
    int dbl = 0;
    int ed = 0;
    int fcirc = 0;
    int omacirc = 0;
    int edangle = 0;
    int longestradius = 0;
    int longestradiusangle = 0;
    int pdoffset = 0;
    int upper = 0;
    int lower = 0;
    int nasal = 0;
    int temporal = 0;
    int maxradius = 0;
    double maxradiusangle = 0; // hundredths of a degree
    bool checkinggoodtrace = false;
    bool polygondraw = true;
    bool borderdraw = true;
    QString trcfmtstr;
    bool smoothingout = false;
    bool drawcentring = false;
    bool drawcross = false;
    int centreadiff = 0;
    int centrebdiff = 0;
    int crossx = 0;
    int crossy = 0;
    QString framename;
    int framebridge = 0;
    int frameeye = 0;
    int frameqvltype = 0;
    int frameftyp = 0;
    int frameetyp = 0;
    QString frametypecode;
    bool multipletrcfmt = false;
    bool multiplezfmt = false;
    bool invalidnumberofpoints = false;
    bool invalidradiifound = false;
    bool invalidzfound = false;
    bool invalidtrcfrmt = false;
    bool invalidzfrmt = false;
    int maxradiusdiff = 0;
    QString traceerrormessage;
    QStringList drawedgeslist; // angle:radius:colour
    QStringList drawdrilllist; // DRILL / DRILLE record lines
    int fixedcolor = 65280;    // green
    int shapecolor = 14799057; // light blue-grey
    int drillcolor = 0;
    QChar drilleye = QLatin1Char('R');
    bool initrun = false;
    QString loadedjobnum;
    QString retracesetting;
    bool Zdata = false;
    drawinfodefn drawinfo;
    double fixstart = 0;
    double fixend = 0;
    int boxhtang = 0;
    QString errordetail;
    int OutlineColor = 0;
    int OutlineWidth = 1;
    int GridX = 8000;
    int GridY = 8000;
    QString lastjpegname;
    int lastjpegcirc = 0;
    int shiftx = 0;
    int shifty = 0;
    int fcrv = 999999;
    int ztilt = 999999;
};

class QImage;
// A drawn picture compressed as JPEG (libjpeg, quality 1 to 100) and written through a temporary name
// renamed over the target; false when the picture is empty or the file cannot be written.
bool saveimageasjpeg(const QImage &image, const QString &jpegfilename, int quality = 75);
