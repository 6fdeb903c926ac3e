// Every typed value through one reader: the reader's own table, then the sweep (fieldsweep.h) over every
// field of the shape editor, the DRILL and DRILLE editors, the digitizer, the size-correction window, the
// Manual panel, Lab set up, the Communication page, the Import and Export pages and the Traces page's
// reference and DBL, on jobs shaped like the tracer simulator's 1002 (rimless, two holes, the box centre
// 0.96 mm off the tracer's centre).

#include "app/editors/digitizefm.h"
#include "app/editors/drilleditfm.h"
#include "app/editors/editorwindows.h"
#include "app/editors/shpeditfm.h"
#include "app/pages/controlpage.h"
#include "app/pages/controlshapes.h"
#include "app/pages/importexportpages.h"
#include "app/pages/labsetuppage.h"
#include "app/pages/measurementspage.h"
#include "app/services/settingslocks.h"
#include "app/sizecorrfm.h"
#include "app/typedvalue.h"

#include "editorjobs.h"
#include "fieldsweep.h"
#include "pages/pagefixture.h"

#include "foundation/stringlists.h"
#include "foundation/switches.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"
#include "common/testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using namespace fieldsweep;

// ---- The reader ------------------------------------------------------------------------------------------

// The program's sources, every parse of text as a number outside the typed-value reader
// (app/typedvalue.cpp): each is of text that is no typed value and stands in the list below with why.
// A parse of a field's or a switch's text anywhere else goes around the reader and fails here.
TEST(TypedValueSources, EveryParseOfTypedTextGoesThroughTheReader)
{
    // Every kind of number parse: Qt's conversions of a text, a locale or a variant; the C and C++
    // libraries' (strto*, ato*, sto*, the scanf family, from_chars); and the program's own readers.
    const QRegularExpression parse(QStringLiteral(
        "\\b(to(U?(Int|Long|LongLong|Short)|Double|Float)|strto(d|f|ld|u?l|u?ll|imax|umax)|ato(f|i|l|ll)|"
        "sto(d|f|ld|i|u?l|u?ll)|\\w*scanf|from_chars|strtointsafe|strtoint64safe|ansistrtointsafe|"
        "strtofloatsafe|strtoroundedint|strtohundredths|validatenumber\\w*)\\s*\\("));
    // The scan sees a parse where one is, whatever library makes it.
    for (const char *shape :
         {"x = Ed->text().toDouble();", "n = strtointsafe(value);", "locale.toDouble(text, &ok)",
          "std::from_chars(p, p + n, value)", "n = std::stoul(text)", "n = atoll(text)",
          "v = strtold(text, nullptr)", "std::sscanf(text, \"%d\", &n)", "n = QVariant(text).toULongLong()"})
        ASSERT_TRUE(parse.match(QLatin1String(shape)).hasMatch()) << shape;
    ASSERT_FALSE(parse.match(QStringLiteral("strtolist(text, list, ';')")).hasMatch());
    ASSERT_FALSE(parse.match(QStringLiteral("x = readtypedvalue(kind, caption, text);")).hasMatch());

    struct tallowed {
        const char *file;
        const char *line; // a part of the line that holds the parse
    };
    const tallowed allowed[] = {
        // Records of job files and of the program's own files (ini values, the trace list's cache).
        {"editors/shapeedit.cpp", "strtohundredths(valuepart(entry))"}, // the editor's own change list
        {"uploadroutes.cpp", "return strtointsafe(value);"},            // FTYP
        {"tracecheck.cpp", "field.trimmed().toInt(&ok)"},               // TRCFMT
        {"tracecheck.cpp", "fields.value(1).trimmed().toInt(&ok)"},     // TRCFMT
        {"tracerfm_capture.cpp", "QStringLiteral(\"DBL\"))) == 0"},     // DBL
        {"tracerfm_capture.cpp", "QStringLiteral(\"DBL\"))) != 0"},     // DBL
        {"tracelistcache.cpp", "strtohundredths(dbl) == 0"},            // DBL
        {"traceextras.cpp", "strtohundredths(right)"},                  // FCRV
        {"traceextras.cpp", "strtohundredths(left)"},                   // FCRV
        {"sizecorrection.cpp", "return strtohundredths(t);"},           // CIRC
        // The process number in the name of a family move's own file, which the program wrote.
        {"jobfamily.cpp", "section(QLatin1Char('-'), 0, 0).toLong()"},
        {"pages/measurements.cpp", "strtohundredths(ir) - strtohundredths(nr)"}, // a device's export
        {"pages/measurements.cpp", "strtohundredths(il) - strtohundredths(nl)"}, // a device's export
        {"tracerfm.cpp", "strtointsafe(paritystr)"},                             // a code the program made
        {"tracerfm.cpp", "strtointsafe(flowstr)"},                               // a code the program made
        {"programsettings.cpp", "return strtointsafe(text);"},                   // device section codes
        {"tracerfm_labs.cpp", "strtointsafe(Controldays)"},                      // a laboratory's ini
        {"labsettings.cpp", "strtointsafe(entry.controldays)"},                  // a laboratory's ini
        {"pages/controlshapes.cpp", "strtointsafe(controldays)"},                // a laboratory's ini
        {"pages/measurementspage.cpp", "QStringLiteral(\"Defaultdevice\")).toInt()"}, // program ini
        // The program's own list entries and texts it made (port numbers, speeds, codes).
        {"tracerfm.cpp", "strtointsafe(porttext)"}, // read by serialporttext
        {"tracerfm.cpp", "strtointsafe(Portcb->itemText(0))"},
        {"tracerfm.cpp", "strtointsafe(Portcb->itemText(i))"},
        {"tracerfm_connection.cpp", "platform::portIdentity(strtointsafe(port))"},
        {"tracerfm_connection.cpp", "const int number = strtointsafe(port);"},
        {"tracerfm_connection.cpp", "platform::portMapped(strtointsafe(port))"},
        {"tracerfm_connection.cpp", "strtointsafe(Portcb->currentText())"},
        {"tracerfm_connection.cpp", "strtointsafe(Speedcb->currentText())"},
        {"tracerfm_connection.cpp", "strtointsafe(Stopcb->currentText())"},
        {"editors/drilleditfm.cpp", "property(basewidthproperty).toInt()"}, // a widget's property
        // Values the reader accepted first: the drill rows are judged by rowtypo before they are read.
        {"editors/drilledit.cpp", "strtohundredths(row."},
        {"editors/drilledit.cpp", "strtohundredths(*text)"},
        {"editors/digitize.cpp", "validatenumbervalue(typed.hundredths"},
        // A percent-encoded name's hexadecimal digit.
        {"tracereference.cpp", "QString(text.at(i)).toInt(nullptr, 16)"},
        // The test seam of the port list (ORBILEX_PORTS in the environment).
        {"main.cpp", "entry.left(eq).trimmed().toInt(&ok)"},
    };

    QStringList around;
    QSet<QString> parsing; // the sources with a parse the text shows
    const int files = testsupport::scansources(
        QStringLiteral("app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, [&](const testsupport::tsourceline &s) {
            if (s.file == QLatin1String("typedvalue.cpp"))
                return;
            QString line = s.line;
            if (const qsizetype comment = line.indexOf(QLatin1String("//"));
                comment >= 0 && !line.left(comment).contains(QLatin1Char('"')))
                line.truncate(comment);
            if (!parse.match(line).hasMatch())
                return;
            parsing.insert(QStringLiteral("app/") + s.file);
            const bool listed = std::any_of(std::begin(allowed), std::end(allowed), [&](const tallowed &a) {
                return s.file == QLatin1String(a.file) && line.contains(QLatin1String(a.line));
            });
            if (!listed)
                around << s.file + QLatin1Char(':') + QString::number(s.number) + QStringLiteral(": ") + line.trimmed();
        });
    EXPECT_GT(files, 100) << "the program's sources were not found";
    EXPECT_TRUE(around.isEmpty()) << "parsed outside readtypedvalue():\n"
                                  << around.join(QLatin1Char('\n')).toStdString();

    // The same judged by kind, as the symbols of each source of the program read whatever the spelling
    // (a stream's >>, a conversion named through a template): the C and C++ libraries' number parses
    // are left to the reader; Qt's and the program's own conversions stand only where the text shows a
    // parse, which the lines above judge.
    const QList<testsupport::tsymbolkind> kinds{
        {"qt", R"(^Q(String|StringView|ByteArray|ByteArrayView|Locale|Variant|Latin1StringView|Utf8StringView|AnyStringView)::)"
               R"((to(U?(Int|Long|LongLong|Short)|Double|Float)|toIntegral_helper)\()"},
        {"reader", R"(^(\w+::)*(strtointsafe|strtoint64safe|ansistrtointsafe|strtofloatsafe|strtoroundedint|strtohundredths|)"
                   R"(validatenumber\w*)\()"},
        {"clib", R"(^(strto(d|f|ld|l|ul|ll|ull|imax|umax|q|uq)|ato(f|i|l|ll)|v?sscanf|__isoc\d+_v?sscanf|__isoc\d+_strto\w+|)"
                 R"(__strto\w+_internal)$)"},
        {"cxxlib", R"(\bstd::(__cxx11::)?sto(d|f|ld|i|l|ul|ll|ull)\(|\bstd::from_chars\b|\bstd::(__cxx11::)?basic_istringstream<|)"
                   R"(\bstd::(istream|basic_istream<[^>]*>)::(operator>>|_M_extract))"},
    };
    const auto probes = testsupport::kindsused(testsupport::probesymbols(), kinds);
    // A conversion the compiler may put inline is seen as the C library's parse it calls.
    for (const auto &row :
         {std::pair{"istringstream.cpp", "cxxlib"}, std::pair{"stoi.cpp", "cxxlib clib"},
          std::pair{"fromchars.cpp", "cxxlib"}, std::pair{"strtod.cpp", "clib"}, std::pair{"sscanf.cpp", "clib"},
          std::pair{"qstringtodouble.cpp", "qt"}, std::pair{"qlocaletodouble.cpp", "qt"}}) {
        const QStringList seen = probes.value(QLatin1String(row.first)).keys();
        const QStringList wanted = QString::fromLatin1(row.second).split(QLatin1Char(' '));
        EXPECT_TRUE(std::any_of(seen.cbegin(), seen.cend(), [&](const QString &k) { return wanted.contains(k); }))
            << row.first << " is not seen as " << row.second << ": "
            << testsupport::probesymbols().value(QLatin1String(row.first)).join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(probes.value(QStringLiteral("ifstream.cpp")).isEmpty()) << "a file read is no parse";
    QStringList bykind;
    const auto used = testsupport::kindsused(testsupport::programsymbols(), kinds);
    ASSERT_GT(testsupport::programsymbols().size(), 200) << "the object files were not found";
    for (auto source = used.cbegin(); source != used.cend(); ++source) {
        if (!source.key().startsWith(QLatin1String("app/")) || source.key() == QLatin1String("app/typedvalue.cpp"))
            continue;
        for (auto kind = source.value().cbegin(); kind != source.value().cend(); ++kind) {
            const bool library = kind.key() == QLatin1String("clib") || kind.key() == QLatin1String("cxxlib");
            if (library || !parsing.contains(source.key()))
                bykind << QStringLiteral("%1: %2 (%3)").arg(source.key(), kind.key(), kind.value());
        }
    }
    EXPECT_TRUE(bykind.isEmpty()) << "parsed outside readtypedvalue() in a spelling the lines above do not show:\n"
                                  << bykind.join(QLatin1Char('\n')).toStdString();
}

TEST(TypedValueReader, EveryKindReadsANumberInItsRangeAndNamesWhatItRefuses)
{
    struct row {
        tvaluekind kind;
        const char *typed;
        bool accepted;
        int hundredths;
        const char *text;
    } const rows[] = {
        {tvaluekind::length, "12.5", true, 1250, "12.50"},
        {tvaluekind::length, "12,5", true, 1250, "12.50"},
        {tvaluekind::length, " 7 ", true, 700, "7.00"},
        {tvaluekind::length, "0.125", true, 12, "0.12"},
        {tvaluekind::length, "0.135", true, 14, "0.14"},
        {tvaluekind::length, "abc", false, 0, ""},
        {tvaluekind::length, "1O.50", false, 0, ""},
        {tvaluekind::length, "0.2x", false, 0, ""},
        {tvaluekind::length, "1.2.3", false, 0, ""},
        {tvaluekind::length, "1,2.3", false, 0, ""},
        {tvaluekind::length, "../x", false, 0, ""},
        {tvaluekind::length, "1\n2", false, 0, ""},
        {tvaluekind::length, "-", false, 0, ""},
        {tvaluekind::length, ".", false, 0, ""},
        {tvaluekind::length, "-60", false, -6000, ""},
        {tvaluekind::length, "999", false, 99900, ""},
        {tvaluekind::length, "99999999999", false, 0, ""},
        {tvaluekind::length, "99999999999999999999999", false, 0, ""},
        {tvaluekind::sidesize, "0", false, 0, ""},
        {tvaluekind::sidesize, "25.00", true, 2500, "25.00"},
        {tvaluekind::change, "-0.5", true, -50, "-0.50"},
        {tvaluekind::change, "-60", false, -6000, ""},
        {tvaluekind::holecoord, "-23.50", true, -2350, "-23.50"},
        {tvaluekind::diameter, "0", false, 0, ""},
        {tvaluekind::depth, "-5", true, -500, "-5.00"},
        {tvaluekind::angle, "-60", true, -6000, "-60.00"},
        {tvaluekind::angle, "999", false, 99900, ""},
        {tvaluekind::correction, "0,20", true, 20, "0.20"},
        {tvaluekind::correction, "+0.2", true, 20, "0.20"},
        {tvaluekind::correction, "2.01", false, 201, ""},
        {tvaluekind::count, "12", true, 12, "12"},
        {tvaluekind::count, "1.5", false, 0, ""},
    };
    for (bool comma : {false, true}) {
        const localescope locale(comma);
        for (const row &r : rows) {
            SCOPED_TRACE(std::string(r.typed) + (comma ? " (decimal comma)" : ""));
            const ttypedvalue v =
                readtypedvalue(r.kind, QStringLiteral("Field"), QString::fromLatin1(r.typed));
            EXPECT_EQ(v.accepted, r.accepted);
            EXPECT_EQ(v.text, QString::fromLatin1(r.text));
            if (r.accepted || r.hundredths != 0) {
                EXPECT_EQ(v.hundredths, r.hundredths);
            }
            EXPECT_EQ(v.message.isEmpty(), r.accepted);
            if (!r.accepted) {
                EXPECT_TRUE(v.message.startsWith(QStringLiteral("Field: "))) << v.message.toStdString();
            }
        }
        // Nothing typed is refused unless the caller takes it as nothing.
        EXPECT_FALSE(
            readtypedvalue(tvaluekind::length, QStringLiteral("Field"), QStringLiteral(" ")).accepted);
        const ttypedvalue none = readtypedvalue(tvaluekind::length, QStringLiteral("Field"), QString(), true);
        EXPECT_TRUE(none.accepted && none.empty && none.text.isEmpty());
    }
}

// ---- The sweep over the editors ------------------------------------------------------------------------

// A rimless job of two eyes with one hole each, its box centre 0.96 mm right of the tracer's centre.
QStringList job1002()
{
    tradiilist r = editorjobs::eggshape(4616, 3000, 192);
    tradiilist l;
    l.mirrorshape(r);
    return editorjobs::jobrecords(&r, &l,
                                  {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;10.00;3.00;1.40"),
                                   QStringLiteral("DRILL=L;-10.00;3.00;1.40")});
}

QStringList job1002drille()
{
    tradiilist r = editorjobs::eggshape(4616, 3000, 192);
    tradiilist l;
    l.mirrorshape(r);
    return editorjobs::jobrecords(&r, &l,
                                  {QStringLiteral("FTYP=3"),
                                   QStringLiteral("DRILLE=R;C;10.00;3.00;1.40;;;;0"),
                                   QStringLiteral("DRILLE=L;C;-10.00;3.00;1.40;;;;0")});
}

// What each kind of field takes of the sweep's values, written out by hand from its rule: the values
// taken, each in its record form; every other value is refused and the field named.
// A side size (more than 0.00, at most 100.00 mm) or a change of at most 50.00 mm either way, a length
// of 0.00 to 200.00 mm, a correction of at most 2.00 mm either way: only "0,20" is one, read as 0.20.
const QMap<QString, QString> smallpositive{{QStringLiteral("0,20"), QStringLiteral("0.20")}};
// An angle (at most 360 degrees either way) or a hole's place (at most 100.00 mm either way of the
// centre): "-60" as well.
const QMap<QString, QString> eitherway{{QStringLiteral("0,20"), QStringLiteral("0.20")},
                                       {QStringLiteral("-60"), QStringLiteral("-60.00")}};
// A size that none of the values is (a digitizer's size, a DBL of 1.00 mm or more): all refused.
const QMap<QString, QString> none;

void sweepboth(twindow &window)
{
    QElapsedTimer clock;
    clock.start();
    int presses = 0;
    for (bool comma : {false, true})
        presses += sweep(window, comma);
    EXPECT_GT(presses, 0) << window.name;
    std::printf("[ sweep    ] %s: %d presses in %lld ms\n", window.name.c_str(), presses,
                static_cast<long long>(clock.elapsed()));
}

class TypedFieldSweep : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        traces = local + QStringLiteral("Quarendeltraces/");
        QDir().mkpath(traces);
    }

    QString traces;
};

