// One order through the order library, without a window:
//   orderdemo --sample <folder>                       writes a sample order and product folder
//   orderdemo <order file> <product folder> <output>  runs the order and writes every output file
// The order file holds a web order's parameters, one name=value a line (already decoded), as UTF-8 text
// with or without a byte-order mark. The product folder is copied into the output folder first, so the
// run writes nothing beside the output.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/frameshapedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/lenstech.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/catalogue/treatdetail.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/intake/weborderintake.h"
#include "orderengine/productdata/dataobj.h"
#include "orderfiles/edi/qvledi.h"
#include "orderfiles/xml/qvldvi.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace
{

// The list written whole (Windows-1252, CR LF); true when this write went, not an older file stayed.
bool savelines(const QStringList &list, const QString &name)
{
    // The write gives its outcome through lastfileerror, so that is read straight after the call;
    // the existence test by itself would also pass for a file left by an earlier run.
    savelisttofile(list, name);
    return lastfileerror == 0 && QFileInfo::exists(name);
}

// The lines of a UTF-8 file, a byte-order mark dropped; false when it cannot be read or is not UTF-8.
bool loadutf8lines(const QString &name, QStringList &lines, QString &error)
{
    bool ok = false;
    QByteArray bytes = readfilebytes(name, &ok);
    if (!ok) {
        error = QStringLiteral("cannot read the order file ") + name;
        return false;
    }
    // The mark is exactly three bytes long; with it gone, the first line begins with the name of
    // its parameter.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Calling the decoder only prepares the conversion; storing the result in a QString is what
    // runs it. hasError() therefore has to come after this line, and an auto variable here would
    // leave it with nothing to tell.
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        error = QStringLiteral("the order file is not UTF-8 text: ") + name;
        return false;
    }
    lines = splitlines(text);
    return true;
}

// One stream for all progress lines, built at the first call, so report() and runorder() share a
// buffer and their lines keep their order. The callers end each line with Qt::endl, which also
// flushes; failures that end the program go to stderr instead.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// ---- The sample ------------------------------------------------------------------------------------------

QString lens(const char *code, const char *descrip, int index, int form, const char *design)
{
    // Builds one catalogue row by filling a fresh record and encoding it; fields not named here
    // keep the record's defaults. The index goes in as a whole number, 1500 for the lenses
    // described as 1.5.
    lens_detaildefn l;
    l.incode = QString::fromLatin1(code);
    l.indescrip = QString::fromLatin1(descrip);
    l.inrefindex = QString::number(index);
    l.inlensform = QString::number(form);
    l.indesign = QString::fromLatin1(design);
    l.inmaterial = QStringLiteral("CR39");
    l.instyle = QStringLiteral("Std");
    l.inmanuf = QStringLiteral("LABX");
    l.inorganicmineral = QStringLiteral("O");
    l.inarcoat = l.inhardcoat = l.intint = l.inuv = QStringLiteral("1");
    return l.lensencode();
}

QString tech(const char *code, const char *glazeallow)
{
    // The code has to be one of those given to lens(), since it is what ties this row to its lens;
    // writesample() uses SV15 and PR15 in both files.
    lens_techdefn t;
    t.d.incode = QString::fromLatin1(code);
    t.d.inGlazeAllow = QString::fromLatin1(glazeallow);
    return t.techencode();
}

QString treat(const char *code, const char *descrip, const char *type)
{
    treatdetaildefn t;
    t.incode = QString::fromLatin1(code);
    t.indescrip = QString::fromLatin1(descrip);
    t.intype = QString::fromLatin1(type);
    return t.treatencode();
}

QString range(const char *code, int dia, const char *rules, const char *lowadd = "", const char *uppadd = "",
              const char *prism = "")
{
    // The add limits and the prism are optional: the single vision rows leave them as empty text,
    // while the progressive row passes 0.75, 3.50 and 4.00. The two fitting values are the same
    // for each row made here.
    rangesdetaildefn r;
    r.incode = QString::fromLatin1(code);
    r.india = QString::number(dia);
    r.inrangetype = QStringLiteral("V");
    r.inrangestr = QString::fromLatin1(rules);
    r.inlowadd1 = QString::fromLatin1(lowadd);
    r.inuppadd1 = QString::fromLatin1(uppadd);
    r.inprism = QString::fromLatin1(prism);
    r.infitth = QStringLiteral("2.00");
    r.infittv = QStringLiteral("4.00");
    return r.rangesencode();
}

