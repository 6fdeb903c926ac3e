// Feeds bytes to the layout item line decoder: a decoded item encodes to a line that decodes and encodes
// to itself again, and a text item composes its text without drawing (text-collection mode).

#include "fuzzcheck.h"

#include "orderfiles/layouts/layoutmanu.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstddef>
#include <cstdint>

// The printer object a layout saves its settings from needs the application object.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // One layout for the whole run: making one saves the printer settings.
    static tlayoutdefn item;
    item.errorloglist.clear();
    item.textdrawnlist.clear();
    item.layoutdecode(line);
    check(!item.lydrawn);

    // The text fields come back from their encoding (a double quote in a field holding ":" becomes a
    // single quote, and a lone NUL character is written as an empty field); from the second encoding on a
    // line is its own round trip.
    const QString texts[] = {item.lyfield, item.lypreview, item.lyfont};
    const QString once = item.layoutencode();
    item.layoutdecode(once);
    const QString again[] = {item.lyfield, item.lypreview, item.lyfont};
    for (int i = 0; i < 3; ++i) {
        QString expected = texts[i];
        if (expected == QString(QChar(0))) // the line writer's mark for an empty field
            expected.clear();
        if (expected.contains(QLatin1Char(':')))
            expected.replace(QLatin1Char('"'), QLatin1Char('\''));
        check(again[i] == expected);
    }
    const QString twice = item.layoutencode();
    item.layoutdecode(twice);
    check(item.layoutencode() == twice);

    const bool part = item.partcalcfield();
    check(!part || (item.partcalcstart >= 1 && item.partcalcstart + 2 < item.partcalcend));
    check(item.iscalcfield() == (item.calcfield() || part));

    // Boxes and lines drawn, texts measured in hit-test mode: no position or size overflows.
    if (item.lttype == QLatin1Char('0') || item.lttype == QLatin1Char('1') ||
        item.lttype == QLatin1Char('2')) {
        item.csvmode = false;
        item.discovermode = true;
        item.layoutdefaults.width = 2481;
        item.layoutdefaults.height = 3507;
        item.layoutdefaults.fontscale = size > 0 ? data[0] % 5 : 0;
        QImage page(8, 8, QImage::Format_RGB32);
        QPainter painter(&page);
        item.draw(painter);
        const QRect r = item.discoverrect;
        check(r.left() <= r.right() && r.top() <= r.bottom());
        item.discovermode = false;
        if (item.lttype != QLatin1Char('2'))
            item.draw(painter);
        item.textdrawnlist.clear();
        item.lydrawn = false;
    }

    // Text items only: shapes read layouts.ini and images read files.
    const QString name = item.lyfield.mid(1, item.lyfield.size() - 2);
    if (item.lttype == QLatin1Char('2') &&
        !(item.calcfield() && name.compare(QLatin1String("SHAPE"), Qt::CaseInsensitive) == 0)) {
        item.csvmode = true;
        QImage page(8, 8, QImage::Format_RGB32);
        QPainter painter(&page);
        item.draw(painter);
        check(item.lydrawn);
        check(item.textdrawnlist.size() == 1 && item.textdrawnlist.at(0) == item.textdrawn);
        if (part && !item.lyfont.contains(QLatin1String("SBF_"), Qt::CaseInsensitive) &&
            item.lyfont.compare(QLatin1String("Barcode"), Qt::CaseInsensitive) != 0)
            check(item.textdrawn.contains(item.lypreview));
    }
    return 0;
}
