// The Traces page offscreen: listing, showing and checking the selected job, reference and DBL entry,
// delete, archive, copy and the editors. The window starts configured without a tracer link.

#include "app/editors/editorwindows.h"
#include "app/editors/trace2fm.h"
#include "app/programsettings.h"
#include "app/tracelistcache.h"
#include "app/tracerfm.h"
#include "app/userconst.h"

#include "capturejobs.h"
#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "platform/qtprint.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"
#include "windowfixture.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/namevaluelist.h"
#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/listviews.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{

using capturejobs::eyerecords;
using capturejobs::jobrecords;
using capturejobs::readlines;

// Records of a job whose right eye lacks ten of its 400 radii.
QStringList badjobrecords(const QString &dbl)
{
    QStringList records = jobrecords(QStringLiteral("1"), dbl);
    records.removeAt(records.indexOf(QStringLiteral("TRCFMT=1;400;E;R;F")) + 2);
    return records;
}

class fakeeditors : public TTracerfm::traceeditorwindows
{
public:
    int shapeeditor(const QString &path, const QString &reference, const QString &, const QString &) override
    {
        calls << QStringLiteral("shape ") + path + QLatin1Char(' ') + reference;
        return result;
    }
    int drilleditor(const QString &path, const QString &) override
    {
        calls << QStringLiteral("drill ") + path;
        return result;
    }
    int drilleeditor(const QString &path, const QString &) override
    {
        calls << QStringLiteral("drille ") + path;
        return result;
    }
    void traceviewer(const QString &path, const QString &caption, const QString &, const QString &) override
    {
        calls << QStringLiteral("viewer ") + path + QLatin1Char(' ') + caption;
    }
    int digitizer(const QString &outputfolder) override
    {
        calls << QStringLiteral("digitizer ") + outputfolder;
        return result;
    }
    QStringList calls;
    int result = mrok;
};

class TraceListTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
        capturejobs::writejob(local + tracerininame,
                              {QStringLiteral("[Config]"), QStringLiteral("Set=1"),
                               QStringLiteral("[lasttime]"), QStringLiteral("format=-1")});
    }

    void TearDown() override
    {
        w.reset();
        setfolderpicker({});
    }

    void start(const QStringList &switches = {})
    {
        setcommandlineparams(switches);
        w = std::make_unique<TTracerfm>();
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        traces = w->tracefolder;
        ASSERT_FALSE(traces.isEmpty());
    }

    // A job file changed `age` seconds ago.
    void writejob(const QString &name, const QStringList &records, qint64 age = 600)
    {
        const QString path = traces + name;
        ASSERT_TRUE(capturejobs::writejob(path, records));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
    }

    QStringList column(int c) const
    {
        QStringList texts;
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
            texts << w->ListView1->topLevelItem(i)->text(c);
        return texts;
    }

    // Selects the rows of these file names alone and clicks the first.
    void select(const QStringList &names)
    {
        w->ListView1->clearSelection();
        for (const QString &name : names) {
            QTreeWidgetItem *row = w->findtracerow(name);
            ASSERT_NE(row, nullptr) << name.toStdString();
            row->setSelected(true);
        }
        w->ListView1Click();
        // A retrace warning waits for the event loop, so that it never holds up the tracer link.
        QCoreApplication::processEvents();
    }

    QString traces;
    std::unique_ptr<TTracerfm> w;
};

// A job's row is the row of its very name: "Case.oma" is never the row of "case.oma". Each road that
// finds a row by the name of a job it saved or chose: the saved job highlighted, and clicked; its
// note shown; the rows a name selects. Another spelling finds the one job that has it, never one of two.
TEST_F(TraceListTest, AJobsRowIsTheRowOfItsVeryName)
{
    ASSERT_NO_FATAL_FAILURE(start());
    writejob(QStringLiteral("Case.oma"), jobrecords(QStringLiteral("Case"), QStringLiteral("18.00")), 1200);
    writejob(QStringLiteral("case.oma"), jobrecords(QStringLiteral("case"), QStringLiteral("18.00")), 600);
    writejob(QStringLiteral("Solo.oma"), jobrecords(QStringLiteral("Solo"), QStringLiteral("18.00")), 300);
    const struct {
        const char *name, *row;
    } rows[] = {
        {"case.oma", "case.oma"}, {"Case.oma", "Case.oma"}, {"CASE.oma", nullptr}, {"solo.oma", "Solo.oma"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        const QStringList expected = row.row ? QStringList{QString::fromLatin1(row.row)} : QStringList();
        w->RefreshbtnClick();
        auto selected = [this] {
            QStringList names;
            for (const QTreeWidgetItem *item : w->ListView1->selectedItems())
                names << item->text(0);
            return names;
        };
        QTreeWidgetItem *found = w->findtracerow(name);
        EXPECT_EQ(found ? QStringList{found->text(0)} : QStringList(), expected);
        for (bool click : {false, true}) {
            w->ListView1->clearSelection();
            w->showsavedtrace(name, click);
            EXPECT_EQ(selected(), expected) << "click " << click;
        }
        w->shownote(name, QStringLiteral("noted"));
        QStringList noted;
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i) {
            if (w->ListView1->topLevelItem(i)->text(3) == QLatin1String("noted"))
                noted << w->ListView1->topLevelItem(i)->text(0);
        }
        EXPECT_EQ(noted, expected);
    }
    // The capture's road: the job the tracer sent, saved under "case.oma", is the one highlighted.
    for (const char *job : {"case", "Case"}) {
        SCOPED_TRACE(std::string("captured ") + job);
        w->ListView1->clearSelection();
        w->v = std::make_unique<tvcaobj>();
        w->v->dataobj->jobdatalist = jobrecords(QString::fromLatin1(job), QStringLiteral("18.00"));
        w->savetracetolocalfile();
        w->v.reset();
        QStringList selected;
        for (const QTreeWidgetItem *item : w->ListView1->selectedItems())
            selected << item->text(0);
        EXPECT_EQ(selected, QStringList{QString::fromLatin1(job) + QStringLiteral(".oma")});
    }
}

