// Which catalogues hold each lens and frame code: the code list files and the catalogue entries of the
// main catalogue's product lines.

#include "orderengine/productdata/dataobj.h"

#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/lensdetail.h"

#include <QMap>

#include <functional>

namespace
{

// A set of names, letter case ignored.
QStringList nameset(const QStringList &names)
{
    QStringList set;
    for (const QString &n : names) {
        if (!set.contains(n, Qt::CaseInsensitive))
            set << n;
    }
    set.sort(Qt::CaseInsensitive);
    return set;
}

bool sameset(const QStringList &a, const QStringList &b)
{
    const QStringList x = nameset(a);
    const QStringList y = nameset(b);
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        if (x.at(i).compare(y.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

struct tcataloguekind {
    QString productfile; // "lenses.csv"
    QString codelist;    // "Cataloguecodes_lens.txt"
    // The code of a product line; empty to skip the line.
    std::function<QString(const QString &line)> code;
    // The line with its catalogue entry replaced by the names; the line itself when the entry is unchanged.
    std::function<QString(const QString &line, const QString &names)> restamp;
};

void createcataloguelist(const tcataloguekind &kind, const QStringList &catalogues, const QString &basefolder)
{
    const QString base = addpathdelimiter(basefolder);
    // Code -> the catalogues holding it, in the caller's order of catalogues.
    QMap<QString, QStringList> held;
    for (qsizetype i = 0; i < catalogues.size(); ++i) {
        const QString &name = catalogues.at(i);
        const QString folder = i == 0 ? base : base + QStringLiteral("User_files/") + name + QLatin1Char('/');
        QStringList lines;
        loadlistfromfile(lines, folder + kind.productfile);
        for (qsizetype l = 1; l < lines.size(); ++l) {
            const QString code = kind.code(lines.at(l));
            if (code.isEmpty())
                continue;
            QStringList &names = held[code];
            if (!names.contains(name))
                names << name;
        }
    }
    // A code in every catalogue belongs to all and is not listed; the set is compared, not its order.
    QMap<QString, QString> listed;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!sameset(it.value(), catalogues))
            listed.insert(it.key(), it.value().join(QLatin1Char(';')));
    }
    QStringList out;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        out << it.key() + QLatin1Char('=') + it.value();
    savelisttofile(out, base + kind.codelist);

    QStringList products;
    loadlistfromfile(products, base + kind.productfile);
    bool changed = false;
    for (qsizetype l = 1; l < products.size(); ++l) {
        const QString code = kind.code(products.at(l));
        const QString line = kind.restamp(products.at(l), listed.value(code));
        if (line != products.at(l)) {
            products[l] = line;
            changed = true;
        }
    }
    if (changed)
        savelisttofile(products, base + kind.productfile);
}

} // namespace

void tdataobj::CreateLensCatalogueList(const QStringList &catalogues, const QString &basefolder)
{
    tcataloguekind kind;
    kind.productfile = QStringLiteral("lenses.csv");
    kind.codelist = QStringLiteral("Cataloguecodes_lens.txt");
    kind.code = [](const QString &line) {
        lens_detaildefn lens;
        lens.simplelensdecode(line);
        // Treatment-bundled codes ("ABC+HC") are not catalogue products; a "+" at the end is part of a code.
        const qsizetype plus = lens.incode.indexOf(QLatin1Char('+'));
        if (plus >= 0 && plus < lens.incode.size() - 1)
            return QString();
        return lens.incode;
    };
    kind.restamp = [](const QString &line, const QString &names) {
        lens_detaildefn lens;
        lens.lensdecode(line);
        const QString before = lens.getcatalogue();
        lens.clearcatalogue();
        lens.addcatalogue(names);
        return lens.getcatalogue() == before ? line : lens.lensencode();
    };
    createcataloguelist(kind, catalogues, basefolder);
}

void tdataobj::CreateFrameCatalogueList(const QStringList &catalogues, const QString &basefolder)
{
    tcataloguekind kind;
    kind.productfile = QStringLiteral("frames.csv");
    kind.codelist = QStringLiteral("Cataloguecodes_frame.txt");
    kind.code = [](const QString &line) {
        framedetaildefn frame;
        frame.framedecode(line);
        return frame.incode;
    };
    kind.restamp = [](const QString &line, const QString &names) {
        framedetaildefn frame;
        frame.framedecode(line);
        const QString before = frame.getcatalogue();
        frame.clearcatalogue();
        frame.addcatalogue(names);
        return frame.getcatalogue() == before ? line : frame.frameencode();
    };
    createcataloguelist(kind, catalogues, basefolder);
}
