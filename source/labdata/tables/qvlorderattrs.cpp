// The orders table object's one-letter attributes, the customer tracking line with its status letters
// and messages, the work-in-progress selection of a day, and the blank edge-thickness check.

#include "labdata/tables/qvlorderattrs.h"

#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/switches.h"
#include "foundation/textroutines.h"
#include "labdata/jar/clientdataset.h"
#include "labdata/tables/lookuplist.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvldataset.h"
#include "labdata/tables/qvlorder.h"
#include "lenscalc/calcsi.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tracedata/optics.h"

#include <cstdlib>
#include <memory>

// Keeps an order's classification as single letters in one text, turns its status into a
// comma-separated tracking line, selects the orders open on a day and tests a lens blank's
// thickness. The attribute methods all work on orderrec.Attributes, but only the SetAttribute pair
// writes the record; after the others the caller must do so. maketrkstr takes its wording from
// fields that readtrackmessages fills, so that call comes first. ReadWIP builds one statement from
// bracketed pieces, sends held changes and then reopens the client dataset. checkedgethickness
// needs no order and reads only its arguments and the two thicknesses here.
int labfixedblankthickness = 0;
int labminedgethickness = 0;

namespace
{

// The order-type letters and the order types they stand for.
const QString ordertypeletters = QStringLiteral("UWVXYZTS");
const QString frametypeletters = QStringLiteral("ABCDE");

// A type without a letter gives a null QChar, on which SetAttributes adds nothing. A new letter
// must also go into ordertypeletters, or the old one would not be cleared, and into
// getordertypefromattribute, which maps the letters back.
QChar ordertypeletter(int ordertype)
{
    switch (ordertype) {
    case 0:
        return QLatin1Char('U');
    case 1:
        return QLatin1Char('W');
    case 11:
        return QLatin1Char('X');
    case 21:
        return QLatin1Char('V');
    case 31:
        return QLatin1Char('Z');
    case 41:
        return QLatin1Char('Y');
    case 51:
        return QLatin1Char('T');
    case 61:
        return QLatin1Char('S');
    default:
        return {};
    }
}

// Several codes share a letter, so the code cannot be recovered from it. Unlike the order types,
// an unknown code still gets a letter, E.
QChar frametypeletter(int frametype)
{
    switch (frametype) {
    case 0:
    case 5:
    case 6:
        return QLatin1Char('A');
    case 1:
    case 7:
        return QLatin1Char('B');
    case 2:
    case 4:
        return QLatin1Char('D');
    case 3:
    case 8:
        return QLatin1Char('C');
    default:
        return QLatin1Char('E');
    }
}

// DD/MM/20YY (month first where the user's format has it) from YYMMDD; shorter texts unchanged.
QString estimatetext(const QString &yymmdd)
{
    return compactdatetostrcentury(yymmdd, true);
}

} // namespace

// ---- Attributes ----------------------------------------------------------------------------------------

void TDBorder::AddAttribute(QChar ach)
{
    // Keeps each letter at most once, which RemoveAttribute relies on.
    if (!orderrec.Attributes.contains(ach)) {
        orderrec.Attributes += ach;
    }
}

// Removes the first occurrence only, and only in memory.
void TDBorder::RemoveAttribute(QChar ach)
{
    const qsizetype at = orderrec.Attributes.indexOf(ach);
    if (at >= 0) {
        orderrec.Attributes.remove(at, 1);
    }
}

// astr is a set of letters, not a piece of text to find: "AC" taken from "ABCD" leaves "BD".
void TDBorder::RemoveAttributes(const QString &astr)
{
    QString kept;
    for (const QChar c : orderrec.Attributes) {
        if (!astr.contains(c)) {
            kept += c;
        }
    }
    orderrec.Attributes = kept;
}

