#pragma once
// Comma-separated order lines for partner laboratories and lens suppliers.
//
// Every line format is one table of fields (position, name, rule); a line is the table's fields in
// order, each appended with the catalogue's field rule (a field holding a comma is written in double
// quotes with its inner quotes doubled; an empty first field is one blank). Numbers are written with
// the format settings the line carries; nothing here changes the program-wide decimal mark.

#include "foundation/stringlists.h"
#include "platform/formatsettings.h"

#include <QString>

#include <vector>

class tQVLDatadefn;
class tInputdefn;
class tradiilist;

namespace orderlines
{

// The alternative-name list of one call: "key=value" lines, keys matched without regard to case.
class taltnames
{
public:
    // An empty name or a missing file gives an empty list: every lookup misses.
    explicit taltnames(const QString &filename);
    bool has(const QString &key) const;
    QString value(const QString &key) const;
    // The value of prefix + "-" + text, else the text unchanged.
    QString lookup(const QString &prefix, const QString &text) const;

private:
    tstringlist m_list;
};

// The settings a line is written with: the caller's, with "." as the decimal mark.
platform::FormatSettings pointsettings();

// Number forms.
QString hundredthsstr(int hundredths, const platform::FormatSettings &fs);
// Empty for blank text, else the text as hundredths with two decimals.
QString twodecimals(const QString &text, const platform::FormatSettings &fs);
// Empty for blank text or zero, else as twodecimals.
QString nonzerotwodecimals(const QString &text, const platform::FormatSettings &fs);
// The value rounded to whole units of hundredths (halves to even).
int roundhundredths(int hundredths);
// The text read as hundredths, rounded to whole millimetres; an empty text gives 0.
QString wholemm(const QString &text);
// A shape's effective diameter in hundredths; a shape with radii whose box was never worked out (a
// library frame's shape is copied without it) gets it worked out on a copy, so no line says 0.
int shapeed(const tradiilist &shape);
// Height above the lower box line (calcrimheight) with two decimals.
QString rimheight(const QString &height, int dircode, const QString &frameb,
                  const platform::FormatSettings &fs);
// The value of a freeform answer ("name=value;..." items joined by "|") whose name equals the key,
// letter case ignored, up to its first ";"; empty when none.
QString answervalue(const QString &answers, const QString &key);

// Everything one line needs while its fields are written.
struct tlinecontext {
    tlinecontext(tQVLDatadefn &engine, tInputdefn &order, const platform::FormatSettings &settings,
                 const taltnames &altnames)
        : e(engine), inp(order), fs(settings), alt(altnames)
    {
    }
    tQVLDatadefn &e;
    tInputdefn &inp;
    const platform::FormatSettings &fs;
    const taltnames &alt;
    bool left = false; // the left line of a per-eye format
    // Parameters of the call.
    QString suppacc, pjobnum, patterntype;
    bool senddia = true;
    bool lenspro = false;
    const tradiilist *rightlist = nullptr;
    const tradiilist *leftlist = nullptr;
    int xpoints = 0;
    // Texts worked out before the line.
    QString nonemess, notreatmess, stdedge, shapeed;
    QString rht, lht; // converted fitting heights
    QString lenstext, coatcode, uvcode, uvdescrip, tintcode, tintdescrip;
    QString material, colour, design, coating;
    QString rcolour, lcolour, rdesign, ldesign;
};

struct tlinefield {
    using trule = QString (*)(const tlinecontext &);
    using tpresent = bool (*)(const tlinecontext &);
    tlinefield(int position, const char *fieldname, trule fieldrule, tpresent when = nullptr)
        : pos(position), name(fieldname), rule(fieldrule), present(when)
    {
    }
    int pos;          // the field's number in the partner's layout; 0 for an optional unnumbered field
    const char *name; // what the field holds
    trule rule;
    tpresent present; // null: always written
};
using tlinetable = std::vector<tlinefield>;

// The fields of a table that the context writes, appended in order; every control character of the
// line is a blank, so an order text never breaks it.
QString buildline(const tlinetable &table, const tlinecontext &c);
// The number of fields buildline writes for the context.
int fieldcount(const tlinetable &table, const tlinecontext &c);

extern const tlinetable anglofields;
extern const tlinetable generalfields;
extern const tlinetable conant1fields;
extern const tlinetable conant2fields;
extern const tlinetable universefields;
extern const tlinetable wanxinfields;
extern const tlinetable vuefields;

// Conant text parsers for lens, coating and tint texts that the alternative-name list lacks.
// fittingheight is the chosen converted fitting height in hundredths.
void parselenstext(const QString &text, int fittingheight, QString &material, QString &colour,
                   QString &design);
QString parsecoating(const QString &coatcode);
// Changes uvcode, sets tintcode and descrip from the tint description.
void parsetint(const QString &descrip, QString &uvcode, QString &tintcode, QString &tintdescrip);

} // namespace orderlines
