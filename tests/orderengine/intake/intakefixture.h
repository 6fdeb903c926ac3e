/*
 * Gives intake tests a small, consistent world to run in: a store filled with product files, a
 * trace to feed in and a way to read order fields back as text. IntakeStore's set-up makes the
 * folders, points the store at them and then writes the products, so a test body starts with
 * everything in place. The static row builders encode through the product types' own encoders,
 * which keeps the files in step with the column layout. One ellipse serves both as the library
 * shape of frame FR1 and as the traced outline, and its 52 mm width and the default DBL of 18
 * match that frame's row.
 */
#pragma once
// The laboratory's product data for the intake tests, a VCA trace of a known box, and order
// parameters as a browser sends them (a query text split at "&", values percent-encoded).

#include "orderengine/productdata/productfixture.h"

#include "labdata/catalogue/lenstech.h"
#include "orderengine/order/inputdefn.h"
#include "tracedata/radiilist.h"

#include <QDir>

#include <cmath>
#include <functional>
#include <map>
#include <string>

using fieldreader = std::function<QString(const tInputdefn &)>;
// Expands to one map entry: the field's name as text, taken from the same token that selects the
// member, so name and reader cannot drift apart. This form is for fields that already are text.
#define S(f)                                                                                                 \
    {                                                                                                        \
#f, [](const tInputdefn &i) { return i.f; }                                                          \
    }
// For numeric fields: QString::number gives the text, so an expected value has to be written the
// same way, such as "2" for an integer 2.
#define N(f)                                                                                                 \
    {                                                                                                        \
#f, [](const tInputdefn &i) { return QString::number(i.f); }                                         \
    }
// For booleans, which read as "1" or "0" and not as "true" or "false".
#define B(f)                                                                                                 \
    {                                                                                                        \
#f, [](const tInputdefn &i) { return QString::number(i.f ? 1 : 0); }                                 \
    }
// For single characters: a null one reads as empty text, where a plain conversion would give a
// string of length one holding a null character.
#define C(f)                                                                                                 \
    {                                                                                                        \
#f, [](const tInputdefn &i) { return i.f.isNull() ? QString() : QString(i.f); }                      \
    }
// Order fields by name, as text, for the fixtures' expected values.
inline const std::map<std::string, fieldreader> &orderfields()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // while the tests run. A field has to be entered here before a test can name it, and its macro
    // has to suit the member's type. A name entered twice would be dropped silently, as a map
    // keeps the first entry for a key.
    static const std::map<std::string, fieldreader> fields{S(cusno),
                                                           S(jobreference),
                                                           S(ordertypecode),
                                                           S(rsph),
                                                           S(lsph),
                                                           S(rcyl),
                                                           S(lcyl),
                                                           S(raxis),
                                                           S(laxis),
                                                           S(radd),
                                                           S(ladd),
                                                           S(rpd),
                                                           S(lpd),
                                                           S(rnearpd),
                                                           S(lnearpd),
                                                           S(rht),
                                                           S(lht),
                                                           S(rboxht),
                                                           S(rphysicaldia),
                                                           S(lphysicaldia),
                                                           S(specins),
                                                           S(framea),
                                                           S(frameb),
                                                           S(framedbl),
                                                           S(framename),
                                                           S(shapesource),
                                                           S(frametype),
                                                           S(bevelcode),
                                                           S(bevelmm),
                                                           S(ExpressDeliverycode),
                                                           S(libframecode),
                                                           S(libframedescrip),
                                                           S(libframeeye),
                                                           S(libframedbl),
                                                           S(LibFrameOPC),
                                                           S(rlenscode),
                                                           S(llenscode),
                                                           S(rlensdescrip),
                                                           S(llensdescrip),
                                                           S(rcoatcode),
                                                           S(lcoatcode),
                                                           S(rcoatdescrip),
                                                           S(lcoatdescrip),
                                                           S(rcoatform),
                                                           S(rtintcode),
                                                           S(rtintdescrip),
                                                           S(rusertintdescrip),
                                                           S(ruvcode),
                                                           S(ruvdescrip),
                                                           S(rlenserrlab),
                                                           S(llenserrlab),
                                                           S(coaterrlab),
                                                           S(tinterrlab),
                                                           S(uverrlab),
                                                           S(Frameerrlab),
                                                           S(Traceerrlab),
                                                           S(tracefilename),
                                                           S(freeformanswerstr),
                                                           S(Authorisation),
                                                           S(rvprismdir),
                                                           S(Markingstr),
                                                           N(Shapeselected),
                                                           N(frametypecode),
                                                           N(rhtdircode),
                                                           N(rlensform),
                                                           N(llensform),
                                                           N(rrefindex),
                                                           N(rdefinset),
                                                           N(rcatdia),
                                                           B(ExpressDelivery),
                                                           B(bevelincline),
                                                           B(urgentrequest),
                                                           B(finright),
                                                           C(rlensmat),
                                                           S(Shipto),
                                                           S(lboxht),
                                                           N(lhtdircode),
                                                           B(NoValidationOnLoad),
                                                           S(frameed)};
    return fields;
}
#undef S
#undef N
#undef B
#undef C