// A letter already present costs no write. The record must be updated before the flush, which
// sends what updaterecord has stored.
void TDBorder::SetAttribute(QChar ach, bool useflush)
{
    if (getAttribute(ach)) {
        return;
    }
    AddAttribute(ach);
    updaterecord();
    if (useflush && pp) {
        flush();
    }
}

// Adds all new letters before the single updaterecord, so several letters cost one write, and none
// when all were there.
void TDBorder::SetAttribute(const QString &astr)
{
    bool added = false;
    for (const QChar c : astr) {
        if (!getAttribute(c)) {
            AddAttribute(c);
            added = true;
        }
    }
    if (added) {
        updaterecord();
        if (pp) {
            flush();
        }
    }
}

// Clears every order-type and frame letter first, so an order never keeps two of a kind; other
// letters stay. Type 11 with frame code 7 ends in "XB", type 51 in "T" alone.
void TDBorder::SetAttributes(int OTInt, int Frametypecode)
{
    RemoveAttributes(ordertypeletters);
    RemoveAttributes(frametypeletters);
    const QChar letter = ordertypeletter(OTInt);
    if (!letter.isNull()) {
        AddAttribute(letter);
    }
    // Only glazed order types carry a frame letter.
    if (OTInt >= 1 && OTInt <= 41 && OTInt != 31) {
        // Of the types that have a letter, the test lets through 1, 11, 21 and 41.
        AddAttribute(frametypeletter(Frametypecode));
    }
}

bool TDBorder::getAttribute(QChar ach) const
{
    return orderrec.Attributes.contains(ach);
}

// Z is also the letter SetAttributes gives order type 31, so such an order answers true without
// any of the other four.
bool TDBorder::getWholesaleattribute() const
{
    for (const char c : {'F', 'G', 'H', 'I', 'Z'}) {
        if (getAttribute(QLatin1Char(c))) {
            return true;
        }
    }
    return false;
}

// The reverse of ordertypeletter. With several type letters the last one wins, so "UW" gives 1;
// with none the answer is 31. Other letters are passed over.
QString TDBorder::getordertypefromattribute() const
{
    int ordertype = 31;
    for (const QChar c : orderrec.Attributes) {
        switch (c.unicode()) {
        case 'S':
            ordertype = 61;
            break;
        case 'T':
            ordertype = 51;
            break;
        case 'U':
            ordertype = 0;
            break;
        case 'V':
            ordertype = 21;
            break;
        case 'W':
            ordertype = 1;
            break;
        case 'X':
            ordertype = 11;
            break;
        case 'Y':
            ordertype = 41;
            break;
        case 'Z':
            ordertype = 31;
            break;
        default:
            break;
        }
    }
    return QString::number(ordertype);
}

// Live means 0 to 89 without 13, the status maketrkstr reports as cancelled.
bool TDBorder::livejob() const
{
    const int s = orderrec.OrderStatus;
    return (s >= 0 && s <= 12) || (s >= 14 && s <= 89);
}

// ---- Tracking ------------------------------------------------------------------------------------------

