// The session's data object: definitions in slots, request numbers and the choice of formats.

#include "tracerlink/vcadata.h"

#include <gtest/gtest.h>

namespace
{

// Feeds a definition block as the device sends it inside its configuration.
void adddefinition(tvcadataobj &data, const QString &name, const QStringList &formats,
                   const QStringList &drill = {QStringLiteral("C")}, const QStringList &zformats = {})
{
    // DEF opens the block and ENDDEF stores it in a slot, so what is fed in between belongs to
    // this definition. With the default arguments a call makes four records, DEF, D, one DRLFMT
    // and ENDDEF, plus one for each trace format.
    data.addtoconfiguration(QStringLiteral("DEF"), name);
    data.d.defid = name; // the session takes the name from the same record
    // The "*" marks around the labels are taken off before they are stored, so the tests look for
    // "JOB;DBL".
    data.addtoconfiguration(QStringLiteral("D"), QStringLiteral("*JOB;DBL*"));
    for (const QString &f : formats)
        data.addtoconfiguration(QStringLiteral("TRCFMT"), f);
    for (const QString &f : zformats)
        data.addtoconfiguration(QStringLiteral("ZFMT"), f);
    for (const QString &f : drill)
        data.addtoconfiguration(QStringLiteral("DRLFMT"), f);
    data.addtoconfiguration(QStringLiteral("ENDDEF"), QString());
}

// Turns a setting back into the semicolon form the device uses, so that expected values read like
// its records. A setting without a chosen format gives "0".
QString chosen(const ttrcfmtsetting &setting)
{
    return setting.encoded();
}

} // namespace

// In the format strings the first field is the format number, the second the number of points, and
// the third tells even (E) from uneven (U) spacing. The rows change one preference or one such
// field at a time to show which of them decides.
TEST(VcaData, SelectFormatPreferences)
{
    struct formatcase {
        const char *name;
        QStringList list;
        bool binary;
        bool prefer4;
        int maxpoints;
        const char *expected;
    };
    // With a limit of 500 the "point limit" row loses its 800-point entry and settles for 400,
    // while "most points" takes 800 from a similar pair under a limit of 99999. In "nothing fits"
    // both 800 and 1000 exceed the limit, which gives "0". In "format 2 last" both preferences are
    // on, yet neither 3 nor 4 is listed, so format 2 is taken.
    const QList<formatcase> cases{
        {"ascii first", {"1;400;E;B;F", "3;400;E;B;F"}, false, false, 99999, "1;400;E;B;F"},
        {"binary preferred", {"1;400;E;B;F", "3;400;E;B;F"}, true, false, 99999, "3;400;E;B;F"},
        {"most points", {"1;400;E;B;F", "1;800;E;B;F"}, false, false, 99999, "1;800;E;B;F"},
        {"point limit", {"1;800;E;B;F", "1;400;E;B;F"}, false, false, 500, "1;400;E;B;F"},
        {"equal counts: the first", {"1;400;E;R;F", "1;400;E;L;F"}, false, false, 99999, "1;400;E;R;F"},
        {"uneven only", {"1;100;U;B;F"}, false, false, 99999, "1;100;U;B;F"},
        {"uneven ignored beside even", {"1;100;U;B;F", "3;200;E;B;F"}, false, false, 99999, "3;200;E;B;F"},
        {"nothing fits", {"1;800;E;B;F", "3;1000;E;B;F"}, false, false, 500, "0"},
        {"format 4 on request", {"1;400;E;B;F", "4;200;E;B;F"}, false, true, 99999, "4;200;E;B;F"},
        {"format 4 not preferred", {"4;800;E;B;F", "1;400;E;B;F"}, false, false, 99999, "1;400;E;B;F"},
        {"format 2 last", {"2;400;E;B;F", "B;1024;E;B;F"}, true, true, 99999, "2;400;E;B;F"},
        {"empty list", {}, false, false, 99999, "0"},
    };
    for (const formatcase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row keeps the preferences of one case out of the next.
        tvcadataobj data;
        data.preferbinary = c.binary;
        data.PreferTrcfmt4 = c.prefer4;
        data.MaxPoints = c.maxpoints;
        // The result starts as a valid format that is in none of the lists, so a "0" shows that
        // selectformat overwrote it and did not just leave it alone.
        ttrcfmtsetting result(QStringLiteral("1;999;E;B;F"));
        data.selectformat(c.list, result);
        EXPECT_EQ(chosen(result), QLatin1String(c.expected));
    }

    // Without trace data no format is chosen, although the list offers one that the same call
    // would otherwise accept.
    tvcadataobj off;
    off.xUseTracedata = false;
    ttrcfmtsetting result;
    off.selectformat({QStringLiteral("1;400;E;B;F")}, result);
    EXPECT_EQ(chosen(result), QStringLiteral("0"));
}