// An ellipse of 36 radii, 52.00 x 36.00 mm, as a one-line radii text.
inline QString ellipseradii(int halfa = 2600, int halfb = 1800)
{
    // The half axes are in hundredths of a millimetre, so 2600 and 1800 stand for 26.00 and 18.00
    // mm.
    QStringList radii;
    // Steps of 10 degrees from 0 to 350; a 37th radius would repeat the first.
    for (int i = 0; i < 36; ++i) {
        const double t = i * 10.0 * M_PI / 180.0;
        // The ellipse in polar form, seen from its centre. At 0 degrees it gives 2600 * 1800 /
        // 1800 = 2600, and at 90 degrees 2600 * 1800 / 2600 = 1800. The product of the half axes
        // is taken in int, which 4680000 fits easily; much larger axes would overflow.
        const double r =
            halfa * halfb / std::sqrt(std::pow(halfb * std::cos(t), 2) + std::pow(halfa * std::sin(t), 2));
        // Rounded to the nearest whole hundredth rather than cut off, so the cosine of 90 degrees
        // not being exactly zero cannot turn 1800 into 1799.
        radii.append(QString::number(static_cast<int>(std::lround(r))));
    }
    return radii.join(QLatin1Char(';'));
}

// A VCA record set: TRCFMT with the right eye's radii, DBL and the frame type records.
inline QByteArray vcatrace(const QString &dbl = QStringLiteral("18.00"),
                           const QString &ftyp = QStringLiteral("1"),
                           const QString &etyp = QStringLiteral("1"))
{
    // The TRCFMT record announces 36 evenly spaced radii for the right eye, so its count has to
    // change together with the number of radii ellipseradii makes.
    QByteArray text = "REQ=FIL\r\nJOB=7\r\nTRCFMT=1;36;E;R;F\r\n";
    const QStringList radii = ellipseradii().split(QLatin1Char(';'));
    // Twelve radii to a record, so 36 fill three R lines. With another count mid() would simply
    // make the last line shorter.
    for (int i = 0; i < radii.size(); i += 12)
        text += "R=" + radii.mid(i, 12).join(QLatin1Char(';')).toLatin1() + "\r\n";
    // The three values go in as given, unchecked, so a test can pass an odd or empty one and get a
    // record holding just that.
    text += "DBL=" + dbl.toLatin1() + "\r\nFTYP=" + ftyp.toLatin1() + "\r\nETYP=" + etyp.toLatin1() + "\r\n";
    return text;
}

