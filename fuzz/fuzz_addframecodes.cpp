// Feeds bytes (8-bit text) to the added-frame look-ups as the laboratory's settings fill them: a
// line "<type digit 0-5>code|description" adds a code (and a description when the line has one) to
// that frame type's lists. Every code and description is then looked up and must give the frame
// type of its first listing (codes before descriptions, plastic, metal, rimless, supra, thick supra,
// thick rimless in that order), and a description's code is the code at its place in the first type
// whose two lists are as long. A name holding "=" is left out: in the look-up lines it cannot be
// told from its value.

#include "fuzzcheck.h"

#include "labdata/catalogue/addframedefn.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    tAddframedefn a;
    const std::array<QStringList *, 6> codes{&a.AddPlasticFramecodes,    &a.AddMetalFrameCodes,
                                             &a.AddRimlessFrameCodes,    &a.AddSupraFrameCodes,
                                             &a.AddThickSupraFramecodes, &a.AddThickRimlessFrameCodes};
    const std::array<QStringList *, 6> descrips{
        &a.AddPlasticFrameDescrips, &a.AddMetalFrameDescrips,      &a.AddRimlessFrameDescrips,
        &a.AddSupraFrameDescrips,   &a.AddThickSupraFrameDescrips, &a.AddThickRimlessFrameDescrips};
    const std::array<int, 6> typecodes{0, 1, 3, 2, 4, 8};
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.contains(QLatin1Char('=')))
            continue;
        const int type = line.at(0).unicode() % 6;
        const QStringList parts = line.mid(1).split(QLatin1Char('|'));
        codes[size_t(type)]->append(parts.at(0));
        if (parts.size() > 1)
            descrips[size_t(type)]->append(parts.at(1));
    }

    auto expectedtype = [&](const QString &name) {
        for (const auto &lists : {codes, descrips}) {
            for (size_t t = 0; t < 6; ++t) {
                for (const QString &x : *lists[t]) {
                    if (x.compare(name, Qt::CaseInsensitive) == 0)
                        return typecodes[t];
                }
            }
        }
        return -1;
    };
    auto expectedcode = [&](const QString &descrip) {
        for (size_t t = 0; t < 6; ++t) {
            if (codes[t]->size() != descrips[t]->size())
                continue;
            for (qsizetype i = 0; i < descrips[t]->size(); ++i) {
                if (descrips[t]->at(i).compare(descrip, Qt::CaseInsensitive) == 0)
                    return codes[t]->at(i);
            }
        }
        return QString();
    };

    for (size_t t = 0; t < 6; ++t) {
        for (const QString &code : *codes[t])
            check(a.findaddframetypecode(code) == expectedtype(code));
        for (const QString &descrip : *descrips[t]) {
            check(a.findaddframetypecode(descrip) == expectedtype(descrip));
            check(a.findaddframecodefromdescrip(descrip) == expectedcode(descrip));
        }
    }
    check(a.findaddframetypecode(QStringLiteral("not listed at all")) ==
          expectedtype(QStringLiteral("not listed at all")));
    return 0;
}