TEST_F(TypedFieldSweep, ShapeEditor)
{
    const QString path = traces + QStringLiteral("1002.oma");
    ASSERT_TRUE(editorjobs::writerecords(path, job1002()));
    sweepdialogs dialogs;
    QWidget owner;
    teditorwindows editors(&owner);
    TShpEditfm *w = editors.shapeeditorform();
    w->filenamelab->setText(path);
    w->Referencelab->setText(QStringLiteral("1002"));
    const std::map<QString, tfield> fields{
        {QStringLiteral("Nasaled"), numberfield(QStringLiteral("Nasal"), smallpositive)},
        {QStringLiteral("Temporaled"), numberfield(QStringLiteral("Temporal"), smallpositive)},
        {QStringLiteral("Uppered"), numberfield(QStringLiteral("Upper"), smallpositive)},
        {QStringLiteral("Lowered"), numberfield(QStringLiteral("Lower"), smallpositive)},
        {QStringLiteral("Overalled"), numberfield(QStringLiteral("Overall"), smallpositive)},
        {QStringLiteral("Circed"), numberfield(QStringLiteral("Circ. Change"), smallpositive)},
        {QStringLiteral("Rotateed"), numberfield(QStringLiteral("Rotate"), eitherway)}};
    twindow window{"shape editor",
                   root,
                   [w] {
                       if (!w->isVisible())
                           w->show();
                       return static_cast<QWidget *>(w);
                   },
                   [&fields](QWidget *f) {
                       const auto it = fields.find(f->objectName());
                       return it == fields.end() ? tfield() : it->second;
                   },
                   [&dialogs] { return dialogs.messages; },
                   {},
                   {}};
    // Each press starts from the job as traced, so a change the sweep made is never judged twice.
    const QStringList records = job1002();
    window.reset = [&] {
        if (editorjobs::filerecords(path) != records) {
            editorjobs::writerecords(path, records);
            QFile::remove(tshapeedit::copyname(path));
            w->hide();
            w->show();
        }
    };
    sweepboth(window);
    w->hide();
}

