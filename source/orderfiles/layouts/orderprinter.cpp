// Orders printed through the laboratory's print layout: the first line of the layout sets orientation,
// fonts, shape scale and printer; every further line is one layout item, its calculated field filled
// from the order's print fields.

#include "orderfiles/layouts/orderprinter.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/exports/orderprint.h"
#include "orderengine/productdata/dataobj.h"
#include "orderfiles/layouts/layoutmanu.h"

#include <QPainter>
#include <QPrinter>

#include <exception>
#include <memory>

namespace
{

// The print job spanning several orders: its canvas and the page base worked out when it began, so
// every order of the job draws shapes at the same scale.
struct torderprintjob {
    std::unique_ptr<QPainter> painter;
    double base = 0;
    double lastshapeskale = 0;
};

torderprintjob &job()
{
    static torderprintjob j;
    return j;
}

// The item text of a layout line: after the first "=" when it has a name in front, trimmed.
QString itemtext(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return (eq >= 0 ? line.mid(eq + 1) : line).trimmed();
}

} // namespace

void printorderonprinter(tQVLDatadefn &engine, bool &printeropened, bool createmode)
{
    torderprintjob &j = job();
    if (printeropened && !j.painter) {
        engine.addsessionlog(QStringLiteral("Error no print job open printing order"));
        return;
    }
    tprinterobj &printer = programprinter();
    tlayoutdefn layout;
    try {
        layout.layoutdefaults.width = printer.pagewidth();
        layout.layoutdefaults.height = printer.pageheight();
        const QStringList &defn = engine.layoutdefnlist;
        if (!defn.isEmpty()) {
            QStringList settings;
            strtolist(defn.first(), settings, QLatin1Char(':'));
            while (settings.size() < 6)
                settings << QString();
            const double scale = strtofloatsafe(settings.at(3));
            layout.layoutdefaults.printercorr = strtofloatsafe(settings.at(4));
            layout.layoutdefaults.standardfont = settings.at(1);
            layout.layoutdefaults.fixedfont = settings.at(2);
            layout.layoutdefaults.printer = settings.at(5);
            if (!printeropened) {
                const bool portrait = settings.at(0).startsWith(QLatin1Char('1'));
                printer.setorientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
                j.base = portrait ? printer.pagewidth() / 210.0 : printer.pageheight() / 297.0;
            }
            // Every order of a job takes the base of the job's first page.
            layout.layoutdefaults.shapeskale = scale == 0 ? j.base : j.base * scale;
        }
        if (printeropened) {
            printer.printer().newPage();
        } else {
            const QString wanted = layout.layoutdefaults.printer;
            if (!wanted.isEmpty()) {
                const QStringList names = printer.printers();
                for (int i = 0; i < names.size(); ++i) {
                    engine.addsessionlog(QStringLiteral("Printer=") + names.at(i));
                    if (names.at(i).contains(wanted, Qt::CaseInsensitive))
                        layout.setprinterindex(i);
                }
                engine.addsessionlog(QStringLiteral("Request=") + wanted);
                engine.addsessionlog(QStringLiteral("Selected=") + printer.printername());
            }
            printer.printer().setDocName(engine.inp.cusno.trimmed() + QLatin1Char('_') +
                                         engine.inp.jobreference.trimmed());
            j.painter = std::make_unique<QPainter>();
            if (!j.painter->begin(&printer.printer())) {
                j.painter.reset();
                engine.addsessionlog(QStringLiteral("Error the printer did not start printing order"));
                return;
            }
            printeropened = true;
        }
        j.lastshapeskale = layout.layoutdefaults.shapeskale;

        QStringList jobdata;
        engine.makejobdatalist(jobdata, false, 0);
        const QStringList fields = makeprintfields(jobdata);
        if (createmode && engine.dataobj)
            savelisttofile(makelayoutfieldlist(fields),
                           engine.dataobj->filesfolder + QStringLiteral("printorder.layoutfields"));
        for (qsizetype i = 1; i < defn.size(); ++i) {
            layout.layoutdecode(itemtext(defn.at(i)));
            if (layout.calcfield()) {
                const int at = findnameindex(fields, layout.lyfield.mid(1, layout.lyfield.size() - 2));
                layout.lypreview = at >= 0 ? valuepartraw(fields.at(at)) : layout.lyfield;
            }
            layout.draw(*j.painter);
        }
    } catch (const std::exception &e) {
        engine.addsessionlog(QStringLiteral("Error ") + QString::fromLocal8Bit(e.what()) +
                             QStringLiteral(" printing order"));
    }
}

void endorderprintjob()
{
    torderprintjob &j = job();
    if (j.painter) {
        j.painter->end();
        j.painter.reset();
    }
    j.base = 0;
}

void installorderprinter()
{
    setorderprinter({printorderonprinter, endorderprintjob});
}

double lastordershapeskale()
{
    return job().lastshapeskale;
}