// chooseformat(true) picks from trcfmtlist into selectedtrcfmt, chooseformat(false) from zfmtlist
// into selectedzfmt. The two choices are independent until MatchZformat is set.
TEST(VcaData, ChooseFormatsAndDrill)
{
    tvcadataobj data;
    data.trcfmtlist = QStringList{QStringLiteral("1;400;E;B;F"), QStringLiteral("3;1000;E;B;F")};
    data.zfmtlist = QStringList{QStringLiteral("1;100;E;B;F")};
    data.chooseformat(true);
    data.chooseformat(false);
    EXPECT_EQ(chosen(data.selectedtrcfmt), QStringLiteral("1;400;E;B;F"));
    EXPECT_EQ(chosen(data.selectedzfmt), QStringLiteral("1;100;E;B;F"));

    // With MatchZformat the choice of the trace format also sets the Z format: zfmtlist still
    // offers 100 points here, yet selectedzfmt becomes the 400-point trace format.
    data.MatchZformat = true;
    data.preferbinary = false;
    data.trcfmtlist = QStringList{QStringLiteral("1;400;E;B;F")};
    data.chooseformat(true);
    EXPECT_EQ(chosen(data.selectedzfmt), QStringLiteral("1;400;E;B;F"));
    // An empty Z list must not reset the matched format to "0" when the Z choice runs after the
    // trace choice.
    data.zfmtlist.clear();
    data.chooseformat(false);
    EXPECT_EQ(chosen(data.selectedzfmt), QStringLiteral("1;400;E;B;F"));

    // The order of the list does not matter: C wins over B and B over E. An empty list or one with
    // only unknown entries falls back to C, so a drill format is chosen in every row.
    const QList<QPair<QStringList, QString>> drills{
        {{}, "C"}, {{"E", "B"}, "B"}, {{"E"}, "E"}, {{"X"}, "C"}, {{"E", "B", "C"}, "C"}};
    // The object is reused on purpose of the rows: "E" is chosen just before {"X"}, so getting C
    // there shows that the fallback replaces an earlier choice.
    for (const auto &[listed, expected] : drills) {
        SCOPED_TRACE(listed.join(QLatin1Char(',')).toStdString());
        data.drlfmtlist = listed;
        data.choosedrillformat();
        EXPECT_EQ(data.selecteddrlfmt, expected);
    }
}