void TDBorder::readtrackmessages()
{
    QString filename;
    // An INI option on the command line names the whole file; without it, or with an empty value,
    // the file in the files folder is used.
    if (!getcommandlineoption(QStringLiteral("INI"), filename) || filename.isEmpty()) {
        filename = addpathdelimiter(getfilesfolder()) + QStringLiteral("Tellavartrk.ini");
    }
    const platform::IniFile ini(filename);
    const QString section = QStringLiteral("track");
    // A missing key (or file) gives the text's default.
    const struct {
        QString *field;
        const char *key;
        const char *defaulttext;
    } keys[] = {
        {&HerewithframeMessage, "HEREWITH", "HEREWITH"},
        {&SupplyFrameMessage, "SUPPLY", "SUPPLY"},
        {&RightMessage, "RIGHT", "Right"},
        {&LeftMessage, "LEFT", "Left"},
        {&OnOrderMessage, "OnOrder", "On Order"},
        {&InProductionMessage, "InProduction", "In production"},
        {&PreProductionMessage, "PreProduction", "Pre-production"},
        {&CustomerServicesMessage, "CustomerServices", "Customer services"},
        {&FramepickedMessage, "FramePicked", "Frame Picked"},
        {&LensesReceivedMessage, "LensesReceived", "Lenses Received"},
        {&WaitingForFrameMessage, "Waitingforframe", "Lenses ready - waiting for frame"},
        {&FrameWaitmessage, "framewait", "Pending"},
        {&Coatingmessage, "Coating", "Coating"},
        {&Tintingmessage, "Tinting", "Tinting"},
        {&QCmessage, "QC", "QC"},
        {&JobFailedmessage, "Failed", "Problem"},
        {&EndProductionmessage, "EndProduction", "Ready"},
    };
    // Each row ties a key to the field it fills, so a further message needs only a new row.
    for (const auto &k : keys) {
        *k.field = ini.readString(section, QLatin1String(k.key), QLatin1String(k.defaulttext));
    }
}

// Works on the current orderrec. The status tests below are not exclusive: later ones overwrite
// earlier ones, so their order decides the result. forceref replaces the reference when not empty;
// forceest is a YYMMDD date, a single space for no estimate, or empty to have it worked out.
QString TDBorder::maketrkstr(const QString &forceref, const QString &forceest)
{
    const tdborderrec &r = orderrec;
    const int s = r.OrderStatus;

    QString letter;
    QString message;
    // The base case, which gives each status some letter and message before the special ones are
    // laid over it.
    if (s == 6 || (s >= 8 && s <= 12)) {
        letter = QStringLiteral("S");
        message = OnOrderMessage;
    } else if (s == 7) {
        letter = QStringLiteral("P");
        message = LensesReceivedMessage;
    } else {
        letter = QStringLiteral("P");
        message =
            s < 35 && s != 2 && s != 4 && s != 13 && s != 21 ? PreProductionMessage : InProductionMessage;
    }
    // Status 9 was given S and the on-order text above and becomes C here.
    if (s == 9 || s == 67 || s == 80 || s == 81 || s == 82 || s == 85) {
        letter = QStringLiteral("C");
        message = Coatingmessage;
    }
    if (s == 65) {
        letter = QStringLiteral("T");
        message = Tintingmessage;
    }
    if (s == 71 || s == 72 || s == 73 || s == 77) {
        letter = QStringLiteral("Q");
        message = QCmessage;
    }
    if (s == 89) {
        letter = QStringLiteral("Y");
        message = EndProductionmessage;
    }
    // Replaces the message but keeps the letter: status 65 with FrameStatus set gives T with the
    // waiting text. Statuses 2, 34, 14, 13 and 99 upwards are tested after this and so keep their
    // own messages.
    if (r.FrameStatus) {
        message = WaitingForFrameMessage;
    }
    if (s == 2) {
        letter = QStringLiteral("J");
        message = CustomerServicesMessage;
    }
    if (s == 34) {
        letter = QStringLiteral("F");
        message = FramepickedMessage;
    }
    if (s == 14) {
        letter = QStringLiteral("?");
        message = JobFailedmessage;
    }
    if (s == 13) {
        letter = QStringLiteral("!");
        message = CancelledMessage;
    }
    if (s >= 99) {
        letter = QStringLiteral("Z");
        message = SentMessage;
    }

    // The line carries the present date and time unless the order is finished or cancelled, when
    // the stored ones replace them.
    QString estimate;
    QString datefield = todayddmmyy();
    QString timefield = timehhmmss(false);
    if (s >= 99) {
        const QString received = r.ReceivedDate.left(6);
        estimate = estimatetext(received);
        datefield = swapcompactdate(received);
        // The stored text is YYMMDDHHMM without seconds: "2403151430" gives the time "143000".
        timefield = r.ReceivedDate.mid(6, 4) + QStringLiteral("00");
    } else {
        // A space is needed for "no estimate" because an empty forceest already means the computed
        // one.
        if (forceest == QLatin1String(" ")) {
            estimate.clear();
        } else if (!forceest.isEmpty()) {
            estimate = estimatetext(forceest);
        } else {
            // The entered date plus the target days: 240330 with 5 days gives 240404.
            const QDateTime entered = yymmddtodate(r.EnteredDate.left(6));
            estimate = estimatetext(datetoyymmdd(entered.addDays(r.TargetDays)));
        }
        // A cancelled order shows when it was cancelled, or the received date if no cancel date
        // was stored. The same date fills a blank estimate, even one blanked by a space in
        // forceest.
        if (s == 13) {
            const QString cancelled = r.Cancelleddate.isEmpty() ? r.ReceivedDate : r.Cancelleddate;
            if (estimate.isEmpty()) {
                estimate = estimatetext(cancelled.left(6));
            }
            datefield = swapcompactdate(cancelled.left(6));
            timefield = cancelled.mid(6, 4) + QStringLiteral("00");
        }
        // Comes last so that the waiting text wins over every date, forced ones included.
        if (r.FrameStatus || s == 63 || s == 38) {
            estimate = FrameWaitmessage;
        }
    }

    // The reader of the line knows the fields by position, so empty ones are still added and the
    // order must stay.
    QString line;
    const QChar comma = QLatin1Char(',');
    adddelimfield(line, forceref.isEmpty() ? r.Reference : forceref, comma);
    adddelimfield(line, r.getjobnum(), comma);
    adddelimfield(line, letter, comma);
    adddelimfield(line, estimate, comma);
    adddelimfield(line, message, comma);
    adddelimfield(line, datefield, comma);
    adddelimfield(line, timefield, comma);
    adddelimfield(line, QStringLiteral("N"), comma);
    adddelimfield(line, QStringLiteral("N"), comma);
    // Outside this mode four more fields follow: "@", the bare status number and two empty ones.
    if (!TRkLabmanmode) {
        adddelimfield(line, QStringLiteral("@"), comma);
        adddelimfield(line, QString::number(s), comma);
        adddelimfield(line, QString(), comma);
        adddelimfield(line, QString(), comma);
    }
    return line;
}