// An ellipse of 36 radii (hundredths of a millimetre) as a one-line radii text.
QString ellipseradii(int halfa, int halfb)
{
    // One radius each 10 degrees, from r = ab / sqrt((b cos t)^2 + (a sin t)^2). With a = 2600 and
    // b = 1800, step 0 gives 2600, step 3 (30 degrees) gives 4680000 / 2029.8 = 2306 after
    // rounding, and step 9 gives 1800. The product ab is taken in int, so it must stay below 2^31.
    QStringList radii;
    for (int i = 0; i < 36; ++i) {
        const double t = i * 10.0 * M_PI / 180.0;
        const double r =
            halfa * halfb / std::sqrt(std::pow(halfb * std::cos(t), 2) + std::pow(halfa * std::sin(t), 2));
        radii.append(QString::number(std::lround(r)));
    }
    return radii.join(QLatin1Char(';'));
}

// A traced shape as a tracer sends it: a 52 x 36 mm ellipse, bridge 18 mm, metal frame.
QByteArray vcatrace()
{
    // The 36 in TRCFMT must equal the number of radii that follow. They go out 12 to a record, so
    // the loop writes three R lines; mid() would simply give a shorter last line for a count that
    // 12 does not divide.
    QByteArray text = "REQ=FIL\r\nJOB=7\r\nTRCFMT=1;36;E;R;F\r\n";
    const QStringList radii = ellipseradii(2600, 1800).split(QLatin1Char(';'));
    for (qsizetype i = 0; i < radii.size(); i += 12)
        text += "R=" + radii.mid(i, 12).join(QLatin1Char(';')).toLatin1() + "\r\n";
    return text + "DBL=18.00\r\nFTYP=1\r\nETYP=1\r\n";
}

bool writesample(const QString &folder)
{
    // mkpath() makes the missing parents as well, so the sample folder itself exists by the time
    // order.txt is written into it.
    const QString products = folder + QStringLiteral("/products/");
    if (!QDir().mkpath(products))
        return false;
    // The separators are globals, set before the first record is encoded so that the rows agree
    // with the title lines, which are given the same comma as an argument.
    for (QChar *d :
         {&lensdelimiter, &treatdelimiter, &framedelimiter, &frameshapedelimiter, &rangesdelimiter})
        *d = QLatin1Char(',');
    framedetaildefn frame;
    frame.incode = QStringLiteral("FR1");
    frame.ineye = QStringLiteral("52");
    frame.indbl = QStringLiteral("18");
    frame.incolourcode = QStringLiteral("BLK");
    frame.indescrip = QStringLiteral("Aviator Black");
    frame.inframetype = QStringLiteral("Metal");
    frame.inglazeable = true;
    frameshapedetaildefn shape;
    // Code, eye size and bridge are copied from the frame record, so the frame row and the shape
    // row describe the same frame and cannot drift apart when one is edited.
    shape.incode = frame.incode;
    shape.ineye = frame.ineye;
    shape.indbl = shape.inactdbl = frame.indbl;
    // The radii are held twice, as text and as a list; loading the list from the text keeps the
    // two equal. The half axes 2600 and 1800 are those of the 52 x 36 mm ellipse in vcatrace().
    shape.inradiistr = ellipseradii(2600, 1800);
    shape.inradiilist.loadfromradiistr(shape.inradiistr);
    const QString wide = QStringLiteral("-12.00:0.00:12.00:6.00:B");
    // Each file is a title line followed by its rows. The && chain stops at the first file that
    // fails, so the later ones are not tried and ok ends up false.
    const bool ok =
        savelines({lens_detaildefn::maketitlestring(QLatin1Char(',')),
                   lens("SV15", "Single vision 1.5", 1500, 1, "Spheric"),
                   lens("PR15", "Progressive 1.5", 1500, 4, "Prog")},
                  products + QStringLiteral("Lenses.1")) &&
        savelines(
            {lens_techdefn::maketitlestring(QLatin1Char(',')), tech("SV15", "2.00"), tech("PR15", "1.50")},
            products + QStringLiteral("Technical.1")) &&
        savelines({treatdetaildefn::maketitlestring(QLatin1Char(',')), treat("AR", "Anti-glare", "0"),
                   treat("HC", "Hard coat", "1"), treat("GREY", "Grey tint", "2")},
                  products + QStringLiteral("Treat.1")) &&
        savelines({rangesdetaildefn::maketitlestring(QLatin1Char(',')),
                   range("SV15", 65, wide.toLatin1().constData()),
                   range("SV15", 70, wide.toLatin1().constData()),
                   range("PR15", 70, "-10.00:0.00:8.00:4.00:B", "0.75", "3.50", "4.00")},
                  products + QStringLiteral("Ranges.1")) &&
        savelines({framedetaildefn::maketitlestring(QLatin1Char(',')), frame.frameencode()},
                  products + QStringLiteral("Frames.1")) &&
        savelines({frameshapedetaildefn::maketitlestring(QLatin1Char(',')), shape.frameshapeencode()},
                  products + QStringLiteral("Frameshapes.1"));
    // Each entry is one line of the order file. The trace has line breaks of its own, which would
    // split it into several parameters, so it travels as Base64 on a single line.
    const QStringList order{QStringLiteral("user=ACC1"),
                            QStringLiteral("Refer=DEMO-1"),
                            QStringLiteral("OT=0"),
                            QStringLiteral("Lens=PR15;~"),
                            QStringLiteral("Coat=AR;~"),
                            QStringLiteral("sph=-2.00;-1.75"),
                            QStringLiteral("cyl=-0.50;-0.75"),
                            QStringLiteral("axis=90;80"),
                            QStringLiteral("add=2.00;~"),
                            QStringLiteral("pd=32;31.5"),
                            QStringLiteral("height=22;~"),
                            QStringLiteral("Htdir=3;~"), // the fitting height above the lower rim
                            QStringLiteral("Tracedata=") + QString::fromLatin1(vcatrace().toBase64())};
    const QString orderfile = folder + QStringLiteral("/order.txt");
    // The order is written only when all the product files were, so a failed sample does not gain
    // a new order.txt. The text is plain UTF-8 without a mark, which loadutf8lines() reads back.
    return ok && writebytestofile((order.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(),
                                  orderfile);
}

// ---- The run ---------------------------------------------------------------------------------------------

bool copyfolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    // Only plain files directly in the folder are taken; subfolders are not entered. An empty
    // folder copies nothing and still counts as success.
    for (const QFileInfo &f : QDir(from).entryInfoList(QDir::Files)) {
        const QString target = to + QLatin1Char('/') + f.fileName();
        // QFile::copy() refuses to replace an existing file, so the old copy goes first; without
        // this a second run into the same output folder would fail.
        QFile::remove(target);
        if (!QFile::copy(f.filePath(), target))
            return false;
    }
    return true;
}

