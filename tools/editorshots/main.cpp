// Saves a picture of each editor window, filled with a sample rimless job, into the folder given:
// the trace viewer, the shape editor (one side changed, a fixed area), both drill-hole editors, the
// digitizer (an outline clicked, its details open) and the chart window.
//
// editorshots <output folder>. Everything else it writes stays in a temporary folder.

#include "app/editors/digitizefm.h"
#include "app/editors/drilleditfm.h"
#include "app/editors/shpeditfm.h"
#include "app/editors/trace2fm.h"
#include "app/pages/labsetuppage.h"
#include "app/services/settingslocks.h"
#include "foundation/conversions.h"
#include "foundation/switches.h"
#include "foundation/ui/chartwindow.h"
#include "foundation/ui/dialogs.h"
#include "platform/clock.h"
#include "platform/specialfolders.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

#include <cmath>

namespace
{

// An egg-shaped frame: an ellipse of box width a and height b (hundredths), wider on its nasal side.
tradiilist eggshape(int a, int b)
{
    // Samples the outline at 400 equal steps of 0.9 degrees, so i = 100 stands for 90 degrees.
    // Each radius comes from the polar equation of an ellipse with half axes a/2 and b/2, plus a
    // bulge on one side.
    tradiilist s;
    for (int i = 0; i < 400; ++i) {
        const double t = i * 360.0 / 400 * M_PI / 180.0;
        const double ca = std::cos(t) / (a / 2.0);
        const double sb = std::sin(t) / (b / 2.0);
        double radius = 1.0 / std::sqrt(ca * ca + sb * sb);
        // The bulge goes on the half around 0 degrees only; the squared cosine would widen the
        // opposite half too without this test. It fades to nothing at 90 and 270 degrees, so the
        // outline has no step there. With a = 5200 the radius is 2600 + 150 = 2750 at 0 degrees
        // and 2600 at 180, which makes the outline 5350 wide, not 5200.
        if (std::cos(t) > 0)
            radius += 150 * std::cos(t) * std::cos(t);
        s.addradiilist(i * 360.0 / 400, static_cast<int>(std::lround(radius)));
    }
    return s;
}

QString samplejob(const QString &folder)
{
    // The two eyes differ slightly, so right and left can be told apart in the pictures: at 0
    // degrees the right radius is 2750 and the left 2775.
    tradiilist r = eggshape(5200, 3200);
    tradiilist l = eggshape(5250, 3250);
    QStringList records{QStringLiteral("REQ=FIL"),
                        QStringLiteral("JOB=4711"),
                        QStringLiteral("DBL=18.00"),
                        QStringLiteral("FCRV=5.25;4.50"),
                        QStringLiteral("FTYP=3;3"),
                        QStringLiteral("DRILL=R;21.00;6.00;1.40;23.00;6.00;"),
                        QStringLiteral("DRILLE=L;ET;-21.00;6.00;1.40;;;1.20;S;A;5;3")};
    // Has to run before the records are handed to the job below, which is filled from this list.
    tradiilist::passradiilisttoomalist2(records, &r, &l, true);
    tomafileobj job;
    job.omalist = records;
    job.listtoomastr();
    const QString path = folder + QStringLiteral("/4711.oma");
    job.writeomafile(path);
    return path;
}

// Draws the widget into a pixmap and writes it as name.png; the suffix selects the format. The
// result is reported on standard output and returned, so main can go on after a failure and still
// tell of it in its exit code.
bool save(QWidget *w, const QString &out, const QString &name)
{
    // Lets pending layout, resize and show events take effect first, or the picture could hold a
    // half-arranged window.
    QApplication::processEvents();
    const bool ok = w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
    QTextStream(stdout) << (ok ? "saved " : "FAILED ") << name << ".png\n";
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before any widget is made. It also takes Qt's own options out of argc and argv,
    // so after "editorshots -platform offscreen shots" argv[1] is "shots".
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: editorshots <output folder>\n";
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    // Declared before the windows, hence destroyed after them; the folder and all that was written
    // into it go when main returns.
    QTemporaryDir tmp;
    // Set before the first window exists, so that folder lookups made by the windows already lead
    // to the temporary folder.
    for (auto kind : {platform::SpecialFolder::Documents, platform::SpecialFolder::AppDataLocal,
                      platform::SpecialFolder::AppDataRoaming, platform::SpecialFolder::Home,
                      platform::SpecialFolder::ProgramFolder, platform::SpecialFolder::Temp})
        platform::setFolderOverride(kind, tmp.path());
    setcommandlineparams({});
    const QString job = samplejob(tmp.path());
    bool ok = true;

    TTrace2Fm viewer;
    viewer.showjob(job, QStringLiteral("4711"), tmp.path(), QString());
    // save stands on the left of && so that it runs even when an earlier picture failed; with ok
    // first, one failure would skip all later pictures.
    ok = save(&viewer, out, QStringLiteral("trace_viewer")) && ok;
    viewer.close();

    TShpEditfm shape;
    shape.filenamelab->setText(job);
    shape.Referencelab->setText(QStringLiteral("4711"));
    shape.show();
    // Read after show and changed by 150 hundredths, that is 1.50. The field holds text, hence the
    // conversion, and Apply is called only once the new value is in it.
    shape.Nasaled->setText(hundredthstostr(shape.edit.sizes().nasal + 150));
    shape.ApplybtnClick();
    shape.Fixchk->setChecked(true);
    // With the fix box checked, two clicks at the same x, 140 pixels apart in height, mark the
    // fixed area.
    shape.Image1MouseUp(190, 40);
    shape.Image1MouseUp(190, 180);
    ok = save(&shape, out, QStringLiteral("shape_editor")) && ok;
    // Closed without the "Discard Changes?" question that Close asks after an applied change.
    shape.done(mrcancel);

    TDrilleditfm drill;
    drill.filenamelab->setText(job);
    drill.Referencelab->setText(QStringLiteral("4711"));
    drill.show();
    ok = save(&drill, out, QStringLiteral("drill_editor")) && ok;
    drill.Closebtn->click();

    TDrillEEditFm drille;
    drille.filenamelab->setText(job);
    drille.Referencelab->setText(QStringLiteral("4711"));
    drille.show();
    ok = save(&drille, out, QStringLiteral("drille_editor")) && ok;
    drille.Closebtn->click();

    TDigitizeufm digi;
    digi.omaoutputname = tmp.path() + QLatin1Char('/');
    // The clicks below are given in fixed pixels, so the window gets a fixed size before them.
    digi.resize(900, 650);
    digi.show();
    digi.digi.scalinga = digi.digi.scalingb = 0.05;
    // The first press is at the point around which the outline is then laid.
    digi.areapress(Qt::LeftButton, QPoint(420, 280));
    // Ninety clicks, one every 4 degrees, on an ellipse 260 by 160 pixels. The sine is subtracted
    // because y grows downwards in a widget: 0 degrees gives (550, 280) and 90 degrees gives (420,
    // 200). Each press is followed by a release, so the points are separate clicks and not one
    // drag.
    for (int deg = 0; deg < 360; deg += 4) {
        const double t = deg * M_PI / 180.0;
        digi.areapress(Qt::LeftButton, QPoint(420 + int(std::lround(130 * std::cos(t))),
                                              280 - int(std::lround(80 * std::sin(t)))));
        digi.arearelease();
    }
    digi.Panel1Click();
    // This point lies 10 pixels to the right of the outline, whose edge is at 420 + 130 = 550.
    digi.areapress(Qt::LeftButton, QPoint(560, 280));
    digi.Panel1Click();
    digi.DBLed->setText(QStringLiteral("18"));
    // The details panel opens over the middle; moved aside (as the user may) to show the outline.
    digi.DetailsGb->move(digi.width() - digi.DetailsGb->width() - 10, 70);
    ok = save(&digi, out, QStringLiteral("digitizer")) && ok;
    digi.close();

    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("Lab"), QStringLiteral("Jobs")});
    // Names repeat on purpose: North comes three times, East twice, South and West once, so a
    // count by laboratory gives unequal values.
    const char *labs[] = {"North", "South", "East", "West", "North", "East", "North"};
    for (const char *lab : labs)
        list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(lab), QStringLiteral("1")}));
    Tzychartfm chart;
    // The chart keeps a plain pointer to the list, which is declared first and so outlives it.
    chart.worklistview = &list;
    chart.worktitlestr = QStringLiteral("Jobs by laboratory");
    chart.show();
    chart.Xlb->setCurrentRow(0);
    chart.MakebtnClick();
    ok = save(&chart, out, QStringLiteral("chart_window")) && ok;
    chart.close();

    // The Lab set up page as the main window's tab holds it: the laboratory tree beside the page;
    // locked, then opened with today's password and a laboratory shown with its accounts.
    {
        const QString labfolder = tmp.path() + QStringLiteral("/config_files/");
        QDir().mkpath(labfolder);
        tlabsetupdata sample;
        sample.labid = QStringLiteral("ftplab");
        sample.name = QStringLiteral("FTP Lab");
        sample.site = QStringLiteral("ftp.lab.example");
        sample.username = QStringLiteral("orbilex");
        sample.ftppassword = QStringLiteral("secret");
        sample.tracefolder = QStringLiteral("traces");
        sample.measurementsfolder = QStringLiteral("measurements");
        sample.website = QStringLiteral("www.lab.example");
        sample.accounts = QStringLiteral("1234:5678");
        sample.accountpasswords = QStringLiteral("a:b");
        // Written before the page is built, and into the folder that the page is given through its
        // services.
        writelabsetup(labfolder, sample);
        // Parent of the layout, the tree and the page, which are therefore deleted with it at the
        // end of this block.
        QWidget tab;
        tab.resize(1000, 640);
        auto *row = new QHBoxLayout(&tab);
        auto *tree = new QTreeWidget(&tab);
        tree->setHeaderHidden(true);
        tree->setMaximumWidth(180);
        // The entry's text is the id under which the sample was written, which ties the selected
        // row to that laboratory.
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{sample.labid}));
        row->addWidget(tree);
        TLabsetuppage::services services;
        // Captures the path by value, so the function stays valid after it is moved into the page.
        services.labfolder = [labfolder] { return labfolder; };
        auto *page = new TLabsetuppage(tree, std::move(services), &tab);
        row->addWidget(page, 1);
        tab.show();
        ok = save(&tab, out, QStringLiteral("lab_setup_locked")) && ok;
        // The password depends on the date, so it is worked out from the platform clock at run
        // time; a fixed text would not fit every day.
        page->FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
        tree->setCurrentItem(tree->topLevelItem(0));
        page->labstvClick();
        page->Label18Click();
        ok = save(&tab, out, QStringLiteral("lab_setup")) && ok;
        tab.close();
    }

    // The DRILLE editor made smaller than it opens: every control stays in the window.
    {
        TDrillEEditFm small;
        small.filenamelab->setText(job);
        small.show();
        small.FormActivate();
        // Three quarters of the size it has once shown; a window of 800 by 600 would become 600 by
        // 450.
        small.resize(small.size() * 0.75);
        ok = save(&small, out, QStringLiteral("drille_editor_small")) && ok;
        small.Closebtn->click();
    }

    platform::clearFolderOverrides();
    // 0 when every picture was saved, 1 when at least one failed; 2 is kept for a missing
    // argument.
    return ok ? 0 : 1;
}
