/*
 * Builds a sales order in memory, saves it as plain XML and then has prefixrheinxml rewrite that
 * same file in place. The helpers above the builder turn wholesale line fields into the fixed text
 * forms the message needs, and bulkstockcode joins them into one code. Elements appear in the
 * order in which they are first reached, so the header is filled before any order line is added.
 */
#include "orderfiles/xml/qvlrheinbulk.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/wholesale.h"
#include "orderfiles/xml/rhein_orderformat.h"

#include <cmath>
#include <exception>

namespace
{

// The value times 100 to the nearest whole number, halves to even, as digits without a sign.
QString hundredthsdigits(double value, bool &negative)
{
    // With the default rounding mode 0.125 becomes 12 and 0.375 becomes 38.
    const double rounded = std::nearbyint(value * 100.0);
    negative = rounded < 0;
    return QString::number(std::fabs(rounded), 'f', 0);
}

} // namespace

QString bulksignedvalue(const QString &text)
{
    const double value = strtofloatsafe(text);
    bool negative = false;
    const QString digits = hundredthsdigits(value, negative);
    return (value < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           digits.rightJustified(3, QLatin1Char('0'));
}

QString bulkunsignedvalue(const QString &text)
{
    bool negative = false;
    const QString digits = hundredthsdigits(strtofloatsafe(text), negative);
    // A minus sign stays in front of the padding ("-05", not "0-5").
    if (negative)
        return QLatin1Char('-') + digits.rightJustified(2, QLatin1Char('0'));
    return digits.rightJustified(3, QLatin1Char('0'));
}

QString bulkorderdate(const QString &text)
{
    // For example, "240315" gives "2024-03-15". The century is fixed and nothing is checked, so an
    // empty text gives "20--".
    return QStringLiteral("20") + text.mid(0, 2) + QLatin1Char('-') + text.mid(2, 2) + QLatin1Char('-') +
           text.mid(4, 2);
}

QString bulkstockcode(const QString &wholesaleline)
{
    wlcorderdefn line;
    line.wlcdecode(wholesaleline);
    // A product "AB_C" with india "65", sphere -2.25 and cylinder 0.75 gives "AB C65-225+075";
    // with eye "L" the end becomes "+L075", the plus then standing before the eye letter and not
    // being the cylinder's sign.
    QString code = replaceallcopy(line.inprodcode, QStringLiteral("_"), QStringLiteral(" ")) + line.india +
                   bulksignedvalue(line.insph);
    if (line.ineye == QLatin1String("L") || line.ineye == QLatin1String("R"))
        code += QLatin1Char('+') + line.ineye + bulkunsignedvalue(line.incyl);
    else
        code += bulksignedvalue(line.incyl);
    return code;
}

bool makerheinbulkxml(const trheinbulkorder &order, const QString &edifilename, const QString &enteredyymmdd)
{
    try {
        IXMLMsgType msg = NewMsg();
        msg.Hdr().Sender().SetName(QStringLiteral("SCS_ZVQ"));
        msg.Hdr().Sender().SetSubname(QStringLiteral("Import"));
        msg.Body().Req().SetMsg_type(QStringLiteral("Sales Order"));
        msg.Body().Req().SetAction(QStringLiteral("Process"));
        // Fetches the handle afresh on each call; the first call creates the header element and
        // later ones find it again.
        const auto header = [&] { return msg.Body().Req().Dta().SalesOrder().OrderHeader(); };
        header().SetOrdType(1);
        header().SetCustCodeOrd(order.cusno);
        header().SetCustCodeInv(order.cusno);
        header().SetCustCodeDeliv(order.cusno);
        header().SetCustPONum(order.cusno + QLatin1Char('-') + order.jobreference);
        header().SetOrdDate(bulkorderdate(enteredyymmdd));
        header().SetYourRef(order.jobreference);
        header().SetShipMark(order.jobreference);

        for (qsizetype i = 0; i < order.wholesalelist.size(); ++i) {
            IXMLOrderLineType line = msg.Body().Req().Dta().SalesOrder().OrderLines().Add();
            wlcorderdefn w;
            w.wlcdecode(order.wholesalelist.at(i));
            // Line numbers count from 1, list positions from 0.
            line.SetLineNum(int(i + 1));
            line.SetLineType(0);
            line.SetWhID(QStringLiteral("01"));
            line.SetStockCode(bulkstockcode(order.wholesalelist.at(i)));
            line.SetQtyOrdered(strtointsafe(w.inqty));
        }

        QStringList lines = msg.xmllines();
        lines.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        savelisttofile(lines, edifilename);
        // Going on after a failed save could prefix an older file of the same name and report
        // success.
        if (lastfileerror != 0)
            return false;
        return prefixrheinxml(edifilename, edifilename, true);
    } catch (const std::exception &) {
        return false;
    }
}
