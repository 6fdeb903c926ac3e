// Feeds bytes to the Conant text parsers (lens material, colour and design; coating; tint). Any text parses
// without harm into one of the partner's words: a material and colour from the fixed lists, a coating from
// its list, a tint code of "None", "Solid" or "Gradient" with a description of at most 30 characters.

#include "fuzzcheck.h"

#include "orderengine/exports/orderlines.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const int height = size > 0 ? data[0] * 10 : 0;

    QString material, colour, design;
    orderlines::parselenstext(text, height, material, colour, design);
    static const QStringList materials = {QStringLiteral("CR39"), QStringLiteral("1.56"),
                                          QStringLiteral("1.60"), QStringLiteral("1.67"),
                                          QStringLiteral("1.74"), QStringLiteral("Polycarbonate")};
    check(materials.contains(material));
    check(!colour.isEmpty());
    check(design.size() <= text.size() || design.size() <= 25);

    static const QStringList coatings = {QStringLiteral("UNC"), QStringLiteral("HMC"), QStringLiteral("HC"),
                                         QStringLiteral("SUPER HMC"), QStringLiteral("BHMC")};
    check(coatings.contains(orderlines::parsecoating(text)));

    QString uvcode = text.left(8), tintcode, tintdescrip;
    orderlines::parsetint(text, uvcode, tintcode, tintdescrip);
    check(tintcode == QStringLiteral("None") || tintcode == QStringLiteral("Solid") ||
          tintcode == QStringLiteral("Gradient"));
    check(tintdescrip.size() <= 30);
    // The UV code is cleared when it held "None", becomes "Y" or empty, or keeps what it was.
    check(uvcode.isEmpty() || uvcode == QStringLiteral("Y") ||
          (uvcode == text.left(8) && !uvcode.contains(QStringLiteral("None"), Qt::CaseInsensitive)));
    return 0;
}