// The drill-hole editors' fields by their names: Start X ... Depth, the DRILLE angles and feature, and
// the step of the arrows.
tfield drillfield(QWidget *f)
{
    const QString name = f->objectName();
    // A place is judged by the lens check, a diameter of 0 or less too: the sweep holds them to a lens's
    // reach. A depth is at most 30.00 mm either way.
    const struct {
        const char *prefix;
        const QMap<QString, QString> &takes;
        const char *caption;
    } numbers[] = {{"StartX", eitherway, "Start X"},   {"StartY", eitherway, "Start Y"},
                   {"EndX", eitherway, "End X"},       {"EndY", eitherway, "End Y"},
                   {"Diameter", eitherway, "Diameter"}, {"Depth", smallpositive, "Depth"},
                   {"latangle", eitherway, "Lat Angle"}, {"vertangle", eitherway, "Vert Angle"},
                   {"Movebyed", eitherway, "Move by"}};
    for (const auto &n : numbers) {
        if (name.startsWith(QLatin1String(n.prefix)))
            return numberfield(QString::fromLatin1(n.caption), n.takes);
    }
    if (name.startsWith(QLatin1String("Feature")))
        return textfield();
    return {};
}

TEST_F(TypedFieldSweep, DrillEditors)
{
    for (bool drille : {false, true}) {
        const QString path = traces + QStringLiteral("1002.oma");
        const QStringList records = drille ? job1002drille() : job1002();
        ASSERT_TRUE(editorjobs::writerecords(path, records));
        sweepdialogs dialogs;
        QWidget owner;
        teditorwindows editors(&owner);
        tdrilleditwindow *w = drille ? static_cast<tdrilleditwindow *>(editors.drilleeditorform())
                                     : static_cast<tdrilleditwindow *>(editors.drilleditorform());
        w->filenamelab->setText(path);
        w->Referencelab->setText(QStringLiteral("1002"));
        w->show();
        twindow window{drille ? "DRILLE editor" : "DRILL editor",
                       root,
                       [w] {
                           if (!w->isVisible())
                               w->show();
                           return static_cast<QWidget *>(w);
                       },
                       drillfield,
                       [&dialogs] { return dialogs.messages; },
                       {},
                       {}};
        const QByteArray bytes = editorjobs::filebytes(path);
        // Each press starts from the job as written, shown afresh when a press changed it or its rows
        // (a deleted row is back).
        auto rowstate = [w] {
            QList<int> state;
            for (QComboBox *combo : w->findChildren<QComboBox *>())
                state << combo->currentIndex();
            for (QCheckBox *box : w->findChildren<QCheckBox *>())
                state << box->isChecked();
            return state;
        };
        const QList<int> shownrows = rowstate();
        window.reset = [&] {
            const bool written = editorjobs::filebytes(path) != bytes;
            if (written)
                editorjobs::writerecords(path, records);
            if (written || rowstate() != shownrows) {
                w->hide();
                w->show();
            }
        };
        sweepboth(window);
        w->hide();
    }
}

} // namespace