// DBL= of the command line is a DBL as typed, for the jobs the command line names alone: a listing
// gives it to a named job whose DBL is zero and never to another; a DBL= that is no DBL is refused,
// said, and given to no job.
TEST_F(TraceListTest, DblOfTheCommandLineGoesOnlyToTheJobsItNames)
{
    const struct {
        const char *switches; // besides DBL=
        const char *dbl;
        const char *named; // the DBL the job gets; null: none (refused)
        const char *job = "Z0";
    } rows[] = {
        {"UPLOADREFS=Z0", "18.50", "18.50"}, {"UPLOADREFS=Z0", "18,5", "18.50"},
        // The single job takes its DBL when its trace is saved; the listing leaves the job as it is.
        {"TRACE=Z0", "20", "0.00"},          {"UPLOADREFS=Z0", "99", nullptr},
        {"UPLOADREFS=Z0", "abc", nullptr},   {"UPLOADREFS=Z0", "0,20", nullptr},
        {"UPLOADREFS=Z0", "-60", nullptr},
        // A job's name is matched whole, dots and all, whatever its letter case.
        {"UPLOADREFS=y7.b", "18.50", "18.50", "Y7.B"}, {"UPLOADREFS=y8", "18.50", "0.00", "Y8.B"},
        {"UPLOADREFS=Y9.B", "18.50", "0.00", "Y9.B.C"},
    };
    int age = 600;
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.switches) + " DBL=" + row.dbl);
        w.reset();
        scripteddialogs dialogs;
        if (!row.named)
            dialogs.answer(mrok);
        ASSERT_NO_FATAL_FAILURE(start(
            {QString::fromLatin1(row.switches), QStringLiteral("DBL=") + QString::fromLatin1(row.dbl)}));
        // Only the listing is under test: the requested upload's tick would otherwise run whenever the
        // listing's box pumps events on a slow machine, over a list not yet filled.
        w->MainTimer->stop();
        // Each row's files are new to the trace list's cache.
        age += 10;
        const QString job = QString::fromLatin1(row.job);
        writejob(job + QStringLiteral(".oma"), jobrecords(job, QStringLiteral("0.00")), age);
        writejob(QStringLiteral("OTHER.oma"), jobrecords(QStringLiteral("OTHER"), QStringLiteral("0.00")),
                 age);
        const QByteArray other = [this] {
            QFile file(traces + QStringLiteral("OTHER.oma"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        w->RefreshbtnClick();
        const QStringList z0 = capturejobs::readlines(traces + job + QStringLiteral(".oma"));
        EXPECT_EQ(z0.filter(QRegularExpression(QStringLiteral("^DBL="))),
                  QStringList{QStringLiteral("DBL=") + QString::fromLatin1(row.named ? row.named : "0.00")});
        QFile file(traces + QStringLiteral("OTHER.oma"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), other) << "a job the command line does not name is never written";
        if (!row.named) {
            ASSERT_EQ(dialogs.questions().size(), 1);
            EXPECT_TRUE(dialogs.questions()[0].message.contains(QStringLiteral("DBL=") +
                                                                QString::fromLatin1(row.dbl)))
                << dialogs.questions()[0].message.toStdString();
        } else {
            EXPECT_TRUE(dialogs.questions().isEmpty());
        }
    }
    w.reset();
    setcommandlineparams({});
}

TEST_F(TraceListTest, ListingShowsTheJobsNewestFirstAndKeepsTheCache)
{
    scripteddialogs dialogs;
    start();
    writejob(QStringLiteral("_240115101010.oma"),
             jobrecords(QString(), QString()) << QStringLiteral("REQ=FIL"), 60);
    writejob(QStringLiteral("AB%2F12.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("18.00")), 3600);
    writejob(QStringLiteral("Z9.oma"),
             jobrecords(QStringLiteral("2"), QStringLiteral("0")) << QStringLiteral("_Uploaded=240229"),
             7200);
    w->RefreshbtnClick();

    EXPECT_EQ(column(0), (QStringList{"_240115101010.oma", "AB%2F12.oma", "Z9.oma"}));
    EXPECT_EQ(column(1), (QStringList{"No Reference", "AB/12", "Z9"}));
    EXPECT_EQ(column(3), (QStringList{"DBL required", "18.00", "Please enter DBL"}));
    EXPECT_EQ(column(4), (QStringList{"", "", "240229"}));
    QTreeWidgetItem *first = w->ListView1->topLevelItem(0);
    EXPECT_EQ(first->text(2), tracelvdatetext(QFileInfo(traces + first->text(0)).lastModified()));
    EXPECT_EQ(first->background(3).color(), QColor(0xF5, 0x61, 0x7B));
    EXPECT_EQ(w->ListView1->columnWidth(0), 0);
    EXPECT_TRUE(w->ListView1->selectedItems().isEmpty());
    EXPECT_TRUE(w->Refreshbtn->isEnabled());
    EXPECT_EQ(readlines(w->WorkingFolder + tracelvcachename).size(), 3);

    // The filter, then a click on the date column sorts oldest first.
    w->Filtered->setText(QStringLiteral("ab"));
    EXPECT_EQ(column(0), QStringList{"AB%2F12.oma"});
    w->Filtered->clear();
    w->ListView1->header()->sectionClicked(2);
    EXPECT_EQ(column(0), (QStringList{"Z9.oma", "AB%2F12.oma", "_240115101010.oma"}));
}

// Keys typed faster than the list is made: each listing finds the next key waiting, as a fast typist's
// keys arrive while the list is busy. The list ends with the whole text typed.
TEST_F(TraceListTest, TheFilterListsByTheWholeTextHoweverFastItIsTyped)
{
    start();
    int age = 60;
    for (const char *job : {"3001", "300", "3000", "13001", "3002"})
        writejob(QLatin1String(job) + QStringLiteral(".oma"),
                 jobrecords(QLatin1String(job), QStringLiteral("18.00")), age += 60);
    w->RefreshbtnClick();
    ASSERT_EQ(column(1).size(), 5);

    QString keys = QStringLiteral("001");
    int listings = 0;
    w->tracelistinghook = [&] {
        ++listings;
        if (keys.isEmpty())
            return;
        const QChar key = keys.at(0);
        keys.remove(0, 1);
        QCoreApplication::postEvent(w->Filtered, new QKeyEvent(QEvent::KeyPress, Qt::Key_0 + key.digitValue(),
                                                               Qt::NoModifier, QString(key)));
    };
    QCoreApplication::postEvent(
        w->Filtered, new QKeyEvent(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3")));
    QCoreApplication::processEvents();
    w->tracelistinghook = {};

    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(w->Filtered->text(), QStringLiteral("3001"));
    EXPECT_EQ(column(1), (QStringList{"3001", "13001"}));
    EXPECT_GE(listings, 4);
}

TEST_F(TraceListTest, SelectingAJobShowsItAndChecksItsShapes)
{
    scripteddialogs dialogs;
    start();
    writejob(QStringLiteral("7-Smith.oma"),
             jobrecords(QStringLiteral("1"), QStringLiteral("18.00")) << QStringLiteral("FCRV=5.25;4.50"),
             60);
    writejob(QStringLiteral("bad.oma"), badjobrecords(QStringLiteral("17.00")), 120);
    writejob(QStringLiteral("zero.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("0")), 180);
    w->RefreshbtnClick();

    select({QStringLiteral("7-Smith.oma")});
    EXPECT_TRUE(dialogs.questions().isEmpty());
    EXPECT_EQ(w->Cusnoed->text(), QStringLiteral("7"));
    EXPECT_EQ(w->Nameed->text(), QStringLiteral("Smith"));
    EXPECT_EQ(w->DBLed->text(), QStringLiteral("18.00"));
    EXPECT_FALSE(w->DBLed->isEnabled());
    EXPECT_FALSE(w->DBLBtn->isHidden());
    EXPECT_FALSE(w->DBLpnl->isHidden());
    EXPECT_FALSE(w->Deletebtn->isHidden());
    EXPECT_FALSE(w->CopyBtn->isHidden());
    EXPECT_FALSE(w->GrowImage->isHidden());
    EXPECT_FALSE(w->Uploadbtn->isHidden());
    EXPECT_FALSE(w->RightCirclbl->text().isEmpty());
    EXPECT_EQ(w->FcrvRightlbl->text(), QStringLiteral("5.25"));
    EXPECT_EQ(w->FcrvAvglbl->text(), QStringLiteral("4.88"));
    EXPECT_EQ(w->FcrvAvglbl->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(w->Traceerrorlbl->text().isEmpty());
    EXPECT_TRUE(w->Traceerrorlbl->isHidden());
    w->DBLBtnClick();
    EXPECT_TRUE(w->DBLed->isEnabled());
    EXPECT_TRUE(w->DBLBtn->isHidden());

    select({QStringLiteral("zero.oma")});
    EXPECT_TRUE(w->DBLed->isEnabled());
    EXPECT_TRUE(w->DBLed->text().isEmpty());
    EXPECT_TRUE(w->DBLBtn->isHidden());
    EXPECT_NE(w->FcrvAvglbl->palette().color(QPalette::WindowText), QColor(Qt::red));

    // A bad trace: a warning, the BAD record and the note, without deleting the file.
    dialogs.answer(mrok);
    select({QStringLiteral("bad.oma")});
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.lastquestion().message,
              QStringLiteral("Right:Invalid number of points\n Please retrace"));
    EXPECT_TRUE(readlines(traces + QStringLiteral("bad.oma"))
                    .contains(QStringLiteral("BAD=Right:Invalid number of points")));
    EXPECT_EQ(w->findtracerow(QStringLiteral("bad.oma"))->text(3),
              QStringLiteral("Right:Invalid number of points"));
    EXPECT_EQ(w->Traceerrorlbl->text(), QStringLiteral("Right:Invalid number of points"));
    EXPECT_FALSE(w->Traceerrorlbl->isHidden());
    // A re-list keeps the job highlighted and shown, without asking again.
    w->RefreshbtnClick();
    EXPECT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(w->Traceerrorlbl->text(), QStringLiteral("Right:Invalid number of points"));
    // Re-listed with nothing highlighted, the list shows the mark read from the file.
    w->ListView1->clearSelection();
    w->RefreshbtnClick();
    EXPECT_EQ(w->findtracerow(QStringLiteral("bad.oma"))->text(3),
              QStringLiteral("Error:Right:Invalid number of points"));

    // Retraced good but still marked: the mark goes and the note shows the DBL.
    writejob(QStringLiteral("bad.oma"),
             jobrecords(QStringLiteral("1"), QStringLiteral("17.00"))
                 << QStringLiteral("BAD=Right:Invalid number of points"),
             30);
    w->RefreshbtnClick();
    select({QStringLiteral("bad.oma")});
    EXPECT_EQ(dialogs.questions().size(), 1);
    EXPECT_FALSE(readlines(traces + QStringLiteral("bad.oma"))
                     .join(QLatin1Char('\n'))
                     .contains(QStringLiteral("BAD=")));
    EXPECT_EQ(w->findtracerow(QStringLiteral("bad.oma"))->text(3), QStringLiteral("17.00"));
}

// The notes are the language of the run that shows them, whichever run listed the jobs into the cache:
// after a change of language the list restarted from its cache shows the new language's notes, and the
// DBL field takes none of them for a DBL.
TEST_F(TraceListTest, AfterAChangeOfLanguageTheListFromItsCacheTakesNoNoteForADbl)
{
    const QString langs = root + QStringLiteral("program/lang_files/");
    ASSERT_TRUE(QDir().mkpath(langs));
    ASSERT_TRUE(writebytestofile("\xEF\xBB\xBFmessage_DBL_required=DBL requis\r\n"
                                 "message_Please_enter_DBL=Entrer le DBL\r\n",
                                 langs + QStringLiteral("fr_orbilex.lang")));
    const struct {
        const char *name;
        QStringList first, then; // the switches of the run that lists, then of the run restarted
        QStringList notes;       // the notes of none.oma, zero.oma and dbl.oma shown then
    } rows[] = {
        {"French, then English",
         {QStringLiteral("LANG=fr")},
         {QStringLiteral("LANG=Default")},
         {"DBL required", "Please enter DBL", "17.50"}},
        {"English, then French",
         {QStringLiteral("LANG=Default")},
         {QStringLiteral("LANG=fr")},
         {"DBL requis", "Entrer le DBL", "17.50"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        w.reset();
        ASSERT_NO_FATAL_FAILURE(start(row.first));
        QFile::remove(w->WorkingFolder + tracelvcachename);
        writejob(QStringLiteral("none.oma"), jobrecords(QStringLiteral("1"), QString()), 300);
        writejob(QStringLiteral("zero.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("0")), 200);
        writejob(QStringLiteral("dbl.oma"), jobrecords(QStringLiteral("3"), QStringLiteral("17.50")), 100);
        w->RefreshbtnClick();
        ASSERT_EQ(readlines(w->WorkingFolder + tracelvcachename).size(), 3);

        w.reset();
        ASSERT_NO_FATAL_FAILURE(start(row.then));
        w->RefreshbtnClick();
        EXPECT_EQ(column(0), (QStringList{"dbl.oma", "zero.oma", "none.oma"}));
        EXPECT_EQ(column(3), (QStringList{row.notes.at(2), row.notes.at(1), row.notes.at(0)}));
        for (const char *name : {"none.oma", "zero.oma"}) {
            SCOPED_TRACE(name);
            select({QLatin1String(name)});
            EXPECT_TRUE(w->DBLed->isEnabled());
            EXPECT_EQ(w->DBLed->text(), QString());
            EXPECT_TRUE(w->DBLBtn->isHidden());
        }
        select({QStringLiteral("dbl.oma")});
        EXPECT_FALSE(w->DBLed->isEnabled());
        EXPECT_EQ(w->DBLed->text(), QStringLiteral("17.50"));
    }
    // The program's messages go back to the built-in texts.
    w.reset();
    setcommandlineparams({});
    langmessdefn none;
    userconstdefn defaults;
    defaults.readmessages(none);
}

// A DBL typed on the Traces page that cannot be written (a full disk, a write-protected medium) is said
// with the job and the cause, and the job keeps its bytes and the DBL the list shows.
TEST_F(TraceListTest, ADblThatCannotBeWrittenIsSaidAndTheJobKeepsItsDbl)
{
    const struct {
        const char *what;
        int code;
        const char *cause;
    } rows[] = {
        {"a full disk", platform::ErrorDiskFull, "The disk is full"},
        {"a write-protected medium", platform::ErrorWriteProtect, "write-protected"},
    };
    scripteddialogs dialogs;
    start();
    writejob(QStringLiteral("Z1.oma"), jobrecords(QStringLiteral("Z1"), QStringLiteral("0")), 60);
    const QString path = traces + QStringLiteral("Z1.oma");
    const QByteArray before = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    w->RefreshbtnClick();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        select({QStringLiteral("Z1.oma")});
        const QString folder = traces;
        const int code = row.code;
        platform::setOpenHook([folder, code](const QString &opened, QIODevice::OpenMode mode) {
            return opened.startsWith(folder) && (mode & QIODevice::WriteOnly) ? code : 0;
        });
        w->DBLed->setText(QStringLiteral("18.50"));
        dialogs.answer(mrok);
        w->DBLedExit();
        platform::setOpenHook({});
        ASSERT_FALSE(dialogs.questions().isEmpty()) << "the failed write was said nowhere";
        const QString said = dialogs.lastquestion().message;
        EXPECT_TRUE(said.contains(path)) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(row.cause))) << said.toStdString();
        EXPECT_TRUE(w->Logmemo->toPlainText().contains(QLatin1String(row.cause)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        EXPECT_NE(w->findtracerow(QStringLiteral("Z1.oma"))->text(3), QStringLiteral("18.50"));
        dialogs.clear();
    }
}

// A stamp says that these bytes went: another DBL set on a job that was sent takes its upload stamp
// away, and the list offers the job again; the same DBL set again keeps it.
TEST_F(TraceListTest, AnotherDblTakesTheUploadStampAway)
{
    scripteddialogs dialogs;
    start();
    for (const char *dbl : {"18.00", "19.50"}) {
        SCOPED_TRACE(dbl);
        writejob(QStringLiteral("Sent.oma"),
                 jobrecords(QStringLiteral("7"), QStringLiteral("18.00"))
                     << QStringLiteral("_Uploaded=15/01/2024 10:00:00"),
                 60);
        w->RefreshbtnClick();
        select({QStringLiteral("Sent.oma")});
        w->DBLed->setText(QString::fromLatin1(dbl));
        w->DBLedExit();
        const bool same = QByteArray(dbl) == "18.00";
        EXPECT_EQ(readlines(traces + QStringLiteral("Sent.oma")).filter(QStringLiteral("_Uploaded=")).size(),
                  same ? 1 : 0);
        EXPECT_EQ(w->findtracerow(QStringLiteral("Sent.oma"))->text(4).isEmpty(), !same);
    }
}

TEST_F(TraceListTest, ReferenceRenamesAndDblIsCheckedBeforeItIsWritten)
{
    scripteddialogs dialogs;
    start();
    writejob(QStringLiteral("_240115101010.oma"), jobrecords(QString(), QStringLiteral("0")), 60);
    writejob(QStringLiteral("Taken.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("18.00")), 120);
    writejob(QStringLiteral("%E9.oma"), jobrecords(QStringLiteral("3"), QStringLiteral("18.00")), 130);
    w->RefreshbtnClick();

    select({QStringLiteral("_240115101010.oma")});
    EXPECT_TRUE(w->Nameed->text().isEmpty());
    w->DBLed->setText(QStringLiteral("35"));
    dialogs.answer(mrok);
    w->DBLedExit();
    EXPECT_EQ(dialogs.lastquestion().message,
              QStringLiteral("Invalid DBL\nThe DBL must be above 5.00 and below 30.00 mm"));
    w->DBLed->setText(QStringLiteral("abc"));
    dialogs.answer(mrok);
    w->DBLedExit();
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("Invalid DBL"));
    EXPECT_TRUE(readlines(traces + QStringLiteral("_240115101010.oma")).contains(QStringLiteral("DBL=0")));
    w->DBLed->setText(QStringLiteral("18,5"));
    w->DBLedExit();
    EXPECT_TRUE(
        readlines(traces + QStringLiteral("_240115101010.oma")).contains(QStringLiteral("DBL=18.50")));
    EXPECT_EQ(w->findtracerow(QStringLiteral("_240115101010.oma"))->text(3), QStringLiteral("18.50"));
    // The list was refreshed; the highlight stayed on the job.
    EXPECT_EQ(w->selectedtracepath(), traces + QStringLiteral("_240115101010.oma"));

    // Rename: encoded; a name another job holds, in any letter case or Unicode form, is refused, the job
    // that holds it named, and the file keeps its name.
    const struct {
        QString typed;
        const char *said;
    } taken[] = {
        {QStringLiteral("taken"), "Reference already in use: taken would be a twin of the job Taken, whose "
                                  "name differs from it only in letter case or in the form of its letters"},
        {QStringLiteral("Taken"), "Reference already in use: the job Taken holds that name"},
        // Named by references, as the list shows them, not by their file names.
        {QString::fromUtf8("e\xcc\x81"), "Reference already in use: e\xcc\x81 would be a twin of the job "
                                         "\xc3\xa9, whose name differs from it only in letter case or in the "
                                         "form of its letters"},
    };
    for (const auto &t : taken) {
        SCOPED_TRACE(t.typed.toStdString());
        select({QStringLiteral("_240115101010.oma")});
        w->Nameed->setText(t.typed);
        dialogs.answer(mrok);
        w->NameedExit();
        EXPECT_EQ(dialogs.lastquestion().message, QString::fromUtf8(t.said));
        EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("_240115101010.oma")));
    }

    w->SaveAsAsciicb->setChecked(true);
    w->Nameed->setText(QStringLiteral("AB/12 X"));
    w->NameedExit();
    EXPECT_TRUE(
        w->Logmemo->toPlainText().contains(QStringLiteral(" >>  Save as Ascii after name change  <<")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("_240115101010.oma")));
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("AB%2F12%20X.oma")));
    EXPECT_TRUE(column(0).contains(QStringLiteral("AB%2F12%20X.oma")));
    EXPECT_TRUE(w->Referenceset);
    EXPECT_EQ(dialogs.questions().size(), 5);

    // Leaving the edit without a change renames nothing and says nothing.
    select({QStringLiteral("AB%2F12%20X.oma")});
    w->NameedExit();
    EXPECT_EQ(dialogs.questions().size(), 5);
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("AB%2F12%20X.oma")));
}

TEST_F(TraceListTest, CopyDeleteAndArchive)
{
    scripteddialogs dialogs;
    start();
    writejob(QStringLiteral("A1.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("18.00")), 600);
    writejob(QStringLiteral("B2.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("18.00")), 700);
    writejob(QStringLiteral("C3.oma"), jobrecords(QStringLiteral("3"), QStringLiteral("18.00")), 800);
    ASSERT_TRUE(capturejobs::writejob(traces + QStringLiteral("B2.nidek"), {QStringLiteral("raw")}));
    ASSERT_TRUE(capturejobs::writejob(traces + QStringLiteral("C3.nidek"), {QStringLiteral("raw")}));
    w->RefreshbtnClick();

    // Copy: the typed name is encoded, the copy selected; an existing name is refused.
    select({QStringLiteral("A1.oma")});
    dialogs.answer(mrok, QStringLiteral("../X 1"));
    w->CopyBtnClick();
    EXPECT_EQ(dialogs.lastquestion().value.toString(), QStringLiteral("A1"));
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("%2E%2E%2FX%201.oma")));
    EXPECT_FALSE(QFileInfo::exists(QDir(traces).absoluteFilePath(QStringLiteral("../X 1.oma"))));
    ASSERT_EQ(w->ListView1->selectedItems().size(), 1);
    EXPECT_EQ(w->ListView1->selectedItems().first()->text(0), QStringLiteral("%2E%2E%2FX%201.oma"));
    dialogs.answer(mrok, QStringLiteral("b2"));
    dialogs.answer(mrok);
    w->CopyBtnClick();
    EXPECT_EQ(dialogs.lastquestion().message,
              QStringLiteral("Reference already in use: b2 would be a twin of the job B2, whose name "
                             "differs from it only in letter case or in the form of its letters"));
    // The same letters in another Unicode form: "e" and a combining accent beside the composed letter.
    writejob(QStringLiteral("%E9.oma"), jobrecords(QStringLiteral("9"), QStringLiteral("18.00")), 900);
    w->RefreshbtnClick();
    select({QStringLiteral("A1.oma")});
    dialogs.answer(mrok, QString::fromUtf8("e\xcc\x81"));
    dialogs.answer(mrok);
    w->CopyBtnClick();
    EXPECT_EQ(
        dialogs.lastquestion().message,
        QString::fromUtf8("Reference already in use: e\xcc\x81 would be a twin of the job \xc3\xa9, whose "
                          "name differs from it only in letter case or in the form of its letters"));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("e%u0301.oma")));
    ASSERT_TRUE(QFile::remove(traces + QStringLiteral("%E9.oma")));
    w->RefreshbtnClick();

    // In single-job mode the copy offers the job's reference and becomes the job.
    w->SingleTrace = QStringLiteral("Q%2F1");
    select({QStringLiteral("A1.oma")});
    dialogs.answer(mrok, QStringLiteral("Q/2"));
    w->CopyBtnClick();
    EXPECT_EQ(dialogs.lastquestion().value.toString(), QStringLiteral("Q/1"));
    EXPECT_EQ(w->SingleTrace, QStringLiteral("Q%2F2"));
    // A retrace or a copy mode upload names the job after the reference, not after its name encoded again.
    EXPECT_EQ(w->singlejobreference(), QStringLiteral("Q/2"));
    w->SingleTrace.clear();
    QFile::remove(traces + QStringLiteral("Q%2F2.oma"));
    // The copy's name is the single job's only letter for letter: "j5" under the job J5 is another
    // job, and the copy (not the job J5, never traced) is the one the run goes on with.
    w->SingleTrace = QStringLiteral("J5");
    select({QStringLiteral("A1.oma")});
    dialogs.answer(mrok, QStringLiteral("j5"));
    w->CopyBtnClick();
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("j5.oma")));
    EXPECT_EQ(w->SingleTrace, QStringLiteral("j5"));
    w->SingleTrace.clear();
    QFile::remove(traces + QStringLiteral("j5.oma"));

    // Archive: into the chosen folder with the Nidek twins; the choice is remembered.
    const QString chosen = root + QStringLiteral("kept/");
    QString started;
    setfolderpicker([&](QWidget *, const QString &, const QString &startfolder, QString &folder) {
        started = startfolder;
        folder = chosen;
        return true;
    });
    select({QStringLiteral("B2.oma"), QStringLiteral("C3.oma")});
    w->ArchivebtnClick();
    EXPECT_EQ(started, traces + QStringLiteral("archive/"));
    EXPECT_TRUE(QFileInfo(traces + QStringLiteral("archive")).isDir());
    for (const QString name : {"B2.oma", "B2.nidek", "C3.oma", "C3.nidek"}) {
        EXPECT_TRUE(QFileInfo::exists(chosen + name)) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(traces + name)) << name.toStdString();
    }
    EXPECT_EQ(platform::IniFile(local + tracerininame)
                  .readString(QStringLiteral("Folder"), QStringLiteral("Archive"), {}),
              chosen);
    EXPECT_FALSE(column(0).contains(QStringLiteral("B2.oma")));

    // A cancelled choice moves nothing.
    setfolderpicker([](QWidget *, const QString &, const QString &, QString &) { return false; });
    select({QStringLiteral("A1.oma")});
    w->ArchivebtnClick();
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("A1.oma")));

    // Delete: the selected job and its twin, without asking.
    ASSERT_TRUE(capturejobs::writejob(traces + QStringLiteral("A1.nidek"), {QStringLiteral("raw")}));
    select({QStringLiteral("A1.oma")});
    w->DeletebtnClick();
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("A1.oma")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("A1.nidek")));
    EXPECT_EQ(column(0), QStringList{"%2E%2E%2FX%201.oma"});
}

