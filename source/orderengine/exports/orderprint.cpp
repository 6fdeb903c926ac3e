// The engine's side of order printing: the print fields, the field list file and the hand-over to the
// print-layout unit's order printer.

#include "orderengine/exports/orderprint.h"

#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "orderengine/engine/qvldatadefn.h"

namespace
{

// The one printer shared by the whole program. As a function-local static it is built on first
// use, so installing at start-up does not depend on the order in which units initialise. Both its
// functions are empty until setorderprinter runs.
torderprinter &installed()
{
    static torderprinter printer;
    return printer;
}

// Matched as prefixes, so a new job data name beginning with one of these is split into two eyes
// as well.
const char *const eyeprefixes[] = {"Lens", "Coat",  "Tint",    "UV",     "Dia",  "Opt", "Sph",    "Cyl",
                                   "Axis", "Add",   "Hprism",  "Vprism", "PD",   "DBP", "Nearpd", "Height",
                                   "OCHt", "Htdir", "OChtdir", "Cent",   "Edge", "Base"};

bool pereye(const QString &name)
{
    for (const char *p : eyeprefixes) {
        if (name.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QStringList makeprintfields(const QStringList &jobdata)
{
    QStringList fields;
    for (const QString &line : jobdata) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq >= 0 ? line.left(eq) : line;
        if (eq < 0 || !pereye(name)) {
            fields << line;
            continue;
        }
        const QString value = line.mid(eq + 1);
        // Only the first ";" divides the eyes; later ones stay in the left value.
        const qsizetype semi = value.indexOf(QLatin1Char(';'));
        const QString right = semi >= 0 ? value.left(semi) : value;
        QString left = semi >= 0 ? value.mid(semi + 1) : QString();
        // "~" repeats the right value only when it is the entire left value.
        if (left == QLatin1String("~"))
            left = right;
        fields << QLatin1Char('R') + name + QLatin1Char('=') + right;
        fields << QLatin1Char('L') + name + QLatin1Char('=') + left;
    }
    return fields;
}

QStringList makelayoutfieldlist(const QStringList &printfields)
{
    QStringList list{QString()};
    for (const QString &f : printfields) {
        QString line;
        adddelimfield(line, QLatin1Char('<') + namepart(f) + QLatin1Char('>'), QLatin1Char(','));
        adddelimfield(line, QString(), QLatin1Char(','));
        adddelimfield(line, QString(), QLatin1Char(','));
        list << line;
    }
    return list;
}

void setorderprinter(torderprinter printer)
{
    installed() = std::move(printer);
}

void tQVLDatadefn::printorder(bool &printeropened, bool createmode)
{
    // Without an installed printer the order is only logged as an error and printeropened keeps
    // the caller's value.
    if (!installed().print) {
        addsessionlog(QStringLiteral("Error no order printer printing order"));
        return;
    }
    installed().print(*this, printeropened, createmode);
}

void tQVLDatadefn::closeprint()
{
    // Calling an empty std::function throws, so closing with no printer installed does nothing.
    if (installed().close)
        installed().close();
}
