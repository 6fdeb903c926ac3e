// The order demonstration run as the program it is, on its sample folder: every file it writes, and an
// order file in UTF-8 (the way an editor writes one) whose names reach the order files as their
// Windows-1252 bytes.

#include "foundation/fileroutines.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QString sample(const QString &name)
{
    return QStringLiteral(ORBILEX_ORDERDEMO_SAMPLE "/") + name;
}

struct tdemorun {
    int code = -1;
    QString output;
    QString errors;
};

tdemorun rundemo(const QString &orderfile, const QString &outfolder)
{
    QProcess demo;
    demo.start(QStringLiteral(ORBILEX_ORDERDEMO), {orderfile, sample(QStringLiteral("products")), outfolder});
    tdemorun run;
    if (!demo.waitForFinished(300000)) {
        ADD_FAILURE() << "orderdemo did not finish: " << demo.errorString().toStdString();
        demo.kill();
        demo.waitForFinished();
        return run;
    }
    run.code = demo.exitStatus() == QProcess::NormalExit ? demo.exitCode() : -1;
    run.output = QString::fromUtf8(demo.readAllStandardOutput());
    run.errors = QString::fromUtf8(demo.readAllStandardError());
    return run;
}

// The sample order with another reference.
QByteArray samplewithreference(const QByteArray &reference)
{
    QByteArray bytes = readfilebytes(sample(QStringLiteral("order.txt")));
    EXPECT_TRUE(bytes.contains("\r\nRefer=DEMO-1\r\n"));
    bytes.replace("\r\nRefer=DEMO-1\r\n", "\r\nRefer=" + reference + "\r\n");
    return bytes;
}

// The only file of a folder with that ending.
QString onlyfile(const QString &folder, const QString &pattern)
{
    const QStringList names = QDir(folder).entryList({pattern}, QDir::Files);
    EXPECT_EQ(names.size(), 1) << pattern.toStdString() << " in " << folder.toStdString();
    return names.isEmpty() ? QString() : folder + QLatin1Char('/') + names.first();
}

TEST(OrderDemo, WritesEveryOrderFileFromAUtf8Order)
{
    const QByteArray name("M\xc3\xbcller-1");
    const struct {
        const char *what;
        QByteArray mark;
    } cases[] = {{"without a byte-order mark", ""}, {"with a byte-order mark", "\xEF\xBB\xBF"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString order = dir.filePath(QStringLiteral("order.txt"));
        ASSERT_TRUE(writebytestofile(c.mark + samplewithreference(name), order));
        const QString out = dir.filePath(QStringLiteral("out"));
        const tdemorun run = rundemo(order, out);
        ASSERT_EQ(run.code, 0) << run.output.toStdString() << run.errors.toStdString();
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(", reference M\xc3\xbcller-1,")))
            << run.output.toStdString();

        // The job data list, the VCA records, the EDI file and the RxPO file.
        for (const QString &file : {QStringLiteral("jobdata.txt"), QStringLiteral("order.iso")})
            EXPECT_FALSE(readfilebytes(out + QLatin1Char('/') + file).isEmpty()) << file.toStdString();
        // The sample's fitting point, 22 mm above the lower rim of a 36 mm box, is 4 mm above the box
        // centre in every record that places it.
        const QByteArray iso = readfilebytes(out + QStringLiteral("/order.iso"));
        for (const char *record : {"OCHT=22.0;22.0\r\n", "SEGHT=22.0;22.0\r\n", "FBOCUP=4.00;4.00\r\n",
                                   "FBSGUP=4.00;4.00\r\n", "FCOCUP=4.00;4.00\r\n", "FCSGUP=4.00;4.00\r\n"})
            EXPECT_TRUE(iso.contains(record)) << record << iso.toStdString();
        const QByteArray xfr = readfilebytes(onlyfile(out + QStringLiteral("/edi"), QStringLiteral("*.xfr")));
        EXPECT_TRUE(xfr.contains("M\xfcller-1")) << xfr.toStdString();
        EXPECT_FALSE(xfr.contains("\xc3")) << "no UTF-8 byte reaches the XFR";
        EXPECT_FALSE(
            readfilebytes(onlyfile(out + QStringLiteral("/xml"), QStringLiteral("*_tell.xml"))).isEmpty());

        // The partner laboratories' lines: one a line for each eye, or one for both, ended CR LF.
        const struct {
            const char *file, *partner;
            int lines;
        } partners[] = {{"general.csv", "general", 2},
                        {"anglo.csv", "Anglo", 2},
                        {"conant.csv", "Conant", 1},
                        {"conant2.csv", "Conant version 2", 1},
                        {"universe.csv", "Universe", 1},
                        {"wanxin.csv", "Wanxin", 1},
                        {"vue.csv", "Vue", 1}};
        for (const auto &p : partners) {
            SCOPED_TRACE(p.file);
            const QString path = out + QLatin1Char('/') + QLatin1String(p.file);
            const QByteArray bytes = readfilebytes(path);
            EXPECT_EQ(bytes.count("\r\n"), p.lines) << bytes.toStdString();
            EXPECT_TRUE(bytes.endsWith("\r\n"));
            EXPECT_FALSE(bytes.contains("\xc3")) << bytes.toStdString();
            EXPECT_TRUE(run.output.contains(QLatin1String(p.partner) + QStringLiteral(" order lines: ") +
                                            QString::number(p.lines) + QStringLiteral(" -> ") + path))
                << run.output.toStdString();
        }
    }
}

// A character Windows-1252 lacks becomes "?" in every order file, as in a scanned order list; one it
// has keeps its byte.
TEST(OrderDemo, ACharacterTheCodePageLacksBecomesAQuestionMark)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString order = dir.filePath(QStringLiteral("order.txt"));
    ASSERT_TRUE(writebytestofile(samplewithreference("\xc5\x81\xc3\xb3"
                                                     "d\xc5\xba-1"),
                                 order)); // "Łódź-1"
    const QString out = dir.filePath(QStringLiteral("out"));
    const tdemorun run = rundemo(order, out);
    ASSERT_EQ(run.code, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(QString::fromUtf8(", reference ?\xc3\xb3"
                                                      "d?-1,")))
        << run.output.toStdString();
    const QByteArray xfr = readfilebytes(onlyfile(out + QStringLiteral("/edi"), QStringLiteral("*.xfr")));
    EXPECT_TRUE(xfr.contains("?\xf3"
                             "d?-1"))
        << xfr.toStdString();
}

TEST(OrderDemo, RefusesAnOrderFileThatIsNotUtf8)
{
    // A refused order leaves nothing behind: no output folder, no copy of the products.
    const struct {
        const char *what;
        QByteArray bytes;
        bool write; // false: no order file at all
        const char *said;
    } cases[] = {
        {"not UTF-8", samplewithreference("M\xfcller-1"), true, "not UTF-8"},
        {"empty", "", true, "is empty"},
        {"missing", "", false, "cannot read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString order = dir.filePath(QStringLiteral("order.txt"));
        if (c.write) {
            ASSERT_TRUE(writebytestofile(c.bytes, order));
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        const tdemorun run = rundemo(order, out);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.said))) << run.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << "left: "
                                             << QDir(out)
                                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                                                    .join(QLatin1Char(' '))
                                                    .toStdString();
    }
}

} // namespace
