// Whole calculations frozen as text: tests/data/lenscalc/golden/<case>.job and <case>.out, made by
// tools/make_lenscalc_golden.py. A difference in any output line fails the case.

#include "calcjob.h"

#include "common/testsupport.h"

#include "foundation/conversions.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

namespace
{

// Each .job file is read as key=value lines, turned into a lens job and a frame shape, and run
// through the calculation engine. The figures left in the engine's record are then printed as
// lines of text. The test compares that text with the .out file beside the job, or, when
// ORBILEX_GOLDEN_WRITE names a folder, writes it there instead. A job file that can't be opened
// yields an empty map.
QHash<QString, QString> readjob(const QString &path)
{
    QHash<QString, QString> job;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return job;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Only the first '=' splits, so a value may contain more of them; lines without a key are
        // skipped, and a repeated key keeps its last value.
        if (eq > 0)
            job.insert(QString::fromLatin1(line.left(eq)), QString::fromLatin1(line.mid(eq + 1)));
    }
    return job;
}

QString d(int v)
{
    return hundredthstodotstr(v);
}

QString calculate(const QHash<QString, QString> &in)
{
    // A missing or non-numeric key reads as 0, so a job may leave out its zero fields.
    auto num = [&in](const char *key) { return in.value(QString::fromLatin1(key)).toInt(); };
    calcjob::job j;
    j.eyecode = num("eye");
    j.sph = num("sph");
    j.cyl = num("cyl");
    j.axis = num("axis");
    j.add = num("add");
    j.pd = num("pd");
    j.ht = num("ht");
    j.htdir = static_cast<char>('0' + num("htdir"));
    j.lensform = num("form");
    j.index = num("index");
    j.a = num("a");
    j.b = num("b");
    j.dbl = num("dbl");
    j.frametype = num("frametype");
    j.hprism = num("hprism");
    j.vprism = num("vprism");
    // constData() points into these arrays, so they are named locals that outlive the use of j; a
    // temporary's bytes would be gone after its own statement.
    const QByteArray hpdir = in.value(QStringLiteral("hpdir")).toLatin1();
    const QByteArray vpdir = in.value(QStringLiteral("vpdir")).toLatin1();
    j.hpdir = hpdir.constData();
    j.vpdir = vpdir.constData();

    tradiilist shape;
    shape.init();
    const QStringList radii = in.value(QStringLiteral("radii")).split(QLatin1Char(';'));
    // The radii are spread evenly over the full turn: with 400 of them, number 100 lies at 100 *
    // 360.0 / 400 = 90 degrees. Splitting an empty string still gives one entry, so the divisor is
    // never 0.
    for (qsizetype i = 0; i < radii.size(); ++i)
        shape.addradiilist(i * 360.0 / radii.size(), radii.at(i).toInt());
    shape.makexylists();
    shape.findabed();

    Vessanorcalcdefn v;
    Tcalcsi c;
    // 0 runs without lens data, 2 changes the progressive data's knife, oval and crib settings,
    // and any other value takes that data unchanged.
    if (num("lensdata") != 0) {
        calcjob::progressivelensdata(v);
        if (num("lensdata") == 2) {
            v.KnifeAllowance = 60;
            v.AllowOval = false;
            v.CribtoShape = false;
        }
        c.Vessanordata = &v;
    }
    calcjob::fill(c, j, shape);
    c.rxrec.nomdia = num("nomdia");
    c.rxrec.effdia = num("effdia");
    c.setrequest(num("requestfront"), num("requestcent"), num("requestedge"));

    QStringList out;
    // This call has to come first, because the lines below read what it leaves in c. They are
    // printed even when it returns an error, so failing jobs are frozen too.
    out << QStringLiteral("result=") + c.SimpleCalculate(true);
    out << QStringLiteral("errors=") + c.errorlist.join(QLatin1Char('|'));
    const rxrecdefn &r = c.rxrec;
    out << QStringLiteral("centre=") + d(r.centsub);
    out << QStringLiteral("thin=") + d(r.thinedge) + QLatin1Char('@') + QString::number(r.thinedgeangle);
    out << QStringLiteral("thick=") + d(r.thickedge) + QLatin1Char('@') + QString::number(r.thickedgeangle);
    out << QStringLiteral("msu=") + d(r.msu) + QLatin1Char('@') + QString::number(r.msuangle);
    out << QStringLiteral("front=") + d(r.front) + QStringLiteral(" curves=") + d(r.CurveA) +
               QLatin1Char('/') + d(r.CurveB);
    out << QStringLiteral("std=") + d(r.Stdsph) + QLatin1Char('/') + d(r.Stdcyl) + QLatin1Char('x') +
               QString::number(r.StdAxis);
    out << QStringLiteral("prism=") + d(r.calcprism) + QLatin1Char('@') + QString::number(r.calcprismbase) +
               QStringLiteral(" centresub=") + d(r.prismcentsub) + QStringLiteral(" thin=") + d(r.prismthin);
    out << QStringLiteral("move=") + d(r.hmove) + QLatin1Char('/') + d(r.vmove);
    out << QStringLiteral("knife=") + d(r.minknifedia) + QLatin1Char('@') + QString::number(r.minknifeang) +
               QStringLiteral(" oval=") + d(r.Ellw) + QLatin1Char('x') + d(r.Ellh) +
               QStringLiteral(" ovalerror=") + QString::number(r.Ovaledgeerror);
    QStringList edges, sizes;
    // The arrays are indexed by whole degree, with 360 standing for the full turn: 72 edges are
    // printed here and 36 sizes below.
    for (int a = 5; a <= 360; a += 5)
        edges << d(r.edgesub[static_cast<size_t>(a)]);
    for (int a = 10; a <= 360; a += 10)
        sizes << d(r.CalculatedMSU[static_cast<size_t>(a)]);
    out << QStringLiteral("edges=") + edges.join(QLatin1Char(' '));
    out << QStringLiteral("sizes=") + sizes.join(QLatin1Char(' '));
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

TEST(CalcGolden, WholeCalculationsMatchTheirFrozenOutputs)
{
    const QString folder = testsupport::dataPath(QStringLiteral("lenscalc/golden"));
    const QStringList cases = QDir(folder).entryList({QStringLiteral("*.job")}, QDir::Files, QDir::Name);
    // A missing folder lists as empty, and the loop would then pass without checking anything.
    ASSERT_GE(cases.size(), 20);
    const QString writeto = qEnvironmentVariable("ORBILEX_GOLDEN_WRITE");
    for (const QString &name : cases) {
        SCOPED_TRACE(qPrintable(name));
        const QString text = calculate(readjob(QDir(folder).filePath(name)));
        // Drops the four characters of ".job".
        const QString outname = name.chopped(4) + QStringLiteral(".out");
        if (!writeto.isEmpty()) {
            QFile f(QDir(writeto).filePath(outname));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text.toLatin1());
            // A writing run compares nothing.
            continue;
        }
        QFile f(QDir(folder).filePath(outname));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(outname);
        // EXPECT lets the remaining cases run after a mismatch, whereas a file that fails to open
        // ends the test.
        EXPECT_EQ(text.toStdString(), f.readAll().toStdString());
    }
}