// "Archive Highlighted" onto a job archived before under the same number: the archived job is
// replaced only after the user's yes; otherwise both are kept, the new one under a free name, with its
// Nidek twin beside it.
TEST_F(TraceListTest, ArchivingOverAnArchivedJobAsksAndKeepsBothUnlessTold)
{
    scripteddialogs dialogs;
    start();
    const QString archive = root + QStringLiteral("kept/");
    QDir().mkpath(archive);
    ASSERT_TRUE(capturejobs::writejob(archive + QStringLiteral("B2.oma"), {QStringLiteral("JOB=earlier")}));
    ASSERT_TRUE(capturejobs::writejob(archive + QStringLiteral("B2_2.nidek"), {QStringLiteral("other")}));
    setfolderpicker([&](QWidget *, const QString &, const QString &, QString &folder) {
        folder = archive;
        return true;
    });
    const struct {
        int answer;
        const char *kept; // where the job sent now lands
    } cases[] = {{mrno, "B2_3"}, {mrcancel, "B2_4"}, {mryes, "B2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kept);
        writejob(QStringLiteral("B2.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("18.00")), 700);
        ASSERT_TRUE(capturejobs::writejob(traces + QStringLiteral("B2.nidek"), {QStringLiteral("raw")}));
        w->RefreshbtnClick();
        select({QStringLiteral("B2.oma")});
        dialogs.answer(c.answer);
        w->ArchivebtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("B2 is already archived in ")))
            << dialogs.questions()[0].message.toStdString();
        dialogs.clear();
        EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("B2.oma")));
        EXPECT_TRUE(readlines(archive + QLatin1String(c.kept) + QStringLiteral(".oma"))
                        .contains(QStringLiteral("JOB=2")));
        EXPECT_EQ(readlines(archive + QLatin1String(c.kept) + QStringLiteral(".nidek")), QStringList{"raw"});
        if (c.answer != mryes) {
            EXPECT_EQ(readlines(archive + QStringLiteral("B2.oma")), QStringList{"JOB=earlier"});
        }
    }
    EXPECT_EQ(readlines(archive + QStringLiteral("B2_2.nidek")), QStringList{"other"});
}

