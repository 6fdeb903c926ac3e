/*
 * Wraps a QPrinter that is made on first need, and turns a printer's paper sizes into a list of
 * names and numbers. The paper list selects its printer on the program-wide object, then asks the
 * replaceable query, or Qt when none is set, about that printer's name. The chosen index is kept
 * beside the QPrinter, and the name is looked up from it when asked for. Failures come back as
 * false, in most cases with a text for the user.
 */
#include "printdesigner/printerutilities.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace
{

tpaperquery &paperquery()
{
    // Starts out empty, which getpapernames takes as the sign to use qtpaperquery.
    static tpaperquery query;
    return query;
}

// Resolution of the PDF output when no printer is installed: an A4 page is 2481 x 3507 dots.
constexpr int pdfresolution = 300;

} // namespace

void setpaperquery(tpaperquery query)
{
    paperquery() = std::move(query);
}

bool qtpaperquery(const QString &printername, QStringList &names, QList<int> &numbers, QString &error)
{
    // Cleared first, so a printer that is not found leaves both lists empty instead of holding
    // earlier papers.
    names.clear();
    numbers.clear();
    if (printername.isEmpty()) {
        // The PDF output takes every standard size that has a platform paper code.
        for (int id = 0; id < int(QPageSize::LastPageSize); ++id) {
            const auto sizeid = static_cast<QPageSize::PageSizeId>(id);
            const int number = QPageSize::windowsId(sizeid);
            // Skipping both lists together keeps names and numbers paired by position.
            if (sizeid == QPageSize::Custom || number <= 0)
                continue;
            names.append(QPageSize::name(sizeid));
            numbers.append(number);
        }
        return true;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(printername);
    if (info.isNull()) {
        error = QStringLiteral("Printer not found ") + printername;
        return false;
    }
    for (const QPageSize &size : info.supportedPageSizes()) {
        names.append(size.name());
        // Unlike the PDF branch, nothing is filtered here: a size without a platform code stays in
        // the list.
        numbers.append(size.windowsId());
    }
    return true;
}

// Constructor and destructor are defined here because the header only declares QPrinter, and
// unique_ptr needs the full type to delete it.
tprinterobj::tprinterobj() = default;
tprinterobj::~tprinterobj() = default;

// The pointer is mutable so that const getters can make the printer too. Members that use
// m_printer call this first, or test the pointer as printing does.
void tprinterobj::ensureprinter() const
{
    if (m_printer)
        return;
    m_printer = std::make_unique<QPrinter>(QPrinter::PrinterResolution);
    // QPrinter starts in PDF format when it finds no default printer.
    if (m_printer->outputFormat() == QPrinter::PdfFormat)
        m_printer->setResolution(pdfresolution);
}

QPrinter &tprinterobj::printer()
{
    ensureprinter();
    return *m_printer;
}

QStringList tprinterobj::printers() const
{
    return QPrinterInfo::availablePrinterNames();
}

bool tprinterobj::setprinterindex(int index, QString &error)
{
    const QStringList names = printers();
    // With two printers installed, -1, 0 and 1 pass and 2 is refused.
    if (index < -1 || index >= names.size()) {
        error = QStringLiteral("Printer index out of range");
        return false;
    }
    ensureprinter();
    // Qt does not let the printer or the format change during a job. Stopping here keeps m_index
    // in step with the printer really in use.
    if (m_printer->printerState() == QPrinter::Active) {
        error = QStringLiteral("Printing in progress");
        return false;
    }
    const QString name = index >= 0 ? names.at(index) : QPrinterInfo::defaultPrinterName();
    // This is also the case for -1 when printers are installed but none of them is the default.
    if (name.isEmpty()) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setResolution(pdfresolution);
    } else {
        // A valid name also takes QPrinter out of PDF format, should an earlier choice have set
        // it.
        m_printer->setPrinterName(name);
    }
    m_index = index;
    return true;
}

QString tprinterobj::printername() const
{
    const QStringList names = printers();
    // The list is read afresh, so an index that has fallen off its end, after a printer was
    // removed, gives the default printer's name.
    if (m_index >= 0 && m_index < names.size())
        return names.at(m_index);
    return QPrinterInfo::defaultPrinterName();
}

bool tprinterobj::printing() const
{
    // No printer is made just to answer this: without one, nothing can be printing.
    return m_printer && m_printer->printerState() == QPrinter::Active;
}

int tprinterobj::copies() const
{
    ensureprinter();
    return m_printer->copyCount();
}

void tprinterobj::setcopies(int copies)
{
    ensureprinter();
    m_printer->setCopyCount(copies);
}

QPageLayout::Orientation tprinterobj::orientation() const
{
    ensureprinter();
    return m_printer->pageLayout().orientation();
}

void tprinterobj::setorientation(QPageLayout::Orientation orientation)
{
    ensureprinter();
    m_printer->setPageOrientation(orientation);
}

int tprinterobj::papernumber() const
{
    ensureprinter();
    return m_printer->pageLayout().pageSize().windowsId();
}

bool tprinterobj::setpapernumber(int number)
{
    ensureprinter();
    // Qt answers Custom for a code it does not know, and the current paper then stays. The code 9
    // gives A4.
    const QPageSize::PageSizeId id = QPageSize::id(number);
    if (id == QPageSize::Custom)
        return false;
    return m_printer->setPageSize(QPageSize(id));
}

int tprinterobj::pagewidth() const
{
    ensureprinter();
    // Counted in dots, so the value changes with the paper, the orientation and the resolution.
    return m_printer->width();
}

int tprinterobj::pageheight() const
{
    ensureprinter();
    return m_printer->height();
}

int tprinterobj::resolution() const
{
    ensureprinter();
    return m_printer->resolution();
}

tprinterobj &programprinter()
{
    static tprinterobj printer;
    return printer;
}

// The list must not be null. The printer stays selected on the shared object even when the query
// then fails.
bool getpapernames(tpaperlist *list, int printerindex, QString &error)
{
    Q_ASSERT(list);
    tprinterobj &printer = programprinter();
    // Selecting a printer again would put its default paper back over the one chosen.
    if (printerindex != printer.printerindex() && !printer.setprinterindex(printerindex, error))
        return false;
    QStringList names;
    QList<int> numbers;
    const tpaperquery &query = paperquery();
    if (!(query ? query(printer.printername(), names, numbers, error)
                : qtpaperquery(printer.printername(), names, numbers, error)))
        return false;
    if (names.size() != numbers.size()) {
        error = QStringLiteral("DeviceCapabilities reports different numbe of papers and  paper names!");
        return false;
    }
    // A printer that reports no papers counts as success, but the caller's list keeps its old
    // entries, as it does on failure.
    if (names.isEmpty())
        return true;
    list->clear();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Names come from a 64-character field of the driver, cut at the first zero.
        QString name = names.at(i).left(64);
        const qsizetype zero = name.indexOf(QChar(0));
        if (zero >= 0)
            name.truncate(zero);
        // Keeps the low 16 bits of the paper number: 9 stays 9, and -1 becomes 65535.
        list->append({name, numbers.at(i) & 0xFFFF});
    }
    return true;
}