namespace
{

// The size-correction window writes no file itself: what OK hands on is the correction the caller writes
// into the job sent and the laboratory's file. Each typed value either ends OK with that correction in
// its record form and the radii moved by it, or OK does nothing and the field is named.
TEST_F(TypedFieldSweep, SizeCorrectionWindow)
{
    TVCACorrectionfm form;
    for (bool comma : {false, true}) {
        const localescope locale(comma);
        for (const QString &value : typedvalues) {
            tomafileobj job;
            job.omalist = job1002();
            job.listtoomastr();
            tradiilist scratch, before, beforeleft;
            scratch.extractradiilistfromomalist2(job.omalist, &before, &beforeleft, true);
            form.Shapecorr = {QStringLiteral("0.10"), QStringLiteral("0.20"), QStringLiteral("0.40"),
                              QStringLiteral("0.30")};
            form.setframetypeindex(-1);
            form.OMA = &job;
            form.Correction = QStringLiteral("0.10");
            form.show();
            const QList<QWidget *> fields = inputfields(&form);
            ASSERT_FALSE(fields.isEmpty());
            for (QWidget *field : fields) {
                ASSERT_EQ(field, form.Adjusted)
                    << "a field of the window not swept: " << field->objectName().toStdString();
                typeinto(field, value);
                const std::string where = show(value) + (comma ? " (decimal comma)" : " (English)");
                // At most 2.00 mm either way; nothing typed is no correction.
                const bool taken = value.trimmed().isEmpty() || value == QLatin1String("0,20");
                const QString record = value.trimmed().isEmpty() ? QString() : QStringLiteral("0.20");
                const int hundredths = record.isEmpty() ? 0 : 20;
                for (QAbstractButton *button : pressable(&form))
                    QTest::mouseClick(button, Qt::LeftButton);
                if (taken) {
                    EXPECT_FALSE(form.isVisible()) << where << ": OK ends the window";
                    EXPECT_EQ(form.Correction, record) << where << ": the correction in its record form";
                    EXPECT_EQ(form.result(), mrok) << where;
                    tradiilist after, afterleft;
                    scratch.extractradiilistfromomalist2(job.omalist, &after, &afterleft, true);
                    ASSERT_EQ(after.readcount(), before.readcount());
                    EXPECT_EQ(after.extractradiuselement(0), before.extractradiuselement(0) + hundredths)
                        << where;
                } else {
                    EXPECT_TRUE(form.isVisible()) << where << ": OK does nothing for a refused value";
                    EXPECT_FALSE(form.Errlab->isHidden()) << where;
                    EXPECT_TRUE(form.Errlab->toolTip().contains(QLatin1String("Adjust Radii by"))) << where;
                    EXPECT_FALSE(form.OKbtn->isEnabled()) << where;
                }
            }
            if (form.isVisible())
                form.reject();
        }
    }
    form.OMA = nullptr;
}

// Shows the digitizer and draws an oval with its nasal side marked, the details panel filled in (Job
// 4711 unless the switches fixed it, DBL 18).
void drawdigitizedshape(TDigitizeufm &w)
{
    w.show();
    w.digi.scalinga = w.digi.scalingb = 0.05;
    if (w.DetailsGb->isVisible())
        return;
    w.digi.clear();
    QTest::mousePress(w.Drawarea, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseRelease(w.Drawarea, Qt::LeftButton, {}, QPoint(400, 300));
    QList<QPoint> points;
    for (int i = 0; i < 360; i += 2) {
        const double t = i * M_PI / 180;
        points << QPoint(400 + int(std::lround(260 * std::cos(t))),
                         300 + int(std::lround(150 * std::sin(t))));
    }
    QTest::mousePress(w.Drawarea, Qt::LeftButton, {}, points.first());
    for (const QPoint &p : points) {
        QMouseEvent move(QEvent::MouseMove, p, w.Drawarea->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         {});
        QCoreApplication::sendEvent(w.Drawarea, &move);
    }
    QTest::mouseRelease(w.Drawarea, Qt::LeftButton, {}, points.last());
    QTest::mouseClick(w.Drawarea, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(250, 300));
    w.Markbtn->click();
    if (w.Jobed->isEnabled())
        w.Jobed->setText(QStringLiteral("4711"));
    w.DBLed->clear();
    w.DBLed->setText(QStringLiteral("18"));
}

// The digitizer: a shape drawn, its details panel filled in, then every field swept. The Job field takes
// a name (the trace list names the file); the sizes are lengths in half millimetres.
TEST_F(TypedFieldSweep, Digitizer)
{
    sweepdialogs dialogs;
    TDigitizeufm w;
    w.omaoutputname = traces;
    w.resize(900, 700);
    auto draw = [&w] { drawdigitizedshape(w); };
    draw();
    ASSERT_TRUE(w.DetailsGb->isVisible());
    const std::map<QString, tfield> fields{
        {QStringLiteral("Jobed"), textfield()},
        // 30.00 to 80.00 mm wide, 20.00 to 80.00 mm deep, a DBL of 1.00 to 30.00 mm.
        {QStringLiteral("Widthed"), numberfield(QStringLiteral("Width"), none)},
        {QStringLiteral("Depthed"), numberfield(QStringLiteral("Depth"), none)},
        {QStringLiteral("DBLed"), numberfield(QStringLiteral("DBL"), none)}};
    twindow window{"digitizer",
                   root,
                   [&w, &draw] {
                       draw();
                       return static_cast<QWidget *>(w.DetailsGb);
                   },
                   [&fields](QWidget *f) {
                       const auto it = fields.find(f->objectName());
                       return it == fields.end() ? tfield() : it->second;
                   },
                   [&dialogs] { return dialogs.messages; },
                   {},
                   {}};
    sweepboth(window);
    w.hide();
}

// POINTS= of the digitizer's caller: a count of more than 10 gives the trace that many points, 0 the
// 128 points of every job; any other text (1 to 10 points too, which would leave the job without a
// trace) is said in a box and the trace keeps its 128 points.
TEST_F(TypedFieldSweep, DigitizerPointsOfTheCommandLine)
{
    const QString out = root + QStringLiteral("out");
    const struct {
        const char *points;
        int written;
        bool said = true; // a refusal in a box
    } rows[] = {{"90", 90, false},    {"11", 11, false}, {"0", 128, false}, {"", 128},
                {"abc", 128},         {"1O.50", 128},    {"0,20", 128},     {"-60", 128},
                {"99999999999", 128}, {"../x", 128},     {"1", 128},        {"2", 128},
                {"10", 128}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("POINTS=") + row.points);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        setcommandlineparams({QStringLiteral("OUTPUT=") + out, QStringLiteral("ORDNO=55"),
                              QStringLiteral("POINTS=") + QLatin1String(row.points)});
        sweepdialogs dialogs;
        TDigitizeufm w;
        w.resize(900, 700);
        drawdigitizedshape(w);
        ASSERT_TRUE(w.DetailsGb->isVisible());
        const bool refused = row.said;
        EXPECT_EQ(dialogs.messages.size(), refused ? 1 : 0) << dialogs.messages.join(QLatin1Char('|')).toStdString();
        if (refused) {
            EXPECT_TRUE(dialogs.messages.value(0).startsWith(QStringLiteral("POINTS: ")))
                << dialogs.messages.value(0).toStdString();
        }
        w.Widthed->setText(QStringLiteral("52.00"));
        w.Depthed->setText(QStringLiteral("30.00"));
        ASSERT_TRUE(w.OKbtn->isEnabled());
        w.OKbtn->click();
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("55.oma")})
            << w.lastwritten.toStdString() << dialogs.messages.join(QLatin1Char('|')).toStdString();
        const QStringList formats =
            pagetest::readlines(out + QStringLiteral("/55.oma")).filter(QStringLiteral("TRCFMT="));
        ASSERT_EQ(formats.size(), 2);
        for (const QString &format : formats)
            EXPECT_EQ(format.section(QLatin1Char(';'), 1, 1), QString::number(row.written)) << format.toStdString();
        w.close();
    }
    setcommandlineparams({});
}

} // namespace

