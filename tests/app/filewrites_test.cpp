// The writers of jobs outside the main window's own roads (the digitizer, the shape editor's copy, the
// measurement captures and stamps, the bad-trace mark), against the four things the folder may hold: a
// job whose name differs only in letter case, a job of the same name, a full disk and a read-only
// folder. Every file of the folder is compared before and after.

#include "app/editors/digitize.h"
#include "app/editors/digitizefm.h"
#include "app/editors/drilledit.h"
#include "app/editors/drilleditfm.h"
#include "app/editors/shapeedit.h"
#include "app/editors/shpeditfm.h"
#include "app/pages/measurements.h"
#include "app/tracecheck.h"
#include "app/tracesummary.h"

#include "capturejobs.h"
#include "common/smalldisk.h"
#include "editorjobs.h"
#include "windowfixture.h"

#include "foundation/langeditor.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"
#include "common/testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace
{

using testsupport::changedfiles;
using testsupport::filesunder;

enum class tcondition { twin, samename, fulldisk, readonly };

const char *conditionname(tcondition c)
{
    switch (c) {
    case tcondition::twin:
        return "a job differing only in letter case";
    case tcondition::samename:
        return "a job of the same name";
    case tcondition::fulldisk:
        return "a full disk";
    case tcondition::readonly:
        return "a read-only folder";
    }
    return "";
}

QByteArray joined(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray oldjob()
{
    return joined(QStringList{"REQ=FIL", "JOB=old"} +
                  capturejobs::jobrecords(QString(), QStringLiteral("18.00")));
}
QByteArray twinjob()
{
    return joined(QStringList{"REQ=FIL", "JOB=Twin"} +
                  capturejobs::jobrecords(QString(), QStringLiteral("17.00")));
}
QStringList newrecords()
{
    return QStringList{"REQ=FIL", "JOB=case"} + capturejobs::jobrecords(QString(), QStringLiteral("19.00"));
}

struct twriter {
    const char *name;   // the caller
    const char *target; // the file it writes
    const char *twin;   // a file differing from it only in letter case
    // It acts on a job that is there (a stamp, a mark): that job is there in every case.
    bool actsonjob;
    // A file of the same name, or one differing from it only in letter case, is kept (the writer
    // refuses a taken name), else it is replaced.
    bool keepssame;
    const char *written; // a line the written file holds
    std::function<bool(const QString &folder, const QString &elsewhere)> run;
    // A file differing from it only in letter case is kept and the name refused (the two would be
    // read as one), though a file of the same name is replaced.
    bool refusestwin = false;
};

const twriter writers[] = {
    {"digitizer: tdigitizer::writejob", "case.oma", "Case.oma", false, false, "JOB=case",
     [](const QString &folder, const QString &) {
         return tdigitizer::writejob(folder + QStringLiteral("case.oma"), newrecords(), true) == 0;
     }},
    {"shape editor's copy: tshapeedit::writecopy", "case(Copy).oma", "Case(Copy).oma", false, false,
     "JOB=case",
     [](const QString &folder, const QString &) {
         tshapeedit editor;
         editor.filename = folder + QStringLiteral("case.oma");
         return editor.writecopy(newrecords(), false);
     },
     true},
    {"measurement capture: capturemeasurement", "case.oma", "Case.oma", false, false, "JOB=case",
     [](const QString &folder, const QString &elsewhere) {
         // The device file names the client the row listed.
         if (!put(elsewhere + QStringLiteral("export1.oma"),
                  joined(newrecords() << QStringLiteral("Client=case"))))
             return false;
         // Replacing, as after the page's question.
         return capturemeasurement(elsewhere, {QStringLiteral("export1.oma"), QStringLiteral("case"), {}},
                                   QStringLiteral("oma"), folder, true) == tcaptureresult::written;
     },
     true},
    {"typed measurement: savemanualmeasurement", "case.oma", "Case.oma", false, true, "JOB=case",
     [](const QString &folder, const QString &) {
         tmeasurementfields fields;
         fields.panto = QStringLiteral("8");
         QString filename;
         return savemanualmeasurement(folder, QStringLiteral("case"), fields, QDateTime::currentDateTime(),
                                      filename) == tmeasurementsave::saved;
     }},
    {"measurement stamp: stampmeasurement", "case.oma", "Case.oma", true, false, "_Uploaded=",
     [](const QString &folder, const QString &) {
         // Stamped as the user chose it.
         tjobstamp chosen;
         chosen.take(folder + QStringLiteral("case.oma"));
         return stampmeasurement(folder + QStringLiteral("case.oma"), chosen, QDateTime::currentDateTime()) ==
                tmeasurementstamp::stamped;
     }},
    // Edit Drill's Apply rewrites the job it shows with the holes of its rows.
    {"drill editor's Apply: tdrilledit::apply through writelines", "case.oma", "Case.oma", true, false,
     "DRILL=",
     [](const QString &folder, const QString &) {
         tdrilledit editor(tdrilledit::tkind::drill);
         editor.filename = folder + QStringLiteral("case.oma");
         return editor.load() && editor.addclick(100, 100, 200, 200) &&
                editor.apply() == tdrilledit::twrite::written;
     }},
    {"bad-trace mark: writebadmark", "case.oma", "Case.oma", true, false, "BAD=retrace",
     [](const QString &folder, const QString &) {
         return writebadmark(folder + QStringLiteral("case.oma"), QStringLiteral("retrace"));
     }},
};

// The kinds of calls that write, empty, move, copy, link or open a file by the system's, the C and C++
// libraries' or Qt's own means, as the symbols of their spellings read: a flag kept in a variable, a
// member called on a temporary object or a template named in full calls the same symbols.
const QList<testsupport::tsymbolkind> &filekinds()
{
    static const QList<testsupport::tsymbolkind> kinds{
        {"rename", R"(^(rename|renameat|renameat2)$|^Q(File|Dir|TemporaryFile)::rename\(|^QFile::moveToTrash\(|)"
                   R"(^std::filesystem::(__cxx11::)?rename\()"},
        {"link", R"(^(link|linkat|symlink|symlinkat)$|^QFile::link\(|)"
                 R"(^std::filesystem::(__cxx11::)?(create_hard_link|create_symlink|create_directory_symlink|copy_symlink)\()"},
        {"truncate", R"(^(f?truncate|f?truncate64|fallocate|fallocate64|posix_fallocate|posix_fallocate64)$|)"
                     R"(^Q(File|FileDevice|SaveFile|TemporaryFile)::resize\(|^std::filesystem::(__cxx11::)?resize_file\()"},
        {"copy", R"(^QFile::copy\(|^std::filesystem::(__cxx11::)?copy(_file)?\(|^(sendfile|sendfile64|copy_file_range)$)"},
        // A stream is judged by its class, which its code names in every build type; its file buffer's
        // open, which an optimised build calls straight from a stream's inlined opening, reads or writes
        // by a mode the symbols do not show (see streamsjudged).
        {"outstream", R"(\bstd::(__cxx11::)?basic_o?fstream<)"},
        {"instream", R"(\bstd::(__cxx11::)?basic_ifstream<)"},
        {"filebuf", R"(\bstd::basic_filebuf<)"},
        {"stdio", R"(^(fopen|fopen64|freopen|freopen64|fdopen|creat|creat64)$)"},
        {"open", R"(^(open|open64|openat|openat64|__open_2|__open64_2|__openat_2|__openat64_2)$)"},
        {"fileopen", R"(^Q(File|FileDevice)::open\()"},
        {"tempfile", R"(^QTemporaryFile::|^(mkstemp|mkstemp64|mkostemp|mkostemp64|mkstemps|mkostemps|tmpfile|tmpfile64)$)"},
        {"savefile", R"(^QSaveFile::)"},
        {"zip", R"(^zipOpen)"},
        // A picture or a document written by Qt under a file's name (into memory is no file).
        {"image",
         R"(^Q(Image|Pixmap|Picture)::save\(QString const&|^QImageWriter::QImageWriter\(QString const&|)"
         R"(^QImageWriter::setFileName\(|^QPdfWriter::QPdfWriter\(QString const&|)"
         R"(^QPrinter::setOutputFileName\(|^QTextDocumentWriter::(QTextDocumentWriter\(QString const&|)"
         R"(setFileName\())"},
        // Qt's settings, which write their file when a value changes.
        {"settings", R"(^QSettings::(setValue|remove|clear)\()"},
        // Another program run (which may move or write any file), a pipe to a shell, a raw system call;
        // and the program's own routines that run one (startingroutines).
        {"process",
         R"(^QProcess::(start|startDetached|startCommand|execute|open|setStandardOutputFile|)"
         R"(setStandardErrorFile)\(|^(popen|system|posix_spawn|posix_spawnp|execl|execle|execlp|)"
         R"(execv|execve|execvp|execvpe|fexecve|fork|vfork|_Fork|clone|clone3)$|)"
         R"(^platform::(runAndWait|startDetached|openWithDesktop|Process::start)\(|)"
         R"(^(shellexecutewithverb|shellrun|shellrunelevated|shellopenfile|shellrunandwait|runandwait|)"
         R"(startprocess)\(|^tmysqljartable::(runclient|runsqlfromcommand|runsqlfromcommand2)\()"},
        {"syscall", R"(^syscall$)"},
    };
    return kinds;
}

// A file buffer is the file of a stream of the same source: that stream's class says whether it reads or
// writes. Only a buffer opened by itself, beside no stream, counts as a writer of its own.
QMap<QString, QMap<QString, QString>> streamsjudged(QMap<QString, QMap<QString, QString>> used)
{
    for (auto source = used.begin(); source != used.end(); ++source)
        if (source.value().contains(QStringLiteral("instream")) || source.value().contains(QStringLiteral("outstream")))
            source.value().remove(QStringLiteral("filebuf"));
    return used;
}

// The kinds of file calls each source of symbols makes, its streams judged.
QMap<QString, QMap<QString, QString>> filekindsused(const QMap<QString, QStringList> &symbols,
                                                    const QList<testsupport::tsymbolkind> &kinds = filekinds())
{
    return streamsjudged(testsupport::kindsused(symbols, kinds));
}

// The kinds of those that write (all but the reads).
const QStringList writingkinds{QStringLiteral("rename"),  QStringLiteral("link"),     QStringLiteral("truncate"),
                               QStringLiteral("copy"),    QStringLiteral("outstream"), QStringLiteral("filebuf"),
                               QStringLiteral("stdio"),   QStringLiteral("open"),     QStringLiteral("tempfile"),
                               QStringLiteral("savefile"), QStringLiteral("zip"),     QStringLiteral("process"),
                               QStringLiteral("syscall"), QStringLiteral("image"),
                               QStringLiteral("settings")};

// Each spelling of the tests' probes is seen as its kind, and a probe that only reads is no writer.
void expectprobekinds(const QList<std::pair<const char *, const char *>> &probes)
{
    const auto used = filekindsused(testsupport::probesymbols());
    for (const auto &[probe, kind] : probes)
        EXPECT_TRUE(used.value(QLatin1String(probe)).contains(QLatin1String(kind)))
            << probe << " is not seen as " << kind << ": "
            << testsupport::probesymbols().value(QLatin1String(probe)).join(QLatin1Char('\n')).toStdString();
}

// The sources whose symbols show a kind of kinds that their row in allowed (source: kinds, blank
// separated) does not name, one line each with the symbol that shows it.
QStringList kindsoutside(const QMap<QString, QMap<QString, QString>> &used, const QStringList &kinds,
                         const QMap<QString, QString> &allowed, const QString &under = {})
{
    QStringList outside;
    for (auto source = used.cbegin(); source != used.cend(); ++source) {
        if (!source.key().startsWith(under))
            continue;
        const QStringList mine = allowed.value(source.key()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (auto kind = source.value().cbegin(); kind != source.value().cend(); ++kind)
            if (kinds.contains(kind.key()) && !mine.contains(kind.key()))
                outside << QStringLiteral("%1: %2 (%3)").arg(source.key(), kind.key(), kind.value());
    }
    return outside;
}

} // namespace

TEST(FileWriters, EachWritesExactlyItsFileAndAFailureChangesNothing)
{
    for (const twriter &writer : writers) {
        for (const tcondition condition :
             {tcondition::twin, tcondition::samename, tcondition::fulldisk, tcondition::readonly}) {
            SCOPED_TRACE(std::string(writer.name) + " meets " + conditionname(condition));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString folder = dir.path() + QStringLiteral("/out/");
            const QString elsewhere = dir.path() + QStringLiteral("/in/");
            QDir().mkpath(folder);
            QDir().mkpath(elsewhere);
            std::unique_ptr<testsupport::smalldisk> disk;
            if (condition == tcondition::fulldisk || condition == tcondition::readonly) {
                disk = std::make_unique<testsupport::smalldisk>(dir.path() + QStringLiteral("/out"), 128);
                ASSERT_TRUE(disk->mounted()) << "cannot mount a small disk: " << disk->error().toStdString();
            }
            const QString target = QLatin1String(writer.target);
            const QString twin = QLatin1String(writer.twin);
            if (condition == tcondition::twin) {
                ASSERT_TRUE(put(folder + twin, twinjob()));
            }
            if (condition != tcondition::twin || writer.actsonjob) {
                ASSERT_TRUE(put(folder + target, oldjob()));
            }
            if (condition == tcondition::fulldisk) {
                ASSERT_TRUE(disk->fill()) << "the small disk could not be filled";
            }
            if (condition == tcondition::readonly) {
                ASSERT_TRUE(disk->makereadonly()) << "the small disk could not be made read-only";
            }
            auto before = filesunder(folder);
            const bool ok = writer.run(folder, elsewhere);
            auto after = filesunder(folder);
            const QString changed = changedfiles(before, after).join(QLatin1Char(' '));
            switch (condition) {
            case tcondition::twin:
                EXPECT_EQ(after.value(twin), twinjob()) << changed.toStdString();
                if (writer.keepssame || writer.refusestwin) {
                    // A writer that refuses a taken name refuses its letter-case twin too.
                    EXPECT_FALSE(ok);
                    EXPECT_EQ(after, before) << changed.toStdString();
                } else {
                    EXPECT_TRUE(ok);
                    EXPECT_TRUE(after.value(target).contains(writer.written)) << changed.toStdString();
                }
                break;
            case tcondition::samename:
                if (writer.keepssame) {
                    EXPECT_FALSE(ok);
                    EXPECT_EQ(after, before) << changed.toStdString();
                } else {
                    EXPECT_TRUE(ok);
                    EXPECT_TRUE(after.value(target).contains(writer.written)) << changed.toStdString();
                }
                break;
            case tcondition::fulldisk:
            case tcondition::readonly:
                EXPECT_FALSE(ok);
                EXPECT_EQ(after, before) << changed.toStdString();
                break;
            }
        }
    }
}

// Every line of the sources that opens a file for writing, or copies one, by its own means: the job
// files, lists, logs and settings the program owns are written through the atomic save of
// fileroutines.cpp (a temporary name, then a rename). A write anywhere else, or a further one in a
// file listed here, fails this test by its file and line, until it goes through that routine or is
// listed with why it may not.
TEST(FileWriters, NoFileIsWrittenOutsideTheSaveRoutineUnlisted)
{
    const struct {
        const char *file;
        int lines;
        const char *kinds; // the kinds of writing calls its symbols show (filekinds)
        const char *why;
    } listed[] = {
        {"foundation/fileroutines.cpp", 12, "rename link",
         "the atomic save itself, and the appending text files (logs)"},
        {"platform/fileopen.cpp", 20, "open rename savefile",
         "the file-open seam every routine opens through, and the save through a temporary of the "
         "program's own name"},
        {"platform/inifile.cpp", 1, "open", "the ini files' lock file (their saves go through fileopen's)"},
        {"tracedata/shapedraw.cpp", 4, "savefile", "pictures: QSaveFile, and images encoded into memory"},
        {"app/editors/digitize.cpp", 1, "", "the digitizer's own log, appended"},
        {"app/services/bugreport.cpp", 3, "savefile",
         "the communications log copied for a report: QSaveFile; the window's picture encoded into memory, "
         "then saved whole through the atomic save"},
        {"app/services/sendlogs.cpp", 2, "savefile", "the serial log copied to send: QSaveFile"},
        {"app/pollcontrol.cpp", 3, "savefile", "the session log kept: QSaveFile; its lines appended"},
        {"app/tracerfm.cpp", 2, "savefile", "the dummy file of the start: QSaveFile"},
        {"app/tracerfm_labs.cpp", 1, "", "the laboratories' day log, appended"},
        {"app/uploadroutes.cpp", 1, "", "a stamped job's time put back: opened to set it, nothing written"},
        // Other programs run: each writes no file of the program's own, and what it makes is read back as a
        // file from outside.
        {"app/tracerfm_upload.cpp", 1, "process",
         "the Nidek converter, run on the job's ASCII copy in the local folder: its output there, an earlier "
         "one removed first, is read back as a file from outside"},
        {"app/services/tracerfm_services.cpp", 2, "process",
         "the remote-support program, a guide or the practice's own installer handed to the desktop's "
         "opener"},
        {"app/services/webordering.cpp", 1, "process",
         "an address handed to the desktop's opener (the browser)"},
        {"foundation/smtpmail.cpp", 1, "process", "the desktop's mail client, composing a mail"},
        {"labconnect/smallclients.h", 1, "", "its process"},
        {"labdata/config/zycommon.h", 2, "", "the download programs' processes, ended with the session"},
        {"orderengine/intake/scaninbox.cpp", 1, "open", "a claim file made new, never over another"},
        {"orderengine/engine/qvlsessionlog.cpp", 2, "", "the order library's session log, appended"},
        {"orderfiles/xml/rhein_orderformat.cpp", 1, "", "an order file for a laboratory's own reader"},
        {"orderfiles/layouts/layoutmanu.cpp", 2, "", "a picture encoded into memory"},
        {"labconnect/qvlftp.cpp", 3, "process",
         "a file fetched from a server into the folder asked for; the FTP log; the laboratory's own "
         "external FTP script, as set up"},
        {"labconnect/versioncheck.cpp", 2, "savefile", "the version stamp: QSaveFile"},
        {"labconnect/newsoftware.cpp", 3, "process",
         "the installer's log, appended; the downloaded installer run, the program closing for it"},
        {"labconnect/smallclients.cpp", 2, "process",
         "the small clients' log, appended; the small client started for the user"},
        {"labdata/jar/mysqlsqlruns.cpp", 4, "process",
         "the database client's options, private to one run; the client run with its output to no file, or "
         "to the file its caller names (no source calls it so: such a caller runs a program, and is listed)"},
        {"labdata/jar/jarsession.cpp", 1, "", "the database session's log, appended"},
        {"labdata/jar/mysqllogs.cpp", 3, "", "the database logs and change logs, appended"},
        {"labdata/tables/qvldataset.cpp", 1, "", "the table log, appended"},
        {"labdata/config/zyemaildata.cpp", 2, "", "the mail log and the server's log, appended"},
        // Sessions of the order library may queue jobs at the same moment: each adds its line to
        // the end, which a rewrite of the whole list would lose.
        {"labdata/config/heldqueue.cpp", 1, "", "the held queue of job numbers, a line appended per job"},
        {"foundation/backups.cpp", 1, "open rename", "a backup made new, never followed through a link"},
        {"foundation/folderentries.cpp", 1, "open",
         "a file whose name is no text, opened by its bytes to read"},
        {"foundation/ui/updlangfm.cpp", 1, "copy", "a language file taken from the program's own"},
        {"foundation/langfiletext.cpp", 2, "savefile", "language files, the windows' and the language editor's: QSaveFile"},
        {"foundation/cipher.cpp", 2, "savefile", "enciphered files: QSaveFile"},
        {"foundation/qvlpost.cpp", 3, "savefile", "a download: QSaveFile; the HTTP log, appended"},
        {"foundation/systemqueries.cpp", 2, "savefile", "QSaveFile"},
        {"tracerlink/serialtransport.cpp", 1, "open", "the serial port, opened to read and write"},
        {"tracerlink/networktransport.cpp", 2, "savefile", "the network device list: QSaveFile"},
        {"tracerlink/usbtransport.cpp", 1, "", "the USB link's log, appended"},
        {"tracerlink/nidekobj.cpp", 2, "", "the Nidek reading logs, appended"},
        {"platform/process.cpp", 22, "process syscall",
         "the one start of other programs (their output to no file), and the wait on one by its process file"},
        {"platform/process.h", 4, "", "its declarations"},
        {"foundation/processes.cpp", 17, "process",
         "the program's shell routines, started through platform's"},
        {"foundation/processes.h", 8, "", "their declarations"},
        // Moves and links only, of files written whole under another name first.
        {"app/jobfamily.cpp", 1, "rename link",
         "a family's members renamed into place; the job a road replaces kept aside by a second link; a"
         " line appended to a move's journal once a new job's files are staged (only whole lines are read)"},
        {"app/tracenaming.cpp", 0, "rename", "writefileexactly: a temporary name renamed over the job"},
        {"foundation/ziparchive.cpp", 0, "zip rename",
         "an archive written whole under a temporary name, then renamed"},
        {"labdata/catalogue/glazingcorrection.cpp", 0, "rename link",
         "the corrections written whole under a temporary name, renamed over the live file kept as copy 1"},
    };
    // Opening for writing, appending, truncating or making new, by Qt under any class's name, by the
    // system or by the C and C++ libraries; a copy by Qt (its static or a file's member) or by the
    // C++ library; the routines that rewrite a text file in place or append to one.
    const QRegularExpression write(QStringLiteral(
        R"(\b(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b|\bQSaveFile\s+\w|)"
        R"(\bO_(WRONLY|RDWR|TRUNC|CREAT|APPEND)\b|\b(fopen|freopen|fdopen|creat)\s*\(|\b(of|f)stream\b|\b(basic_)?filebuf\b|)"
        R"((?<!std)(?<!ranges)(::|\.|->)copy\s*\(|\bcopy_file\s*\(|\bQFile::resize\s*\(|)"
        R"((?<!\w)(opentextfilewrite|opentextfileappend|writelistappend|appendlisttofile)\s*\(|)"
        R"(\bOpentextfile\s*\(|)"
        // A picture saved under a file's name (not into memory), Qt's settings; another program run, by
        // Qt or by the program's own routines that run one.
        R"((\.|->)save\s*\(\s*[^\s)&]|\b(QImageWriter|QSettings|QProcess)\b|\bplatform::Process\b|)"
        R"((?<!\w)(runAndWait|startDetached|openWithDesktop|shellexecutewithverb|shellrun|shellrunelevated|)"
        R"(shellopenfile|shellrunandwait|runandwait|startprocess)\s*\()"));
    // The scan sees each shape of a write, whatever names the flag or the copy.
    for (const char *shape :
         {"f.open(QIODevice::WriteOnly)", "f.open(QFile::WriteOnly | QFile::Truncate)",
          "f.open(QIODeviceBase::ReadWrite)", "f.open(QFileDevice::Append)", "QFile::copy(a, b)",
          "file.copy(target)", "file->copy(target)", "std::filesystem::copy_file(a, b)",
          "::open(p, O_CREAT | O_APPEND)", "std::fstream s(p)", "ok = appendlisttofile(lines, name)",
          "ok = writelistappend(name, lines)", "ok = opentextfileappend(f, name)", "FILE *f = freopen(p, m, s)",
          "std::filebuf buffer;", "picture.save(screenshotfile, \"BMP\")", "QImageWriter writer(name)",
          "QSettings(path, QSettings::IniFormat).setValue(key, value)",
          "QProcess::execute(program, arguments)",
          "platform::runAndWait(program, arguments, {}, &code)", "runandwait(file, params)",
          "auto p = std::make_unique<platform::Process>()"})
        ASSERT_TRUE(write.match(QLatin1String(shape)).hasMatch()) << shape;
    for (const char *shape : {"std::copy(a.begin(), a.end(), out)", "f.open(QIODevice::ReadOnly)",
                              "savelisttofile(lines, name)", "std::ranges::copy(a, out)",
                              "image.save(&buffer, \"PNG\")", "canvas.save()"})
        ASSERT_FALSE(write.match(QLatin1String(shape)).hasMatch()) << shape;
    QMap<QString, QStringList> found;
    const int files = testsupport::scansources(
        {}, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, [&](const testsupport::tsourceline &s) {
            const QString line = s.line.trimmed();
            if (line.startsWith(QLatin1String("//")) || line.startsWith(QLatin1String("#include")))
                return;
            // The declarations and definition of the text routines are theirs.
            if (s.file == QLatin1String("foundation/fileroutines.h"))
                return;
            if (write.match(line).hasMatch())
                found[s.file] << QStringLiteral("%1:%2: %3").arg(s.file).arg(s.number).arg(line);
        });
    ASSERT_GT(files, 300) << "the sources were not found";
    QStringList outside;
    for (auto f = found.cbegin(); f != found.cend(); ++f) {
        int allowed = 0;
        for (const auto &l : listed)
            if (f.key() == QLatin1String(l.file))
                allowed = l.lines;
        if (f.value().size() > allowed)
            outside << f.value();
    }
    EXPECT_TRUE(outside.isEmpty()) << "written outside the save routine:\n"
                                   << outside.join(QLatin1Char('\n')).toStdString();

    // The same judged by kind, whatever the spelling: each source writes, empties, moves, copies or
    // links files by the means its row names, and by no other.
    expectprobekinds({{"stdrename.cpp", "rename"},
                      {"filesystemrename.cpp", "rename"},
                      {"qfilerename.cpp", "rename"},
                      {"temporaryfilerename.cpp", "tempfile"},
                      {"temporaryfilerename.cpp", "rename"},
                      {"basicofstream.cpp", "outstream"},
                      {"fileresize.cpp", "truncate"},
                      {"truncate.cpp", "truncate"},
                      {"fopenwrite.cpp", "stdio"},
                      {"filecopy.cpp", "copy"},
                      {"movetotrash.cpp", "rename"},
                      {"processmove.cpp", "process"},
                      {"renameat2.cpp", "syscall"},
                      {"popenwrite.cpp", "process"},
                      {"ofstreaminlined.cpp", "outstream"},
                      {"filebufwrite.cpp", "filebuf"},
                      {"qimagesave.cpp", "image"},
                      {"qpixmapsave.cpp", "image"},
                      {"qsettingswrite.cpp", "settings"},
                      {"runandwaitmove.cpp", "process"},
                      {"shellrunandwaitmove.cpp", "process"}});
    const auto probes = filekindsused(testsupport::probesymbols());
    for (const char *reader : {"ifstream.cpp", "ifstreaminlined.cpp", "qfileread.cpp", "strtod.cpp",
                               "qsettingsread.cpp", "qimageload.cpp"})
        EXPECT_TRUE(kindsoutside({{QLatin1String(reader), probes.value(QLatin1String(reader))}}, writingkinds, {})
                        .isEmpty())
            << reader << " is no writer";
    QMap<QString, QString> kinds;
    for (const auto &l : listed)
        kinds.insert(QLatin1String(l.file), QLatin1String(l.kinds));
    const auto used = filekindsused(testsupport::programsymbols());
    ASSERT_GT(testsupport::programsymbols().size(), 200) << "the object files were not found";
    const QStringList bykind = kindsoutside(used, writingkinds, kinds);
    EXPECT_TRUE(bykind.isEmpty()) << "files written, emptied, moved, copied or linked by a kind their row does not name:\n"
                                  << bykind.join(QLatin1Char('\n')).toStdString();

    // The program's own routines that run another program count as running one (the process kind), or
    // a call of them would pass for none: every routine the sources that start programs define for
    // others is judged either way here, so that a new one is judged as it comes.
    QRegularExpression starts;
    for (const testsupport::tsymbolkind &k : filekinds())
        if (qstrcmp(k.kind, "process") == 0)
            starts.setPattern(QLatin1String(k.symbol));
    const QRegularExpression startsnone(QStringLiteral(
        R"(^platform::(processIdentity|setDesktopOpener|runningProcessNames|)"
        R"(Process::(waitForEnd|collect|running|terminate|~Process))\(|)"
        R"(^(endprocess|processidtext|getprocesslist|processrunning|killprocessbyname|clearshellwaitquit|)"
        R"(requestshellwaitquit|shellwaitquitrequested|isaddress)\()"));
    QStringList unjudged;
    for (const char *source : {"platform/process.cpp", "foundation/processes.cpp"}) {
        const QStringList defined = testsupport::programdefinitions(QLatin1String(source));
        EXPECT_GT(defined.size(), 5) << "the routines of " << source << " were not read";
        for (const QString &routine : defined)
            if (!starts.match(routine).hasMatch() && !startsnone.match(routine).hasMatch())
                unjudged << QStringLiteral("%1: %2").arg(QLatin1String(source), routine);
    }
    EXPECT_TRUE(unjudged.isEmpty()) << "a routine that may run another program, judged neither way:\n"
                                    << unjudged.join(QLatin1Char('\n')).toStdString();
}

// Every line of the program's sources that writes, copies or moves a job file (or any file by the
// routines a job could be written with), and every line that takes a job's upload stamp away, by file.
// A stamp says that these bytes went under this name: each writer is listed with what it does with the
// stamp. A further writer, or a writer whose call of dropstaleuploadstamp went, fails this test by its
// file until it is listed with its decision.
TEST(JobWriters, EveryWriterOfAJobDecidesItsUploadStamp)
{
    const struct {
        const char *file;
        int writes; // lines that write, copy or move
        int drops;  // lines that call dropstaleuploadstamp
        const char *why;
    } listed[] = {
        {"editors/digitize.cpp", 2, 0,
         "a job made of the clicks' own records: it never held a stamp; the digitizer's log"},
        {"editors/digitizefm.cpp", 1, 0, "the digitizer's report, a text of its own"},
        {"editors/drilledit.cpp", 1, 1, "holes written anew: the stamp goes when the records change"},
        {"editors/shapeedit.cpp", 1, 1, "the editor's copy, a job of its own, through writejobfamily"},
        {"editors/shpeditfm.cpp", 1, 0, "the drill editors' scratch job in the local folder, never listed"},
        {"jobfamily.cpp", 15, 2,
         "the family's routines: a copy, a job written anew and a rename go stampless; the job a road"
         " replaces is kept aside as it was until the new family has its names; the small file that"
         " keeps a move under way, and its line added once a new job's files are staged (no job); a"
         " staged new job put in place at a start as it was staged; a move's file set aside (no job)"},
        {"jobfamily.h", 3, 0, "their declarations"},
        {"labsenders.cpp", 2, 0, "the copies sent to a laboratory, in a temporary folder"},
        {"pages/controlshapes.cpp", 1, 0, "control shapes copied to the shared folder"},
        {"pages/importexport.cpp", 2, 1,
         "Import through writejobfamily; Export writes the job without its stamp"},
        {"pages/measurements.cpp", 2, 0, "measurement files (their stamp goes through the stamp writer)"},
        {"pages/singlejob.cpp", 1, 0, "EXTERNAL= through writejobfamily"},
        {"pages/tracerfm_pages.cpp", 2, 0, "control shapes"},
        {"tracearchive.cpp", 1, 0, "Archive: the job that went, moved as it was, keeps its stamp"},
        {"tracecheck.cpp", 1, 0, "the BAD mark, a note of the shape check: the shape sent is unchanged"},
        {"tracelistcache.cpp", 1, 1, "the listing's default DBL"},
        {"tracenaming.cpp", 6, 0,
         "writefileexactly itself (a temporary name renamed), and a job written under a new name (taken "
         "stampless)"},
        {"tracenaming.h", 2, 0, "their declarations"},
        {"tracerfm_capture.cpp", 5, 1,
         "a traced job taken stampless (a single job's DBL of 0 filled in that write), the DBL asked for, "
         "error.txt, the merge folder's job"},
        {"tracerfm_tracelist.cpp", 4, 2,
         "Set Reference (a rename), Save as Ascii, Set DBL, Copy Highlighted (copyjobfamily)"},
        {"tracerfm_upload.cpp", 5, 0,
         "copy mode through copyjobfamily; the ASCII, Nidek and corrected copies "
         "sent"},
        {"tracesummary.cpp", 1, 0, "the last trace's summary text"},
        {"pollcontrol.cpp", 3, 0, "the session log, appended and kept"},
        {"services/bugreport.cpp", 4, 0,
         "the communications log copied for a report; the window's picture, encoded into memory and saved "
         "whole"},
        {"services/sendlogs.cpp", 2, 0, "the serial log copied to send"},
        {"tracerfm.cpp", 2, 0, "the dummy file of the start"},
        {"tracerfm_labs.cpp", 1, 0, "the laboratories' day log"},
        {"uploadroutes.cpp", 3, 3,
         "the LAN copy to a laboratory; the stamp routine itself and the stamp writer (the job, then its time)"},
        {"uploadroutes.h", 0, 2, "the stamp routine's declarations"},
    };
    // The routines that write, append, save, copy, move or rename a file, as the file, job, naming and
    // job-file units declare them (so that a new one is counted as it comes); Qt's and the system's
    // own copies, renames and links; and a file opened to write by any class's flag.
    QStringList routines;
    const QRegularExpression declared(QStringLiteral(
        R"(^\s*[\w:<>&*, ]+?\b((?:write|save|append|copy|move|rename)\w*|opentextfile(?:write|append)|)"
        R"(Opentextfile)\s*\()"));
    const QStringList units{QStringLiteral("foundation/fileroutines.h"), QStringLiteral("app/jobfamily.h"),
                            QStringLiteral("app/tracenaming.h"), QStringLiteral("tracedata/omafile.h")};
    QSet<QString> read;
    testsupport::scansources({}, {QStringLiteral("*.h")}, [&](const testsupport::tsourceline &s) {
        if (!units.contains(s.file))
            return;
        read.insert(s.file);
        const QRegularExpressionMatch m = declared.match(s.line);
        // A text file's own line writes follow its open, which is what is counted.
        if (m.hasMatch() && m.captured(1) != QLatin1String("write") && m.captured(1) != QLatin1String("writeln"))
            routines << m.captured(1);
    });
    ASSERT_EQ(read.size(), units.size()) << "the writers' headers were not found";
    routines.removeDuplicates();
    for (const char *routine : {"writeomafile", "writefileexactly", "writejobfamily", "copyjobfamily",
                                "movejobfamily", "copyfilereplacing", "writebytestofile", "movefilebycopy",
                                "copyfileblocks", "savetextasbytes", "savelisttofile", "appendlisttofile",
                                "writelistappend", "opentextfilewrite", "opentextfileappend", "renamediskfile"})
        ASSERT_TRUE(routines.contains(QLatin1String(routine))) << "not found among the writers: " << routine;
    const QRegularExpression writes(QStringLiteral(R"(\b(%1)\s*\(|(?<!std)(?<!ranges)(::|\.|->)(copy|rename|link)\s*\(|)"
                                                   R"(\b(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b|\bQSaveFile\s+\w)")
                                        .arg(routines.join(QLatin1Char('|'))));
    for (const char *shape : {"savetextasbytes(text, path)", "file.copy(target)", "QFile::rename(a, b)",
                              "f.open(QIODeviceBase::WriteOnly)", "ok = appendlisttofile(lines, path)"})
        ASSERT_TRUE(writes.match(QLatin1String(shape)).hasMatch()) << shape;
    ASSERT_FALSE(writes.match(QStringLiteral("std::copy(a.begin(), a.end(), out)")).hasMatch());
    const QRegularExpression drops(QStringLiteral(R"(\bdropstaleuploadstamp\s*\()"));
    QMap<QString, QPair<int, int>> found;
    testsupport::scansources(QStringLiteral("app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                             [&](const testsupport::tsourceline &s) {
        const QString line = s.line.trimmed();
        if (line.startsWith(QLatin1String("//")))
            return;
        if (writes.match(line).hasMatch())
            ++found[s.file].first;
        if (drops.match(line).hasMatch())
            ++found[s.file].second;
    });
    ASSERT_TRUE(found.contains(QStringLiteral("jobfamily.cpp"))) << "the sources were not found";
    QStringList differ;
    QMap<QString, QPair<int, int>> want;
    for (const auto &l : listed)
        want.insert(QLatin1String(l.file), {l.writes, l.drops});
    for (auto f = found.cbegin(); f != found.cend(); ++f)
        if (want.value(f.key(), {0, 0}) != f.value())
            differ << QStringLiteral("%1: %2 writing lines, %3 stamp drops; listed %4, %5")
                          .arg(f.key())
                          .arg(f.value().first)
                          .arg(f.value().second)
                          .arg(want.value(f.key()).first)
                          .arg(want.value(f.key()).second);
    for (auto l = want.cbegin(); l != want.cend(); ++l)
        if (!found.contains(l.key()))
            differ << QStringLiteral("%1: listed, writes nothing now").arg(l.key());
    // By kind, whatever the spelling: a source of the program whose object calls one of those routines,
    // or writes, empties, moves, copies or links a file by the system's, the libraries' or Qt's own means,
    // is a writer.
    QList<testsupport::tsymbolkind> kinds = filekinds();
    const QByteArray routine = ("^(\\w+::)*(" + routines.join(QLatin1Char('|')) + ")\\(").toLatin1();
    kinds.append(testsupport::tsymbolkind{"writer", routine.constData()});
    const auto used = filekindsused(testsupport::programsymbols(), kinds);
    ASSERT_GT(testsupport::programsymbols().size(), 200) << "the object files were not found";
    // Sources that write no job and run other programs that write none (each listed in
    // NoFileIsWrittenOutsideTheSaveRoutineUnlisted with the programs it runs).
    const QStringList runsonly{QStringLiteral("services/tracerfm_services.cpp"),
                               QStringLiteral("services/webordering.cpp")};
    for (auto source = used.cbegin(); source != used.cend(); ++source) {
        if (!source.key().startsWith(QLatin1String("app/")))
            continue;
        for (auto kind = source.value().cbegin(); kind != source.value().cend(); ++kind)
            if ((writingkinds.contains(kind.key()) || kind.key() == QLatin1String("writer")) &&
                want.value(source.key().mid(4)).first == 0 &&
                !(kind.key() == QLatin1String("process") && runsonly.contains(source.key().mid(4)))) {
                differ << QStringLiteral("%1: writes (%2: %3), not listed").arg(source.key().mid(4), kind.key(), kind.value());
                break;
            }
    }
    EXPECT_TRUE(differ.isEmpty())
        << "a writer of a job that does not say what it does with the upload stamp:\n"
        << differ.join(QLatin1Char('\n')).toStdString();
}

namespace
{

class EditorWriteFailures : public ::testing::Test, public windowfixture::windowfolders
{
};

// Every box answered Yes (a closing window drops what it could not write), its text kept.
class answeryes : public dialogprovider
{
public:
    QStringList messages;
    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        return mryes;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }

private:
    dialogprovideroverride m_install{this};
};

// A two-eye rimless job with one hole.
QStringList rimlessjob()
{
    tradiilist r = editorjobs::eggshape(5000, 3000);
    tradiilist l = editorjobs::eggshape(5000, 3000);
    return editorjobs::jobrecords(&r, &l,
                                  {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;10.00;3.00;1.40")});
}

} // namespace

// Every editor window whose write meets a full disk says so with the reason, and leaves every file of
// the folder as it was: the DRILL editor's click and the DRILLE editor's Apply Changes (the job), the
// drill editors' Save/Copy (the copied holes), the digitizer's OK (the new job) and the shape
// editor's way to the drill editors (the scratch job they are given).
TEST_F(EditorWriteFailures, AWriteThatFailsIsSaidWithItsReason)
{
    ASSERT_TRUE(foldersvalid());
    const QString jobs = root + QStringLiteral("jobs/");
    const struct {
        const char *name;
        bool local; // the window writes into the program's documents folder, not the job's
        std::function<void(const QString &job)> road;
    } rows[] = {
        {"DRILL editor: a click in the lens", false,
         [](const QString &job) {
             TDrilleditfm w;
             w.filenamelab->setText(job);
             w.show();
             QTest::mouseClick(w.Image1, Qt::LeftButton, {},
                               QPoint(w.Image1->width() / 2, w.Image1->height() / 2));
             w.close();
         }},
        {"DRILLE editor: Apply Changes", false,
         [](const QString &job) {
             TDrillEEditFm w;
             w.filenamelab->setText(job);
             w.show();
             w.rowcontrols[0].fields[1]->setText(QStringLiteral("4.00"));
             w.ApplybtnClick();
             w.close();
         }},
        {"DRILL editor: Save/Copy", true,
         [](const QString &job) {
             TDrilleditfm w;
             w.filenamelab->setText(job);
             w.show();
             w.rowcontrols[0].slot->setChecked(true);
             w.SavelabClick();
             w.close();
         }},
        {"digitizer: OK", false,
         [](const QString &job) {
             TDigitizeufm w;
             w.omaoutputname = QFileInfo(job).path() + QLatin1Char('/');
             w.show();
             w.digi.scalinga = w.digi.scalingb = 0.05;
             QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(400, 300));
             for (int i = 0; i < 36; ++i) {
                 const double a = i * 10 * 3.14159265 / 180;
                 QTest::mouseClick(w.Drawarea, Qt::LeftButton, {},
                                   QPoint(400 + int(130 * std::cos(a)), 300 - int(75 * std::sin(a))));
             }
             w.Markbtn->click();
             QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(530, 300));
             w.Markbtn->click();
             w.Jobed->setText(QStringLiteral("D1"));
             w.DBLed->setText(QStringLiteral("18"));
             ASSERT_TRUE(w.OKbtn->isEnabled());
             w.OKbtn->click();
             w.close();
         }},
        {"shape editor: Drill", true,
         [](const QString &job) {
             TShpEditfm w;
             w.rundrilleditor = [](const QString &, const QString &) { return true; };
             w.filenamelab->setText(job);
             w.Referencelab->setText(QStringLiteral("J1"));
             w.show();
             w.Drillbtn->click();
             w.close();
         }},
    };
    const QString reason = platform::winErrorText(platform::ErrorDiskFull);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(jobs).removeRecursively();
        QDir(local).removeRecursively();
        const QString full = row.local ? local : jobs;
        testsupport::smalldisk disk(QDir::cleanPath(full), 128);
        ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
        QDir().mkpath(jobs);
        const QString job = jobs + QStringLiteral("J1.oma");
        ASSERT_TRUE(editorjobs::writerecords(job, rimlessjob()));
        ASSERT_TRUE(disk.fill()) << "the small disk could not be filled";
        // The windows' own layout file, saved as each window closes, is not what the roads write.
        auto files = [&full] {
            auto found = testsupport::filesunder(full);
            for (const QString &name : found.keys()) {
                if (name.endsWith(QStringLiteral("defaults.ini")))
                    found.remove(name);
            }
            return found;
        };
        const auto before = files();
        answeryes boxes;
        ASSERT_NO_FATAL_FAILURE(row.road(job));
        EXPECT_EQ(boxes.messages.filter(QStringLiteral("Could not write ")).filter(reason).size(), 1)
            << boxes.messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(testsupport::changedfiles(before, files()).isEmpty())
            << testsupport::changedfiles(before, files()).join(QLatin1Char(' ')).toStdString();
    }
}

