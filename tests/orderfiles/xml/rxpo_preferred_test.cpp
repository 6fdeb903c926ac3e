/*
 * Checks the typed handles through which an RxPO document is built, read and turned into text.
 * Accessors such as Job, Frame and Box lead to child elements and create them on first touch, so
 * the order of calls, reads included, decides the order of elements in the output. Handles share
 * the underlying nodes: a change through one shows through the others, and a job handle keeps
 * working after the document handle is gone. xml() gives the text in one piece and xmllines()
 * gives it as lines for the list saver.
 */
#include "orderfiles/xml/rxpo_preferred.h"

#include "common/testsupport.h"
#include "foundation/fileroutines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Latin-1 is enough for reading because the serialiser writes non-ASCII characters as numeric
// references. EXPECT is used since ASSERT cannot stand in a function that returns a value; an
// unreadable fixture then gives empty text and the comparison fails too.
QString fixturetext(const QString &name)
{
    QFile f(testsupport::dataPath(QStringLiteral("orderfiles/xml/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
    return QString::fromLatin1(f.readAll());
}

} // namespace

TEST(RxPOBinding, NewDocumentIsTheBareRootElement)
{
    const IXMLRxPO doc = NewRxPO();
    EXPECT_EQ(doc.nodename(), QStringLiteral("RxPO"));
    EXPECT_EQ(doc.xml(), QStringLiteral("<RxPO/>"));
}

// The fixture lists the elements in the order the builder below touches them, not in the order the
// element types declare them: Job before Login, Frame's Box before the job's Rx lines, Coat values
// last. Attribute order is the order of setting; values carry markup characters and a non-ASCII name.
TEST(RxPOBinding, ElementsAppearInFirstTouchOrderAndSerialiseToFixture)
{
    IXMLRxPO doc = NewRxPO();
    IXMLJob job = doc.Job().Add();
    job.SetStatus(QStringLiteral("New"));
    job.SetRxNum(QStringLiteral("J<55>"));
    // B is set before A so that the fixture shows the order of setting, not the alphabet or the
    // declaration.
    job.Frame().Box().SetB(40.5);
    job.Frame().Box().SetA(52);
    job.Frame().SetStatus(QStringLiteral("Supplied \"own\""));
    doc.Login().SetId(QStringLiteral("lab & co"));
    // Too large for 32 bits, so it shows that the value is kept in 64; InvNum further down
    // likewise exceeds the signed 32-bit range.
    doc.Login().SetNId(-9000000000LL);
    for (const char *eye : {"R", "L"}) {
        IXMLRxType rx = job.Rx().Add();
        rx.SetEye(QString::fromLatin1(eye));
        rx.SetSphere(QStringLiteral("-2.25"));
        rx.Cylinder().SetAxis(90);
        rx.Cylinder().settext(QStringLiteral("-0.50"));
        rx.Add().NearPD().settext(QStringLiteral("30.5"));
    }
    // First-touch order applies within each parent: this comes after both Rx elements were made,
    // yet lands inside the first one.
    job.Rx()[0].Prism().Add().SetDirection(QStringLiteral("IN"));
    job.SetInvNum(4000000000U);
    job.Patient().SetName(QStringLiteral("Zoë Müller"));
    job.Coat().Add(QStringLiteral("AR"));
    job.Coat().Add(QStringLiteral("HC"));
    job.SetEdge(QStringLiteral("E"));

    // xml() ends without a line feed, whereas the fixture file ends with one.
    EXPECT_EQ(doc.xml() + QLatin1Char('\n'), fixturetext(QStringLiteral("rxpo_touchorder.xml")));
    // The readers give back what was set, through the escapes.
    EXPECT_EQ(job.Patient().Name(), QStringLiteral("Zoë Müller"));
    EXPECT_EQ(job.InvNum(), 4000000000U);
    EXPECT_EQ(doc.Login().NId(), -9000000000LL);
    EXPECT_EQ(job.Coat().Items(1), QStringLiteral("HC"));
    EXPECT_EQ(job.Frame().Box().A().toString(), QStringLiteral("52"));
}

TEST(RxPOBinding, ReadingAChildCreatesItLastAndAttributesOnlyWhenWritten)
{
    IXMLRxPO doc = NewRxPO();
    IXMLJob job = doc.Job().Add();
    job.SetRxNum(QStringLiteral("1"));
    const IXMLFrameType_Box box = job.Frame().Box();
    // RxNum and Frame; the Box just created is a child of Frame and does not count here.
    EXPECT_EQ(job.childcount(), 2);
    EXPECT_EQ(job.childnode(1).nodename(), QStringLiteral("Frame"));
    EXPECT_EQ(box.attributecount(), 0);
    // Reading an attribute that was never set gives an invalid value and, unlike reading a child
    // element, adds nothing.
    EXPECT_FALSE(box.A().isValid());
    // Touching it again finds the same element.
    EXPECT_TRUE(job.Frame().Box() == box);
    EXPECT_EQ(job.childcount(), 2);
    // Reading a value child creates it too.
    EXPECT_TRUE(job.Flags().isEmpty());
    EXPECT_EQ(job.childnode(2).nodename(), QStringLiteral("Flags"));
}

TEST(RxPOBinding, ListsAddInsertAndRemoveAmongTheParentsChildren)
{
    IXMLRxPO doc = NewRxPO();
    IXMLJob job = doc.Job().Add();
    job.SetRxNum(QStringLiteral("9"));
    // The handle stays live: later additions and removals under the job show through it without
    // fetching it again.
    IXMLRxTypeList rx = job.Rx();
    rx.Add().SetEye(QStringLiteral("1"));
    job.SetPlist(QStringLiteral("P"));
    rx.Add().SetEye(QStringLiteral("3"));
    rx.Add().SetEye(QStringLiteral("4"));
    // The item at index 1 is Eye 3, which stands after Plist, so the new one also lands after
    // Plist and not next to Eye 1.
    rx.Insert(1).SetEye(QStringLiteral("2"));
    // An index past the end appends.
    rx.Insert(99).SetEye(QStringLiteral("5"));

    QStringList order;
    for (int i = 0; i < job.childcount(); ++i)
        order << job.childnode(i).nodename() + job.childnode(i).attribute(QStringLiteral("Eye"));
    // An inserted item goes right before the item it displaces, wherever that stands.
    EXPECT_EQ(order, (QStringList{"RxNum", "Rx1", "Plist", "Rx2", "Rx3", "Rx4", "Rx5"}));
    EXPECT_EQ(rx.count(), 5);
    // List indexes count only the Rx items, so RxNum and Plist among them do not shift the
    // numbers.
    EXPECT_EQ(rx[3].Eye(), QStringLiteral("4"));

    // Returns the index the item had. Eyes 1, 3, 4 and 5 remain.
    EXPECT_EQ(rx.remove(rx[1]), 1);
    EXPECT_EQ(rx.remove(job.Frame()), -1); // not an item of this list
    rx.deleteat(0);
    // An index past the end is ignored: after deleteat(0) took Eye 1, the three items 3, 4 and 5
    // are still there.
    rx.deleteat(7);
    EXPECT_EQ(rx.count(), 3);
    EXPECT_EQ(rx[0].Eye(), QStringLiteral("3"));
    rx.clear();
    EXPECT_EQ(rx.count(), 0);
    EXPECT_EQ(job.childcount(), 3); // RxNum, Plist and the Frame touched above stay
    // Reading past the end gives a null handle and creates no element.
    EXPECT_TRUE(rx[0].isnull());

    IXMLString_List points = job.Frame().Tracing().OMAData();
    points.Add(QStringLiteral("b"));
    points.Insert(0, QStringLiteral("a"));
    // Index 2 is past the end and adds an empty string.
    EXPECT_EQ(points[0] + points[1] + points[2], QStringLiteral("ab"));
}

TEST(RxPOBinding, DocumentOutlivesTheHandleItCameFrom)
{
    IXMLJob job;
    {
        IXMLRxPO doc = NewRxPO();
        job = doc.Job().Add();
    }
    // Lab has both an attribute and a child element called Id, hence the two setters with
    // different names.
    job.Lab().SetAttrId(QStringLiteral("L1"));
    job.Lab().SetId(QStringLiteral("L2"));
    EXPECT_EQ(job.xml(), QStringLiteral("<Job>\n  <Lab Id=\"L1\">\n    <Id>L2</Id>\n  </Lab>\n</Job>"));
}

TEST(RxPOBinding, EscapesKeepLinesAndValuesIntact)
{
    struct row {
        QString value;
        QString text;
        QString attribute;
    };
    // Double quotes are escaped only in attributes. Line breaks and tabs become references in both
    // forms, so a value can never split a line of the file or be normalised by a parser. The emoji
    // is two UTF-16 units but must give one reference, 128512. The bell character is dropped,
    // because XML 1.0 does not allow it even as a reference.
    const row rows[] = {
        {"a<b>&c", "a&lt;b&gt;&amp;c", "a&lt;b&gt;&amp;c"},
        {"say \"hi\" 'x'", "say \"hi\" 'x'", "say &quot;hi&quot; 'x'"},
        {"one\r\ntwo\tthree", "one&#13;&#10;two&#9;three", "one&#13;&#10;two&#9;three"},
        {QString::fromUtf8("é€😀"), "&#233;&#8364;&#128512;", "&#233;&#8364;&#128512;"},
        {QString::fromUtf8("bell\x07 gone"), "bell gone", "bell gone"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(qPrintable(r.value));
        EXPECT_EQ(xmlescapetext(r.value), r.text);
        EXPECT_EQ(xmlescapeattribute(r.value), r.attribute);
    }
}

TEST(RxPOBinding, WrittenThroughTheListSaver)
{
    QTemporaryDir dir;
    IXMLRxPO doc = NewRxPO();
    doc.Broker().SetId(QStringLiteral("B"));
    // The saver ends each line with CR LF, the last one included, while xml() joins the same lines
    // with bare line feeds.
    savelisttofile(doc.xmllines(), dir.filePath(QStringLiteral("1_tell.xml")));
    QFile f(dir.filePath(QStringLiteral("1_tell.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              QByteArray("<RxPO>\r\n  <Broker>\r\n    <Id>B</Id>\r\n  </Broker>\r\n</RxPO>\r\n"));
}