// Tests derive from this or use it directly as their fixture; the row builders are static and need
// no set-up, so a test can also encode extra rows of its own with them.
class IntakeStore : public ProductStoreTest
{
protected:
    // The base set-up has to come first, as the lines below work on its folder and store. A folder
    // that cannot be made ends the set-up with a fatal failure, and GoogleTest then does not run
    // the test body.
    void SetUp() override
    {
        ProductStoreTest::SetUp();
        for (const char *d :
             {"user_files/acme", "group", "framegroup", "trace_files", "user_files/acme/library_traces"})
            ASSERT_TRUE(QDir(tmp.path()).mkpath(QString::fromLatin1(d)));
        // Each folder name ends in a slash, so that a file name put straight behind it lands
        // inside the folder.
        store.Userfilesfolder = tmp.path() + QStringLiteral("/user_files/acme/");
        store.UserGroupfilesfolder = tmp.path() + QStringLiteral("/group/");
        store.UserFrameGroupfilesfolder = tmp.path() + QStringLiteral("/framegroup/");
        writeproducts();
    }

    // Sets what the tests vary and fixes the rest: each lens has the same index text and material,
    // and the same maker unless one is passed. The coating, tint and UV arguments are the texts
    // "1" and "0", not booleans, and swapping two of them would still compile, so keep to the
    // order of the parameters.
    static QString lens(const QString &code, const QString &descrip, const QString &form, const QString &ar,
                        const QString &hard, const QString &tint, const QString &uv, const QString &req,
                        const QString &manuf = QStringLiteral("LABX"))
    {
        lens_detaildefn l;
        l.incode = code;
        l.indescrip = descrip;
        l.inrefindex = QStringLiteral("1500");
        l.inlensform = form;
        l.inorganicmineral = QStringLiteral("O");
        l.inarcoat = ar;
        l.inhardcoat = hard;
        l.intint = tint;
        l.inuv = uv;
        l.incoatreqd = req;
        l.inmanuf = manuf;
        return l.lensencode();
    }
    // The type is text too; writeproducts uses "0" to "3", one for each of its four treatments.
    static QString treat(const QString &code, const QString &descrip, const QString &type)
    {
        treatdetaildefn t;
        t.incode = code;
        t.indescrip = descrip;
        t.intype = type;
        return t.treatencode();
    }
    // Sizes are text in whole millimetres as used below, while glazeable is a real boolean. The
    // frame type is the same for each row.
    static QString frame(const QString &code, const QString &eye, const QString &dbl, const QString &colour,
                         const QString &descrip, bool glazeable)
    {
        framedetaildefn f;
        f.incode = code;
        f.ineye = eye;
        f.indbl = dbl;
        f.incolourcode = colour;
        f.indescrip = descrip;
        f.inframetype = QStringLiteral("Metal");
        f.inglazeable = glazeable;
        return f.frameencode();
    }
    // The one DBL argument fills both the nominal and the actual field, so the two never differ in
    // these rows. The radii are set twice, as text and as the list parsed from that text, which
    // keeps both forms in agreement whichever the encoder takes.
    static QString shape(const QString &code, const QString &eye, const QString &dbl, const QString &radii)
    {
        frameshapedetaildefn s;
        s.incode = code;
        s.ineye = eye;
        s.indbl = dbl;
        s.inactdbl = dbl;
        s.inradiistr = radii;
        s.inradiilist.loadfromradiistr(radii);
        return s.frameshapeencode();
    }
    // Only the diameter and the inset vary; the two fitting values are constants shared by all
    // rows.
    static QString range(const QString &code, const QString &dia, const QString &inset)
    {
        rangesdetaildefn r;
        r.incode = code;
        r.india = dia;
        r.ininset = inset;
        r.infitth = QStringLiteral("2.00");
        r.infittv = QStringLiteral("4.00");
        return r.rangesencode();
    }