// The trace folder itself, chosen as the archive under another spelling or through a link, archives
// nothing: no question is asked, the refusal is said, and no job is moved or renamed.
TEST_F(TraceListTest, TheTraceFolderChosenAsArchiveUnderAnotherSpellingMovesNothing)
{
    scripteddialogs dialogs;
    start();
    writejob(QStringLiteral("B2.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("18.00")), 700);
    ASSERT_TRUE(QFile::link(traces, root + QStringLiteral("tracelink")));
    QDir().mkpath(traces + QStringLiteral("archive"));
    for (const QString &spelling : {root + QStringLiteral("tracelink"), traces + QStringLiteral("./"),
                                    traces + QStringLiteral("archive/..")}) {
        SCOPED_TRACE(spelling.toStdString());
        setfolderpicker([&](QWidget *, const QString &, const QString &, QString &folder) {
            folder = spelling;
            return true;
        });
        w->RefreshbtnClick();
        select({QStringLiteral("B2.oma")});
        const QStringList before = QDir(traces).entryList(QDir::Files);
        dialogs.answer(mrok);
        w->ArchivebtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(testsupport::withoutfolders(dialogs.questions()[0].message)
                        .endsWith(QStringLiteral(" is the trace folder, not an archive.")))
            << dialogs.questions()[0].message.toStdString();
        dialogs.clear();
        EXPECT_EQ(QDir(traces).entryList(QDir::Files), before);
        EXPECT_TRUE(readlines(traces + QStringLiteral("B2.oma")).contains(QStringLiteral("JOB=2")));
    }
}

// Another of the program's own folders chosen as the archive takes no job: the measurement folder would
// list the job as a measurement and send it as one, the control-shape folder erases what is older than
// half a year, a laboratory's own trace folder lists it among that laboratory's traces. Nor does a
// laboratory's copy folder, or a folder inside it: the laboratory would take the job in unsent. The
// choice is refused and said, naming the folder (and the laboratory); no job moves and the archive kept
// is the one before.
TEST_F(TraceListTest, AnArchiveThatIsAnotherOfTheProgramsFoldersIsRefusedAndSaid)
{
    scripteddialogs dialogs;
    start();
    w->EstablishControlShapefolder();
    const QString measurements = local + QStringLiteral("Measurements/");
    QDir().mkpath(measurements);
    // Lan Lab copies into a folder; Local Lab copies too though it has a site, and Own Lab keeps its
    // traces in a folder of its own on this computer. Lan Lab is the one chosen.
    const QString lanfolder = root + QStringLiteral("lan/trace_files/");
    const QString lanmeasurements = root + QStringLiteral("lan/measurements/");
    const QString localfolder = root + QStringLiteral("locallab/");
    const QString owntraces = root + QStringLiteral("owntraces/");
    for (const QString &folder : {lanfolder + QStringLiteral("66"), lanmeasurements, localfolder, owntraces})
        ASSERT_TRUE(QDir().mkpath(folder));
    const auto writelab = [&](const QString &labid, const QStringList &lines) {
        ASSERT_TRUE(capturejobs::writejob(w->Labinifolder + labid + QStringLiteral("upload.ini"), lines));
    };
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(lanfolder),
              "UserAccountnumber=66", "[Control]", "Shape=0"});
    writelab(QStringLiteral("locallab"), {"[Lab]", "Name=Local Lab", "[Data]", "Site=ftp.local.example",
                                          "UseLocalLAN=1", "Hosttracefolder2=" + encrypttohex(localfolder),
                                          "UserAccountnumber=67", "[Control]", "Shape=0"});
    writelab(QStringLiteral("ownlab"),
             {"[Lab]", "Name=Own Lab", "[Data]", "Site=ftp.own.example", "PHP=0", "TraceFolder=" + owntraces,
              "UserAccountnumber=68", "[Control]", "Shape=0"});
    w->relistlabs(false);
    w->Labcb->setCurrentIndex(w->Labcb->findText(QStringLiteral("Lan Lab")));
    w->LabcbClick();
    ASSERT_EQ(w->tracefolder, traces);
    // The same folders under a second path: a link, and a bind mount, which names no link (only the
    // folder's identity on the disk tells).
    ASSERT_TRUE(QFile::link(traces, root + QStringLiteral("tracelink2")));
    ASSERT_TRUE(QFile::link(lanfolder, root + QStringLiteral("lanlink")));
    const testsupport::bindmount boundlan(lanfolder, root + QStringLiteral("mounted/lan"));
    const testsupport::bindmount boundmeasurements(measurements,
                                                   root + QStringLiteral("mounted/measurements"));
    for (const testsupport::bindmount *bound : {&boundlan, &boundmeasurements})
        ASSERT_TRUE(bound->mounted()) << "cannot bind-mount a folder: " << bound->error().toStdString();
    // The shared control-shape folder is in use; the local one is the program's all the same.
    const QString localcontrol = local + QStringLiteral("Control_Shapes/");
    ASSERT_NE(QDir(w->ControlShapefolder).canonicalPath(), QDir(localcontrol).canonicalPath());
    const struct {
        const char *name;
        QString folder;
        const char *said; // what the message calls the folder
    } rows[] = {
        {"the measurement folder", measurements, "the measurement folder"},
        {"the measurement folder, another spelling", measurements + QStringLiteral("./"),
         "the measurement folder"},
        {"the control-shape folder", w->ControlShapefolder, "the control-shape folder"},
        {"the trace folder through a link", root + QStringLiteral("tracelink2"), "the trace folder"},
        {"a copy laboratory's Folder", lanfolder, "the Folder of the laboratory \"Lan Lab\""},
        {"a copy laboratory's Folder, another spelling", root + QStringLiteral("lan/./trace_files"),
         "the Folder of the laboratory \"Lan Lab\""},
        {"a folder inside a copy laboratory's Folder", lanfolder + QStringLiteral("66/"),
         "the Folder of the laboratory \"Lan Lab\""},
        {"a copy laboratory's Measurements folder", lanmeasurements,
         "the Measurements folder of the laboratory \"Lan Lab\""},
        {"a laboratory with a site that copies to a folder", localfolder,
         "the Folder of the laboratory \"Local Lab\""},
        {"another laboratory's own trace folder", owntraces,
         "the trace folder of the laboratory \"Own Lab\""},
        {"a copy laboratory's Folder through a link", root + QStringLiteral("lanlink"),
         "the Folder of the laboratory \"Lan Lab\""},
        {"the local control-shape folder while the shared one is in use", localcontrol,
         "the control-shape folder"},
        {"a copy laboratory's Folder under a bind mount", root + QStringLiteral("mounted/lan/"),
         "the Folder of the laboratory \"Lan Lab\""},
        {"a folder inside a copy laboratory's Folder under a bind mount",
         root + QStringLiteral("mounted/lan/66"), "the Folder of the laboratory \"Lan Lab\""},
        {"the measurement folder under a bind mount", root + QStringLiteral("mounted/measurements"),
         "the measurement folder"},
    };
    platform::IniFile(local + tracerininame)
        .writeString(QStringLiteral("Folder"), QStringLiteral("Archive"), root + QStringLiteral("kept/"));
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        writejob(QStringLiteral("B2.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("18.00")), 700);
        ASSERT_TRUE(capturejobs::writejob(traces + QStringLiteral("B2.nidek"), {QStringLiteral("raw")}));
        setfolderpicker([&](QWidget *, const QString &, const QString &, QString &folder) {
            folder = r.folder;
            return true;
        });
        w->RefreshbtnClick();
        select({QStringLiteral("B2.oma")});
        dialogs.answer(mrok);
        w->ArchivebtnClick();
        EXPECT_EQ(dialogs.questions().size(), 1);
        const QString said =
            testsupport::withoutfolders(dialogs.questions().isEmpty() ? QString() : dialogs.questions()[0].message);
        dialogs.clear();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Not archived: ")) &&
                    said.endsWith(QStringLiteral(" is ") + QLatin1String(r.said) + QStringLiteral(", not an archive.")))
            << said.toStdString();
        EXPECT_TRUE(readlines(traces + QStringLiteral("B2.oma")).contains(QStringLiteral("JOB=2")));
        EXPECT_EQ(readlines(traces + QStringLiteral("B2.nidek")), QStringList{"raw"});
        if (QLatin1String(r.said) != QLatin1String("the trace folder")) {
            EXPECT_TRUE(QDir(r.folder).entryList({QStringLiteral("B2*")}, QDir::Files).isEmpty());
        }
        EXPECT_EQ(platform::IniFile(local + tracerininame)
                      .readString(QStringLiteral("Folder"), QStringLiteral("Archive"), {}),
                  root + QStringLiteral("kept/"));
    }
}