namespace
{

// ---- The sweep over the main window's pages ----------------------------------------------------------

tfield byname(const std::map<QString, tfield> &fields, QWidget *f)
{
    const auto it = fields.find(f->objectName());
    return it == fields.end() ? tfield() : it->second;
}

class TypedPageSweep : public pagetest::programfixture
{
protected:
    void SetUp() override
    {
        programfixture::SetUp();
        // A relative folder typed lands in the temporary folder, where the sweep sees it.
        keptcurrent = QDir::currentPath();
        QDir::setCurrent(root);
        writelab(
            QStringLiteral("lanlab"),
            {QStringLiteral("[Lab]"), QStringLiteral("Name=Lan Lab"), QStringLiteral("[Data]"),
             QStringLiteral("Site=LAN"), QStringLiteral("Hosttracefolder=") + root + QStringLiteral("lan/"),
             QStringLiteral("UserAccountnumber=1234"), QStringLiteral("ApplyCorrection=1"),
             QStringLiteral("[Correction]"), QStringLiteral("Plastic=0.10"), QStringLiteral("Metal=0.20"),
             QStringLiteral("Fullrim=0.20"), QStringLiteral("Pattern=0.30")});
        QDir().mkpath(root + QStringLiteral("lan"));
        ASSERT_TRUE(editorjobs::writerecords(traces + QStringLiteral("1002.oma"), job1002()));
    }
    void TearDown() override
    {
        programfixture::TearDown();
        QDir::setCurrent(keptcurrent);
    }

