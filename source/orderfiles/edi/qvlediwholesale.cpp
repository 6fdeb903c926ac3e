// The wholesale order files of the engine's wholesale list: CSE, MAX, Lucas, CZV and OPC.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/wholesale.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "orderfiles/edi/qvledi.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/inifile.h"

#include <QFileInfo>

namespace
{

// The Lucas lines have no separators: a field's place follows from the widths before it, so each
// text must fill its width exactly. The header also passes its whole unfinished line through here
// to pad it out to a column.
QString fixedfield(const QString &text, int width)
{
    return ansifixedfield(text, width);
}

// Keeps the closing slash, so a name can be appended directly: /a/b.xfr gives /a/. A name without
// a slash makes lastIndexOf give -1, and left(0) then gives an empty folder.
QString folderof(const QString &filename)
{
    return filename.left(filename.lastIndexOf(QLatin1Char('/')) + 1);
}

// Replaces the last extension and nothing before it: 12.3.xfr with .ang becomes 12.3.ang. The new
// extension brings its own dot.
QString withextension(const QString &filename, const QString &extension)
{
    const QFileInfo info(filename);
    return folderof(filename) + info.completeBaseName() + extension;
}

// The lines as the file's bytes: Windows-1252, CR LF after every line.
QByteArray filebytes(const QStringList &lines)
{
    // freename compares these bytes with the files already on disk, so they must agree with what
    // savelines leaves there. If the two drift apart, sending the same order again would give a _2
    // file instead of reusing its name.
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += platform::toAnsi(blankcontrols(line)) + "\r\n";
    return bytes;
}

// No control character of an order text reaches the file: each would break or shift a line.
bool savelines(const QStringList &lines, const QString &filename)
{
    QStringList clean;
    clean.reserve(lines.size());
    for (const QString &line : lines)
        clean << blankcontrols(line);
    // lastfileerror is shared by the file routines, so it has to be read right after this save,
    // before another file operation can change it.
    savelisttofile(clean, filename);
    return lastfileerror == 0 && QFileInfo::exists(filename);
}

// A name that holds no other file: the name itself when it is free or already holds these bytes,
// else the name with _2, _3 ... before the extension.
QString freename(const QString &folder, const QString &base, const QString &extension,
                 const QByteArray &bytes)
{
    // Ends at the first name that is free or already has the same content, so repeating an order
    // lands on its earlier file.
    for (int n = 1;; ++n) {
        const QString name =
            folder + base + (n == 1 ? QString() : QLatin1Char('_') + QString::number(n)) + extension;
        // found tells a missing file from an existing empty one; the bytes alone could not.
        bool found = false;
        const QByteArray existing = readexistingfilebytes(name, nullptr, &found);
        if (!found || existing == bytes)
            return name;
    }
}

// The user's laboratory reference goes before the customer number of the order; the number serves
// when there is no reference.
QString account(const usersessiondefn &us, const tInputdefn &inp)
{
    return us.UserLabreference.isEmpty() ? inp.cusno : us.UserLabreference;
}

} // namespace

// The raised number is stored before the order file is written, so a number stays used even when
// that file fails. With Recordid 41 and account 1234 the result is 12340042 and number is 42; a
// missing entry counts as 0, so the first number is 1.
QString TEDIobj::nextrecordnumber(tQVLDatadefn &engine, const usersessiondefn &usersessiondata, int &number)
{
    const QString name = engine.dataobj->filesfolder + QStringLiteral("recno.txt");
    platform::IniFile ini(name);
    number = ini.readInteger(QStringLiteral("Data"), QStringLiteral("Recordid"), 0) + 1;
    ini.writeInteger(QStringLiteral("Data"), QStringLiteral("Recordid"), number);
    return account(usersessiondata, engine.inp) + padleftzeros(QString::number(number), 4);
}