TEST_F(TraceListTest, OldJobsAreArchivedAtStartAndNotListed)
{
    const QString folder = local + QStringLiteral("Quarendeltraces/");
    QDir().mkpath(folder);
    traces = folder;
    writejob(QStringLiteral("old.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("18.00")), 31 * 86400);
    writejob(QStringLiteral("older.oma"), jobrecords(QStringLiteral("3"), QStringLiteral("18.00")),
             40 * 86400);
    ASSERT_TRUE(capturejobs::writejob(folder + QStringLiteral("old.nidek"), {QStringLiteral("raw")}));
    writejob(QStringLiteral("new.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("18.00")), 29 * 86400);

    scripteddialogs dialogs;
    start({QStringLiteral("DAYSOLD=30"), QStringLiteral("ARCHIVEOLD")});
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Archive/old.oma")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Archive/older.oma")));
    // A job moved at start takes its Nidek twin along.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Archive/old.nidek")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("old.nidek")));
    w->RefreshbtnClick();
    EXPECT_EQ(column(0), QStringList{"new.oma"});
}

// Old jobs are not archived at start into a laboratory's copy folder (one written before the trace
// folder came to hold it): the laboratory would take them in unsent. Nothing moves, and it is said.
TEST_F(TraceListTest, OldJobsAreNeverArchivedIntoALaboratorysFolder)
{
    const QString folder = local + QStringLiteral("Quarendeltraces/");
    QDir().mkpath(folder + QStringLiteral("Archive"));
    QDir().mkpath(local + QStringLiteral("config_files"));
    traces = folder;
    writejob(QStringLiteral("old.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("18.00")), 31 * 86400);
    ASSERT_TRUE(
        capturejobs::writejob(local + QStringLiteral("config_files/lanlabupload.ini"),
                              {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN",
                               "Hosttracefolder2=" + encrypttohex(folder + QStringLiteral("Archive/")),
                               "UserAccountnumber=66", "[Control]", "Shape=0"}));

    scripteddialogs dialogs;
    dialogs.answer(mrok);
    start({QStringLiteral("DAYSOLD=30"), QStringLiteral("ARCHIVEOLD")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("old.oma")));
    EXPECT_EQ(QDir(folder + QStringLiteral("Archive")).entryList(QDir::Files), QStringList());
    QStringList said;
    for (const auto &question : dialogs.questions())
        said << testsupport::withoutfolders(question.message);
    EXPECT_TRUE(said.contains(QStringLiteral(
        "Not archived: <temp>/docs/Quarendel/Quarendeltraces/Archive/ is the Folder of the laboratory "
        "\"Lan Lab\", not an archive.")))
        << said.join(QLatin1Char('\n')).toStdString();
}

// Every road that archives jobs (a move into an archive folder) first judges its archive with
// archiveownfolder over owndatafolders: a road that archives without it would move jobs into a
// laboratory's copy folder or another of the program's own folders.
TEST_F(TraceListTest, EveryRoadThatArchivesJudgesItsArchiveFirst)
{
    QMap<QString, QStringList> archiving; // file and function: what it calls
    const int sources = testsupport::scansources({}, {QStringLiteral("*.cpp")}, [&](const testsupport::tsourceline &s) {
        // The archive's own routines move what their callers judged.
        if (s.file == QLatin1String("app/tracearchive.cpp"))
            return;
        for (const char *call : {"archivejob(", "archivejobsbeside(", "archiveownfolder(", "owndatafolders("}) {
            if (s.line.contains(QLatin1String(call)))
                archiving[s.file + QLatin1Char(' ') + s.function] << QLatin1String(call);
        }
    });
    ASSERT_GT(sources, 5) << "the sources were not found";
    QStringList around;
    int roads = 0;
    for (auto road = archiving.begin(); road != archiving.end(); ++road) {
        if (!road->contains(QStringLiteral("archivejob(")) &&
            !road->contains(QStringLiteral("archivejobsbeside(")))
            continue;
        ++roads;
        if (!road->contains(QStringLiteral("archiveownfolder(")) ||
            !road->contains(QStringLiteral("owndatafolders(")))
            around << road.key();
    }
    EXPECT_GE(roads, 2);
    EXPECT_EQ(around, QStringList());
}

// "Show Large" shows the circumference and frame curves the page shows for the same job: also for a
// tracer that sends no CIRC and no FCRV (the tracer simulator's jobs), and for curves written short.
TEST_F(TraceListTest, TraceViewerShowsTheCircumferenceAndFrameCurveOfThePage)
{
    scripteddialogs dialogs;
    start();
    teditorwindows editors(w.get());
    w->Editorwindows = &editors;
    const struct {
        const char *name;
        QStringList extra;
    } jobs[] = {{"1001.oma", {}},
                {"1002.oma", {QStringLiteral("FCRV=5.3")}},
                {"1003.oma", {QStringLiteral("CIRC=150.00;151.00"), QStringLiteral("FCRV=5.25;~")}},
                {"1004.oma", {QStringLiteral("FCRV=4;5.5")}}};
    for (const auto &job : jobs)
        writejob(QString::fromLatin1(job.name),
                 capturejobs::jobrecords(QStringLiteral("1"), QStringLiteral("18.00")) + job.extra);
    w->RefreshbtnClick();
    for (const auto &job : jobs) {
        SCOPED_TRACE(job.name);
        select({QString::fromLatin1(job.name)});
        w->GrowImageClick();
        TTrace2Fm *viewer = editors.viewer();
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(viewer->isVisible());
        EXPECT_FALSE(w->RightCirclbl->text().isEmpty());
        EXPECT_EQ(viewer->rcirclab->text(), w->RightCirclbl->text());
        EXPECT_EQ(viewer->lcirclab->text(), w->LeftCirclbl->text());
        EXPECT_EQ(viewer->RFcrvlab->text(), w->FcrvRightlbl->text());
        EXPECT_EQ(viewer->LFcrvLab->text(), w->FcrvLeftlbl->text());
        EXPECT_EQ(viewer->RFcrvlab->palette().color(QPalette::WindowText) == QColor(Qt::red),
                  w->FcrvRightlbl->palette().color(QPalette::WindowText) == QColor(Qt::red));
        viewer->close();
    }
    EXPECT_EQ(w->FcrvLeftlbl->text(), "5.50");
    w->Editorwindows = nullptr;
}

// After "Delete Highlighted" nothing acts on the deleted job: no "Edit Trace" without a row, and a
// viewer showing that job closes (one showing another job stays).
TEST_F(TraceListTest, ADeletedJobLeavesNoButtonOrViewerBehind)
{
    scripteddialogs dialogs;
    start();
    teditorwindows editors(w.get());
    w->Editorwindows = &editors;
    writejob(QStringLiteral("D1.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("18.00")), 600);
    writejob(QStringLiteral("D2.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("18.00")), 700);
    w->RefreshbtnClick();
    EXPECT_FALSE(w->Edittracebtn->isVisibleTo(w.get()));
    for (const char *shown : {"D2.oma", "D1.oma"}) {
        SCOPED_TRACE(shown);
        select({QString::fromLatin1(shown)});
        EXPECT_TRUE(w->Edittracebtn->isVisibleTo(w.get()));
        w->GrowImageClick();
        ASSERT_TRUE(editors.viewer()->isVisible());
        select({QStringLiteral("D1.oma")});
        w->DeletebtnClick();
        EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("D1.oma")));
        EXPECT_EQ(editors.viewer()->isVisible(), QLatin1String(shown) == QLatin1String("D2.oma"));
        EXPECT_FALSE(w->Edittracebtn->isVisibleTo(w.get()));
        EXPECT_FALSE(w->Deletebtn->isVisibleTo(w.get()));
        editors.viewer()->close();
        writejob(QStringLiteral("D1.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("18.00")), 600);
        w->RefreshbtnClick();
    }
    EXPECT_TRUE(dialogs.questions().isEmpty());
    w->Editorwindows = nullptr;
}

// "Show Large" on one job, then on another of a different shape while the viewer is still open:
// the viewer shows the second job's shapes and numbers under its reference as the list shows it.
TEST_F(TraceListTest, ShowLargeRedrawsTheOpenViewerForTheNextJob)
{
    scripteddialogs dialogs;
    start();
    teditorwindows editors(w.get());
    w->Editorwindows = &editors;
    writejob(QStringLiteral("5002.oma"),
             jobrecords(QStringLiteral("1"), QStringLiteral("18.00"))
                 << QStringLiteral("CIRC=128.08;128.60") << QStringLiteral("FCRV=5.25;4.50"),
             120);
    writejob(QStringLiteral("6001%2B.oma"),
             jobrecords(QStringLiteral("2"), QStringLiteral("19.00"), {true, true, 4200, 2600})
                 << QStringLiteral("FCRV=4.00"),
             60);
    w->RefreshbtnClick();

    select({QStringLiteral("5002.oma")});
    w->GrowImageClick();
    TTrace2Fm *viewer = editors.viewer();
    ASSERT_TRUE(viewer->isVisible());
    ASSERT_EQ(viewer->rcirclab->text(), QStringLiteral("128.08"));

    select({QStringLiteral("6001%2B.oma")});
    w->GrowImageClick();
    ASSERT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("6001+"));
    EXPECT_EQ(viewer->windowTitle(), w->findtracerow(QStringLiteral("6001%2B.oma"))->text(1));
    EXPECT_EQ(viewer->rcirclab->text(), w->RightCirclbl->text());
    EXPECT_EQ(viewer->lcirclab->text(), w->LeftCirclbl->text());
    EXPECT_EQ(viewer->RAlab->text(), QStringLiteral("42.00"));
    EXPECT_EQ(viewer->RBlab->text(), QStringLiteral("26.00"));
    EXPECT_EQ(viewer->RFcrvlab->text(), w->FcrvRightlbl->text());
    EXPECT_EQ(viewer->DBLLab->text(), QStringLiteral("19.00"));
    viewer->close();
    w->Editorwindows = nullptr;
}

// A viewer left open on a job follows the job's file through every road that changes it under the list:
// a retrace saved under the same name shows the new shapes, a job renamed by "Set Reference" is shown
// under its new name, and an archived job is shown no longer, the window saying it is gone. Each road
// with the viewer opened by "Show Large" and by "Show Shape on completion".
TEST_F(TraceListTest, AnOpenViewerFollowsItsJobReplacedArchivedOrRenamed)
{
    scripteddialogs dialogs;
    start();
    teditorwindows editors(w.get());
    w->Editorwindows = &editors;
    auto trace = [this](const QStringList &job) {
        w->v = std::make_unique<tvcaobj>();
        w->v->dataobj->configlist = {QStringLiteral("REQ=INI"), QStringLiteral("VEN=SIM"),
                                     QStringLiteral("SN=0001"), QStringLiteral("DEV=TRC")};
        w->v->dataobj->jobdatalist = job;
        w->savetracetolocalfile();
        QCoreApplication::processEvents();
    };
    const QStringList first = jobrecords(QStringLiteral("5002"), QStringLiteral("18.00"))
                              << QStringLiteral("CIRC=128.08;128.60");
    const QStringList retraced =
        jobrecords(QStringLiteral("5002"), QStringLiteral("19.00"), {true, true, 4400, 2800})
        << QStringLiteral("CIRC=139.77;139.80");
    int row = 0;
    for (const bool oncompletion : {false, true}) {
        for (const QString road : {"retrace", "archive", "rename"}) {
            SCOPED_TRACE(QStringLiteral("%1, the viewer opened by %2")
                             .arg(road, oncompletion ? QStringLiteral("Show Shape on completion")
                                                     : QStringLiteral("Show Large"))
                             .toStdString());
            ++row;
            for (const QString &file : QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files))
                QFile::remove(traces + file);
            w->ShapeOnTracecb->setChecked(oncompletion);
            trace(first);
            if (!oncompletion) {
                select({QStringLiteral("5002.oma")});
                w->GrowImageClick();
            }
            TTrace2Fm *viewer = editors.viewer();
            ASSERT_TRUE(viewer->isVisible());
            ASSERT_EQ(viewer->rcirclab->text(), QStringLiteral("128.08"));
            if (road == QLatin1String("retrace")) {
                trace(retraced);
                ASSERT_TRUE(readlines(traces + QStringLiteral("5002.oma")).contains(QStringLiteral("DBL=19.00")));
                ASSERT_TRUE(viewer->isVisible());
                EXPECT_EQ(viewer->windowTitle(), QStringLiteral("5002"));
                EXPECT_EQ(viewer->rcirclab->text(), QStringLiteral("139.77"));
                EXPECT_EQ(viewer->RAlab->text(), QStringLiteral("44.00"));
                EXPECT_EQ(viewer->DBLLab->text(), QStringLiteral("19.00"));
            } else if (road == QLatin1String("archive")) {
                const QString chosen = root + QStringLiteral("kept%1/").arg(row);
                setfolderpicker([chosen](QWidget *, const QString &, const QString &, QString &folder) {
                    folder = chosen;
                    return true;
                });
                select({QStringLiteral("5002.oma")});
                w->ArchivebtnClick();
                ASSERT_TRUE(QFileInfo::exists(chosen + QStringLiteral("5002.oma")));
                // Shown no longer: closed, or emptied with the word that the job is gone.
                if (viewer->isVisible()) {
                    EXPECT_TRUE(viewer->rcirclab->text().isEmpty());
                    EXPECT_TRUE(viewer->RAlab->text().isEmpty());
                    EXPECT_TRUE(viewer->DBLLab->text().isEmpty());
                    EXPECT_FALSE(viewer->RImage->isVisible());
                    EXPECT_EQ(viewer->Errorlab->text(), QStringLiteral("The job 5002 does not exist."));
                }
            } else {
                select({QStringLiteral("5002.oma")});
                w->Nameed->setText(QStringLiteral("R77"));
                w->SetRefbtn->click();
                ASSERT_TRUE(QFileInfo::exists(traces + QStringLiteral("R77.oma")));
                ASSERT_TRUE(viewer->isVisible());
                EXPECT_EQ(viewer->shapefilename, traces + QStringLiteral("R77.oma"));
                EXPECT_EQ(viewer->windowTitle(), QStringLiteral("R77"));
                EXPECT_EQ(viewer->rcirclab->text(), QStringLiteral("128.08"));
                EXPECT_TRUE(viewer->Errorlab->text().isEmpty());
            }
            viewer->close();
        }
    }
    EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.lastquestion().message.toStdString();
    w->Editorwindows = nullptr;
}

// After "Delete Highlighted" nothing of the deleted job stays on the page, and no button acts on it.
TEST_F(TraceListTest, AfterDeleteThePageShowsNothingOfTheDeletedJob)
{
    scripteddialogs dialogs;
    start();
    fakeeditors editors;
    w->Editorwindows = &editors;
    writejob(QStringLiteral("A1.oma"),
             jobrecords(QStringLiteral("1"), QStringLiteral("18.00")) << QStringLiteral("FCRV=5.25;4.50"),
             60);
    writejob(QStringLiteral("B2.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("19.00")), 120);
    w->RefreshbtnClick();
    select({QStringLiteral("A1.oma")});
    ASSERT_FALSE(w->RightImage->pixmap().isNull());
    ASSERT_FALSE(w->RightCirclbl->text().isEmpty());

    w->DeletebtnClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(column(0), QStringList{"B2.oma"});
    EXPECT_TRUE(w->selectedtracepath().isEmpty());
    EXPECT_TRUE(w->RightImage->pixmap().isNull());
    EXPECT_TRUE(w->LeftImage->pixmap().isNull());
    EXPECT_TRUE(w->RightCirclbl->text().isEmpty());
    EXPECT_TRUE(w->LeftCirclbl->text().isEmpty());
    EXPECT_TRUE(w->FcrvRightlbl->text().isEmpty());
    EXPECT_TRUE(w->Nameed->text().isEmpty());
    EXPECT_TRUE(w->GrowImage->isHidden());
    EXPECT_TRUE(w->Deletebtn->isHidden());
    w->GrowImageClick();
    EXPECT_TRUE(editors.calls.isEmpty());
    w->Editorwindows = nullptr;
}

// The reference edits show the job's own name: leaving them, or "Set Reference", with nothing typed
// renames nothing, also for a name the edits cannot show letter for letter (a "-" first, blanks at an
// end, quotes around it). Each road that applies the edits: leaving the reference edit, leaving the
// customer-number edit, the button.
TEST_F(TraceListTest, ReferenceEditsLeftAsShownRenameNothing)
{
    scripteddialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("CUSNO")}));
    // File names as the program gives them to the references "-a", "--x", " AB", "AB ", "\"Q\"",
    // "12-AB" and "-".
    const QStringList names{QStringLiteral("%2Da.oma"),    QStringLiteral("%2D%2Dx.oma"),
                            QStringLiteral("%20AB.oma"),   QStringLiteral("AB%20.oma"),
                            QStringLiteral("%22Q%22.oma"), QStringLiteral("12%2DAB.oma"),
                            QStringLiteral("%2D.oma")};
    const QStringList records = jobrecords(QStringLiteral("1"), QStringLiteral("18.00"))
                                << QStringLiteral("_Uploaded=15/01/2024 10:00:00");
    for (const QString &name : names)
        ASSERT_NO_FATAL_FAILURE(writejob(name, records, 600));
    w->RefreshbtnClick();
    const QList<std::pair<QString, std::function<void()>>> roads{
        {QStringLiteral("reference edit left"), [this] { emit w->Nameed->editingFinished(); }},
        {QStringLiteral("customer number edit left"), [this] { emit w->Cusnoed->editingFinished(); }},
        {QStringLiteral("Set Reference"), [this] { w->SetRefbtn->click(); }},
    };
    for (const auto &[road, apply] : roads) {
        for (const QString &name : names) {
            SCOPED_TRACE((road + QLatin1Char(' ') + name).toStdString());
            ASSERT_NO_FATAL_FAILURE(select({name}));
            apply();
            QCoreApplication::processEvents();
            EXPECT_TRUE(QFileInfo::exists(traces + name));
            EXPECT_TRUE(readlines(traces + name) == records);
            EXPECT_EQ(QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files).size(), names.size());
        }
    }
    EXPECT_TRUE(dialogs.questions().isEmpty());

    // A reference typed is applied as typed, also "-" first.
    ASSERT_NO_FATAL_FAILURE(select({QStringLiteral("%20AB.oma")}));
    w->Cusnoed->clear();
    w->Nameed->setText(QStringLiteral("-b"));
    w->NameedExit();
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("%20AB.oma")));
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("%2Db.oma")));
}

