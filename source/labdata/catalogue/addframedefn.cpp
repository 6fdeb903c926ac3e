/*
 * Answers look-ups on added frames from "name=value" lines searched in order. The first look-up of
 * either kind builds the lines from the code and description lists, so those must be filled
 * beforehand; later changes to them are not seen. A metal frame with code M1 and description Slim
 * yields "M1=1" and "Slim=1" for the type, and "Slim=M1" for the code.
 */
#include "addframedefn.h"

#include "foundation/conversions.h"

#include <array>

namespace
{
// The first line whose name equals the name, letter case ignored; found is false when there is none.
QString valueofname(const QStringList &list, const QString &name, bool &found)
{
    for (const QString &line : list) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first "=" divides a line, so the value may hold further ones.
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            found = true;
            return line.mid(eq + 1);
        }
    }
    found = false;
    return QString();
}
} // namespace

int tAddframedefn::findaddframetypecode(const QString &acode)
{
    // The build appends, so clearing this flag without emptying the built lists would double their
    // lines.
    if (!AddFrameLookuplistcreated) {
        AddFrameLookuplistcreated = true;
        struct typelists {
            const QStringList &codes;
            const QStringList &descrips;
            int type;
        };
        // Plastic 0, metal 1, rimless 3, supra 2, thick supra 4, thick rimless 8; earlier types win.
        const std::array<typelists, 6> types{{{AddPlasticFramecodes, AddPlasticFrameDescrips, 0},
                                              {AddMetalFrameCodes, AddMetalFrameDescrips, 1},
                                              {AddRimlessFrameCodes, AddRimlessFrameDescrips, 3},
                                              {AddSupraFrameCodes, AddSupraFrameDescrips, 2},
                                              {AddThickSupraFramecodes, AddThickSupraFrameDescrips, 4},
                                              {AddThickRimlessFrameCodes, AddThickRimlessFrameDescrips, 8}}};
        // Codes of all types go in before any description, so a text that is both a code and a
        // description gets the code's type.
        for (const typelists &t : types) {
            for (const QString &code : t.codes)
                AddFrameLookuplist.append(code + QLatin1Char('=') + QString::number(t.type));
        }
        for (const typelists &t : types) {
            for (const QString &descrip : t.descrips)
                AddFrameLookuplist.append(descrip + QLatin1Char('=') + QString::number(t.type));
        }
        for (const typelists &t : types) {
            // Pairing goes by position, which means nothing when the lengths differ. Such a type
            // still answers type look-ups from the lines added above.
            if (t.codes.size() != t.descrips.size())
                continue;
            for (qsizetype i = 0; i < t.codes.size(); ++i) {
                Addframecodeslist.append(t.descrips.at(i) + QLatin1Char('=') + t.codes.at(i));
                Addframedescripslist.append(t.codes.at(i) + QLatin1Char('=') + t.descrips.at(i));
            }
        }
    }
    bool found = false;
    const QString value = valueofname(AddFrameLookuplist, acode, found);
    return found ? strtointsafe(value) : -1;
}

QString tAddframedefn::findaddframecodefromdescrip(const QString &adescrip)
{
    loadaddframedata();
    bool found = false;
    return valueofname(Addframecodeslist, adescrip, found);
}

void tAddframedefn::loadaddframedata()
{
    // Called only for the building it sets off; the answer for this code is dropped.
    findaddframetypecode(QStringLiteral("XX"));
}