// ---- Work in progress ----------------------------------------------------------------------------------

bool TDBorder::ReadWIP(const QString &ayymmdd, const QString &UserAccount, const QString &Userstr,
                       QStringList &cusnolist, const QString &attributes, const QString &lastactivity)
{
    const QString d = ayymmdd;
    // Orders entered more than 120 days before the day are left out: for 240430 the range starts
    // at 240101.
    const QString f = datetoyymmdd(yymmddtodate(d).addDays(-120));
    const bool today = d == datestampyymmdd(platform::clock().now());
    // The earliest received time that still counts as open on the day. For a past day 0000 keeps
    // orders received during that day; for today 2359 drops those received before the last minute.
    // The fixed-width texts compare in date order.
    const QString r = today ? QStringLiteral("2359") : QStringLiteral("0000");
    QString status = today ? QStringLiteral("and ( `orderstatus` < 95 and `orderstatus` <> 13)")
                           : QStringLiteral("and ( `orderstatus` <> 95)");
    // Each date is one escaped literal: the caller's texts never become statement text.
    const QString enteredrange = QStringLiteral("(`Entereddate` <= ") + sqltext(d + QStringLiteral("2359")) +
                                 QStringLiteral(") and (`Entereddate` >= ") +
                                 sqltext(f + QStringLiteral("0000")) + QStringLiteral(")) ");
    // enteredrange closes one bracket more than it opens, and the bracket put in front here is its
    // partner. An empty Receiveddate needs its own test, as it would fail the comparison with a
    // date.
    const QString entry = QLatin1Char('(') + enteredrange + QStringLiteral("and ((") +
                          QStringLiteral("`Receiveddate` >= ") + sqltext(d + r) + QStringLiteral(") or (") +
                          QStringLiteral("`Receiveddate` = ") + sqltext(QString()) + QStringLiteral("))");
    QString cancelled;
    if (!today) {
        // The bracket that enteredrange still needs comes from the " or (" which joins this text
        // to the condition below; change the two together.
        cancelled = QStringLiteral("(`orderstatus` = 13)") + QStringLiteral("and ") + enteredrange +
                    QStringLiteral("and ((") + QStringLiteral("`Cancelled` >= ") + sqltext(d + r) +
                    QLatin1Char(')');
    }
    QString inandout;
    // "!INOUT" is a marker, not attribute letters: it adds the orders entered or received on the
    // day itself.
    if (attributes == QLatin1String("!INOUT")) {
        inandout = QStringLiteral("((`Entereddate` <= ") + sqltext(d + QStringLiteral("2359")) +
                   QStringLiteral(") and (`Entereddate` >= ") + sqltext(d + QStringLiteral("0000")) +
                   QStringLiteral(")) ") + QStringLiteral("or ((") + QStringLiteral("`Receiveddate` <= ") +
                   sqltext(d + QStringLiteral("2359")) + QStringLiteral(") and (`Receiveddate` >= ") +
                   sqltext(d + QStringLiteral("0000")) + QStringLiteral("))");
    } else if (!attributes.isEmpty()) {
        // The letters must stand side by side in the given order: "XB" finds "FXB" but not "XFB".
        // Being part of status, the test does not bind the cancelled branch.
        status += QStringLiteral(" and (`Attributes` like ") +
                  sqltext(QLatin1Char('%') + attributes + QLatin1Char('%')) + QLatin1Char(')');
    }
    QString where = QLatin1Char('(') + entry + QLatin1Char(')') + status;
    if (!cancelled.isEmpty()) {
        where += QStringLiteral(" or (") + cancelled + QLatin1Char(')');
    }
    // The added brackets make the activity limit hold for the open and cancelled branches alike.
    // The in-and-out branch is joined after it and so is not limited by it.
    if (!lastactivity.isEmpty()) {
        where = QStringLiteral("( ") + where + QStringLiteral(") and (`LastActivity` >= ") +
                sqltext(lastactivity.left(10)) + QLatin1Char(')');
    }
    if (!inandout.isEmpty()) {
        where += QStringLiteral(" or (") + inandout + QStringLiteral(" )");
    }
    // The account holds for every branch of the condition, the cancelled and in-and-out ones too.
    if (!UserAccount.isEmpty()) {
        where = QStringLiteral("(`Accountno` = ") + sqltext(UserAccount) + QStringLiteral(") and (") + where +
                QLatin1Char(')');
    }

    // Declared out here so that the look-up object lives until the joined rows have been opened.
    std::unique_ptr<tlookuplist> lookup;
    QString join;
    if (!cusnolist.isEmpty()) {
        lookup = std::make_unique<tlookuplist>(lookupdb(), Userstr, cusnolist, false);
        if (!lookup->failure().isEmpty()) {
            reporterror(QStringLiteral("Error ") + lookup->failure() + QStringLiteral(" Read WIP"));
            return false;
        }
        const QString t = lookup->tablename();
        join = QStringLiteral(" JOIN ") + t + QStringLiteral(" ON orders.AccountNo = ") + t +
               QStringLiteral(".LookID ");
    }
    // With a join only the orders' own columns are selected, so the rows stay those of the orders table.
    const QString sql = (join.isEmpty() ? QStringLiteral("Select * from orders ")
                                        : QStringLiteral("Select orders.* from orders ")) +
                        join + QStringLiteral(" where ") + where;
    // reporterror also carries plain progress notes; this is not a failure.
    reporterror(QStringLiteral("Read WIP:") + sql);

    if (!QVLDataModule || !QVLDataModule->dbconnected() || !cds || !sqlds) {
        return false;
    }
    // Closing the dataset would lose changes still held in it, so an unsent change stops the read
    // and leaves the rows as they are.
    if (!sendpending(QStringLiteral("Read WIP"))) {
        return false;
    }
    bool result = false;
    sqlds->closecds(*cds);
    // Cleared even if the open then fails, while JobHeadersread is cleared only when new rows have
    // arrived.
    QVLDataModule->JobDetailsread = false;
    QVLDatasetdefn *orders = QVLDataModule->QVLOrderds ? QVLDataModule->QVLOrderds.get() : sqlds;
    orders->setsql(sql);
    QVLDataModule->reporterror(QStringLiteral("Read WIP Completed:") + sql);
    if (sqlds->opencds(*cds)) {
        QVLDataModule->Lastorderreloadtime = platform::clock().now();
        QVLDataModule->JobHeadersread = false;
        result = true;
    } else {
        QVLDataModule->reporterror(
            QStringLiteral("Open Error connecting to the database(read completed)") +
            (sqlds->opencdserror.isEmpty() ? QString() : QLatin1Char(' ') + sqlds->opencdserror));
    }
    if (QVLDataModule->cdsQuarendel) {
        QVLDataModule->setdbconnected(QVLDataModule->cdsQuarendel->active());
    }
    return result;
}

