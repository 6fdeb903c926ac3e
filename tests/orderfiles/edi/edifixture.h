/*
 * Gives the EDI tests a complete order engine to write files from. Constructing the fixture builds
 * the engine on a temporary folder, makes it the global one and fills the session data; a test
 * then calls one of the order methods, which clears the input record and fills it again, and hands
 * the order to the maker under test. The order methods change the engine in place, so the last one
 * called decides what the next file holds. A snapshot of the order, taken before and after a call,
 * shows whether a writer changed it.
 */
#pragma once
// An order engine in a folder of its own, made the program-wide one, with a fixed clock, a laboratory
// and a practice, and the orders of the golden files (tests/data/orderfiles/make_xfr_golden.py).

#include "common/testsupport.h"
#include "foundation/fileroutines.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace edifixture
{

// A file that cannot be opened gives an empty array, just as an empty file does, so a test
// comparing two files must first know that one of them is not empty.
inline QByteArray readbytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray golden(const QString &name)
{
    return readbytes(testsupport::dataPath(QStringLiteral("orderfiles/") + name));
}

// The order of the members matters: they are destroyed in reverse, so the engine goes before the
// clock and the temporary folder it was built on.
struct enginefixture {
    QTemporaryDir dir;
    // The expected names are built from this moment: 09101112 is the day and the time,
    // 260309101112 the whole date and time.
    platform::FakeClock clock{QDateTime(QDate(2026, 3, 9), QTime(10, 11, 12))};
    platform::ClockOverride clockoverride{clock};
    std::unique_ptr<tQVLDatadefn> engine;
    // Ends in a slash, so tests append a file name directly.
    QString edifolder;

    enginefixture()
    {
        // The temporary folder starts empty; this subfolder must exist before the engine is given
        // its path.
        QDir().mkpath(dir.filePath(QStringLiteral("files")));
        edifolder = dir.filePath(QStringLiteral("edi")) + QLatin1Char('/');
        QDir().mkpath(edifolder);
        engine = std::make_unique<tQVLDatadefn>(dir.filePath(QStringLiteral("files")));
        setglobalorderengine(engine.get());
        usersessiondefn &us = *engine->Usersessiondata;
        us.Labname = QStringLiteral("Test Lab");
        us.Labtele = QStringLiteral("01234 567890");
        us.UserName = QStringLiteral("Practice One");
        us.UserAddress1 = QStringLiteral("1 High St");
        us.UserAddress2 = QStringLiteral("Town");
        us.UserAddress3 = QStringLiteral("County");
        us.UserAddress4 = QStringLiteral("AB1 2CD");
        us.UserTelephone = QStringLiteral("0111");
        us.LabEDIFolder = edifolder;
        // Format 1 gives the extension .xfr; a test that needs another format sets it after
        // construction.
        us.LabEDIFileFormat = 1;
    }
    // Runs before the members are destroyed, so the global pointer is cleared while the engine
    // still exists.
    ~enginefixture() { setglobalorderengine(nullptr); }
    // A reference to the engine's own record: a change made through it counts for the next file.
    tInputdefn &inp() { return engine->inp; }

    // Single vision, both eyes, order type 0, no shape.
    void svorder()
    {
        engine->clearinputrec();
        tInputdefn &o = inp();
        o.cusno = QStringLiteral("A100");
        o.jobreference = QStringLiteral("JOB/7");
        o.ordertypecode = QStringLiteral("0");
        o.shapesource = QStringLiteral("0");
        // Each conditional picks the field itself, not its value, so the assignment goes to the
        // right eye first and then to the left. The index is in thousandths: 1500 for a 1.50 lens.
        for (const bool right : {true, false}) {
            (right ? o.rlenscode : o.llenscode) = QStringLiteral("SV1");
            (right ? o.rlensdescrip : o.llensdescrip) = QStringLiteral("SV 1.50 HC");
            (right ? o.rcoatcode : o.lcoatcode) = QStringLiteral("HC");
            (right ? o.rcoatdescrip : o.lcoatdescrip) = QStringLiteral("Hard coat");
            (right ? o.rlensmat : o.llensmat) = QLatin1Char('O');
            (right ? o.rlensform : o.llensform) = 1;
            (right ? o.rrefindex : o.lrefindex) = 1500;
            (right ? o.rphysicaldia : o.lphysicaldia) = QStringLiteral("65");
        }
        // The eyes differ in every power, axis, distance and height, so a writer that mixes them
        // up makes a different file.
        o.rsph = QStringLiteral("-2.00"), o.rcyl = QStringLiteral("-0.50"), o.raxis = QStringLiteral("90");
        o.lsph = QStringLiteral("-1.50"), o.lcyl = QStringLiteral("-0.75"), o.laxis = QStringLiteral("85");
        o.rpd = QStringLiteral("32"), o.lpd = QStringLiteral("31.5");
        o.rht = QStringLiteral("22"), o.lht = QStringLiteral("21");
    }

    // Progressive for remote edging (order type 11) to a traced circle of radius 25 mm.
    void progorder()
    {
        engine->clearinputrec();
        tInputdefn &o = inp();
        o.cusno = QStringLiteral("A100");
        o.jobreference = QStringLiteral("JOB/7");
        o.ordertypecode = QStringLiteral("11");
        o.shapesource = QStringLiteral("2");
        o.specins = QStringLiteral("Handle with care");
        o.framea = QStringLiteral("50");
        o.frameb = QStringLiteral("40");
        o.framedbl = QStringLiteral("18");
        o.frametype = QStringLiteral("Metal");
        o.bevelcode = QStringLiteral("T");
        for (const bool right : {true, false}) {
            (right ? o.rlenscode : o.llenscode) = QStringLiteral("PAL1");
            (right ? o.rlensdescrip : o.llensdescrip) = QStringLiteral("Progressive 1.6");
            (right ? o.rlensmat : o.llensmat) = QLatin1Char('M');
            (right ? o.rlensform : o.llensform) = 4;
            (right ? o.rrefindex : o.lrefindex) = 1600;
            (right ? o.rphysicaldia : o.lphysicaldia) = QStringLiteral("70");
            (right ? o.radd : o.ladd) = QStringLiteral("2.00");
            (right ? o.rht : o.lht) = QStringLiteral("4");
            (right ? o.rhtdircode : o.lhtdircode) = 1;
        }
        // One power carries a plus sign and the other none, so both spellings reach the writers.
        o.rsph = QStringLiteral("+1.00"), o.lsph = QStringLiteral("0.75");
        o.rpd = QStringLiteral("32"), o.lpd = QStringLiteral("31");
        engine->inpshapelist->clear();
        // The step is 2.8125 degrees, so the angles run from 0 to 357.1875 and the start is not
        // repeated at 360. Radii are in hundredths of a millimetre: 2500 is 25 mm.
        for (int i = 0; i < 128; ++i)
            engine->inpshapelist->addradiilist(i * 360.0 / 128, 2500);
        engine->omafile->omastr = QStringLiteral("JOB=J7\r\nLTYPE=ABC\r\nDBL=18\r\n");
    }

    // Library frame (order type 21, shape source 3), left eye only, with prism, tint and polish.
    void libframeorder()
    {
        engine->clearinputrec();
        tInputdefn &o = inp();
        o.cusno = QStringLiteral("A100");
        o.jobreference = QStringLiteral("LIB-1");
        o.ordertypecode = QStringLiteral("21");
        o.shapesource = QStringLiteral("3");
        o.libframecode = QStringLiteral("FR1");
        o.libframedescrip = QStringLiteral("Frame One");
        o.libframeeye = QStringLiteral("52");
        o.libframedbl = QStringLiteral("18");
        o.libframecolourcode = QStringLiteral("BLK");
        o.libframecolourdescrip = QStringLiteral("Black");
        o.framea = QStringLiteral("52");
        o.frameb = QStringLiteral("40");
        o.frametype = QStringLiteral("Plastic");
        o.fcase[0] = QStringLiteral("C1");
        o.polish = QStringLiteral("1");
        o.llenscode = QStringLiteral("ABC");
        o.llensdescrip = QStringLiteral("ABC lens");
        o.lcoatcode = QStringLiteral("XYZ1");
        o.lcoatdescrip = QStringLiteral("Super AR");
        o.ltintcode = QStringLiteral("BR");
        o.ltintdescrip = QStringLiteral("Brown");
        o.llensform = 1;
        o.lphysicaldia = QStringLiteral("60");
        o.lsph = QStringLiteral("-3.00");
        o.lpd = QStringLiteral("30");
        o.lhprism = QStringLiteral("1.00"), o.lhprismdir = QStringLiteral("IN");
        o.lvprism = QStringLiteral("1.25"), o.lvprismdir = QStringLiteral("UP");
        // This is a session setting, not a field of the order record.
        engine->Usersessiondata->LabIntegratedcoating = true;
    }

    // The order as its stored form, with the trace text: what a writer must leave as it was.
    QStringList orderstate()
    {
        QStringList list;
        // Building the list works on the live record, so a copy is kept and put back; the snapshot
        // then leaves the record as it found it.
        const tInputdefn keep = inp();
        engine->makejobdatalist(list, true, 0);
        engine->inp = keep;
        // The trace lives outside the input record and is added separately. Of the radii only
        // their number is compared, not their values.
        list << engine->omafile->omastr << QString::number(engine->inpshapelist->readcount());
        return list;
    }
};

} // namespace edifixture