// Values lose their outer blanks and quotes on the way into the identity record, while configlist
// keeps them as they came. Both forms are checked below.
TEST(VcaData, DefinitionsFillFourSlots)
{
    tvcadataobj data;
    data.addtoconfiguration(QStringLiteral("DEV"), QStringLiteral(" \"TRC\" "));
    data.addtoconfiguration(QStringLiteral("MNAME"), QStringLiteral("\"FR 20\""));
    data.addtoconfiguration(QStringLiteral("dev"), QStringLiteral("EDG")); // labels match exactly
    // Five names for four slots: the last definition finds no free slot. The point counts run from
    // 100 to 500, so a format found in the wrong slot shows up at once.
    const QStringList names{"A", "B", "C", "D", "E"};
    for (qsizetype i = 0; i < names.size(); ++i)
        adddefinition(data, names.at(i), {QStringLiteral("1;%1;E;B;F").arg(100 * (i + 1))});

    EXPECT_EQ(data.d.DevType, QStringLiteral("TRC"));
    EXPECT_EQ(data.d.Modelname, QStringLiteral("FR 20"));
    // The last ENDDEF has closed its block, so a later D record would no longer add to a label
    // list.
    EXPECT_FALSE(data.addtodeflist);
    for (int slot = 1; slot <= 4; ++slot) {
        SCOPED_TRACE(slot);
        // Slot numbers count from 1, the arrays behind them from 0.
        const int i = slot - 1;
        EXPECT_EQ(data.multidefnnamelist[i], names.at(i));
        EXPECT_EQ(data.multidefnstrings[i].defid, names.at(i));
        EXPECT_EQ(data.multidefnstrings[i].DevType, QStringLiteral("TRC"));
        EXPECT_TRUE(data.multiUseTracedata[i]);
        // Each slot holds its own block only.
        EXPECT_EQ(data.multitrcfmtlist[i], QStringList{QStringLiteral("1;%1;E;B;F").arg(100 * slot)});
        EXPECT_EQ(data.multidefnlist[i], QStringList{QStringLiteral("JOB;DBL")});
        EXPECT_EQ(data.multidrlfmtlist[i], QStringList{QStringLiteral("C")});
    }
    // findmultiname returns the slot number, or 0 if there is none, and ignores case: "c" finds
    // slot 3.
    EXPECT_EQ(data.findmultiname(QStringLiteral("E")), 0);
    EXPECT_EQ(data.findmultiname(QStringLiteral("c")), 3);
    // Every record is kept, a D value without its "*".
    EXPECT_EQ(data.configlist.first(), QStringLiteral("DEV= \"TRC\" "));
    EXPECT_TRUE(data.configlist.contains(QStringLiteral("D=JOB;DBL")));
    EXPECT_TRUE(data.configlist.contains(QStringLiteral("ENDDEF=")));
    // The fifth block is kept record by record here too, although it got no slot.
    EXPECT_EQ(data.configlist.count(QStringLiteral("ENDDEF=")), 5);
}