// Writes one separated line per record, with the record type in the first field: 0 the header, 2
// and 3 the addresses, 4 the reqsell text, 5 an item, 9 the item count. The account must be
// settled first, because both the header and the hold name use it.
bool TEDIobj::makecsefile(const QString &ordno, const QString &enteredyymmdd,
                          usersessiondefn &usersessiondata, bool fullmode, QString &filename,
                          const QStringList *apriceslist)
{
    Q_UNUSED(apriceslist);
    tQVLDatadefn *engine = globaldatadefn();
    if (!engine || !engine->Usersessiondata)
        return false;
    tInputdefn &inp = engine->inp;
    if (inp.cusno.trimmed().isEmpty()) {
        QString answer;
        // Cancelling the prompt ends the file: an order without an account cannot go out.
        while (answer.trimmed().isEmpty()) {
            if (!accountprompt || !accountprompt(answer))
                return false;
        }
        inp.cusno = answer;
        engine->addsessionlog(QStringLiteral("Manual CSE account number entered ") + answer);
    }
    const QChar sep = listseparatorcopy;
    const auto line = [&](const QStringList &fields) {
        QString text;
        for (const QString &f : fields)
            adddelimfield(text, f, sep);
        return text;
    };
    QStringList lines;
    // Dates go out as DD/MM/YY whatever the locale.
    const QString entered = enteredyymmdd.left(6);
    // Takes YYMMDD apart: 250307 becomes 07/03/25. A text shorter than six characters goes out as
    // it stands.
    const QString date = entered.size() == 6 ? entered.mid(4, 2) + QLatin1Char('/') + entered.mid(2, 2) +
                                                   QLatin1Char('/') + entered.left(2)
                                             : entered;
    // Trimming the joined order number and reference leaves no stray blank when one of them is
    // empty. The time comes from the four characters after the date: 1430 in 2503071430.
    QStringList header{QStringLiteral("0"),
                       account(usersessiondata, inp),
                       (ordno + QLatin1Char(' ') + inp.jobreference).trimmed(),
                       date,
                       formatcompacttime(enteredyymmdd.mid(6, 4)),
                       QStringLiteral("S")};
    // The header has a seventh field only when there is an invoice-to value.
    if (!engine->Usersessiondata->UserInvoiceto.isEmpty())
        header << engine->Usersessiondata->UserInvoiceto;
    lines << line(header);
    // An address counts by its name alone: with first and last name both empty its record is left
    // out, whatever the other address fields hold.
    const auto named = [](const Addressdefn &a) { return !a.FirstName.isEmpty() || !a.LastName.isEmpty(); };
    if (named(engine->DelAddress))
        lines << line({QStringLiteral("2"), engine->DelAddress.AddressEncode()});
    if (named(engine->InvAddress))
        lines << line({QStringLiteral("3"), engine->InvAddress.AddressEncode()});
    if (!inp.reqsell.isEmpty())
        lines << line({QStringLiteral("4"), inp.reqsell});
    int n = 0;
    for (const QString &text : std::as_const(engine->wholesalelist)) {
        wlcorderdefn w;
        w.wlcdecode(text);
        QStringList fields{QStringLiteral("5"), QString::number(++n),
                           w.inpatient,         QString::number(strtointsafe(w.inqty)),
                           w.inopccode,         w.inprodcode};
        // Lines for eye A keep diameter and powers as entered. For the others the diameter becomes
        // a whole number and the powers pass through hundredths, so 1.5 goes out as 1.50.
        if (w.ineye == QLatin1String("A"))
            fields << w.india << w.insph << w.incyl;
        else
            fields << QString::number(strtointsafe(w.india)) << hundredthstodotstr(strtohundredths(w.insph))
                   << hundredthstodotstr(strtohundredths(w.incyl));
        fields << w.ineye;
        // An F line ends at the eye field. Other lines get one more field, C for eye C and S for
        // the rest.
        if (w.ineye != QLatin1String("F"))
            fields << (w.ineye == QLatin1String("C") ? QStringLiteral("C") : QStringLiteral("S"));
        lines << line(fields);
    }
    // Each list entry gave one type 5 line, so this count equals the last item number.
    lines << line({QStringLiteral("9"), QString::number(engine->wholesalelist.size())});
    QString name = filename.isEmpty() ? GetEDIFilename(-1) : filename;
    // Without full mode the file gets a hold name in the same folder, made of customer number and
    // order number, in place of the name worked out above.
    if (!fullmode)
        name = folderof(name) + makesafename(inp.cusno, false) + makesafename(ordno, false) +
               QStringLiteral(".holdcse");
    filename = name;
    return savelines(lines, name);
}

