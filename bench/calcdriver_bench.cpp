// The order engine's calculation driver on a two-eye order, as order entry runs it: the order's lens
// and technical items read from the product files, range rows built, both eyes calculated on a
// 360-point traced shape, diameters and summaries filled. Reported as orders per second on one core.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/lenstech.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/catalogue/treatdetail.h"
#include "lenscalc/calcresults.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "tracedata/radiilist.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

// Fills a lens_detaildefn and lets its own encoder join the fields, so the column order stays that
// of the class and not of this benchmark. The index goes in as a whole number: 1500, not 1.5.
QString lens(const char *code, int index, int form)
{
    lens_detaildefn l;
    l.incode = QString::fromLatin1(code);
    l.indescrip = QStringLiteral("Lens ") + l.incode;
    l.inrefindex = QString::number(index);
    l.inlensform = QString::number(form);
    l.inorganicmineral = QStringLiteral("P");
    return l.lensencode();
}

// Both rows for one lens code share the same power string and differ only in diameter. Empty low
// and upp leave the addition limits blank, as for SV15; PR15 carries 0.75 to 3.50, which takes in
// the 2.00 addition ordered below.
QString range(const char *code, int dia, const char *low, const char *upp)
{
    rangesdetaildefn r;
    r.incode = QString::fromLatin1(code);
    r.india = QString::number(dia);
    r.inrangetype = QStringLiteral("V");
    r.inrangestr = QStringLiteral("-12.00:0.00:12.00:6.00:B");
    r.inlowadd1 = QString::fromLatin1(low);
    r.inuppadd1 = QString::fromLatin1(upp);
    return r.rangesencode();
}

void BM_TwoEyeOrder(benchmark::State &state)
{
    // Argument 0 orders the SV15 lens, argument 1 the PR15 lens with an addition.
    const bool progressive = state.range(0) != 0;
    // These delimiters are globals. They are set before any row is encoded and must match the
    // comma handed to each maketitlestring call.
    lensdelimiter = treatdelimiter = rangesdelimiter = QLatin1Char(',');
    // Declared before the engine, so the folder is removed only after the engine has been
    // destroyed.
    QTemporaryDir dir;
    // The file names are appended directly, so the path has to end in a slash.
    const QString main = dir.path() + QStringLiteral("/");
    lens_techdefn t;
    t.d.incode = QStringLiteral("SV15");
    savelisttofile({lens_detaildefn::maketitlestring(QLatin1Char(',')), lens("SV15", 1500, 1), lens("PR15", 1500, 4)},
                   main + QStringLiteral("Lenses.1"));
    savelisttofile({lens_techdefn::maketitlestring(QLatin1Char(',')), t.techencode()}, main + QStringLiteral("Technical.1"));
    savelisttofile({treatdetaildefn::maketitlestring(QLatin1Char(','))}, main + QStringLiteral("Treat.1"));
    savelisttofile({rangesdetaildefn::maketitlestring(QLatin1Char(',')), range("SV15", 65, "", ""),
                    range("SV15", 70, "", ""), range("PR15", 70, "0.75", "3.50")},
                   main + QStringLiteral("Ranges.1"));
    tQVLDatadefn engine(main);
    engine.dataobj->filesfolder = main;
    engine.setlogfolder(main);

    // Sizes here are whole hundredths: dbl 1800 is the 18.00 typed into framedbl below.
    tradiilist shape;
    shape.makeabed(2600, 1900, 2800, 1800, 360);
    shape.findabed();
    shape.dbl = 1800;
    long long centres = 0;
    for (auto _ : state) {
        // Clearing and refilling the order happen inside the timed loop, so they are part of the
        // cost of each order.
        engine.clear();
        *engine.inpshapelist = shape;
        tInputdefn &inp = engine.inp;
        inp.shapesource = QStringLiteral("2");
        inp.framea = QStringLiteral("52.00");
        inp.frameb = QStringLiteral("38.00");
        inp.framedbl = QStringLiteral("18.00");
        inp.frametype = QStringLiteral("Metal");
        inp.frametypecode = 1;
        // The codes must be ones written to Lenses.1 and Ranges.1 above.
        inp.rlenscode = inp.llenscode = QString::fromLatin1(progressive ? "PR15" : "SV15");
        inp.rsph = QStringLiteral("-2.25");
        inp.lsph = QStringLiteral("-2.00");
        inp.rcyl = inp.lcyl = QStringLiteral("-0.75");
        inp.raxis = QStringLiteral("80");
        inp.laxis = QStringLiteral("100");
        if (progressive)
            inp.radd = inp.ladd = QStringLiteral("2.00");
        inp.rpd = inp.lpd = QStringLiteral("31.50");
        inp.rht = inp.lht = QStringLiteral("21.00");
        inp.rhtdircode = inp.lhtdircode = 3;
        // Fresh lists and results for each order, so nothing piles up from one iteration to the
        // next.
        QStringList errors, advise;
        tcalcresults results;
        engine.calculatediafull(errors, advise, 0, true, &results);
        // Reading a result of both eyes into a running sum, handed to DoNotOptimize after the
        // loop, keeps the calculation's output in use.
        centres += strtohundredths(inp.Rcalc.cent) + strtohundredths(inp.LCalc.cent);
    }
    benchmark::DoNotOptimize(centres);
    state.counters["orders/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoEyeOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first; it
    // lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