// A device that asks to be initialised owns what follows alone: the identity and definitions of the
// device before are gone, the job under way stays. One configuration is bounded in records and in
// characters, whatever the device sends; what is dropped is counted.
TEST(VcaData, ConfigurationStartsAnewAndIsBounded)
{
    tvcadataobj data;
    data.addtoconfiguration(QStringLiteral("SN"), QStringLiteral("0001"));
    data.addtoconfiguration(QStringLiteral("OMAV"), QStringLiteral("3.10"));
    // This definition differs from the one fed after the restart in trace format, drill format and
    // Z format, so that a leftover of any of them can be told apart.
    adddefinition(data, QStringLiteral("A"), {QStringLiteral("3;1000;E;B;F")}, {QStringLiteral("B")},
                  {QStringLiteral("1;400;E;B;F")});
    // Request number 1101 addresses slot 1 and copies its lists into the current ones. The check
    // after it makes sure there is a Z format to lose, or the empty lists further down would prove
    // nothing.
    data.loaddefnlist(QStringLiteral("1101"));
    ASSERT_EQ(data.zfmtlist, QStringList{QStringLiteral("1;400;E;B;F")});
    data.d.requestid = QStringLiteral("1101");
    data.d.origjobno = QStringLiteral("4711+");
    data.d.jobno = QStringLiteral("4711");
    data.jobdatalist = {QStringLiteral("JOB=4711+")};

    // Both layers must go: the current lists and the stored slots. A slot left filled would push
    // the next device's definition to a later slot and answer to the old name.
    data.startconfiguration();
    EXPECT_TRUE(data.configlist.isEmpty());
    EXPECT_TRUE(data.trcfmtlist.isEmpty());
    EXPECT_EQ(data.findmultiname(QStringLiteral("A")), 0);
    EXPECT_TRUE(data.zfmtlist.isEmpty());
    EXPECT_TRUE(data.drlfmtlist.isEmpty());
    for (int i = 0; i < tvcadataobj::slotcount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(data.multitrcfmtlist[i].isEmpty());
        EXPECT_TRUE(data.multizfmtlist[i].isEmpty());
        EXPECT_TRUE(data.multidrlfmtlist[i].isEmpty());
        EXPECT_TRUE(data.multidefnlist[i].isEmpty());
    }
    EXPECT_TRUE(data.d.serialno.isEmpty());
    EXPECT_TRUE(data.d.OmaVersion.isEmpty());
    EXPECT_TRUE(data.d.requestid.isEmpty());
    EXPECT_TRUE(data.d.defid.isEmpty());
    // The job fields sit in the same record as the identity that was just cleared, so they have to
    // be carried over one by one.
    EXPECT_EQ(data.d.origjobno, QStringLiteral("4711+"));
    EXPECT_EQ(data.d.jobno, QStringLiteral("4711"));
    EXPECT_EQ(data.jobdatalist, QStringList{QStringLiteral("JOB=4711+")});
    // The next device's definition takes the first slot, with its formats alone: a request under its
    // number finds no Z format the device before it offered, and the host chooses none.
    adddefinition(data, QStringLiteral("A"), {QStringLiteral("1;400;E;B;F")});
    EXPECT_EQ(data.findmultiname(QStringLiteral("A")), 1);
    EXPECT_EQ(data.multitrcfmtlist[0], QStringList{QStringLiteral("1;400;E;B;F")});
    EXPECT_TRUE(data.multizfmtlist[0].isEmpty()) << data.multizfmtlist[0].join(' ').toStdString();
    EXPECT_EQ(data.multidrlfmtlist[0], QStringList{QStringLiteral("C")});
    data.loaddefnlist(QStringLiteral("1101"));
    EXPECT_TRUE(data.zfmtlist.isEmpty()) << data.zfmtlist.join(' ').toStdString();
    // The choice on an empty Z list has to give "0", not a format from the device before.
    data.chooseformat(false);
    EXPECT_EQ(chosen(data.selectedzfmt), QStringLiteral("0"));
    EXPECT_EQ(data.takeconfigdropped(), 0);

    // Records: the bound is kept, every record past it dropped whole and counted, ENDDEF included.
    const qsizetype before = data.configlist.size();
    for (qsizetype i = before; i < tvcadataobj::maxconfigrecords + 10; ++i)
        data.addtoconfiguration(QStringLiteral("TRCFMT"), QStringLiteral("1;400;E;B;F"));
    adddefinition(data, QStringLiteral("B"), {});
    EXPECT_EQ(data.configlist.size(), tvcadataobj::maxconfigrecords);
    // The other 4 are the DEF, D, DRLFMT and ENDDEF of definition B. Taking the count also resets
    // it, hence the 0 from the second call.
    EXPECT_EQ(data.takeconfigdropped(), 10 + 4);
    EXPECT_EQ(data.takeconfigdropped(), 0);
    EXPECT_EQ(data.findmultiname(QStringLiteral("B")), 0);

    // Characters: a few huge records fill the configuration long before the record bound. Once one is
    // dropped every later one is, however short, so a block that lost a label list is never stored
    // as if the device had sent it so.
    data.startconfiguration();
    // One value has 102400 characters. Two of them (204800) still fit and a third (307200) does
    // not, so the character bound lies between these sums.
    const QString huge(100 * 1024, QLatin1Char('X'));
    data.addtoconfiguration(QStringLiteral("DEF"), QStringLiteral("C"));
    data.d.defid = QStringLiteral("C");
    for (int i = 0; i < 3; ++i)
        data.addtoconfiguration(QStringLiteral("D"), huge);
    data.addtoconfiguration(QStringLiteral("TRCFMT"), QStringLiteral("1;400;E;B;F"));
    data.addtoconfiguration(QStringLiteral("ENDDEF"), QString());
    // Kept are DEF and two D records. Dropped are the third D, TRCFMT and ENDDEF, and without its
    // ENDDEF the block never reaches a slot.
    EXPECT_EQ(data.configlist.size(), 3);
    EXPECT_EQ(data.takeconfigdropped(), 3);
    EXPECT_EQ(data.findmultiname(QStringLiteral("C")), 0) << "a block that lost a record is stored";
    // This record would fit by its size, but a drop holds until the next startconfiguration. A
    // dropped record must not change the identity either.
    data.addtoconfiguration(QStringLiteral("SN"), QStringLiteral("0002"));
    EXPECT_EQ(data.configlist.size(), 3);
    EXPECT_EQ(data.takeconfigdropped(), 1);
    EXPECT_NE(data.d.serialno, QStringLiteral("0002"));
    // A new configuration takes records again.
    data.startconfiguration();
    adddefinition(data, QStringLiteral("C"), {QStringLiteral("1;400;E;B;F")});
    EXPECT_EQ(data.findmultiname(QStringLiteral("C")), 1);
    EXPECT_EQ(data.takeconfigdropped(), 0);
}