// A Nidek job renamed by its reference keeps its raw record beside it.
TEST_F(TraceListTest, RenamingANidekJobMovesItsTwin)
{
    scripteddialogs dialogs;
    start();
    writejob(QStringLiteral("_240115101010.oma"), jobrecords(QString(), QStringLiteral("18.00")), 60);
    ASSERT_TRUE(
        capturejobs::writejob(traces + QStringLiteral("_240115101010.nidek"), {QStringLiteral("raw")}));
    w->RefreshbtnClick();
    select({QStringLiteral("_240115101010.oma")});
    w->Nameed->setText(QStringLiteral("N 7"));
    w->NameedExit();
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("N%207.oma")));
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("N%207.nidek")));
    EXPECT_EQ(readlines(traces + QStringLiteral("N%207.nidek")), QStringList{"raw"});
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("_240115101010.nidek")));
    EXPECT_TRUE(dialogs.questions().isEmpty());
}

// The list's cache holds one entry for each job, whichever road wrote the job again while it is
// listed: a retrace through the tracer (1001 traced four times), a DBL typed in the window, another
// program's edit. The entry is the job's as it stands, in memory and in the cache file.
TEST_F(TraceListTest, AJobWrittenAgainWhileListedKeepsOneCacheEntry)
{
    scripteddialogs dialogs;
    start();
    w->ShapeOnTracecb->setChecked(false);
    writejob(QStringLiteral("Other.oma"), jobrecords(QStringLiteral("5"), QStringLiteral("17.00")), 3600);
    const QString cachefile = w->WorkingFolder + tracelvcachename;
    // The entries of a file name in the cache file and in the window's store.
    const auto entries = [&](const QString &name) {
        QStringList lines;
        for (const QString &line : readlines(cachefile)) {
            if (tracelvkeyname(line.section(QLatin1Char('='), 0, 0)) == name)
                lines << line;
        }
        qsizetype held = 0;
        for (auto it = w->TraceLVContentsNv->dict.cbegin(); it != w->TraceLVContentsNv->dict.cend(); ++it)
            held += tracelvkeyname(it.key()) == name;
        EXPECT_EQ(held, lines.size()) << "the store and the cache file differ";
        return lines;
    };
    const auto retrace = [&] {
        w->v = std::make_unique<tvcaobj>();
        w->v->dataobj->configlist = {QStringLiteral("REQ=INI"), QStringLiteral("VEN=SIM"),
                                     QStringLiteral("SN=0001"), QStringLiteral("DEV=TRC")};
        w->v->dataobj->jobdatalist = jobrecords(QStringLiteral("1001"), QStringLiteral("18.00"));
        w->savetracetolocalfile();
    };

    // Each road starts from a cache holding the job's one entry.
    const auto listedafresh = [&] {
        QFile::remove(cachefile);
        w->TraceLVContentsNv->clear();
        w->RefreshbtnClick();
    };
    const auto oneentry = [&](const QString &job, const char *value) {
        const QStringList lines = entries(job);
        EXPECT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines.value(0).endsWith(QLatin1String(value))) << lines.value(0).toStdString();
    };

    retrace();
    const QString job = QFileInfo(w->lastsavedtrace).fileName();
    ASSERT_FALSE(job.isEmpty());
    ASSERT_NE(w->findtracerow(job), nullptr);
    for (int again = 1; again <= 3; ++again) {
        SCOPED_TRACE(again);
        retrace();
        ASSERT_EQ(QFileInfo(w->lastsavedtrace).fileName(), job);
        oneentry(job, "=18.00|||dbl");
    }

    // A DBL typed in the window.
    listedafresh();
    select({job});
    w->DBLed->setText(QStringLiteral("19.50"));
    w->DBLedExit();
    ASSERT_EQ(w->findtracerow(job)->text(3), QStringLiteral("19.50"));
    {
        SCOPED_TRACE("a DBL typed in the window");
        oneentry(job, "=19.50|||dbl");
    }

    // Another program's edit, seen at the next listing.
    listedafresh();
    writejob(job, jobrecords(QStringLiteral("1001"), QStringLiteral("16.00")), 5);
    w->RefreshbtnClick();
    ASSERT_EQ(w->findtracerow(job)->text(3), QStringLiteral("16.00"));
    {
        SCOPED_TRACE("another program's edit");
        oneentry(job, "=16.00|||dbl");
    }

    // The other job kept its one entry throughout; the cache holds the two jobs and nothing else.
    EXPECT_EQ(entries(QStringLiteral("Other.oma")).size(), 1);
    EXPECT_EQ(readlines(cachefile).size(), 2);
}