    twindow page(const std::string &name, QWidget *top, sweepdialogs &dialogs,
                 std::function<tfield(QWidget *)> classify)
    {
        return twindow{
            name, root, [top] { return top; }, std::move(classify), [&dialogs] { return dialogs.messages; },
            {},   {}};
    }

    QString keptcurrent;
};

TEST_F(TypedPageSweep, ManualPanel)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    sweepdialogs dialogs;
    TMeasurementspage &p = *w->Measurementspage;
    w->PageControl->setTabVisible(w->PageControl->indexOf(w->Measurementstab), true);
    w->PageControl->setCurrentWidget(w->Measurementstab);
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Manual"));
    p.MeasurementdevicecbClick();
    ASSERT_TRUE(p.Measurementdetailspnl->isVisibleTo(&p));
    std::map<QString, tfield> fields{
        {QStringLiteral("Pantoed"), numberfield(QStringLiteral("Pantoscopic Ang."), eitherway)},
        {QStringLiteral("ZTilted"), numberfield(QStringLiteral("Wrap Angle"), eitherway)},
        {QStringLiteral("Initialsed"), textfield()},
        {QStringLiteral("HEed"), numberfield(QStringLiteral("HE"), smallpositive)},
        {QStringLiteral("STed"), numberfield(QStringLiteral("ST"), smallpositive)},
        {QStringLiteral("CAPEed"), numberfield(QStringLiteral("CAPE"), eitherway)}};
    // Lengths, and the inset, a change: each eye's.
    const struct {
        const char *name;
        const char *caption;
    } pairs[] = {{"BVD", "BVD"},   {"IPD", "IPD"},     {"NPD", "NPD"},  {"Inset", "Inset"},
                 {"ERCD", "ERCD"}, {"SGHT", "Seg Ht"}, {"OCht", "OC Ht"}};
    for (const auto &pair : pairs) {
        const QString name = QString::fromLatin1(pair.name) + QStringLiteral("ed");
        fields[name] = fields[QLatin1Char('L') + name] =
            numberfield(QString::fromLatin1(pair.caption), smallpositive);
    }
    twindow window = page("Manual panel", p.Measurementdetailspnl, dialogs,
                          [&fields](QWidget *f) { return byname(fields, f); });
    sweepboth(window);
}

TEST_F(TypedPageSweep, LabSetUp)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    sweepdialogs dialogs;
    w->PageControl->setCurrentWidget(w->ftpsetuptab);
    TLabsetuppage &p = *w->Labsetuppage;
    p.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
    w->labstv->setCurrentItem(w->labstv->topLevelItem(0));
    p.labstvClick();
    ASSERT_EQ(p.Labnameed->text(), QStringLiteral("Lan Lab"));
    const std::map<QString, tfield> corrections{
        {QStringLiteral("Plasticed"), numberfield(QStringLiteral("Plastic"), smallpositive)},
        {QStringLiteral("Metaled"), numberfield(QStringLiteral("Metal"), smallpositive)},
        {QStringLiteral("Rimlessed"), numberfield(QStringLiteral("Rimless"), smallpositive)},
        {QStringLiteral("Supraed"), numberfield(QStringLiteral("Supra"), smallpositive)},
        {QStringLiteral("Fullrimed"), numberfield(QStringLiteral("Full Rim"), smallpositive)},
        {QStringLiteral("Patterned"), numberfield(QStringLiteral("Pattern"), smallpositive)}};
    // Names, sites, folders, accounts and passwords are text.
    const QSet<QString> texts{QStringLiteral("Labnameed"),
                              QStringLiteral("Websiteed"),
                              QStringLiteral("FTPHosted"),
                              QStringLiteral("FTPUsernameed"),
                              QStringLiteral("FTPUserpassworded"),
                              QStringLiteral("Tracefoldered"),
                              QStringLiteral("Measurementsfoldered"),
                              QStringLiteral("Accounted"),
                              QStringLiteral("Passworded"),
                              QStringLiteral("AccountLEdit"),
                              QStringLiteral("PasswordLedit"),
                              QStringLiteral("FTPPassed")};
    twindow window = page("Lab set up", &p, dialogs, [&](QWidget *f) {
        return texts.contains(f->objectName()) ? textfield() : byname(corrections, f);
    });
    // Each press starts from the laboratory as written, shown again.
    const QByteArray lab = pagetest::readbytes(labs + QStringLiteral("lanlabupload.ini"));
    window.reset = [&] {
        const QStringList made = QDir(labs).entryList({QStringLiteral("*upload.ini")}, QDir::Files);
        if (made != QStringList{QStringLiteral("lanlabupload.ini")} ||
            pagetest::readbytes(labs + QStringLiteral("lanlabupload.ini")) != lab) {
            for (const QString &file : made)
                QFile::remove(labs + file);
            pagetest::writebytes(labs + QStringLiteral("lanlabupload.ini"), lab);
            w->setlabcb(false);
            w->labstv->setCurrentItem(w->labstv->topLevelItem(0));
            p.labstvClick();
        }
    };
    sweepboth(window);
}