// Files saved whole through a temporary name (the settings and laboratory files, the last trace's
// pictures, a language file) on a disk that fills up while the new bytes go out: the save fails and
// says so, and the file it would have replaced keeps every byte. A save whose last bytes still wait in
// memory when it is committed must not put a short or empty file in the old one's place.
TEST(SavedFiles, AFullDiskLeavesTheOldFileWholeAndTheSaveFails)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString elsewhere = temp.path() + QStringLiteral("/elsewhere/");
    QDir().mkpath(elsewhere);
    // A traced job beside the small disk, for the pictures of the last trace.
    const QString job = elsewhere + QStringLiteral("T1.oma");
    ASSERT_TRUE(
        capturejobs::writejob(job, capturejobs::jobrecords(QStringLiteral("T1"), QStringLiteral("18.00"))));
    const QByteArray oldini = "[Lab]\r\nName=North Lab\r\n[Data]\r\nUserAccountnumber=4321\r\n";
    const struct {
        const char *name;
        QStringList files;                         // what the folder holds before
        std::function<bool(const QString &)> save; // true: said saved
    } rows[] = {
        {"a laboratory's settings file",
         {QStringLiteral("northlabupload.ini")},
         [&](const QString &folder) {
             platform::IniFile ini(folder + QStringLiteral("northlabupload.ini"));
             return ini.writeString(QStringLiteral("Data"), QStringLiteral("Hosttracefolder"),
                                    QStringLiteral("/srv/lab/traces"));
         }},
        {"the last trace's pictures and summaries",
         {lasttracerightname, lasttraceleftname},
         [&](const QString &folder) {
             return writelasttrace(job, folder, 200, QString()).failures.isEmpty();
         }},
        {"a language file",
         {QStringLiteral("de_orbilex.lang")},
         [&](const QString &folder) {
             tlangeditor editor;
             if (!editor.load(folder + QStringLiteral("de_orbilex.lang")))
                 return true;
             editor.lines << QStringLiteral("TTracerfm_Startbtn_Caption=Start");
             return editor.save();
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = temp.path() + QStringLiteral("/disk/");
        testsupport::smalldisk disk(QDir::cleanPath(folder), 64);
        ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
        for (const QString &name : row.files) {
            QFile file(folder + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name.endsWith(QStringLiteral(".jpg")) ? QByteArray(300, 'j') : oldini);
        }
        ASSERT_TRUE(disk.fill()) << "the small disk could not be filled";
        const auto before = filesunder(folder);
        EXPECT_FALSE(row.save(folder)) << "a save that did not reach the disk is said saved";
        const auto after = filesunder(folder);
        EXPECT_TRUE(after == before) << "changed: "
                                     << changedfiles(before, after).join(QLatin1Char(' ')).toStdString();
    }
}

// A QSaveFile renames its temporary file over the old one even when the last bytes, still buffered,
// could not be written: every save through one is committed by platform::commitSaveFile, which writes
// them out first and cancels the save when they do not go.
TEST(SavedFiles, EveryTemporaryNameIsCommittedThroughTheRoutineThatChecksItsBytes)
{
    const QRegularExpression commit(QStringLiteral(R"((\.|->)commit\s*\(\s*\))"));
    QStringList around;
    QSet<QString> savefiles;
    testsupport::scansources({}, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, [&](const testsupport::tsourceline &s) {
        if (!s.text.contains(QLatin1String("QSaveFile")))
            return;
        savefiles.insert(s.file);
        if (s.file == QLatin1String("platform/fileopen.cpp"))
            return;
        if (!s.line.trimmed().startsWith(QLatin1String("//")) && commit.match(s.line).hasMatch())
            around << QStringLiteral("%1:%2: %3").arg(s.file).arg(s.number).arg(s.line.trimmed());
    });
    ASSERT_GT(savefiles.size(), 5) << "the sources were not found";
    EXPECT_TRUE(around.isEmpty()) << "committed around platform::commitSaveFile:\n"
                                  << around.join(QLatin1Char('\n')).toStdString();
}

// The pages that take files from outside folders (Import, the single-job caller's folder, a measuring
// device's folder) read every such file through platform::openReadable (the file routines' readers),
// which never waits on a pipe or a device put under a file's name: none opens a file for reading itself.
TEST(OutsideFileSources, EveryReadOfAFileFromOutsideGoesThroughTheReadableOpen)
{
    const QRegularExpression ownopen(QStringLiteral(
        R"(\b(QIODevice|QIODeviceBase|QFile|QFileDevice)::ReadOnly\b|\bO_RDONLY\b|\bO_RDWR\b|\bopenFile\s*\()"));
    QStringList around;
    const int sources = testsupport::scansources(
        QStringLiteral("app/pages"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
        [&](const testsupport::tsourceline &s) {
            if (!s.line.trimmed().startsWith(QLatin1String("//")) && ownopen.match(s.line).hasMatch())
                around << QStringLiteral("%1:%2: %3").arg(s.file).arg(s.number).arg(s.line.trimmed());
        });
    ASSERT_GT(sources, 5) << "the sources were not found";
    EXPECT_TRUE(around.isEmpty()) << "files opened for reading around platform::openReadable:\n"
                                  << around.join(QLatin1Char('\n')).toStdString();
    // The same judged by kind, whatever the spelling: no page opens a file by the system's, the C and
    // C++ libraries' or Qt's own means.
    expectprobekinds({{"ifstream.cpp", "instream"},
                      {"ifstreaminlined.cpp", "instream"},
                      {"qfileread.cpp", "fileopen"},
                      {"fopenwrite.cpp", "stdio"},
                      {"filebufwrite.cpp", "filebuf"}});
    const QStringList opens{QStringLiteral("instream"), QStringLiteral("outstream"), QStringLiteral("filebuf"),
                            QStringLiteral("stdio"),    QStringLiteral("open"),      QStringLiteral("fileopen")};
    const auto used = filekindsused(testsupport::programsymbols());
    ASSERT_GT(testsupport::programsymbols().size(), 200) << "the object files were not found";
    const QStringList bykind = kindsoutside(used, opens, {}, QStringLiteral("app/pages/"));
    EXPECT_TRUE(bykind.isEmpty()) << "files opened by a page around platform::openReadable:\n"
                                  << bykind.join(QLatin1Char('\n')).toStdString();
}