// Builds the detail lines before the header, since the header may need a number from recno.txt: a
// list without a numeric code gives up before a number is spent.
bool TEDIobj::makemaxfile(const QString &ordno, const QString &enteredyymmdd,
                          usersessiondefn &usersessiondata, bool fullmode, QString &filename)
{
    tQVLDatadefn *engine = globaldatadefn();
    if (!engine || !engine->Usersessiondata)
        return false;
    const tInputdefn &inp = engine->inp;
    bool numeric = false;
    QStringList body;
    const QChar sep = listseparatorcopy;
    for (const QString &text : std::as_const(engine->wholesalelist)) {
        wholesaledetaildefn w;
        w.wholesaledecode(text);
        // One numeric code is enough to let the file go out; the lines with other codes are
        // written along with it.
        numeric = numeric || isnumberstrnonempty(w.inopc);
        body << QString::number(strtointsafe(w.inqty)) + sep + w.inopc + sep + w.indescrip +
                    QLatin1Char(' ') + w.indetail;
    }
    // A file without one orderable line would be an empty order: nothing is written.
    if (!numeric)
        return false;
    int number = 0;
    const QString orderno = ordno.isEmpty() ? nextrecordnumber(*engine, usersessiondata, number) : ordno;
    const QString acc = account(usersessiondata, inp);
    const QString entered = enteredyymmdd.left(6);
    const QString date = entered.size() == 6 ? entered.mid(4, 2) + QLatin1Char('/') + entered.mid(2, 2) +
                                                   QStringLiteral("/20") + entered.left(2)
                                             : entered;
    // Twelve fields in a fixed order. The three empty ones hold their places, so that the address
    // parts stay in fields ten to twelve.
    QStringList lines{QStringList{orderno, acc + QLatin1Char(' ') + inp.jobreference, orderno, date, acc,
                                  usersessiondata.UserName, QString(), QString(), QString(),
                                  usersessiondata.UserAddress1, usersessiondata.UserAddress2,
                                  usersessiondata.UserAddress4}
                          .join(sep)};
    lines << body;
    // The extension becomes .ang even when the caller gave a name with another one.
    QString name = withextension(filename.isEmpty() ? GetEDIFilename(-1) : filename, QStringLiteral(".ang"));
    if (!fullmode)
        name = folderof(name) + makesafename(inp.cusno, false) + makesafename(orderno, false) +
               QStringLiteral(".holdang");
    filename = name;
    return savelines(lines, name);
}

bool TEDIobj::makelucasfile(const QString &ordno, const QString &enteredyymmdd,
                            usersessiondefn &usersessiondata, bool fullmode, QString &filename)
{
    Q_UNUSED(fullmode);
    Q_UNUSED(usersessiondata);
    tQVLDatadefn *engine = globaldatadefn();
    if (!engine || !engine->Usersessiondata)
        return false;
    Q_UNUSED(ordno);
    const tInputdefn &inp = engine->inp;
    // Eight characters, such as 20250307, which exactly fill the two date fields of the header.
    const QString date = QStringLiteral("20") + enteredyymmdd.left(6);
    QString header = QStringLiteral("01") + fixedfield(QStringLiteral("LUCAS_EUR"), 15) +
                     fixedfield(engine->Usersessiondata->Labname, 15) + fixedfield(inp.jobreference, 20) +
                     fixedfield(inp.cusno, 15) + fixedfield(date, 8) + fixedfield(date, 8) +
                     QStringLiteral("NORNN");
    // The fields so far take 88 characters (2+15+15+20+15+8+8+5). Padding to 126 puts NNN in
    // columns 127 to 129, and the next step fills the header up to 274.
    header = fixedfield(header, 126) + QStringLiteral("NNN");
    header = fixedfield(header, 274);
    QStringList lines{header};
    bool missingopc = false;
    for (qsizetype i = 0; i < engine->wholesalelist.size(); ++i) {
        wlcorderdefn w;
        w.wlcdecode(engine->wholesalelist.at(i));
        // One line without a code is enough to give the whole file the .checktxt extension; it is
        // still written and counts as success.
        missingopc = missingopc || w.inopccode.trimmed().isEmpty();
        lines << QStringLiteral("10") + fourdigits(int(i)) + fixedfield(w.inopccode, 10) +
                     padleftzeros(w.inqty.trimmed(), 5).right(5);
    }
    filename = withextension(filename.isEmpty() ? GetEDIFilename(-1) : filename,
                             missingopc ? QStringLiteral(".checktxt") : QStringLiteral(".txt"));
    return savelines(lines, filename);
}