TEST_F(TypedPageSweep, CommunicationImportAndExportPages)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    sweepdialogs dialogs;
    const std::map<QString, tfield> fields{
        // A whole number of digits, 0 to 20: typed at its edge and past it.
        {QStringLiteral("MinJobNoLened"),
         numberfield(QStringLiteral("Minimum job number length"), {{QStringLiteral("20"), QStringLiteral("20")}},
                     {QStringLiteral("20"), QStringLiteral("21"), QStringLiteral("25"), QStringLiteral("99")})},
        // A port number, 1 to 65535.
        {QStringLiteral("PortEd"), numberfield(QStringLiteral("Port"), {{QStringLiteral("999"), QStringLiteral("999")}})},
        {QStringLiteral("HostEd"), textfield()},
        {QStringLiteral("Serialpassed"), textfield()},
        {QStringLiteral("ImportFolderEd"), textfield()},
        {QStringLiteral("ImportExtEd"), textfield()},
        {QStringLiteral("ExportFolderEd"), textfield()},
        {QStringLiteral("ExportFilterEd"), textfield()}};
    for (QWidget *tab : {w->Serialtab, w->Importtab, w->ExportTab}) {
        w->PageControl->setTabVisible(w->PageControl->indexOf(tab), true);
        w->PageControl->setCurrentWidget(tab);
        twindow window = page(tab->objectName().toStdString(), tab, dialogs,
                              [&fields](QWidget *f) { return byname(fields, f); });
        sweepboth(window);
    }
}

// The Traces page's filter, customer number, reference and DBL, on a job chosen in the list. Its other
// buttons (copy, archive, delete) act on files for reasons of their own: the sweep judges the folders and
// the DBL records of every job.
TEST_F(TypedPageSweep, TracesPageReferenceAndDbl)
{
    ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("SUPER"), QStringLiteral("CUSNO")}));
    sweepdialogs dialogs;
    w->PageControl->setCurrentWidget(w->Filestab);
    const QString job = traces + QStringLiteral("1002.oma");
    const QByteArray bytes = pagetest::readbytes(job);
    const std::map<QString, tfield> fields{
        {QStringLiteral("Nameed"), textfield()},
        {QStringLiteral("Cusnoed"), textfield()},
        {QStringLiteral("Filtered"), textfield()},
        // A DBL of more than 5.00 and less than 30.00 mm.
        {QStringLiteral("DBLed"), numberfield(QStringLiteral("DBL"), none)}};
    twindow window =
        page("Traces page", w->Filestab, dialogs, [&fields](QWidget *f) { return byname(fields, f); });
    window.reset = [&] {
        if (pagetest::readbytes(job) != bytes) {
            pagetest::writebytes(job, bytes);
            w->RefreshbtnClick();
        }
        w->ListView1->clearSelection();
        if (QTreeWidgetItem *row = w->findtracerow(QStringLiteral("1002.oma"))) {
            w->ListView1->setCurrentItem(row);
            row->setSelected(true);
        }
        // The chosen job is shown (its reference, customer number and DBL) as the user sees it.
        QCoreApplication::processEvents();
        w->DBLed->setEnabled(true);
    };
    window.written = [](const tfiles &files) {
        tfiles records;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            // A folder is made by no button for a typed value.
            if (it.key().endsWith(QLatin1Char('/')))
                records.insert(it.key(), QByteArray());
            if (!it.key().endsWith(QLatin1String(".oma"), Qt::CaseInsensitive))
                continue;
            // The DBL the job had goes with a copy, an archive or a delete; any other is written.
            for (const QString &line : QString::fromLatin1(it.value()).split(QStringLiteral("\r\n"))) {
                if (line.startsWith(QLatin1String("DBL=")) && line != QLatin1String("DBL=18.00"))
                    records.insert(QStringLiteral("DBL/") + line.mid(4), QByteArray());
            }
        }
        return records;
    };
    // Archive makes its folder for reasons of its own: it is there from the start.
    QDir().mkpath(traces + QStringLiteral("archive"));
    window.reset();
    // The filter and the customer number are swept with the reference.
    const QList<QWidget *> typed = inputfields(w->Filestab);
    EXPECT_TRUE(typed.contains(w->Filtered));
    ASSERT_TRUE(typed.contains(w->Cusnoed));
    sweepboth(window);
}

// The Control page with a master shape, its Tolerance open to typing. Leaving the tolerance saves it in
// the program's ini; "Reset Master" erases the master for reasons of its own: the sweep judges the saved
// tolerance.
TEST_F(TypedPageSweep, ControlPage)
{
    ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("SUPER"), QStringLiteral("Tolerance")}));
    sweepdialogs dialogs;
    w->PageControl->setTabVisible(w->PageControl->indexOf(w->Controltab), true);
    w->PageControl->setCurrentWidget(w->Controltab);
    w->EstablishControlShapefolder();
    const QString master = makemastershapename(w->ControlShapefolder);
    const QStringList records = job1002();
    ASSERT_TRUE(editorjobs::writerecords(master, records));
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    const std::map<QString, tfield> fields{
        {QStringLiteral("ControlToleranceEd"),
         numberfield(QStringLiteral("Tolerance"), smallpositive)}, // more than 0.00, at most 0.30 mm
        {QStringLiteral("ControlPassworded"), textfield()}};
    twindow window =
        page("Control page", w->Controltab, dialogs, [&fields](QWidget *f) { return byname(fields, f); });
    // The page's labels are captions ("Tolerance" among them): a refusal is told in a box.
    window.labelsname = false;
    window.reset = [&] {
        if (editorjobs::filerecords(master) != records) {
            editorjobs::writerecords(master, records);
        }
        w->Controlpage->ShowControlShapes(false);
        w->Controlpage->ResetMasterbtn->setEnabled(true);
    };
    const QString ini = tracerininame;
    window.written = [&ini](const tfiles &files) {
        tfiles saved;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (!it.key().endsWith(ini))
                continue;
            const QByteArray bytes = it.value();
            const int control = bytes.indexOf("[Control]");
            if (control >= 0)
                saved.insert(it.key(), bytes.mid(control, bytes.indexOf('[', control + 1) - control));
        }
        return saved;
    };
    window.reset();
    ASSERT_TRUE(w->Controlpage->ResetMasterbtn->isVisibleTo(w->Controltab));
    ASSERT_FALSE(w->ControlToleranceEd->isReadOnly());
    sweepboth(window);
}

} // namespace

