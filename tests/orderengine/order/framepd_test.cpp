// The frame-PD allowance of a wide frame: A is read in whole millimetres whatever its decimals, as the
// calculation driver and the web intake write it with two.

#include "labdata/catalogue/qvlshared.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/order/inputdefn.h"

#include <gtest/gtest.h>

namespace
{

TEST(FramePdAllowance, AWithDecimalsKeepsTheWideFrameLimit)
{
    tmessagesdefn all;
    readmessagerecord(all, nullptr);
    const tmessagesdefn::userconstdefn &english = all.inpmess;
    // Frame PD 81 (A 61 + DBL 20) over a PD of 50: 31.00 mm apart, inside the wide frame's 35.00 mm
    // and beyond the 26.00 mm of a frame up to 60 mm.
    const std::pair<const char *, const char *> cases[] = {
        {"61", ""},           {"61.00", ""},           {"61.0", ""},
        {"61.40", ""},        {"60.90", "Invalid PD"}, // 60 whole millimetres
        {"60", "Invalid PD"},
    };
    for (const auto &[a, expected] : cases) {
        SCOPED_TRACE(a);
        tInputdefn inp;
        inp.setdefaults();
        inp.ordertypecode = QStringLiteral("1");
        inp.shapesource = QStringLiteral("2");
        inp.frametype = QStringLiteral("Metal");
        inp.framea = QString::fromLatin1(a);
        inp.frameb = QStringLiteral("40.00");
        inp.framedbl = QString::fromLatin1(QByteArray(a).startsWith("60") ? "21.00" : "20.00");
        inp.rpd = inp.lpd = QStringLiteral("25.00");
        inp.InpCheckFrame(true, true, true, true, QString(), false, QStringLiteral("A"), QStringLiteral("B"),
                          QStringLiteral("DBL"), english);
        EXPECT_EQ(inp.Frameerrlab, QString::fromLatin1(expected));
    }
}

} // namespace