void report(const char *step, const QStringList &lines)
{
    // An empty list means the step had nothing to say and prints as fine; otherwise each message
    // gets its own indented line.
    out() << step << (lines.isEmpty() ? QStringLiteral(": fine") : QStringLiteral(":")) << Qt::endl;
    for (const QString &line : lines)
        out() << "    " << line << Qt::endl;
}

int runorder(const QString &orderfile, const QString &productfolder, const QString &outfolder)
{
    // The path is made absolute so that the names handed on and printed do not depend on the
    // working directory. Each folder string ends in a slash because file names are appended to it
    // directly.
    const QString outdir = QDir(outfolder).absolutePath() + QLatin1Char('/');
    const QString products = outdir + QStringLiteral("products/");
    const QString edifolder = outdir + QStringLiteral("edi/");
    const QString xmlfolder = outdir + QStringLiteral("xml/");
    // The order is read before anything is made: a refused order leaves no output folder behind.
    QStringList params;
    QString readerror;
    // A file that was read but has no lines leaves readerror empty, so that case gets its message
    // here. Exit code 2 means the run could not be set up; 1 means the order was refused or a step
    // failed.
    if (!loadutf8lines(orderfile, params, readerror) || params.isEmpty()) {
        if (readerror.isEmpty())
            readerror = QStringLiteral("the order file is empty: ") + orderfile;
        std::fprintf(stderr, "orderdemo: %s\n", qPrintable(readerror));
        return 2;
    }
    if (!copyfolder(productfolder, products) || !QDir().mkpath(edifolder) || !QDir().mkpath(xmlfolder) ||
        !QDir().mkpath(outdir + QStringLiteral("trace_files"))) {
        std::fprintf(stderr, "orderdemo: cannot prepare %s\n", qPrintable(outdir));
        return 2;
    }

    // The engine works on the copied products. It is a local whose address is handed to the global
    // pointer, so it has to outlive whatever runs through that pointer.
    tQVLDatadefn engine(products);
    setglobalorderengine(&engine);
    engine.dataobj->filesfolder = products;
    engine.setlogfolder(outdir);
    // A reference into the engine, not a copy: the lab settings made here are the ones that the
    // intake and the EDI writer are given further down.
    usersessiondefn &session = *engine.Usersessiondata;
    session.Labname = QStringLiteral("Demo Lab");
    session.UserName = QStringLiteral("Demo Practice");
    session.LabEDIFolder = edifolder;
    session.LabEDIFileFormat = 1;
    session.LabSupraLimitMin = -1000;
    session.LabSupraLimitMax = 1000;

    // Later steps only ever raise this to 1 and the run carries on, so one failure does not keep
    // the remaining outputs from being tried.
    int result = 0;
    // Intake and matching.
    QStringList actions;
    QString error;
    tweborderintake intake(*engine.dataobj);
    intake.filesfolder = outdir;
    // On success the order is in engine.inp and its shape in engine.inpshapelist, which is where
    // the rest of the run takes them from. The actions and the error text are printed whether or
    // not the order was taken.
    const bool taken =
        intake.createfromuserparams(params, actions, engine.inp, session, *engine.inpshapelist, error, true);
    out() << "intake: " << (taken ? "taken" : "refused") << ", actions " << actions.join(QLatin1Char(' '))
          << (error.isEmpty() ? QString() : QStringLiteral(", ") + error) << Qt::endl;
    if (!taken)
        return 1;
    tInputdefn &inp = engine.inp;
    // The EDI file and the Anglo and Vue lines are made with the job number, so an order that came
    // without one gets 1; a number already there is kept.
    if (inp.jobnum.isEmpty())
        inp.jobnum = QStringLiteral("1");
    out() << "order: customer " << inp.cusno << ", reference " << inp.jobreference << ", lenses "
          << inp.rlenscode << " / " << inp.llenscode << ", shape points " << engine.inpshapelist->readcount()
          << Qt::endl;

    // Checks.
    QStringList errors;
    // One list serves all the checks and is cleared between them, so that messages of one cannot
    // show under the next heading. Range and exclusion messages are only printed; a calculation
    // validity message also sets the result to 1.
    engine.checkranges(errors);
    report("range checks", errors);
    errors.clear();
    engine.checkexclusioncombos(errors);
    report("exclusion checks", errors);
    errors.clear();
    engine.CheckForCalculationValidity(errors);
    report("calculation validity", errors);
    if (!errors.isEmpty())
        result = 1;
    // The texts are labels for the messages. This check gives its findings in the order's own
    // fields, rpderrlab and lpderrlab, so they are gathered into the list below, leaving out an
    // eye with no message.
    inp.InpCheckPD(QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("PD"),
                   QStringLiteral("Near PD"), QStringLiteral("Height"), QStringLiteral("Height direction"),
                   0.5, engine.messdata.inpmess);
    errors.clear();
    for (const QString &e : {inp.rpderrlab, inp.lpderrlab}) {
        if (!e.isEmpty())
            errors.append(e);
    }
    report("PD and height checks", errors);
    if (!errors.isEmpty())
        result = 1;

    // Both lenses calculated.
    errors.clear();
    QStringList advice;
    engine.calculatedia(errors, advice, 0, true);
    // Advice is printed together with the errors but does not count against the result: a run with
    // advice alone can still end with 0.
    report("calculation", errors + advice);
    if (!errors.isEmpty())
        result = 1;
    // The calculated diameters against the lens ranges, on a copy of the order (the range check
    // fills the catalogue diameters in).
    errors.clear();
    {
        // inp refers to engine.inp, so the check works on the live order and the copy is what
        // keeps the calculated values. The assignment back must come before the heading below,
        // which prints those diameters.
        const tInputdefn calculated = inp;
        engine.checkranges(errors);
        inp = calculated;
    }
    const QByteArray step = "diameters " + inp.rphysicaldia.toLatin1() + " / " + inp.lphysicaldia.toLatin1() +
                            " against the ranges";
    report(step.constData(), errors);
    if (!errors.isEmpty())
        result = 1;

    // The stored form of the order.
    QStringList jobdata;
    engine.makejobdatalist(jobdata, false, 0);
    const QString jobdatafile = outdir + QStringLiteral("jobdata.txt");
    // The file is written while this line is being put together. A failed write shows as not
    // written and leaves the result as it was, unlike the partner files further down.
    out() << "job data list: " << jobdata.size() << " lines"
          << (savelines(jobdata, jobdatafile) ? QStringLiteral(" -> ") + jobdatafile
                                              : QStringLiteral(", not written"))
          << Qt::endl;

    // The VCA records of the order.
    QStringList iso;
    if (engine.makeisofile(&iso)) {
        const QString isofile = outdir + QStringLiteral("order.iso");
        out() << "ISO records: " << iso.size() << " lines"
              << (savelines(iso, isofile) ? QStringLiteral(" -> ") + isofile
                                          : QStringLiteral(", not written"))
              << Qt::endl;
    }

    // The EDI file with its XFR content.
    TEDIobj edi;
    // Ten digits, two each for year, month, day, hour on the 24-hour clock and minute. MM is the
    // month and mm the minute, so the case of the letters matters.
    const QString entered = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmm"));
    if (edi.makeedifile(inp.jobnum, entered, session)) {
        out() << "EDI file: " << edi.edifilename << Qt::endl;
    } else {
        out() << "EDI file: not written: " << edi.errormessage << Qt::endl;
        result = 1;
    }

    // The preferred-Rx XML order.
    tQVLDVIObj dvi(products, xmlfolder);
    // The first two flags say which eyes are ordered, judged by whether each has a lens code. An
    // empty file name back means that nothing was written.
    const QString rx =
        dvi.makeDVIPrefRXfile(engine, !inp.rlenscode.isEmpty(), !inp.llenscode.isEmpty(), false);
    out() << "Rx order file: " << (rx.isEmpty() ? QStringLiteral("not written") : rx) << Qt::endl;
    if (rx.isEmpty())
        result = 1;

    // The order lines for the partner laboratories, each made on the order as it stands: the writers
    // fill a few of its fields, which are put back before the next one.
    const QString supplier = QStringLiteral("DEMO");
    const tInputdefn ordered = inp;
    // A writer has already run, and may have changed the order, when this is called with its
    // lines; putting the order back first thing therefore readies it for the next writer. Keep the
    // pattern of one writer, then one call.
    auto partnerfile = [&](const char *partner, const char *name, const QStringList &lines) {
        inp = ordered;
        QStringList written;
        for (const QString &line : lines) {
            if (!line.isEmpty())
                written.append(line);
        }
        const QString file = outdir + QString::fromLatin1(name);
        // Empty lines were dropped above, so an order whose left line is empty gives a file of one
        // line. With none left, no file is made and the partner counts as failed.
        const bool saved = !written.isEmpty() && savelines(written, file);
        out() << partner << " order lines: "
              << (saved ? QString::number(written.size()) + QStringLiteral(" -> ") + file
                        : QStringLiteral("not written"))
              << Qt::endl;
        if (!saved)
            result = 1;
    };
    {
        QString right, left;
        engine.makegeneralcsv(right, left, supplier, *engine.inpshapelist, *engine.inpshapelist, QString(),
                              36);
        partnerfile("general", "general.csv", {right, left});
        engine.makeanglocsv(right, left, inp.jobnum, QString(), supplier);
        partnerfile("Anglo", "anglo.csv", {right, left});
        QString line;
        engine.makeconantcsv(line, supplier, QString(), QString(), QStringLiteral("Full"), true);
        partnerfile("Conant", "conant.csv", {line});
        engine.makeconant2csv(line, supplier, QString(), QString(), QStringLiteral("Full"), true);
        partnerfile("Conant version 2", "conant2.csv", {line});
        engine.makeUniversecsv(line, supplier, QString(), QString(), QStringLiteral("Full"), true);
        partnerfile("Universe", "universe.csv", {line});
        engine.makeWanxincsv(line, supplier, QString(), QString(), QStringLiteral("Full"), true);
        partnerfile("Wanxin", "wanxin.csv", {line});
        engine.makeVuecsv(line, supplier, QString(), QString(), inp.jobnum);
        partnerfile("Vue", "vue.csv", {line});
    }
    inp = ordered;

    // The engine is destroyed when this function returns, so the global pointer to it is withdrawn
    // first.
    setglobalorderengine(nullptr);
    out() << (result == 0 ? "done" : "done with errors") << ", outputs in " << outdir << Qt::endl;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // No window: the engine's print and message code needs a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform while this object is built, so the variable has to be set before it. A
    // platform already chosen in the environment is kept.
    QApplication app(argc, argv);
    // The program's own name is entry 0, so the sample form has three entries and a run has four;
    // other counts get the usage text and exit code 2.
    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--sample")) {
        if (!writesample(args.at(2))) {
            std::fprintf(stderr, "orderdemo: cannot write the sample into %s\n", qPrintable(args.at(2)));
            return 2;
        }
        out() << "sample order " << args.at(2) << "/order.txt, products " << args.at(2) << "/products/"
              << Qt::endl;
        return 0;
    }
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: orderdemo <order file> <product folder> <output folder>\n"
                             "       orderdemo --sample <folder>\n");
        return 2;
    }
    return runorder(args.at(1), args.at(2), args.at(3));
}