namespace
{

// The size correction on its road: a laboratory that wants one, a full-rim job sent by LAN copy. A value
// the window refuses goes nowhere; one it takes is sent and kept with a decimal point in either locale;
// Lab set up refuses to save a correction that is no number.
TEST_F(TypedPageSweep, ACorrectionTypedOnTheUploadIsReadAsANumber)
{
    const QString lan = root + QStringLiteral("lan/");
    pagetest::writebytes(traces + QStringLiteral("A1.oma"), pagetest::jobbytes("A1"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    auto fullrim = [this] {
        return platform::IniFile(labs + QStringLiteral("lanlabupload.ini"))
            .readString(QStringLiteral("Correction"), QStringLiteral("Fullrim"), QString());
    };
    const struct {
        bool comma;
        const char *typed;
        const char *sent; // the _CORRECT record, empty for none
        const char *kept; // Fullrim afterwards
    } rows[] = {{false, "0.2x", "", "0.20"},     {true, "0.2x", "", "0.20"},
                {false, "abc", "", "0.20"},      {true, "0,25", "0.25", "0.25"},
                {false, "0,15", "0.15", "0.15"}, {true, "0.35", "0.35", "0.35"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.typed) + (r.comma ? " (decimal comma)" : ""));
        const localescope locale(r.comma);
        QFile::remove(lan + QStringLiteral("A1.oma"));
        sweepdialogs dialogs;
        bool refusedshown = false;
        dialogs.work = [&](QDialog *dialog) {
            auto *form = qobject_cast<TVCACorrectionfm *>(dialog);
            ASSERT_NE(form, nullptr);
            typeinto(form->Adjusted, QString::fromLatin1(r.typed));
            refusedshown = !form->Errlab->isHidden() && !form->OKbtn->isEnabled();
            QTest::mouseClick(form->OKbtn, Qt::LeftButton);
        };
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
        w->UploadbtnClick();
        EXPECT_EQ(refusedshown, QByteArray(r.sent).isEmpty());
        const QStringList sent = pagetest::readlines(lan + QStringLiteral("A1.oma"));
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.filter(QRegularExpression(QStringLiteral("^_CORRECT="))),
                  QByteArray(r.sent).isEmpty()
                      ? QStringList()
                      : QStringList{QStringLiteral("_CORRECT=") + QLatin1String(r.sent)});
        EXPECT_EQ(fullrim(), QLatin1String(r.kept));
    }

    // Lab set up keeps a correction only when it is a number within the limits, written with a point.
    w->PageControl->setCurrentWidget(w->ftpsetuptab);
    TLabsetuppage &p = *w->Labsetuppage;
    p.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
    w->labstv->setCurrentItem(w->labstv->topLevelItem(0));
    p.labstvClick();
    const localescope locale(true);
    sweepdialogs dialogs;
    p.Fullrimed->setText(QStringLiteral("1.2x"));
    p.UpdateftpconfigbtnClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(QLatin1String("Full Rim")))
        << dialogs.messages.first().toStdString();
    EXPECT_EQ(fullrim(), QStringLiteral("0.35"));
    p.Fullrimed->setText(QStringLiteral("1,25"));
    p.UpdateftpconfigbtnClick();
    EXPECT_EQ(fullrim(), QStringLiteral("1.25"));
}

// A Tab out of a Manual panel field that is no number says nothing while the user types; OK says it once,
// with the inset it kept from being worked out, and the next OK click is the user's.
class focustaker : public dialogprovider
{
public:
    QStringList messages;
    QWidget *main = nullptr;
    int named = 0;
    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        // A real box takes the keyboard from the window while it is up.
        QDialog box;
        box.show();
        QApplication::setActiveWindow(&box);
        QCoreApplication::processEvents();
        box.hide();
        if (main)
            QApplication::setActiveWindow(main);
        QCoreApplication::processEvents();
        if (request.mode == tdialogmode::input)
            request.value = QStringLiteral("focus%1").arg(++named);
        return mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrcancel; }

private:
    dialogprovideroverride m_install{this};
};

TEST_F(TypedPageSweep, ManualPanelTellsOnceAtOkAndTakesTheNextOk)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    w->PageControl->setTabVisible(w->PageControl->indexOf(w->Measurementstab), true);
    w->PageControl->setCurrentWidget(w->Measurementstab);
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Manual"));
    p.MeasurementdevicecbClick();
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    focustaker dialogs;
    dialogs.main = w.get();
    // The window's first return to the front says what it says (the daily check) before any field is typed.
    {
        QDialog box;
        box.show();
        QApplication::setActiveWindow(&box);
        QCoreApplication::processEvents();
        box.hide();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
    }
    dialogs.messages.clear();
    for (QLineEdit *field : {p.IPDed, p.NPDed, p.LIPDed, p.LNPDed, p.Inseted, p.LInseted}) {
        SCOPED_TRACE(field->objectName().toStdString());
        dialogs.messages.clear();
        field->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(field->hasFocus());
        typeinto(field, QStringLiteral("1O.50"));
        QTest::keyClick(field, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QStringLiteral(" | ")).toStdString();
        // The OK pressed is taken, and says in one box what is refused and the inset not worked out.
        QTest::mouseClick(p.Measurementsavebtn, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(dialogs.messages.last().startsWith(QLatin1String("Values must be numbers")))
            << dialogs.messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(dialogs.messages.last().contains(QLatin1String("inset was not worked out")))
            << dialogs.messages.join(QStringLiteral(" | ")).toStdString();
        // Corrected (a right eye's copy in the left eye's field follows it), the first OK saves.
        dialogs.messages.clear();
        const int saved = p.MeasurementsCapturedlv->topLevelItemCount();
        typeinto(field, QStringLiteral("10.50"));
        QTest::mouseClick(p.Measurementsavebtn, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Filename"))
            << "the name of the measurement asked for";
        EXPECT_EQ(p.MeasurementsCapturedlv->topLevelItemCount(), saved + 1);
        for (QLineEdit *each : {p.IPDed, p.NPDed, p.LIPDed, p.LNPDed, p.Inseted, p.LInseted})
            each->clear();
    }
}

} // namespace