    // Writes each product file as a title line from the type's own maketitlestring, followed by
    // its rows. The rows refer to each other by code across the files, so a code renamed in one
    // has to be renamed in the others.
    void writeproducts()
    {
        const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
        // Each lens differs in what it permits. SV15 and BIF15 have every option on and no
        // required coat, and differ in form. PRG16 has tint off and names HMC as its required
        // coat, a code that the treatment file below contains. NOAR has both coats off but keeps
        // tint and UV.
        put(QStringLiteral("Lenses.1"),
            {lens_detaildefn::maketitlestring(QLatin1Char(',')),
             lens(QStringLiteral("SV15"), QStringLiteral("Single Vision 1.5"), one, one, one, one, one, {}),
             lens(QStringLiteral("PRG16"), QStringLiteral("Progressive 1.6"), QStringLiteral("4"), one, one,
                  zero, one, QStringLiteral("HMC")),
             lens(QStringLiteral("BIF15"), QStringLiteral("Bifocal 1.5"), QStringLiteral("2"), one, one, one,
                  one, {}),
             lens(QStringLiteral("NOAR"), QStringLiteral("Uncoated only"), one, zero, zero, one, one, {})});
        // One treatment of each type, so a code looked up under the wrong type finds nothing.
        put(QStringLiteral("Treat.1"),
            {treatdetaildefn::maketitlestring(QLatin1Char(',')),
             treat(QStringLiteral("HMC"), QStringLiteral("Hard multi coat"), zero),
             treat(QStringLiteral("HC"), QStringLiteral("Hard coat"), one),
             treat(QStringLiteral("BRN"), QStringLiteral("Brown tint"), QStringLiteral("2")),
             treat(QStringLiteral("UV400"), QStringLiteral("UV filter"), QStringLiteral("3"))});
        // FR1 comes in eye sizes 52 and 54 with the same colour and description, so its code alone
        // does not settle on one row; the eye size has to be compared too. FR2 is the one frame
        // marked as not glazeable.
        put(QStringLiteral("Frames.1"),
            {framedetaildefn::maketitlestring(QLatin1Char(',')),
             frame(QStringLiteral("FR1"), QStringLiteral("52"), QStringLiteral("18"), QStringLiteral("BLK"),
                   QStringLiteral("Aviator Black"), true),
             frame(QStringLiteral("FR1"), QStringLiteral("54"), QStringLiteral("18"), QStringLiteral("BLK"),
                   QStringLiteral("Aviator Black"), true),
             frame(QStringLiteral("FR2"), QStringLiteral("50"), QStringLiteral("20"), QStringLiteral("TOR"),
                   QStringLiteral("Round Tortoise"), false)});
        // Shapes exist for FR1 in size 52 and for FR2, while FR1 in size 54 has none. The outlines
        // fit the eye sizes: half axes of 2500 and 1700 make a box of 50.00 x 34.00 mm for eye
        // size 50.
        put(QStringLiteral("Frameshapes.1"),
            {frameshapedetaildefn::maketitlestring(QLatin1Char(',')),
             shape(QStringLiteral("FR1"), QStringLiteral("52"), QStringLiteral("18"), ellipseradii()),
             shape(QStringLiteral("FR2"), QStringLiteral("50"), QStringLiteral("20"),
                   ellipseradii(2500, 1700))});
        // Only the bifocal and the progressive have a range row, with insets that differ so that a
        // value taken from the wrong lens shows. SV15 and NOAR have none.
        put(QStringLiteral("Ranges.1"),
            {rangesdetaildefn::maketitlestring(QLatin1Char(',')),
             range(QStringLiteral("BIF15"), QStringLiteral("70"), QStringLiteral("2.50")),
             range(QStringLiteral("PRG16"), QStringLiteral("70"), QStringLiteral("2.00"))});
        // A title and no rows: the file exists, but no lens has technical data.
        put(QStringLiteral("Technical.1"), {lens_techdefn::maketitlestring(QLatin1Char(','))});
    }
};
