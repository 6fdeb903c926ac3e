// Feeds bytes to the catalogue item decoders. The first byte picks the item; the rest is one line. Every
// line must settle after one encode: the encoded line decodes and encodes to itself.

#include "fuzzcheck.h"

#include "labdata/catalogue/cataloguecodec.h"
#include "labdata/catalogue/contactlens.h"
#include "labdata/catalogue/featuredisc.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/frameshapedetail.h"
#include "labdata/catalogue/glazingcorrection.h"
#include "labdata/catalogue/pricedetail.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/catalogue/restrictdetail.h"
#include "labdata/catalogue/sharedrecords.h"
#include "labdata/catalogue/treatdetail.h"
#include "labdata/catalogue/wholesale.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

// decode, encode, then decode and encode again: the two encodings must agree.
template <typename Item, typename Decode, typename Encode>
void settles(const QString &line, Decode decode, Encode encode, Item first = Item(), Item second = Item())
{
    // The encodings are compared with each other, not with the input, so a decoder may drop or
    // tidy parts of the line as long as a second pass changes nothing more. The records are
    // copies, so a caller's own objects stay as they were.
    decode(first, line);
    const QString once = encode(first);
    decode(second, once);
    check(encode(second) == once);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is no item to pick, and size - 1 below would wrap round to a huge
    // length.
    if (size == 0)
        return 0;
    // Values 0 to 14 have their own case and 15 falls to the default, the address. A first byte of
    // 35 gives 35 % 16 = 3, the frame.
    const int mode = data[0] % 16;
    const QString line = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (mode) {
    case 0:
        // The item type has to be named in each call: it appears only in the defaulted parameters
        // of settles, from which the compiler cannot deduce it.
        settles<treatdetaildefn>(
            line, [](treatdetaildefn &t, const QString &l) { t.treatdecode(l); },
            [](const treatdetaildefn &t) { return t.treatencode(); });
        break;
    case 1:
        settles<tintfamilydefn>(
            line, [](tintfamilydefn &t, const QString &l) { t.tintfamilydecode(l); },
            [](const tintfamilydefn &t) { return t.tintfamilyencode(); });
        break;
    case 2:
        // The encoder takes a record it may change, unlike the two above. That works because
        // settles passes its own non-const records.
        settles<combidetaildefn>(
            line, [](combidetaildefn &t, const QString &l) { t.combidecode(l); },
            [](combidetaildefn &t) { return t.combiencode(); });
        break;
    case 3: {
        settles<framedetaildefn>(
            line, [](framedetaildefn &t, const QString &l) { t.framedecode(l); },
            [](const framedetaildefn &t) { return t.frameencode(); });
        // The frame reader finds its fields in place: they must be those splitline gives.
        const QStringList fields = cataloguecodec::splitline(line, QLatin1Char(','));
        cataloguecodec::fieldspans spans;
        cataloguecodec::splitspans(line, QLatin1Char(','), spans);
        // The counts must agree before the loop, since i runs to the number of fields but indexes
        // the spans as well.
        check(spans.size() == fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // A new string for each field, so text left from the one before cannot pass for a
            // match.
            QString field;
            cataloguecodec::setfield(field, line, spans, i);
            check(field == fields.at(i));
        }
        // The records settles worked on are gone when it returns, so the line is decoded again for
        // the calls that follow.
        framedetaildefn f;
        f.framedecode(line);
        f.useinQuarendel();
        f.catalogueset(QStringLiteral("C1"));
        f.addcatalogue(QStringLiteral("C2;C3"));
        f.removecatalogue(QStringLiteral("C2"));
        QStringList in, out;
        bool local = false;
        // The two lists and the flag read here go back through setcatalogues with the flag turned
        // over, so the setter is given a state other than the one just read.
        f.getcatalogues(in, out, local);
        f.setcatalogues(in, out, !local);
        f.basicframedecode(line);
        break;
    }
    case 4: {
        // The radii text of an absurd shape (a first radius of 5.00 mm or less) is cut to that radius the
        // first time it is written; from then on the line must hold.
        frameshapedetaildefn shape;
        shape.frameshapedecode(line);
        const QString once = shape.frameshapeencode();
        // Starting from the encoded line, settles compares the second and third encodings, so a
        // change made by the first one does not fail the check.
        settles<frameshapedetaildefn>(
            once, [](frameshapedetaildefn &t, const QString &l) { t.frameshapedecode(l); },
            [](frameshapedetaildefn &t) { return t.frameshapeencode(); });
        break;
    }
    case 5: {
        settles<rangesdetaildefn>(
            line, [](rangesdetaildefn &t, const QString &l) { t.rangesdecode(l); },
            [](const rangesdetaildefn &t) { return t.rangesencode(); });
        rangesdetaildefn r;
        r.rangesdecode(line);
        // Set to 0 so that they are defined even where extractrangedata2 leaves one alone. Their
        // values are not checked.
        int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
        r.extractrangedata2(a, b, c, d, e, f, g);
        QStringList bases, adds;
        r.findbaseadd(bases, adds);
        // From here the calls work on one record in turn, each meeting what the earlier ones left:
        // the add and base are set before fixrangedata runs, and makepowerstep is given
        // inpowerstep as it stands after cleanpowerstep.
        r.setadd(250);
        r.setbase(QStringLiteral("4"));
        r.fixrangedata();
        r.cleanpowerstep();
        r.makepowerstep(r.inpowerstep);
        break;
    }
    case 6: {
        settles<pricedetaildefn>(
            line, [](pricedetaildefn &t, const QString &l) { t.pricedecode(l); },
            [](const pricedetaildefn &t) { return t.priceencode(); });
        pricedetaildefn p;
        p.pricedecode(line);
        p.checksingleprice();
        p.increaseprices(0.1, false, 0.5);
        // The same pair, 400 and 100, goes to updategrid and then to updateprice, so the price is
        // set at a place the grid has already been asked to take in.
        p.updategrid(400, 100);
        p.updateprice(400, 100, 1000);
        break;
    }
    case 7:
        settles<restrictdefn>(
            line, [](restrictdefn &t, const QString &l) { t.restrictdecode(l); },
            [](const restrictdefn &t) { return t.restrictencode(); });
        break;
    case 8: {
        // The size chooses a column from -1 to 7: 9 bytes give -1 and 12 bytes give 2.
        const int tagscol = int(size % 9) - 1;
        glazesettingdefn first, second;
        // Both records need the same column before they decode, which default-made ones would not
        // have, so this case passes its own pair to settles.
        first.tagscol = second.tagscol = tagscol;
        settles<glazesettingdefn>(
            line, [](glazesettingdefn &t, const QString &l) { t.glazesettingdecode(l); },
            [](const glazesettingdefn &t) { return t.glazesettingencode(); }, first, second);
        // Only copies were decoded inside settles, so first is still a new record here, with just
        // its column set.
        first.glazesettingdecode(line);
        first.matchlensid(1600, 0, QString(), QStringLiteral("X"));
        first.matchpower(QStringLiteral("-2"), QStringLiteral("-1"), QString(), QString());
        first.matchframetype(1, QStringLiteral("F1"));
        break;
    }
    case 9:
        settles<contactlensdefn>(
            line, [](contactlensdefn &t, const QString &l) { t.contactlensdecode(l); },
            [](const contactlensdefn &t) { return t.contactlensencode(); });
        break;
    case 10: {
        settles<wlcorderdefn>(
            line, [](wlcorderdefn &t, const QString &l) { t.wlcdecode(l); },
            [](const wlcorderdefn &t) { return t.wlcencode(); });
        wlcorderdefn w;
        w.wlcdecode(line);
        w.makeid();
        break;
    }
    case 11: {
        settles<wholesaledetaildefn>(
            line, [](wholesaledetaildefn &t, const QString &l) { t.wholesaledecode(l); },
            [](const wholesaledetaildefn &t) { return t.wholesaleencode(); });
        wholesaledetaildefn w;
        w.wholesaledecode(line);
        QString a1, a2, a3, a4, a5;
        // The category is written over whatever the line held, so generaldecode is tried under all
        // three letters for any input. The five texts carry over from one letter to the next.
        for (const char *category : {"L", "C", "F"}) {
            w.incategory = QString::fromLatin1(category);
            w.generaldecode(a1, a2, a3, a4, a5);
        }
        int d = 0, s = 0, c = 0;
        // This runs after the loop, which set the category to F last.
        w.decodelensdetail(d, s, c);
        break;
    }
    case 12:
        settles<sflinedefn>(
            line, [](sflinedefn &t, const QString &l) { t.sflinedecode(l); },
            [](const sflinedefn &t) { return t.sflineencode(); });
        break;
    case 13: {
        // One line goes to two item types here, each with its own settle check, before a separate
        // record makes its key.
        settles<featurediscdefn>(
            line, [](featurediscdefn &t, const QString &l) { t.decode(l); },
            [](const featurediscdefn &t) { return t.encode(); });
        settles<excludecombodefn>(
            line, [](excludecombodefn &t, const QString &l) { t.decode(l); },
            [](excludecombodefn &t) { return t.encode(); });
        featurediscdefn f;
        f.decode(line);
        f.makekey();
        break;
    }
    case 14:
        settles<Glazingcorrectionline>(
            line, [](Glazingcorrectionline &t, const QString &l) { t.decode(l); },
            [](const Glazingcorrectionline &t) { return t.encode(); });
        break;
    // Reached only by the value 15, as the cases above take 0 to 14.
    default:
        settles<Addressdefn>(
            line, [](Addressdefn &t, const QString &l) { t.AddressDecode(l); },
            [](const Addressdefn &t) { return t.AddressEncode(); });
        break;
    }
    return 0;
}
