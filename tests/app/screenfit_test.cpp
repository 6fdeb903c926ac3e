// The main window on a small screen: with SUPER on a 1366 x 768 screen the window fits the screen and
// every control of every page can be reached, scrolled to where its page scrolls; with every text half
// as long again (a translation) the pages still fit their width. The window runs in a child process
// whose offscreen screen is that size.

#include "app/editors/drilleditfm.h"
#include "app/editors/shpeditfm.h"
#include "app/editors/trace2fm.h"
#include "app/pages/labsetuppage.h"
#include "app/programsettings.h"
#include "app/services/settingslocks.h"
#include "app/sizecorrfm.h"
#include "app/tracerfm.h"

#include "editorjobs.h"
#include "windowfixture.h"

#include "common/testsupport.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "foundation/ui/formresizer.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"
#include "platform/serialports.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace
{

bool writefile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool iscontrol(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// The controls of the page in front that cannot be brought onto the screen; each is named on stderr.
int unreachable(TTracerfm &w, const QString &what)
{
    QCoreApplication::processEvents();
    const QRect screen = w.screen()->geometry();
    int missed = 0;
    if (!screen.contains(w.frameGeometry())) {
        std::fprintf(stderr, "%s: the window %d,%d %dx%d is not inside the screen %dx%d\n", qPrintable(what),
                     w.frameGeometry().x(), w.frameGeometry().y(), w.frameGeometry().width(),
                     w.frameGeometry().height(), screen.width(), screen.height());
        ++missed;
    }
    QWidget *page = w.PageControl->currentWidget();
    for (QWidget *control : page->findChildren<QWidget *>()) {
        if (!iscontrol(control) || !control->isVisible() || qobject_cast<QScrollArea *>(control))
            continue;
        QScrollArea *scroll = nullptr;
        for (QWidget *p = control->parentWidget(); p && !scroll; p = p->parentWidget())
            scroll = qobject_cast<QScrollArea *>(p);
        if (scroll)
            scroll->ensureWidgetVisible(control, 0, 0);
        QCoreApplication::processEvents();
        // A point just inside its top-left corner must be on the screen and, where it scrolls, in view.
        const QPoint inside(qMin(control->width() / 2, 8), qMin(control->height() / 2, 8));
        const QPoint global = control->mapToGlobal(inside);
        bool seen = screen.contains(global) && w.geometry().contains(global);
        if (scroll)
            seen = seen && scroll->viewport()->rect().contains(scroll->viewport()->mapFromGlobal(global));
        if (!seen) {
            std::fprintf(stderr, "%s: %s (%s) at %d,%d is out of reach\n", qPrintable(what),
                         qPrintable(control->objectName()), control->metaObject()->className(), global.x(),
                         global.y());
            ++missed;
        }
    }
    return missed;
}

// A configured start with one LAN laboratory that shows the Measurements page.
bool writelanlab(const windowfixture::windowfolders &folders)
{
    platform::setSerialDeviceRoot(folders.root + QStringLiteral("dev"), folders.root + QStringLiteral("sys"));
    return writefile(folders.local + tracerininame, "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n") &&
           writefile(folders.local + QStringLiteral("config_files/lanupload.ini"),
                     "[Lab]\r\nName=Lan Lab\r\n[Data]\r\nSite=LAN\r\nMeasurements=1\r\n");
}

int superonsmallscreen(const QString &)
{
    windowfixture::windowfolders folders;
    if (!folders.foldersvalid())
        return 100;
    if (!writelanlab(folders))
        return 101;
    setcommandlineparams({QStringLiteral("SUPER")});
    scripteddialogs dialogs;

    TTracerfm w;
    w.labconfigdownload = [](const QString &, const QString &) { return false; };
    windowfixture::startwindow(w);
    if (w.screen()->geometry().size() != QSize(1366, 768)) {
        std::fprintf(stderr, "the screen is %dx%d, not 1366x768\n", w.screen()->geometry().width(),
                     w.screen()->geometry().height());
        return 102;
    }
    w.RefreshTimer->stop();
    w.RefreshTimerTimer();

    int missed = 0;
    auto everypage = [&](const QString &what) {
        for (int i = 0; i < w.PageControl->count(); ++i) {
            if (!w.PageControl->isTabVisible(i))
                continue;
            w.PageControl->setCurrentIndex(i);
            missed += unreachable(w, what + QStringLiteral(", ") + w.PageControl->tabText(i));
        }
    };
    // The connection page with the rows of every kind of tracer, then those of a serial tracer.
    everypage(QStringLiteral("no format"));
    w.Formatcb->setCurrentIndex(1);
    w.FormatcbClick();
    w.PageControl->setCurrentWidget(w.Serialtab);
    missed += unreachable(w, QStringLiteral("serial tracer, Communication"));

    // Lab set up opened with its password, a laboratory shown and its account editor open.
    w.PageControl->setCurrentWidget(w.ftpsetuptab);
    TLabsetuppage &setup = *w.Labsetuppage;
    setup.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
    w.labstv->setCurrentItem(w.labstv->topLevelItem(0));
    setup.labstvClick();
    setup.Label18Click();
    missed += unreachable(w, QStringLiteral("Lab set up, unlocked, accounts open"));
    w.close();
    return missed;
}

const bool registered = testsupport::registerChild("superonsmallscreen", superonsmallscreen);

// Shows the program's forms as the program does; messages are answered (Yes, else OK) without a box. Each
// showing of the size-correction window is checked once it is up and then closed with its close box.
class correctionchecker : public qtdialogprovider
{
public:
    std::function<void(QDialog *)> check;
    int shown = 0;
    int execute(tdialogrequest &request) override
    {
        return request.buttons.contains(tmsgdlgbtn::yes) ? mryes : mrok;
    }
    int showblocked(QWidget *owner, QDialog *dialog) override
    {
        if (!qobject_cast<TVCACorrectionfm *>(dialog))
            return qtdialogprovider::showblocked(owner, dialog);
        QTimer up;
        up.setInterval(10);
        QObject::connect(&up, &QTimer::timeout, dialog, [&] {
            if (!dialog->isVisible())
                return;
            up.stop();
            ++shown;
            check(dialog);
            dialog->close();
        });
        up.start();
        return qtdialogprovider::showblocked(owner, dialog);
    }
};

// The size-correction window as an upload shows it over the main window, the first time after a start
// and again: the window and every control in it lie inside the screen. Each miss is named on stderr
// and the count is the exit code.
int sizecorrectiononscreen(const QString &)
{
    windowfixture::windowfolders folders;
    if (!folders.foldersvalid())
        return 100;
    platform::setSerialDeviceRoot(folders.root + QStringLiteral("dev"), folders.root + QStringLiteral("sys"));
    const QString local = folders.local;
    QByteArray radii = "R=2404";
    for (int i = 1; i < 100; ++i)
        radii += ";2404";
    if (!writefile(
            local + tracerininame,
            "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n[Misc]\r\nNoSSL=1\r\nShapeOnTrace=0\r\n") ||
        !writefile(local + QStringLiteral("config_files/lanlabupload.ini"),
                   "[Lab]\r\nName=Lan Lab\r\n[Data]\r\nSite=LAN\r\nHosttracefolder=" +
                       QFile::encodeName(folders.root) +
                       "lan/\r\nUserAccountnumber=1234\r\nApplyCorrection=1\r\n"
                       "[Correction]\r\nFullrim=0.50\r\n[Control]\r\nShape=0\r\n") ||
        !writefile(local + QStringLiteral("Quarendeltraces/A1.oma"),
                   "REQ=FIL\r\nJOB=A1\r\nFTYP=2\r\nDBL=18.00\r\nTRCFMT=1;100;E;R;F\r\n" + radii +
                       "\r\nTRCFMT=1;100;E;L;F\r\n" + radii + "\r\nHBOX=48.08;48.08\r\nVBOX=48.08;48.08\r\n"))
        return 101;
    QDir().mkpath(folders.root + QStringLiteral("lan"));
    correctionchecker checker;
    dialogprovideroverride installed(&checker);

    TTracerfm w;
    w.labconfigdownload = [](const QString &, const QString &) { return false; };
    windowfixture::startwindow(w);
    w.RefreshTimer->stop();
    const QRect screen = w.screen()->availableGeometry();
    std::fprintf(stderr, "screen %dx%d, main window %d,%d %dx%d\n", screen.width(), screen.height(),
                 w.frameGeometry().x(), w.frameGeometry().y(), w.frameGeometry().width(),
                 w.frameGeometry().height());
    int missed = 0;
    checker.check = [&](QDialog *form) {
        QCoreApplication::processEvents();
        const QRect frame = form->frameGeometry();
        if (!screen.contains(frame)) {
            std::fprintf(stderr, "showing %d: the window %d,%d %dx%d is not inside the screen\n",
                         checker.shown, frame.x(), frame.y(), frame.width(), frame.height());
            ++missed;
        }
        for (QWidget *c : form->findChildren<QWidget *>()) {
            if (!c->isVisible() || c->objectName().isEmpty())
                continue;
            const QRect global(c->mapToGlobal(QPoint(0, 0)), c->size());
            const QRect inform(c->mapTo(form, QPoint(0, 0)), c->size());
            if (!screen.contains(global) || !form->rect().contains(inform)) {
                std::fprintf(stderr, "showing %d: %s at %d,%d %dx%d is cut\n", checker.shown,
                             qPrintable(c->objectName()), global.x(), global.y(), global.width(),
                             global.height());
                ++missed;
            }
        }
    };
    for (int upload = 0; upload < 2; ++upload) {
        const int lab = w.Labcb->findText(QStringLiteral("Lan Lab"));
        if (lab < 0)
            return 102;
        w.Labcb->setCurrentIndex(lab);
        w.RefreshbtnClick();
        QTreeWidgetItem *row = w.findtracerow(QStringLiteral("A1.oma"));
        if (!row)
            return 103;
        w.ListView1->clearSelection();
        row->setSelected(true);
        w.UploadbtnClick();
    }
    if (checker.shown != 2) {
        std::fprintf(stderr, "the size-correction window was shown %d times, not twice\n", checker.shown);
        ++missed;
    }
    w.close();
    return missed;
}

const bool correctionregistered =
    testsupport::registerChild("sizecorrectiononscreen", sizecorrectiononscreen);

// The trace viewer on a 1024 x 600 screen: restored at the size saved on a larger screen, then made
// taller by the user. It stays on the screen, twice as wide as it is high, both pictures whole.
int vieweronsmallscreen(const QString &)
{
    windowfixture::windowfolders folders;
    if (!folders.foldersvalid())
        return 100;
    QDir().mkpath(QFileInfo(defaultsinipath()).absolutePath());
    {
        platform::IniFile ini(defaultsinipath());
        ini.writeInteger(QStringLiteral("Trace2Fm"), QStringLiteral("LastTop"), 10);
        ini.writeInteger(QStringLiteral("Trace2Fm"), QStringLiteral("LastLeft"), 107);
        ini.writeInteger(QStringLiteral("Trace2Fm"), QStringLiteral("LastHeight"), 576);
        ini.writeInteger(QStringLiteral("Trace2Fm"), QStringLiteral("LastWidth"), 1152);
    }
    QString job = QStringLiteral("JOB=1\r\nDBL=18.00\r\nTRCFMT=1;100;E;R;F\r\n");
    for (int line = 0; line < 10; ++line)
        job += QStringLiteral("R=2500;2500;2500;2500;2500;2500;2500;2500;2500;2500\r\n");
    const QString path = folders.root + QStringLiteral("1.oma");
    if (!writefile(path, job.toLatin1()))
        return 101;

    int missed = 0;
    TTrace2Fm w;
    auto check = [&](const char *what) {
        QCoreApplication::processEvents();
        const QRect screen = w.screen()->availableGeometry();
        const QRect frame = w.frameGeometry();
        const bool inside =
            screen.contains(frame) &&
            screen.contains(w.Limage->mapToGlobal(QPoint(w.Limage->width() - 1, w.Limage->height() - 1)));
        if (!inside || w.width() != 2 * w.height()) {
            std::fprintf(stderr, "%s: the viewer %d,%d %dx%d on the screen %dx%d\n", what, frame.x(),
                         frame.y(), frame.width(), frame.height(), screen.width(), screen.height());
            ++missed;
        }
    };
    w.showjob(path, QStringLiteral("1"), folders.root, QString());
    w.FormActivate();
    check("restored at 1152 x 576");
    // Made smaller, then taller by the user: the width that follows never passes the screen.
    w.setGeometry(0, 0, 800, 400);
    check("at 800 x 400");
    w.resize(1000, 560);
    check("asked 1000 x 560");
    w.close();
    return missed;
}

const bool viewerregistered = testsupport::registerChild("vieweronsmallscreen", vieweronsmallscreen);

// Every window that restores its place, opened where defaults.ini says it was on a larger screen: the
// window with its frame lies inside this screen's work area, and so does each of its buttons, boxes and
// fields. Each miss is named on stderr and the count is the exit code.
int savedplaces(const QString &)
{
    windowfixture::windowfolders folders;
    if (!folders.foldersvalid())
        return 100;
    scripteddialogs dialogs;
    QDir().mkpath(QFileInfo(defaultsinipath()).absolutePath());
    tradiilist r = editorjobs::eggshape(5000, 3000);
    tradiilist l = editorjobs::eggshape(5100, 3100);
    const QString path = folders.root + QStringLiteral("S1.oma");
    if (!editorjobs::writerecords(
            path,
            editorjobs::jobrecords(
                &r, &l, {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;10.00;3.00;1.40;;;;F;0;0")})))
        return 101;

    // Last places of a window as a 2560 x 1440 screen left them (top, left, height, width).
    const struct {
        const char *name;
        int top, left, height, width;
    } places[] = {
        {"large, low on a 2560 x 1440 screen", 700, 1500, 900, 1200},
        {"in the bottom right corner of a 2560 x 1440 screen", 1340, 2536, 420, 700},
        {"a size this screen holds, placed below it", 650, 40, 420, 700},
        {"on a screen left of this one", 100, -1800, 420, 700},
    };
    struct window {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> open;
    };
    const window windows[] = {
        {"ShpEditfm",
         [&] {
             auto w = std::make_unique<TShpEditfm>();
             w->filenamelab->setText(path);
             w->Referencelab->setText(QStringLiteral("S1"));
             w->show();
             w->FormActivate();
             return std::unique_ptr<QWidget>(std::move(w));
         }},
        {"Trace2Fm",
         [&] {
             auto w = std::make_unique<TTrace2Fm>();
             w->showjob(path, QStringLiteral("S1"), folders.root, QString());
             w->FormActivate();
             return std::unique_ptr<QWidget>(std::move(w));
         }},
        {"Drilleditfm",
         [&] {
             auto w = std::make_unique<TDrilleditfm>();
             w->filenamelab->setText(path);
             w->show();
             w->FormActivate();
             return std::unique_ptr<QWidget>(std::move(w));
         }},
        {"DrillEEditFm",
         [&] {
             auto w = std::make_unique<TDrillEEditFm>();
             w->filenamelab->setText(path);
             w->show();
             w->FormActivate();
             return std::unique_ptr<QWidget>(std::move(w));
         }},
    };
    int missed = 0;
    for (const window &win : windows) {
        for (const auto &place : places) {
            {
                platform::IniFile ini(defaultsinipath());
                const QString section = QLatin1String(win.name);
                ini.eraseSection(section);
                ini.writeInteger(section, QStringLiteral("LastTop"), place.top);
                ini.writeInteger(section, QStringLiteral("LastLeft"), place.left);
                ini.writeInteger(section, QStringLiteral("LastHeight"), place.height);
                ini.writeInteger(section, QStringLiteral("LastWidth"), place.width);
                ini.writeBool(section, QStringLiteral("MAX"), false);
            }
            std::unique_ptr<QWidget> w = win.open();
            QCoreApplication::processEvents();
            if (w->objectName() != QLatin1String(win.name))
                return 102;
            const QRect work = w->screen()->availableGeometry();
            const QRect frame = w->frameGeometry();
            if (!work.contains(frame)) {
                std::fprintf(stderr, "%s, %s: the window %d,%d %dx%d is not inside the screen %dx%d\n",
                             win.name, place.name, frame.x(), frame.y(), frame.width(), frame.height(),
                             work.width(), work.height());
                ++missed;
            }
            for (QWidget *c : w->findChildren<QWidget *>()) {
                if (!c->isVisible() || !iscontrol(c) || qobject_cast<QAbstractItemView *>(c))
                    continue;
                const QRect global(c->mapToGlobal(QPoint(0, 0)), c->size());
                if (!work.contains(global)) {
                    std::fprintf(stderr, "%s, %s: %s at %d,%d %dx%d is off the screen\n", win.name,
                                 place.name, qPrintable(c->objectName()), global.x(), global.y(),
                                 global.width(), global.height());
                    ++missed;
                }
            }
            w->hide();
        }
    }
    return missed;
}

const bool savedplacesregistered = testsupport::registerChild("savedplaces", savedplaces);

// A translation half as long again as the English: each text (each part of a list of texts) is
// followed by its own first half.
QString longer(const QString &text)
{
    QStringList parts = text.split(QLatin1Char('|'));
    for (QString &part : parts) {
        if (!part.trimmed().isEmpty())
            part += QLatin1Char(' ') + part.left((part.size() + 1) / 2);
    }
    return parts.join(QLatin1Char('|'));
}

// Makes every text of a language file 1.5 times as long.
bool lengthenlanguage(const QString &langfile)
{
    QFile file(langfile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    file.close();
    int lengthened = 0;
    for (QString &line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        line = line.left(equals + 1) + longer(line.mid(equals + 1));
        ++lengthened;
    }
    return lengthened > 8 &&
           writefile(langfile, "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8());
}

// Records every text of the main window, the shape editor and the trace viewer with CREATE and writes
// them back 1.5 times as long as the language files of the code (in the program's lang_files folder).
bool writelongerlanguage(const QString &code, const QString &langfolder)
{
    setcommandlineparams({QStringLiteral("CREATE"), QStringLiteral("LANG=") + code});
    {
        TTracerfm w;
        w.labconfigdownload = [](const QString &, const QString &) { return false; };
        windowfixture::startwindow(w);
        w.close();
    }
    const QString kept = currentlangcode;
    currentlangcode = code;
    {
        TShpEditfm shape;
        shape.LoadLanguages();
        TTrace2Fm viewer;
        viewer.LoadLanguages();
    }
    currentlangcode = kept;
    setcommandlineparams({QStringLiteral("LANG=") + code});
    for (const char *screen : {"orbilex", "shape_editor", "orbilex2"}) {
        if (!lengthenlanguage(langfolder + code + QLatin1Char('_') + QLatin1String(screen) +
                              QStringLiteral(".lang"))) {
            std::fprintf(stderr, "the %s texts were not recorded\n", screen);
            return false;
        }
    }
    return true;
}

// The columns of a list that are not whole in its view: narrower than their caption or their widest
// cell (the cells of the row skip left out), or reaching past the view's right edge.
int columnscut(QTreeWidget *list, const QString &what, const QTreeWidgetItem *skip = nullptr)
{
    int missed = 0;
    QHeaderView *header = list->header();
    for (int c = 0; c < list->columnCount(); ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
            continue;
        int needed = header->sectionSizeHint(c);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (list->topLevelItem(row) == skip)
                continue;
            const QModelIndex index = list->model()->index(row, c);
            QStyleOptionViewItem option;
            option.initFrom(list->viewport());
            option.font = list->font();
            option.fontMetrics = list->fontMetrics();
            needed = std::max(needed, list->itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        const int from = header->sectionViewportPosition(c);
        if (header->sectionSize(c) < needed || from < 0 || from + needed > list->viewport()->width()) {
            std::fprintf(stderr, "%s: column \"%s\" shows %d px from %d of the %d it needs in a view of %d\n",
                         qPrintable(what), qPrintable(list->headerItem()->text(c)), header->sectionSize(c),
                         from, needed, list->viewport()->width());
            ++missed;
        }
    }
    return missed;
}

// The texts of a window that are not whole: a label, box or button narrower than its text, reaching
// out of its parent, or lying over another.
int textscut(QWidget *form, const QString &what)
{
    QList<QWidget *> texts;
    for (QWidget *c : form->findChildren<QWidget *>()) {
        if (!c->isVisible() || c->objectName().isEmpty())
            continue;
        const auto *label = qobject_cast<QLabel *>(c);
        const auto *button = qobject_cast<QAbstractButton *>(c);
        if ((label && !label->text().isEmpty() && label->pixmap().isNull()) ||
            (button && !button->text().isEmpty()))
            texts << c;
    }
    int missed = 0;
    for (QWidget *c : texts) {
        const bool narrow = c->width() < c->sizeHint().width();
        const bool out = !c->parentWidget()->rect().contains(c->geometry());
        if (narrow || out) {
            std::fprintf(stderr, "%s: %s is %d px wide of %d%s\n", qPrintable(what),
                         qPrintable(c->objectName()), c->width(), c->sizeHint().width(),
                         out ? ", out of its parent" : "");
            ++missed;
        }
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QRect a(texts[i]->mapTo(form, QPoint(0, 0)), texts[i]->size());
            const QRect b(texts[j]->mapTo(form, QPoint(0, 0)), texts[j]->size());
            if (texts[i]->parentWidget() == texts[j]->parentWidget() && a.intersects(b)) {
                const QRect both = a.intersected(b);
                std::fprintf(stderr, "%s: %s and %s overlap by %d x %d px\n", qPrintable(what),
                             qPrintable(texts[i]->objectName()), qPrintable(texts[j]->objectName()),
                             both.width(), both.height());
                ++missed;
            }
        }
    }
    return missed;
}

// The controls of a page that stand, wholly or in part, right of what its scroll area shows.
int cutatright(QWidget *page, const QString &what)
{
    QScrollArea *scroll = nullptr;
    for (QWidget *p = page->parentWidget(); p && !scroll; p = p->parentWidget())
        scroll = qobject_cast<QScrollArea *>(p);
    if (!scroll) {
        std::fprintf(stderr, "%s: no scroll area\n", qPrintable(what));
        return 1;
    }
    int missed = 0;
    if (scroll->horizontalScrollBar()->maximum() > 0) {
        std::fprintf(stderr, "%s: the page is %d px wide in a view of %d px\n", qPrintable(what),
                     scroll->widget()->width(), scroll->viewport()->width());
        ++missed;
    }
    for (QWidget *control : page->findChildren<QWidget *>()) {
        if (!control->isVisible() || !(iscontrol(control) || qobject_cast<QLabel *>(control)))
            continue;
        const int right = control->mapTo(scroll->viewport(), QPoint(control->width(), 0)).x();
        if (right > scroll->viewport()->width()) {
            std::fprintf(stderr, "%s: %s (%s) ends at %d, past %d\n", qPrintable(what),
                         qPrintable(control->objectName()), control->metaObject()->className(), right,
                         scroll->viewport()->width());
            ++missed;
        }
    }
    return missed;
}

int longertexts(const QString &)
{
    windowfixture::windowfolders folders;
    if (!folders.foldersvalid())
        return 100;
    if (!writelanlab(folders))
        return 101;
    scripteddialogs dialogs;
    if (!writelongerlanguage(QStringLiteral("xx"), folders.root + QStringLiteral("program/lang_files/")))
        return 102;

    TTracerfm w;
    w.labconfigdownload = [](const QString &, const QString &) { return false; };
    windowfixture::startwindow(w);
    if (w.width() != 1000) {
        std::fprintf(stderr, "the window is %d px wide, not 1000\n", w.width());
        return 103;
    }
    w.RefreshTimer->stop();
    int missed = 0;

    // The Traces page: two jobs listed; a click on a row's date shows the job and moves nothing.
    tradiilist r = editorjobs::eggshape(5000, 3000);
    tradiilist l = editorjobs::eggshape(5100, 3100);
    for (const char *name : {"L1.oma", "L2.oma"}) {
        if (!editorjobs::writerecords(
                platform::folderWithSlash(w.tracefolder) + QLatin1String(name),
                editorjobs::jobrecords(
                    &r, &l,
                    {QStringLiteral("FCRV=5.25;4.50"), QStringLiteral("_Uploaded=14 Dec 2026 10:42")})))
            return 104;
    }
    w.PageControl->setCurrentWidget(w.Filestab);
    w.RefreshbtnClick();
    QCoreApplication::processEvents();
    QTreeWidget *list = w.ListView1;
    if (list->topLevelItemCount() != 2)
        return 105;
    const int listwidth = list->width();
    const int uploaded = list->columnCount() - 1;
    QTreeWidgetItem *row = list->topLevelItem(0);
    const QRect rowrect = list->visualItemRect(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionViewportPosition(2) + 10, rowrect.center().y()));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (!row->isSelected() || w.Nameed->text().isEmpty()) {
        std::fprintf(stderr, "the click did not show the job\n");
        ++missed;
    }
    if (list->width() != listwidth) {
        std::fprintf(stderr, "selecting a row made the trace list %d px wide, from %d\n", list->width(),
                     listwidth);
        ++missed;
    }
    if (list->horizontalScrollBar()->value() != 0 ||
        list->header()->sectionViewportPosition(uploaded) >= list->viewport()->width()) {
        std::fprintf(stderr, "the Uploaded column left the view (at %d of %d, scrolled %d)\n",
                     list->header()->sectionViewportPosition(uploaded), list->viewport()->width(),
                     list->horizontalScrollBar()->value());
        ++missed;
    }
    missed += cutatright(w.Filestab, QStringLiteral("Traces, a row selected"));
    missed += columnscut(list, QStringLiteral("Traces, a row selected"));
    // A click in the last column's cell of the other row moves nothing either.
    QTreeWidgetItem *other = list->topLevelItem(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionViewportPosition(uploaded) + 10,
                             list->visualItemRect(other).center().y()));
    QCoreApplication::processEvents();
    if (list->horizontalScrollBar()->value() != 0) {
        std::fprintf(stderr, "a click on the Uploaded cell scrolled the list by %d px\n",
                     list->horizontalScrollBar()->value());
        ++missed;
    }
    missed += columnscut(list, QStringLiteral("Traces, Uploaded clicked"));

    // The shape editor and the trace viewer on the job, as they open.
    {
        // A full-rim job, and a rimless one, which shows the drill buttons too.
        const QString rimless = folders.root + QStringLiteral("R3.oma");
        if (!editorjobs::writerecords(
                rimless,
                editorjobs::jobrecords(
                    &r, &l, {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;10.00;3.00;1.40;;;;F;0;0")})))
            return 109;
        for (const QString &job :
             {platform::folderWithSlash(w.tracefolder) + QStringLiteral("L1.oma"), rimless}) {
            TShpEditfm shape;
            shape.filenamelab->setText(job);
            shape.Referencelab->setText(QFileInfo(job).completeBaseName());
            shape.show();
            shape.FormActivate();
            QCoreApplication::processEvents();
            if (shape.ApplyOthereyechk->text() == QStringLiteral("Apply to other eye"))
                return 107; // the editor must be translated
            missed += textscut(&shape, QStringLiteral("shape editor, ") + QFileInfo(job).fileName());
            shape.hide();
        }
        TTrace2Fm viewer;
        viewer.showjob(platform::folderWithSlash(w.tracefolder) + QStringLiteral("L1.oma"),
                       QStringLiteral("L1"), getexefolder(), QStringLiteral("xx"));
        viewer.FormActivate();
        QCoreApplication::processEvents();
        if (viewer.RFcrvcap->text() == QStringLiteral("Frame curve"))
            return 108; // the viewer must be translated
        missed += textscut(&viewer, QStringLiteral("trace viewer"));
        viewer.close();
    }

    // Lab set up, opened with its password and a laboratory shown.
    w.PageControl->setCurrentWidget(w.ftpsetuptab);
    TLabsetuppage &setup = *w.Labsetuppage;
    setup.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
    w.labstv->setCurrentItem(w.labstv->topLevelItem(0));
    setup.labstvClick();
    QCoreApplication::processEvents();
    if (!setup.UseLanLocalChk->isVisible() || setup.UseLanLocalChk->text() == QStringLiteral("Local"))
        return 106; // the page must be open and translated
    missed += cutatright(w.ftpsetuptab, QStringLiteral("Lab set up"));
    w.close();
    return missed;
}

const bool registeredlonger = testsupport::registerChild("longertexts", longertexts);

// The Traces page with a job whose reference is 200 letters long beside two of ordinary length, in
// English ("en") or with every text half as long again ("xx", which shows the language choice too):
// with an ordinary job selected and with the long one, the side panel (reference, DBL, the job's
// buttons) stands whole on the screen, the page needs no scrolling either way, and every column is
// whole but for the long reference's cell.
int longreference(const QString &argument)
{
    windowfixture::windowfolders folders;
    if (!folders.foldersvalid())
        return 100;
    if (!writelanlab(folders))
        return 101;
    // With PORT the tracer's port names a device that is not there: the start says on the status line
    // that it waits for it, with the device's path, a text longer than the window's strip.
    if (argument.contains(QLatin1String("PORT")) &&
        !writefile(folders.local + tracerininame,
                   "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n[orbilex]\r\ndefaultport=9\r\n"))
        return 101;
    scripteddialogs dialogs;
    const QString language = argument.section(QLatin1Char(' '), 0, 0);
    if (language == QLatin1String("xx") &&
        !writelongerlanguage(QStringLiteral("xx"), folders.root + QStringLiteral("program/lang_files/")))
        return 102;
    // With CUSNO the side panel has a customer number field too; with SUPER every page's tab shows.
    QStringList switches{QStringLiteral("LANG=") + language};
    for (const char *option : {"CUSNO", "SUPER"}) {
        if (argument.contains(QLatin1String(option)))
            switches << QLatin1String(option);
    }
    if (switches.size() > 1)
        setcommandlineparams(switches);

    TTracerfm w;
    w.labconfigdownload = [](const QString &, const QString &) { return false; };
    windowfixture::startwindow(w);
    w.RefreshTimer->stop();
    if (argument.contains(QLatin1String("PORT")) && w.Statuslbl->text().size() < 60) {
        std::fprintf(stderr, "the status line does not say the port waited for: %s\n",
                     qPrintable(w.Statuslbl->text()));
        return 103;
    }
    const QString longname = QString(200, QLatin1Char('W'));
    tradiilist r = editorjobs::eggshape(5000, 3000);
    tradiilist l = editorjobs::eggshape(5100, 3100);
    w.PageControl->setCurrentWidget(w.Filestab);
    const QRect screen = w.screen()->availableGeometry();
    int missed = 0;
    // Two ordinary jobs, each selected as it comes, then the long one beside them.
    for (const QString &name : {QStringLiteral("L1"), QStringLiteral("L2"), longname}) {
        if (!editorjobs::writerecords(platform::folderWithSlash(w.tracefolder) + name +
                                          QStringLiteral(".oma"),
                                      editorjobs::jobrecords(&r, &l, {QStringLiteral("FTYP=3")})))
            return 104;
        w.RefreshbtnClick();
        QCoreApplication::processEvents();
        QTreeWidgetItem *row = w.findtracerow(name + QStringLiteral(".oma"));
        if (!row)
            return 105;
        w.ListView1->clearSelection();
        w.ListView1->setCurrentItem(row);
        row->setSelected(true);
        w.ListView1Click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QString what = QStringLiteral("%1 selected, %2x%3, %4")
                                 .arg(name.size() > 20 ? QStringLiteral("a 200-letter reference") : name)
                                 .arg(screen.width())
                                 .arg(w.screen()->geometry().height())
                                 .arg(argument);
        if (w.Nameed->text() != name) {
            std::fprintf(stderr, "%s: the job was not shown\n", qPrintable(what));
            return 106;
        }
        missed += cutatright(w.Filestab, what);
        // The window itself is no wider than the screen: nothing of it (the Close button at its top
        // right, the list's buttons) lies past the screen's edge.
        if (w.width() > screen.width() || !screen.contains(w.geometry())) {
            std::fprintf(stderr, "%s: the window is %d px wide at %d, on a screen of %d\n", qPrintable(what),
                         w.width(), w.geometry().x(), screen.width());
            ++missed;
        }
        // Nor does it scroll up and down: the whole panel shows at once.
        for (QWidget *p = w.Filestab->parentWidget(); p; p = p->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(p)) {
                if (scroll->verticalScrollBar()->maximum() > 0) {
                    std::fprintf(stderr, "%s: the page is %d px high in a view of %d px\n", qPrintable(what),
                                 scroll->widget()->height(), scroll->viewport()->height());
                    ++missed;
                }
                break;
            }
        }
        // The side panel whole on the screen.
        for (QWidget *c : {static_cast<QWidget *>(w.Closebtn), static_cast<QWidget *>(w.Refreshbtn),
                           static_cast<QWidget *>(w.Nameed), static_cast<QWidget *>(w.SetRefbtn),
                           static_cast<QWidget *>(w.DBLed), static_cast<QWidget *>(w.DBLBtn),
                           static_cast<QWidget *>(w.Edittracebtn), static_cast<QWidget *>(w.Deletebtn),
                           static_cast<QWidget *>(w.Archivebtn), static_cast<QWidget *>(w.CopyBtn)}) {
            const QRect global(c->mapToGlobal(QPoint(0, 0)), c->size());
            // A field may be narrower than it would like, never than it must be; a button shows its text.
            const int needed =
                qobject_cast<QLineEdit *>(c) ? c->minimumSizeHint().width() : c->sizeHint().width();
            if (!c->isVisible() || !screen.contains(global) || c->width() < needed) {
                std::fprintf(stderr, "%s: %s at %d,%d %dx%d (needs %d) is not whole on the screen\n",
                             qPrintable(what), qPrintable(c->objectName()), global.x(), global.y(),
                             global.width(), global.height(), needed);
                ++missed;
            }
        }
        // The status line shows its whole text, on as many lines as it takes.
        QLabel *status = w.Statuslbl;
        const bool statuscut = status->hasHeightForWidth()
                                   ? status->height() < status->heightForWidth(status->width())
                                   : status->width() < status->sizeHint().width();
        if (statuscut || !screen.contains(QRect(status->mapToGlobal(QPoint(0, 0)), status->size()))) {
            std::fprintf(stderr, "%s: the status line %dx%d does not show \"%s\" whole\n", qPrintable(what),
                         status->width(), status->height(), qPrintable(status->text()));
            ++missed;
        }
        // Every cell whole, but the long reference's, which is shortened in its cell.
        missed += columnscut(w.ListView1, what, w.findtracerow(longname + QStringLiteral(".oma")));
    }
    w.close();
    return missed;
}

const bool longreferenceregistered = testsupport::registerChild("longreference", longreference);

} // namespace

TEST(ScreenFit, TheTraceViewerOpensAndGrowsInsideA1024x600Screen)
{
    testsupport::runChildOnScreen(1024, 600, "vieweronsmallscreen", QString());
}

TEST(ScreenFit, WithSuperEveryControlOfEveryPageIsReachableOnA1366x768Screen)
{
    testsupport::runChildOnScreen(1366, 768, "superonsmallscreen", QString());
}

// The size-correction window's first showing after a start, and the next, on small screens and at
// 150 % scale (1280 x 800 seen as 853 x 533).
TEST(ScreenFit, SizeCorrectionWindowOpensInsideTheScreen)
{
    for (const QSize size : {QSize(1024, 600), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        testsupport::runChildOnScreen(size.width(), size.height(), "sizecorrectiononscreen", QString());
    }
    SCOPED_TRACE("150 %");
    const QByteArray kept = qgetenv("QT_SCALE_FACTOR");
    qputenv("QT_SCALE_FACTOR", "1.5");
    testsupport::runChildOnScreen(1280, 800, "sizecorrectiononscreen", QString());
    if (kept.isEmpty())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", kept);
}

// Every window that restores a place, on small screens and at 150 % scale, from places saved on a
// larger screen.
TEST(ScreenFit, EveryWindowReopensInsideTheScreenItOpensOn)
{
    for (const QSize size : {QSize(1024, 600), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        testsupport::runChildOnScreen(size.width(), size.height(), "savedplaces", QString());
    }
    SCOPED_TRACE("150 %");
    const QByteArray kept = qgetenv("QT_SCALE_FACTOR");
    qputenv("QT_SCALE_FACTOR", "1.5");
    testsupport::runChildOnScreen(1280, 800, "savedplaces", QString());
    if (kept.isEmpty())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", kept);
}

TEST(ScreenFit, TextsHalfAsLongAgainFitTheTracesAndLabSetUpPages)
{
    // Every text of the main window 1.5 times its English length, in the 1000 px window: selecting a
    // trace keeps the list as wide as it was, every column of the list is whole and stays in view,
    // Lab set up needs no scrolling sideways, and the shape editor and trace viewer show every text
    // whole.
    testsupport::runChildOnScreen(1366, 768, "longertexts", QString());
}

// A long reference never pushes the Traces page's side panel out of view, on a small screen and in a
// language half as long again, nor does a long text on the status line (a port waited for).
TEST(ScreenFit, ALongReferenceLeavesTheTracesSidePanelInView)
{
    for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
        for (const char *language : {"en", "xx", "xx CUSNO", "xx SUPER", "en PORT", "xx PORT"}) {
            SCOPED_TRACE(
                QStringLiteral("%1 %2").arg(size.width()).arg(QLatin1String(language)).toStdString());
            testsupport::runChildOnScreen(size.width(), size.height(), "longreference",
                                          QLatin1String(language));
        }
    }
}
