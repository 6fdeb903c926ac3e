#pragma once
// An order engine over a laboratory's product files written with the item encoders: five lenses
// with technical data, a range table, treatments, exclusions, sunglass and package rules. The
// program-wide item separators are "," for the test and put back afterwards.

#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/lenstech.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/catalogue/treatdetail.h"
#include "labdata/tables/qvluserdefn.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class OrderEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("main")));
        for (QChar *d : delimiters()) {
            saveddelimiters.push_back(*d);
            *d = QLatin1Char(',');
        }
        writeproducts();
        engine = std::make_unique<tQVLDatadefn>(main());
        engine->dataobj->filesfolder = main();
        engine->setlogfolder(main());
        engine->Usersessiondata->LabSupraLimitMin = -1000;
        engine->Usersessiondata->LabSupraLimitMax = 1000;
    }
    void TearDown() override
    {
        engine.reset();
        const std::vector<QChar *> all = delimiters();
        for (size_t i = 0; i < all.size(); ++i)
            *all[i] = saveddelimiters[i];
        indexrowseparator = QLatin1Char(':');
    }
    static std::vector<QChar *> delimiters()
    {
        return {&lensdelimiter, &treatdelimiter, &rangesdelimiter};
    }
    QString main() const { return tmp.path() + QStringLiteral("/main/"); }
    void put(const QString &name, const QStringList &lines) { savelisttofile(lines, main() + name); }

    static QString lens(const QString &code, const QString &descrip, int index, int form, const QString &design,
                        const QString &material)
    {
        lens_detaildefn l;
        l.incode = code;
        l.indescrip = descrip;
        l.inrefindex = QString::number(index);
        l.inlensform = QString::number(form);
        l.indesign = design;
        l.inmaterial = material;
        l.instyle = QStringLiteral("Std");
        l.inmanuf = QStringLiteral("Quarendel");
        l.inorganicmineral = QStringLiteral("P");
        return l.lensencode();
    }
    static QString tech(const QString &code, const QString &glazeallow, bool polarised = false)
    {
        lens_techdefn t;
        t.d.incode = code;
        t.d.inGlazeAllow = glazeallow;
        t.d.inpolarised = polarised;
        return t.techencode();
    }
    static QString treat(const QString &code, const QString &descrip, const QString &type)
    {
        treatdetaildefn t;
        t.incode = code;
        t.indescrip = descrip;
        t.intype = type;
        return t.treatencode();
    }
    static QString range(const QString &code, int dia, const QString &type, const QString &rules,
                         const QString &lowadd = {}, const QString &uppadd = {}, const QString &prism = {},
                         bool prismfordec = false)
    {
        rangesdetaildefn r;
        r.incode = code;
        r.india = QString::number(dia);
        r.inrangetype = type;
        r.inrangestr = rules;
        r.inlowadd1 = lowadd;
        r.inuppadd1 = uppadd;
        r.inprism = prism;
        r.inprismfordecentration = prismfordec;
        r.inprismfordecentrationstr = prismfordec ? QStringLiteral("1") : QStringLiteral("0");
        return r.rangesencode();
    }

    void writeproducts()
    {
        put(QStringLiteral("Lenses.1"),
            {lens_detaildefn::maketitlestring(QLatin1Char(',')),
             lens(QStringLiteral("SV15"), QStringLiteral("Single vision 1.5"), 1500, 1, QStringLiteral("Spheric"),
                  QStringLiteral("CR39")),
             lens(QStringLiteral("SV16"), QStringLiteral("Single vision 1.6 (ST)"), 1600, 1,
                  QStringLiteral("Aspheric"), QStringLiteral("MR8")),
             lens(QStringLiteral("PR15"), QStringLiteral("Progressive 1.5"), 1500, 4, QStringLiteral("Prog"),
                  QStringLiteral("CR39")),
             lens(QStringLiteral("BF15"), QStringLiteral("Bifocal D28"), 1500, 2, QStringLiteral("Flat top"),
                  QStringLiteral("CR39")),
             lens(QStringLiteral("HI17"), QStringLiteral("High index 1.74"), 1740, 1, QStringLiteral("Aspheric"),
                  QStringLiteral("MR174"))});
        put(QStringLiteral("Technical.1"),
            {lens_techdefn::maketitlestring(QLatin1Char(',')), tech(QStringLiteral("SV15"), QStringLiteral("2.00")),
             tech(QStringLiteral("SV16"), QString()), tech(QStringLiteral("PR15"), QStringLiteral("1.50")),
             tech(QStringLiteral("BF15"), QString()), tech(QStringLiteral("HI17"), QStringLiteral("1.00"))});
        put(QStringLiteral("Treat.1"),
            {treatdetaildefn::maketitlestring(QLatin1Char(',')), treat(QStringLiteral("AR"), QStringLiteral("Anti-glare"), "0"),
             treat(QStringLiteral("HC"), QStringLiteral("Hard coat"), "1"),
             treat(QStringLiteral("GREY"), QStringLiteral("Grey tint"), "2"),
             treat(QStringLiteral("UVX"), QStringLiteral("UV filter"), "3"),
             treat(QStringLiteral("MIR"), QStringLiteral("Mirror"), "4")});
        const QString wide = QStringLiteral("-12.00:0.00:12.00:6.00:B");
        put(QStringLiteral("Ranges.1"),
            {rangesdetaildefn::maketitlestring(QLatin1Char(',')),
             range(QStringLiteral("SV15"), 65, QStringLiteral("V"), wide),
             range(QStringLiteral("SV15"), 75, QStringLiteral("V"), wide),
             range(QStringLiteral("SV16"), 65, QStringLiteral("F"), QStringLiteral("-6.00:0.00:4.00:2.00:B")),
             range(QStringLiteral("SV16"), 70, QStringLiteral("V"), wide),
             range(QStringLiteral("PR15"), 70, QStringLiteral("V"), QStringLiteral("-10.00:0.00:8.00:4.00:B"),
                   QStringLiteral("0.75"), QStringLiteral("3.50"), QStringLiteral("4.00")),
             range(QStringLiteral("BF15"), 70, QStringLiteral("V"), QStringLiteral("-10.00:0.00:8.00:4.00:B"),
                   QStringLiteral("1.00"), QStringLiteral("3.00"), QStringLiteral("3.00")),
             range(QStringLiteral("HI17"), 75, QStringLiteral("V"), QStringLiteral("-20.00:0.00:2.00:4.00:B"),
                   QString(), QString(), QStringLiteral("5.00"))});
        put(QStringLiteral("ExcludeCombo.1"),
            {QStringLiteral("Code,Excluded"), QStringLiteral("TMIR,TGREY:LHI17"), QStringLiteral("TAR,LBF15")});
        put(QStringLiteral("Sunglass.1"),
            {QStringLiteral("SUNFRAME=POLAR:PLAIN"), QStringLiteral("POLAR=SV15"), QStringLiteral("PLAIN=SV16:GREY")});
        put(QStringLiteral("packages.1"),
            {QStringLiteral("PKGFRAME=SV15;PR15"), QStringLiteral("PKGFRAME:SV15=AR;HC")});
    }

    // An order's traced shape: box 50 x 40 mm, DBL 18 mm.
    void traceshape(int a = 2500, int b = 2000)
    {
        engine->inpshapelist->makeabed(a, b, a + 200, 1800, 360);
        engine->inpshapelist->findabed();
        engine->inpshapelist->dbl = 1800;
        engine->inp.shapesource = QStringLiteral("2");
        engine->inp.framea = hundredthstostr(2 * a);
        engine->inp.frameb = hundredthstostr(2 * b);
        engine->inp.framedbl = QStringLiteral("18.00");
        engine->inp.frametype = QStringLiteral("Plastic");
        engine->inp.frametypecode = 0;
    }

    QTemporaryDir tmp;
    std::vector<QChar> saveddelimiters;
    std::unique_ptr<tQVLDatadefn> engine;
};
