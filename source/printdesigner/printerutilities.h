#pragma once
// The program's printer object over Qt PrintSupport, and the paper list of a printer.
// Printer index -1 is the default printer; with no printer installed at all it is Qt's PDF output,
// which offers every standard page size. Paper numbers are the platform's paper codes (A4 9, A5 11).
// Nothing here needs a printer: every routine works, and fails with a text, when none is installed.

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPrinter;

struct tpapername {
    QString name;
    int number = 0;
};
using tpaperlist = QList<tpapername>;

// The driver's query for the papers of one printer (empty name: the PDF output): names and numbers,
// in the driver's order. Replaceable for tests; false with an error text when the printer cannot say.
using tpaperquery =
    std::function<bool(const QString &printername, QStringList &names, QList<int> &numbers, QString &error)>;
void setpaperquery(tpaperquery query); // an empty query restores the Qt one
bool qtpaperquery(const QString &printername, QStringList &names, QList<int> &numbers, QString &error);

class tprinterobj
{
public:
    tprinterobj();
    ~tprinterobj();
    tprinterobj(const tprinterobj &) = delete;
    tprinterobj &operator=(const tprinterobj &) = delete;

    QStringList printers() const;
    int printerindex() const { return m_index; }
    // -1 selects the default printer; false with "Printer index out of range" for any other bad index.
    bool setprinterindex(int index, QString &error);
    // The name of the printer at the current index; empty for the PDF output.
    QString printername() const;

    QPrinter &printer();
    bool printing() const;
    // The canvas font drawing on the printer starts with.
    QFont &canvasfont() { return m_font; }

    int copies() const;
    void setcopies(int copies);
    QPageLayout::Orientation orientation() const;
    void setorientation(QPageLayout::Orientation orientation);
    // The paper number of the current page size; 0 when the size has no platform code.
    int papernumber() const;
    bool setpapernumber(int number);
    // Page size in device units and the horizontal resolution.
    int pagewidth() const;
    int pageheight() const;
    int resolution() const;

private:
    void ensureprinter() const;
    int m_index = -1;
    QFont m_font;
    mutable std::unique_ptr<QPrinter> m_printer;
};

// The program-wide printer object, made on first use (after the application object).
tprinterobj &programprinter();

// Fills the list with the paper names and numbers of printer `printerindex`, selecting that printer.
// False with the error text when the printer cannot be selected or the driver's counts differ.
bool getpapernames(tpaperlist *list, int printerindex, QString &error);