// Splits the list into finished lenses (eye F) and the rest. Each group with a quantity gets a
// .csv of codes and quantities and a .body with the readable text.
bool TEDIobj::makeczvwholesalefile(const QString &ordno, const QString &enteredyymmdd,
                                   usersessiondefn &usersessiondata, bool fullmode, QString &csefilename)
{
    Q_UNUSED(enteredyymmdd);
    Q_UNUSED(fullmode);
    tQVLDatadefn *engine = globaldatadefn();
    if (!engine || !engine->Usersessiondata)
        return false;
    const tInputdefn &inp = engine->inp;
    int number = 0;
    QString orderno = ordno;
    if (ordno.isEmpty())
        orderno = nextrecordnumber(*engine, usersessiondata, number);
    // The number in the names: the record counter's, or the order number made safe, so that the
    // files of different orders never share a name.
    const QString namenumber =
        ordno.isEmpty() ? padleftzeros(QString::number(number), 6) : makesafename(ordno, false);
    const QString folder = folderof(GetEDIFilename(-1));
    const QString ddmm = platform::clock().now().toString(QStringLiteral("ddMM"));
    csefilename.clear();
    bool ok = true;
    QString written[2];
    for (int group = 0; group < 2; ++group) {
        const bool finished = group == 0;
        QStringList csv;
        QStringList body{
            QStringLiteral("A/C Number:") + inp.cusno + QStringLiteral("  ") + account(usersessiondata, inp),
            QStringLiteral("Name:") + usersessiondata.UserName, QStringLiteral("Order id:") + orderno,
            QStringLiteral("Reference:") + inp.jobreference,
            finished ? QStringLiteral("Finished lenses") : QStringLiteral("Semi-finished lenses")};
        int total = 0;
        for (const QString &text : std::as_const(engine->wholesalelist)) {
            wlcorderdefn w;
            w.wlcdecode(text);
            // Each entry passes this test in exactly one of the two rounds, so none is written
            // twice or lost between the groups.
            if ((w.ineye == QLatin1String("F")) != finished)
                continue;
            const int qty = strtointsafe(w.inqty);
            total += qty;
            csv << w.inopccode + QLatin1Char(',') + QString::number(qty);
            body << inttostrpad6(qty) + QStringLiteral("  ") + w.inopccode + QStringLiteral("  ") +
                        QStringList{w.indescrip, w.india, w.insph, w.incyl, w.ineye}.join(QLatin1Char(' ')) +
                        QStringLiteral("   ") + w.inpatient;
        }
        // A group that adds up to 0 gets no files, which is no failure by itself. When both groups
        // are skipped csefilename stays empty and the result is false.
        if (total == 0)
            continue;
        body << QStringLiteral("Total:") + QString::number(total);
        const QString base = (finished ? QStringLiteral("F") : QStringLiteral("S")) + ddmm + namenumber;
        // On 7 March, record number 42 gives F0703000042.csv for the finished group and
        // S0703000042.csv for the other.
        const QString csvname = freename(folder, base, QStringLiteral(".csv"), filebytes(csv));
        const bool csvok = savelines(csv, csvname);
        // The .body takes its name from the chosen .csv, so a pair numbered _2 stays together.
        const bool bodyok = savelines(body, withextension(csvname, QStringLiteral(".body")));
        ok = ok && csvok && bodyok;
        if (csvok)
            written[group] = csvname;
    }
    // Only one name can go back: the finished group's, or the other group's when there is no
    // finished file.
    csefilename = !written[0].isEmpty() ? written[0] : written[1];
    return ok && !csefilename.isEmpty();
}

// Each line starts with a letter that tells its kind and ends with a plus sign; the last one, X,
// carries the sum of the quantities.
bool TEDIobj::makeopcfile(const QString &ordno, const QString &enteredyymmdd, const QString &cusno,
                          usersessiondefn &usersessiondata, bool fullmode, QString &filename)
{
    Q_UNUSED(enteredyymmdd);
    Q_UNUSED(usersessiondata);
    Q_UNUSED(fullmode);
    tQVLDatadefn *engine = globaldatadefn();
    if (!engine || !engine->Usersessiondata)
        return false;
    QStringList lines{QStringLiteral("FSTDA01+"), QLatin1Char('C') + cusno + QLatin1Char('+'),
                      QLatin1Char('D') + platform::clock().now().toString(QStringLiteral("ddMMyyyy")) +
                          QLatin1Char('+'),
                      QLatin1Char('P') + ordno + QLatin1Char('+')};
    int total = 0;
    for (const QString &text : std::as_const(engine->wholesalelist)) {
        wlcorderdefn w;
        w.wlcdecode(text);
        if (!w.inpatient.isEmpty())
            lines << QLatin1Char('T') + w.inpatient + QLatin1Char('+');
        // Without a code the lens is described by product, diameter, powers and eye, joined by
        // colons.
        if (!w.inopccode.trimmed().isEmpty())
            lines << QLatin1Char('N') + w.inopccode.trimmed() + QLatin1Char('+');
        else
            lines << QLatin1Char('N') +
                         QStringList{w.inprodcode, w.india, w.insph, w.incyl, w.ineye}.join(
                             QLatin1Char(':')) +
                         QLatin1Char('+');
        lines << QLatin1Char('Q') + w.inqty.trimmed() + QLatin1Char('+');
        total += strtointsafe(w.inqty);
    }
    lines << QLatin1Char('X') + QString::number(total) + QLatin1Char('+');
    filename = withextension(GetEDIFilename(-1), QStringLiteral(".opc"));
    return savelines(lines, filename);
}