// The D label is acted on only between DEF and ENDDEF. Inside a block its labels are stored as
// sent but recognised whatever their case, so "*jobrte" still sets the flag.
TEST(VcaData, LabelListsOnlyInsideADefinition)
{
    tvcadataobj data;
    data.addtoconfiguration(QStringLiteral("D"), QStringLiteral("JOBRTE"));
    EXPECT_TRUE(data.defnlist.isEmpty());
    EXPECT_FALSE(data.d.JOBRTE);
    data.addtoconfiguration(QStringLiteral("DEF"), QStringLiteral("X"));
    data.addtoconfiguration(QStringLiteral("D"), QStringLiteral("*jobrte"));
    EXPECT_EQ(data.defnlist, QStringList{QStringLiteral("jobrte")});
    EXPECT_TRUE(data.d.JOBRTE);
}

// In these cases a request number is slot * 1000 + 100 + the second argument: slot 2 with 3 gives
// 2103. An unknown name counts as slot 0, which leaves 101.
TEST(VcaData, RequestNumbersAddressSlots)
{
    tvcadataobj data;
    data.d.OmaVersion = QStringLiteral("3.10");
    adddefinition(data, QStringLiteral("FIRST"), {QStringLiteral("1;400;E;B;F")}, {QStringLiteral("B")});
    // Set between two definitions, so slot 1 is stored without a serial number and the later slots
    // with "77". Loading a slot thus shows whether its own identity came back.
    data.d.serialno = QStringLiteral("77");
    adddefinition(data, QStringLiteral("SECOND"), {QStringLiteral("3;1000;E;B;F")}, {QStringLiteral("E")});
    adddefinition(data, QStringLiteral("first"), {QStringLiteral("1;200;E;B;F")});

    // The name search here ignores case, so "FIRST" also meets "first" in slot 3 and the later
    // match wins. Loading by name further down is exact and ends in slot 1.
    EXPECT_EQ(data.findrequestno(QStringLiteral("FIRST"), 1), 3101); // the later slot of that name
    EXPECT_EQ(data.findrequestno(QStringLiteral("SECOND"), 1), 2101);
    EXPECT_EQ(data.findrequestno(QStringLiteral("SECOND"), 3), 2103);
    EXPECT_EQ(data.findrequestno(QStringLiteral("NONE"), 1), 101);
    // Slot 4 is free and its name is empty, so a plain comparison would match it and give 4101.
    EXPECT_EQ(data.findrequestno(QString(), 1), 101); // a free slot is no definition

    data.d.requestid = QStringLiteral("before");
    data.loaddefnlist(QStringLiteral("2103"));
    EXPECT_EQ(data.trcfmtlist, QStringList{QStringLiteral("3;1000;E;B;F")});
    EXPECT_EQ(data.drlfmtlist, QStringList{QStringLiteral("E")});
    EXPECT_EQ(data.d.defid, QStringLiteral("SECOND"));
    EXPECT_EQ(data.d.serialno, QStringLiteral("77"));
    EXPECT_TRUE(data.d.requestid.isEmpty()); // the slot's identity replaces the whole record

    data.loaddefnlist(QStringLiteral("FIRST")); // by name: exact, the last such slot
    EXPECT_EQ(data.d.defid, QStringLiteral("FIRST"));
    // 400 points belong to slot 1. The 200 points of slot 3 would mean that the case was ignored.
    EXPECT_EQ(data.trcfmtlist, QStringList{QStringLiteral("1;400;E;B;F")});

    // Unknown identifiers change nothing: no slot number, an unknown or differently cased name, nothing.
    for (const QString &aid : {QStringLiteral("5101"), QStringLiteral("101"), QStringLiteral("second"),
                               QStringLiteral("TRC"), QString()}) {
        SCOPED_TRACE(aid.toStdString());
        // "5101" points past the last slot and "101" at slot 0. Both have to leave the loaded
        // definition alone, as the session goes on working with it.
        data.loaddefnlist(aid);
        EXPECT_EQ(data.d.defid, QStringLiteral("FIRST"));
        EXPECT_EQ(data.trcfmtlist, QStringList{QStringLiteral("1;400;E;B;F")});
    }
}