// ---- Blank edge thickness ------------------------------------------------------------------------------

bool checkedgethickness(int power, int cylinder, bool exclude1, bool exclude2, bool exclude3, int blankdia,
                        int orderdia, int index, int tolerance, int &difference, int &needed, int &ordersag,
                        Tcalcsi *engine)
{
    // Set before the exclusions are tested, so an excluded blank returns it; needed and ordersag
    // then keep the caller's values.
    difference = -9999;
    const bool result = !(exclude1 || exclude2 || exclude3);
    if (blankdia == 0 && orderdia != 0) {
        // Integer division does the rounding: 62 gives 66 / 5 = 13 and so 65, while 65 gives 69 /
        // 5 = 13 and stays 65.
        blankdia = (orderdia + 4) / 5 * 5;
    }
    if (!result) {
        return false;
    }
    // Leaves the higher of the two meridian powers: -200 with cylinder +150 is tested as -50. With
    // a negative cylinder the power already is the higher one.
    if (cylinder > 0) {
        power += cylinder;
    }
    std::unique_ptr<Tcalcsi> own;
    // Runs the engine only on the paths that need an edge. An engine made here is freed on return.
    const auto edge = [&]() {
        if (!engine) {
            own = std::make_unique<Tcalcsi>();
            engine = own.get();
        }
        return engine->findedge(power, blankdia * 100, index);
    };
    // With a fixed blank thickness, what is left after the edge counts: 600 with an edge of 120
    // and a minimum of 150 gives 450.
    if (labfixedblankthickness != 0) {
        needed = labfixedblankthickness - std::max(edge(), labminedgethickness);
    } else {
        // Otherwise the sag at the blank diameter is raised by what the edge lacks: sag 300, edge
        // 80 and minimum 120 give 340. A negative sag is left alone. Diameters go in as hundredths
        // of a mm.
        needed = calcsag(power, blankdia * 100, index, 100);
        if (labminedgethickness != 0 && needed >= 0) {
            const int e = edge();
            if (e < labminedgethickness) {
                needed += labminedgethickness - e;
            }
        }
    }
    ordersag = calcsag(power, orderdia * 100, index, 100);
    difference = needed - ordersag;
    // A difference either way counts, but only when the order's sag is positive: needed 450
    // against 400 fails a tolerance of 30, while an ordersag of 0 or less passes whatever the
    // difference.
    return !(ordersag > 0 && std::abs(difference) > tolerance);
}