TEST_F(TraceListTest, EditorsGetTheJobAndAnOkReLists)
{
    scripteddialogs dialogs;
    start();
    writejob(QStringLiteral("_240115101010.oma"), jobrecords(QString(), QStringLiteral("18.00")), 60);
    writejob(QStringLiteral("R1.oma"),
             jobrecords(QStringLiteral("1"), QStringLiteral("18.00")) << QStringLiteral("DRILL=R;1;2;1"),
             120);
    w->RefreshbtnClick();
    fakeeditors editors;
    w->Editorwindows = &editors;
    w->DrillEditcb->setChecked(true);

    select({QStringLiteral("_240115101010.oma")});
    dialogs.answer(mrok);
    w->ListView1DblClick();
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("No Reference"));
    EXPECT_TRUE(editors.calls.isEmpty());

    select({QStringLiteral("R1.oma")});
    EXPECT_FALSE(w->EditDrillbtn->isHidden());
    EXPECT_FALSE(w->DrillEcb->isChecked());
    writejob(QStringLiteral("S2.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("18.00")), 30);
    w->EdittracebtnClick();
    EXPECT_EQ(editors.calls.value(0), QStringLiteral("shape ") + traces + QStringLiteral("R1.oma R1"));
    EXPECT_TRUE(column(0).contains(QStringLiteral("S2.oma")));

    select({QStringLiteral("R1.oma")});
    w->EditDrillbtnClick();
    EXPECT_EQ(editors.calls.value(1), QStringLiteral("drill ") + traces + QStringLiteral("R1.oma"));
    select({QStringLiteral("R1.oma")});
    w->ShapeOnTracecb->setChecked(true);
    w->DisplayTrace();
    EXPECT_EQ(editors.calls.value(2), QStringLiteral("viewer ") + traces + QStringLiteral("R1.oma R1"));
    w->DigiBtnClick();
    EXPECT_EQ(editors.calls.value(3), QStringLiteral("digitizer ") + traces);
    w->Editorwindows = nullptr;
}

} // namespace