TEST(VcaData, JobListAndDeviceTypes)
{
    tvcadataobj data;
    // A job value keeps its blanks and may be empty, which leaves "R=". A blank or empty label
    // drops the whole record.
    data.addtojoblist(QStringLiteral("JOB"), QStringLiteral(" 12 "));
    data.addtojoblist(QStringLiteral("  "), QStringLiteral("lost"));
    data.addtojoblist(QString(), QStringLiteral("lost"));
    data.addtojoblist(QStringLiteral("R"), QString());
    EXPECT_EQ(data.jobdatalist, (QStringList{QStringLiteral("JOB= 12 "), QStringLiteral("R=")}));

    // The type must match exactly here: neither case nor blanks are evened out at this point.
    for (const auto &[type, upload] : QList<QPair<QString, bool>>{
             {"TRC", true}, {"UPL", true}, {"trc", false}, {" TRC", false}, {"EDG", false}}) {
        SCOPED_TRACE(type.toStdString());
        data.d.DevType = type;
        EXPECT_EQ(data.uploaddevice(), upload);
    }

    // The answer comes from the DEV record in configlist, not from d.DevType: that still holds
    // "EDG" from the last row when the added record, blanks and all, turns the result to true.
    EXPECT_FALSE(data.tracerdevice());
    data.configlist << QStringLiteral("DEV= TRC ");
    EXPECT_TRUE(data.tracerdevice());

    data.d.DevType = QStringLiteral("EDG");
    // A device other than a tracer that sent no label list gets a default one, as a single string.
    // This follows d.DevType, since configlist names a TRC by now.
    data.checkdefnlist();
    ASSERT_EQ(data.defnlist.size(), 1);
    EXPECT_TRUE(data.defnlist.first().startsWith(QStringLiteral("CIRC;DBL;HBOX;VBOX;ETYP;")));
    EXPECT_TRUE(data.defnlist.first().endsWith(QStringLiteral(";SWIDTH;SDEPTH")));
    data.checkdefnlist(); // a filled list stays as it is
    EXPECT_EQ(data.defnlist.size(), 1);
    // The list has to be empty again, or the call would leave it alone for that reason and not
    // because of the device type.
    data.defnlist.clear();
    data.d.DevType = QStringLiteral("TRC");
    data.checkdefnlist();
    EXPECT_TRUE(data.defnlist.isEmpty());
}
