// The order's prescription and fitting as VCA order records. Values are written with "." as the
// decimal mark whatever the locale, as the records are read by other programs.

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "orderengine/engine/qvldatadefn.h"
#include "tracedata/optics.h"

namespace
{

QString onedecimal(int hundredths)
{
    return QString::number(hundredths / 100.0, 'f', 1);
}

// The first character of the direction code's decimal text.
char directionchar(int htdircode)
{
    return QString::number(htdircode).at(0).toLatin1();
}

struct isoeye {
    bool present = false; // a sphere was entered
    int m = 0, d = 0, nearm = 0, neard = 0;
    int v = 0;     // vertical offset of the fitting point
    int rimht = 0; // height above the lower box edge
    int prism = 0; // resultant prism
    int baseangle = 0;
};

} // namespace

bool tQVLDatadefn::makeisofile(QStringList *isolist)
{
    if (!isolist)
        return false;
    isolist->clear();
    const tInputdefn &o = inp;
    const int P = calcframepd() * 100;
    const int B = strtohundredths(o.frameb);

    const auto eyevalues = [&](int eyecode) {
        const bool right = eyecode == 0;
        isoeye e;
        e.present = !(right ? o.rsph : o.lsph).isEmpty();
        const QString pd = right ? o.rpd : o.lpd;
        const QString nearpd = right ? o.rnearpd : o.lnearpd;
        e.m = monocularpdfromframe(strtohundredths(pd), P);
        e.d = (P - 2 * e.m) / 2;
        if (nearpd.isEmpty()) {
            e.nearm = e.m;
            e.neard = e.d;
        } else {
            e.nearm = monocularpdfromframe(strtohundredths(nearpd), P);
            e.neard = (P - 2 * e.nearm) / 2;
        }
        const QString boxht = right ? o.rboxht : o.lboxht;
        const int h = strtohundredths(boxht.isEmpty() ? (right ? o.rht : o.lht) : boxht);
        const int dircode = right ? o.rhtdircode : o.lhtdircode;
        // The "up" records are measured upwards from the box centre for every kind of lens, as the
        // reader of a VCA file takes them: a fitting point above the centre is positive, so each one
        // agrees with the rim height (OCHT, SEGHT) written below.
        e.v = htabovedatum(h, directionchar(dircode), B);
        e.rimht = calcrimheight(dircode, h, B);
        const QString hprism = right ? o.rhprism : o.lhprism;
        const QString hdir = right ? o.rhprismdir : o.lhprismdir;
        e.prism = strtohundredths(hprism);
        e.baseangle = (hprism.isEmpty() && hdir.isEmpty()) ? 0 : prismdirtoangle(hdir, eyecode);
        combineprisms(eyecode, e.prism, e.baseangle, 'A',
                      prismdirtoangle(right ? o.rvprismdir : o.lvprismdir, eyecode),
                      strtohundredths(right ? o.rvprism : o.lvprism));
        return e;
    };
    const isoeye R = eyevalues(0);
    const isoeye L = eyevalues(1);

    // A record is one line, and ";" parts a per-eye value: an order text keeps neither a control
    // character nor a ";" (each becomes a blank).
    const auto part = [](const QString &value) {
        return blankcontrols(value).replace(QLatin1Char(';'), QLatin1Char(' '));
    };
    // A per-eye record: an eye without a sphere gives an empty part.
    const auto pair = [&](const QString &label, const QString &right, const QString &left) {
        isolist->append(
            makerightleft(label, R.present ? part(right) : QString(), L.present ? part(left) : QString()));
    };
    const auto single = [&](const QString &label, const QString &value) {
        if (!value.isEmpty())
            isolist->append(label + QLatin1Char('=') + blankcontrols(value));
    };
    const auto index = [](int value) {
        return QString::number((value == 0 ? 1498 : value) / 1000.0, 'f', 3);
    };
    const auto refindex = [](int value) { return value == 0 ? 1498 : value; };

    single(QStringLiteral("JOB"), o.jobtray);
    single(QStringLiteral("RXNM"), o.jobnum);
    pair(QStringLiteral("LNAM"), o.rlensdescrip, o.llensdescrip);
    pair(QStringLiteral("_LCODE"), o.rlenscode, o.llenscode);
    pair(QStringLiteral("LIND"), index(o.rrefindex), index(o.lrefindex));
    pair(QStringLiteral("LMATTYPE"),
         QString::number(lensmaterialtype(refindex(o.rrefindex), o.rlensmat.toLatin1())),
         QString::number(lensmaterialtype(refindex(o.lrefindex), o.llensmat.toLatin1())));
    pair(QStringLiteral("LTYP"), lensformtoltyp(o.rlensform), lensformtoltyp(o.llensform));
    pair(QStringLiteral("LMATID"), QStringLiteral("0"), QStringLiteral("0"));
    pair(QStringLiteral("SPH"), o.rsph, o.lsph);
    pair(QStringLiteral("CYL"), o.rcyl, o.lcyl);
    pair(QStringLiteral("AX"), o.raxis, o.laxis);
    pair(QStringLiteral("ADD"), o.radd, o.ladd);
    pair(QStringLiteral("PRVM"), hundredthstodotstr(R.prism), hundredthstodotstr(L.prism));
    pair(QStringLiteral("PRVA"), QString::number(R.baseangle), QString::number(L.baseangle));
    pair(QStringLiteral("IPD"), onedecimal(R.m), onedecimal(L.m));
    pair(QStringLiteral("NPD"), onedecimal(R.nearm), onedecimal(L.nearm));
    const QString zero = hundredthstodotstr(0);
    pair(QStringLiteral("FBFCUP"), zero, zero);
    pair(QStringLiteral("FBFCIN"), zero, zero);
    for (const char *prefix : {"FB", "FC"}) {
        const QString p = QString::fromLatin1(prefix);
        pair(p + QStringLiteral("OCUP"), hundredthstodotstr(R.v), hundredthstodotstr(L.v));
        pair(p + QStringLiteral("OCIN"), hundredthstodotstr(R.d), hundredthstodotstr(L.d));
        pair(p + QStringLiteral("SGUP"), hundredthstodotstr(R.v), hundredthstodotstr(L.v));
        pair(p + QStringLiteral("SGIN"), hundredthstodotstr(R.neard), hundredthstodotstr(L.neard));
    }
    int code = frametypetocode(o.frametype);
    if (code < 0)
        code = o.frametypecode;
    int ftyp = 0;
    int etyp = 0;
    if (code >= 0 && code <= 8)
        frametypetovca(code, ftyp, etyp);
    single(QStringLiteral("FTYP"), QString::number(ftyp));
    single(QStringLiteral("ETYP"), QString::number(etyp));
    pair(QStringLiteral("OCHT"), onedecimal(R.rimht), onedecimal(L.rimht));
    pair(QStringLiteral("SEGHT"), onedecimal(R.rimht), onedecimal(L.rimht));
    if (o.withoutprismthinning)
        isolist->append(QStringLiteral("PTOK=0"));
    if (strtointsafe(o.ordertypecode) == ordertyperemoteedge)
        isolist->append(QStringLiteral("_RemoteEdge=1"));
    const auto ar = [](bool inclusive, const QString &coatform) {
        return inclusive || coatform.startsWith(QLatin1Char('0')) || coatform.startsWith(QLatin1Char('A'));
    };
    const bool rar = ar(o.rinclusivearcoat, o.rcoatform);
    const bool lar = ar(o.linclusivearcoat, o.lcoatform);
    if (rar || lar)
        isolist->append(makerightleft(QStringLiteral("AR"), rar ? QStringLiteral("1") : QStringLiteral("0"),
                                      lar ? QStringLiteral("1") : QStringLiteral("0")));
    return true;
}
