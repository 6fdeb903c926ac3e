/*
 * Names an electronic order file, has it written and passes it on to further folders and mail
 * addresses. makeedifile settles the format and calls GetEDIFilename, which may replace that
 * format and leaves the path and the final format in the object for the later steps. The order in
 * the global engine is shared state: its fields and trace are changed for the file and put back
 * when makeedifile ends. Writing and distribution both report through errormessage, and an empty
 * one means success. A maker for TEDIobj is registered during static initialisation, so the engine
 * can create one without knowing the class.
 */
#include "orderfiles/edi/qvledi.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/smtpmail.h"
#include "foundation/textroutines.h"
#include "foundation/ui/dialogs.h"
#include "labdata/catalogue/ediadjust.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/ediobjmaker.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "orderfiles/edi/xfrfile.h"
#include "orderfiles/xml/qvlrheinbulk.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{

// The value is not read; its initialiser is there for the side effect of registering the maker. It
// runs during static initialisation, so setediobjmaker must not depend on anything set up in main.
[[maybe_unused]] const bool unitstarted = [] {
    installediobjmaker();
    return true;
}();

bool hastext(const QString &text, const QString &part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

QString withslash(const QString &folder)
{
    // Paths below are built by plain concatenation, so a folder without its closing slash would
    // run into the file name.
    return addpathdelimiter(folder, QLatin1Char('/'));
}

// The order fields the EDI preparation may change, kept so that the order is put back afterwards.
struct ordersnapshot {
    explicit ordersnapshot(tQVLDatadefn &engine) : m_engine(engine), m_inp(engine.inp)
    {
        // An order need not have a trace. Where there is one, its list, text and byte forms are
        // saved together so that they agree again after the restore.
        if (engine.omafile) {
            m_omalist = engine.omafile->omalist;
            m_omastr = engine.omafile->omastr;
            m_omaansi = engine.omafile->omastrasansi;
        }
    }
    ~ordersnapshot()
    {
        // The manufacturers the naming looked up are kept: they describe the order's lenses.
        const QString rmanuf = m_engine.inp.rmanuf;
        const QString lmanuf = m_engine.inp.lmanuf;
        // This assignment puts back the whole order, the manufacturers included, which is why the
        // current ones are read before it and written again after it.
        m_engine.inp = m_inp;
        m_engine.inp.rmanuf = rmanuf;
        m_engine.inp.lmanuf = lmanuf;
        if (m_engine.omafile) {
            m_engine.omafile->omalist = m_omalist;
            m_engine.omafile->omastr = m_omastr;
            m_engine.omafile->omastrasansi = m_omaansi;
        }
    }
    // A second copy would restore the order a second time and could undo changes made in between.
    ordersnapshot(const ordersnapshot &) = delete;
    ordersnapshot &operator=(const ordersnapshot &) = delete;

private:
    // Held by reference, so the engine must outlive the snapshot.
    tQVLDatadefn &m_engine;
    tInputdefn m_inp;
    QStringList m_omalist;
    QString m_omastr;
    QByteArray m_omaansi;
};

} // namespace

// The number alone decides the extension except for formats 4 to 7, where part of the laboratory
// or user name counts, in any letter case. Format 5 gives .T12 for a user name containing "t12"
// and .xml otherwise. Numbers not listed, negative ones included, give .xfr.
QString ediextension(int format, const QString &labname, const QString &username)
{
    switch (format) {
    case 0:
        return QStringLiteral(".ediorder");
    case 2:
        return QStringLiteral(".rx");
    case 4:
        return hastext(labname, QStringLiteral("Pentax")) ? QStringLiteral(".pentax")
                                                          : QStringLiteral(".hoya");
    case 5:
        return hastext(username, QStringLiteral("T12")) ? QStringLiteral(".T12") : QStringLiteral(".xml");
    case 6:
    case 7:
        return hastext(username, QStringLiteral("B2B")) ? QStringLiteral(".xml") : QStringLiteral(".RXE");
    case 8:
        return QStringLiteral(".OPS");
    case 9:
    case 11:
    case 13:
    case 18:
    case 19:
    case 20:
    case 24:
    case 26:
    case 28:
        return QStringLiteral(".xml");
    case 10:
    case 16:
    case 17:
        return QStringLiteral(".csv");
    case 12:
        return QStringLiteral(".ou1");
    case 14:
        return QStringLiteral(".edi");
    case 15:
        return QStringLiteral(".olo");
    case 21:
        return QStringLiteral(".txt");
    case 22:
        return QStringLiteral(".t12");
    case 23:
        return QStringLiteral(".boss");
    case 25:
        return QStringLiteral(".vca");
    case 27:
        return QStringLiteral(".hkoorder");
    case 51:
    case 52:
        return QStringLiteral(".json");
    default:
        return QStringLiteral(".xfr");
    }
}

TEDIobj::TEDIobj()
{
    init();
}

void TEDIobj::init()
{
    edifilename.clear();
    errormessage.clear();
    // -1 stands for "no format settled yet"; makeedifile ignores negative values when it takes the
    // format back from GetEDIFilename.
    Usefileformat = -1;
    MakeLocalfile = false;
    // The default asks the user in a dialog. It is a replaceable function object, so another
    // source for the account can be assigned.
    accountprompt = [](QString &account) {
        return inputdialogfiltered(account, QStringLiteral("Account not set"), QStringLiteral("Account"),
                                   QString());
    };
}

// Does more than return a name: it may fill in the order's manufacturers, sets LocalEDIfile in the
// session, sets MakeLocalfile, Usefileformat and edifilename, and creates folders. A negative
// aEDIFileFormat asks for the laboratory's own format. Without an engine, session or product data
// it returns an empty name and leaves edifilename as it was.
QString TEDIobj::GetEDIFilename(int aEDIFileFormat)
{
    tQVLDatadefn *engine = globaldatadefn();
    if (!engine || !engine->Usersessiondata || !engine->dataobj)
        return QString();
    tInputdefn &inp = engine->inp;
    usersessiondefn &us = *engine->Usersessiondata;
    MakeLocalfile = false;

    // Names made of order texts stay in their folder.
    QString base = makesafename(inp.cusno, false);
    // The user's laboratory reference, if there is one, takes the place of the customer number at
    // the start of the name.
    if (!us.UserLabreference.isEmpty())
        base = makesafename(us.UserLabreference, false);

    bool local = false;
    if (!us.LabLocalEdiFolder.isEmpty() && strtointsafe(inp.ordertypecode) == 0) {
        tdataobj &data = *engine->dataobj;
        // The result goes into the product store's own right lens record, where Readlensdata looks
        // first, so asking again for the same lens needs no search.
        if (inp.rmanuf.isEmpty() && data.Readlensdata(inp.rlenscode, data.RLensData)) {
            inp.rmanuf = data.RLensData.inmanuf;
            // The same lens on both sides needs no second lookup.
            if (inp.rlenscode == inp.llenscode)
                inp.lmanuf = inp.rmanuf;
        }
        if (inp.lmanuf.isEmpty() && data.Readlensdata(inp.llenscode, data.LLensdata))
            inp.lmanuf = data.LLensdata.inmanuf;
        const QString localmanuf = engine->messdata.inpmess.LocalManufmess;
        const QString combomanuf = engine->messdata.inpmess.ComboManufmess;
        const auto islocal = [&](const QString &manuf) {
            return manuf.compare(localmanuf, Qt::CaseInsensitive) == 0 ||
                   manuf.compare(combomanuf, Qt::CaseInsensitive) == 0;
        };
        const bool rlocal = islocal(inp.rmanuf);
        const bool llocal = islocal(inp.lmanuf);
        const bool rentered = engine->rightentered();
        const bool lentered = engine->leftentered();
        // At least one eye must be entered, and each entered eye must have a local manufacturer. A
        // right lens alone that is local gives true; with both eyes entered and only the right one
        // local, the order is not local.
        local = (rentered || lentered) && (!rentered || rlocal) && (!lentered || llocal);
        engine->addsessionlog(QStringList{QStringLiteral("GetEdiFileName"), us.LabLocalEdiFolder,
                                          booltotext(local), booltotext(rlocal), booltotext(llocal),
                                          inp.rmanuf, inp.rlenscode, inp.lmanuf, inp.llenscode, localmanuf,
                                          booltotext(rentered), booltotext(lentered)}
                                  .join(QLatin1Char(' ')));
    }
    us.LocalEDIfile = local;

    QString folder = withslash(local ? us.LabLocalEdiFolder : us.LabEDIFolder);
    // Held orders go into a subfolder, which is created if necessary. Formats 5, 9 and 15 and
    // order type 31 build their path anew below, so this folder does not apply to them.
    if (us.LabEDIholdorders) {
        folder += QStringLiteral("waiting/");
        QDir().mkpath(folder);
    }
    // Base and job reference follow each other without a separator: 1001 and A7 give 1001A7.
    QString name = folder + base + makesafename(inp.jobreference, engine->Unicode);
    // The suffix keeps the second supplier's file from taking the name of the first one's.
    if (inp.SecondSupplier)
        name += QLatin1Char('_') + makesafename(inp.jobnum, false) + QStringLiteral("_2nd");

    int format = aEDIFileFormat >= 0 ? aEDIFileFormat : us.LabEDIFileFormat;
    // A local order outranks a second supplier: it gets format 26, and MakeLocalfile stays false.
    if (local) {
        format = 26;
    } else if (inp.SecondSupplier) {
        format = us.LabEDIFileFormat2;
        MakeLocalfile = true;
    }
    // Kept for makeedifile, which must go on with the format that this name was made for.
    Usefileformat = format;
    const QString ext = ediextension(format, us.Labname, us.UserName);
    const QString edifolder = withslash(us.LabEDIFolder);
    const QDateTime now = platform::clock().now();
    // These formats have their own naming. Format 5 uses one folder per customer, format 9 puts a
    // hyphen between customer and reference, and format 15 uses the job number or, without one,
    // day and time: the 5th at 14:03:09 gives 05140309.
    if (format == 5) {
        const QString accountfolder = edifolder + makesafename(inp.cusno, false) + QLatin1Char('/');
        QDir().mkpath(accountfolder);
        name = accountfolder + makesafename(inp.jobreference, false);
    } else if (format == 9) {
        name = edifolder + makesafename(inp.cusno, false) + QLatin1Char('-') +
               makesafename(inp.jobreference, false);
    } else if (format == 15) {
        name = edifolder + (inp.jobnum.isEmpty() ? now.toString(QStringLiteral("ddHHmmss"))
                                                 : makesafename(inp.jobnum, false));
    }
    QString result = name + ext;
    // Order type 31 discards the name and extension built so far and uses the customer number with
    // a time stamp to the second. Usefileformat is not changed by this.
    if (inp.ordertypecode == QLatin1String("31"))
        result = edifolder + makesafename(inp.cusno, false) + now.toString(QStringLiteral("yyMMddHHmmss")) +
                 (format == 206 ? QStringLiteral(".XML") : QStringLiteral(".cse"));
    edifilename = result;
    return result;
}

// Runs in a fixed order: settle the format, save the order, make the name, adjust the order, write
// the file, distribute it. The snapshot is a local object, so the order is put back on every way
// out after it has been taken.
bool TEDIobj::makeedifile(const QString &ordno, const QString &enteredyymmdd,
                          usersessiondefn &usersessiondata)
{
    Q_UNUSED(enteredyymmdd);
    errormessage.clear();
    tQVLDatadefn *engine = globaldatadefn();
    if (!engine || !engine->dataobj) {
        errormessage = QStringLiteral("No order engine");
        return false;
    }
    tdataobj &data = *engine->dataobj;
    int format = usersessiondata.LabEDIFileFormat;
    const QString username = usersessiondata.UserName;
    // Later rules override earlier ones: the laboratory's format, then B2B, then T12, then a
    // number after "edi:" in the user name. "shop edi:15" gives 15, while "edi:abc" is ignored
    // because it is not a number.
    if (hastext(username, QStringLiteral("B2B")))
        format = 13;
    if (hastext(username, QStringLiteral("T12")))
        format = 22;
    static const QRegularExpression edire(QStringLiteral("edi:(\\S*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = edire.match(username);
    if (m.hasMatch() && isnumberstrnonempty(m.captured(1)))
        format = strtointsafe(m.captured(1));

    // The preparation below changes the order and its trace for the file only.
    const ordersnapshot snapshot(*engine);
    GetEDIFilename(format);
    // A local order or a second supplier can change the format inside GetEDIFilename, and the
    // adjustment below must use the same one as the file name.
    if (Usefileformat >= 0 && Usefileformat != format)
        format = Usefileformat;

    if (engine->omafile) {
        // The adjustment works on a text copy of these few fields, with the frame type turned into
        // text and back again.
        tediorderinput fields{engine->inp.ordertypecode, QString::number(engine->inp.frametypecode),
                              engine->inp.polish,        engine->inp.rlenscode,
                              engine->inp.llenscode,     engine->inp.ruvcode,
                              engine->inp.luvcode,       engine->inp.rtintcode,
                              engine->inp.ltintcode};
        const usersessiondefn &us = *engine->Usersessiondata;
        tediorder E{fields, *engine->omafile, {}, {}, engine->genNotWantedCode};
        // The correction and trace settings come from the engine's own session, whereas the format
        // and the distribution use the session passed as an argument.
        E.session.Labname = us.Labname;
        E.session.LabTracerCorr = us.LabTracerCorr;
        E.session.UserPlasticCorr = us.UserPlasticCorr;
        E.session.UserMetalCorr = us.UserMetalCorr;
        E.session.UserSupraCorr = us.UserSupraCorr;
        E.session.UserRimlessCorr = us.UserRimlessCorr;
        E.session.LabAsciitracesonly = us.LabAsciitracesonly;
        E.session.LabEvenTracesonly = us.LabEvenTracesonly;
        E.session.LabLowZCount = us.LabLowZCount;
        E.session.ForcePolishOnPoly = us.ForcePolishOnPoly;
        // Captures the product data by reference, which is enough because E does not outlive this
        // block.
        E.readlensdata = [&data](const QString &code, lens_detaildefn &lens) {
            return data.Readlensdata(code, lens);
        };
        adjustorderforedi(E, format);
        // The adjusted fields go back into the engine because makexfrfile is given the engine and
        // not this copy.
        tInputdefn &inp = engine->inp;
        inp.ordertypecode = fields.ordertypecode;
        inp.frametypecode = strtointsafe(fields.frametypecode);
        inp.polish = fields.polish;
        inp.rlenscode = fields.rlenscode;
        inp.llenscode = fields.llenscode;
        inp.ruvcode = fields.ruvcode;
        inp.luvcode = fields.luvcode;
        inp.rtintcode = fields.rtintcode;
        inp.ltintcode = fields.ltintcode;
    }
    if (!data.Macroini)
        data.LoadMacro(nullptr);

    // Format 99 writes no file. The distribution below still runs if a file of that name already
    // exists.
    if (format != 99) {
        // The order number is filled up to six digits, so 123 becomes 000123.
        const QString paddedordno = padleftzeros(ordno, 6);
        // Loaded only while the list is empty. The file name found here is also the one handed to
        // makexfrfile.
        if (data.Combidatalist.isempty()) {
            data.CurrentCombidatafilename = data.FindcurrentCombidataname();
            data.LoadCombilist();
        }
        if (usersessiondata.LabEDIFileFormat == 6 && engine->omafile && !engine->omafile->omastr.isEmpty()) {
            // The trace is framed for this format: FS before, GS after, RS before its CRC record.
            tomafileobj &oma = *engine->omafile;
            // The list is built from the text before the control characters are added, so they do
            // not end up in it.
            oma.omastrtolist();
            QString text = oma.omastr;
            // Start and end marks are added only where missing, so a trace already framed does not
            // get them twice.
            if (!text.startsWith(QChar(28)))
                text.prepend(QChar(28));
            if (!text.endsWith(QChar(29)))
                text.append(QChar(29));
            // Searched after the start mark has been put in front, since that shifts the position
            // by one. A trace without a CRC record gets no RS.
            const qsizetype crc = text.indexOf(QLatin1String("CRC="));
            if (crc >= 0)
                text.insert(crc, QChar(30));
            text += QStringLiteral("\r\n\r\n");
            oma.omastr = text;
        }
        makexfrfile(paddedordno, edifilename, *engine, data.CurrentCombidatafilename, errormessage,
                    aversionstr);
        engine->addsessionlog(QStringLiteral("MakeXFRFile ") + edifilename);
    }

    // Distribution to the laboratory's other folders and addresses.
    const tInputdefn &inp = engine->inp;
    // Failures are collected instead of ending the loop, so one bad destination does not keep the
    // others from being served.
    QStringList failures;
    if (!usersessiondata.LabAltEDIFolders.isEmpty() && QFileInfo::exists(edifilename)) {
        const QString filename = QFileInfo(edifilename).fileName();
        for (const QString &entry : std::as_const(usersessiondata.LabAltEDIFolders)) {
            // An entry containing @ is a mail address; anything else is a folder, created if it
            // does not exist.
            if (!entry.contains(QLatin1Char('@'))) {
                const QString folder = withslash(entry);
                QDir().mkpath(folder);
                if (copyfilereplacing(edifilename, folder + filename) != 0)
                    failures << QStringLiteral("copy to ") + folder + filename + QStringLiteral(" failed: ") +
                                    lasterrortext;
            } else if (usersessiondata.LabSendPandANotification) {
                // With notifications switched on, mail addresses get a short message naming the
                // file, and only for order type 1. For other order types nothing is sent to them.
                if (strtointsafe(inp.ordertypecode) == 1) {
                    const QString subject = QStringLiteral("P&A - ") + inp.cusno + QStringLiteral(" - ") +
                                            inp.jobnum + QStringLiteral(" - ") + inp.CustReference;
                    if (!sendsimplemail(subject, subject + QStringLiteral("\r\n") + filename,
                                        usersessiondata.Labsmtp, usersessiondata.LabFromMail, entry,
                                        QString()))
                        failures << QStringLiteral("mail to ") + entry + QStringLiteral(" failed: ") +
                                        lasterrortext;
                }
            } else if (!mailorderfile(data.filesfolder + QStringLiteral("ediremove.txt"), edifilename,
                                      usersessiondata.Labsmtp, usersessiondata.LabFromMail, entry, QString(),
                                      false)) {
                failures << QStringLiteral("mail to ") + entry + QStringLiteral(" failed: ") + lasterrortext;
            }
            // Logged for mail entries too, and also after a failure, so this line is no proof of
            // delivery; the failures are logged separately below.
            engine->addsessionlog(QStringLiteral("AltFolder: Copy from ") + edifilename +
                                  QStringLiteral(" to ") + entry + filename);
        }
    }
    // A missing file is only logged and does not by itself make the call fail. Format 0 is exempt.
    if (format != 0 && !QFileInfo::exists(edifilename))
        engine->addsessionlog(QStringLiteral("Missing EDI file ") + edifilename);
    if (!failures.isEmpty()) {
        // Distribution failures are added after an error from the writing step, so neither hides
        // the other.
        if (!errormessage.isEmpty())
            errormessage += QStringLiteral("; ");
        errormessage += failures.join(QStringLiteral("; "));
    }
    if (!errormessage.isEmpty())
        engine->addsessionlog(QStringLiteral("Make EDI file error:") + errormessage);
    return errormessage.isEmpty();
}

bool TEDIobj::makevisionwebfile(const QString &ordno, const QString &enteredyymmdd,
                                usersessiondefn &usersessiondata, bool fullmode, QString &filename)
{
    Q_UNUSED(ordno);
    Q_UNUSED(enteredyymmdd);
    Q_UNUSED(usersessiondata);
    Q_UNUSED(fullmode);
    Q_UNUSED(filename);
    return false;
}

bool TEDIobj::makedirectedifile(QStringList &urllist, usersessiondefn &labusersessiondata,
                                QStringList &edifilenames)
{
    Q_UNUSED(urllist);
    Q_UNUSED(labusersessiondata);
    Q_UNUSED(edifilenames);
    return true;
}

bool TEDIobj::makeRhein_Bulkfile(const QString &ordno, const QString &edifilename_,
                                 const QString &enteredyymmdd, QString &errormessage_, bool aMakeSave)
{
    Q_UNUSED(ordno);
    Q_UNUSED(errormessage_);
    Q_UNUSED(aMakeSave);
    tQVLDatadefn *engine = globaldatadefn();
    if (!engine)
        return false;
    // Customer number, job reference and wholesale list come from the global engine; only the
    // target name and the date are the caller's.
    return makerheinbulkxml({engine->inp.cusno, engine->inp.jobreference, engine->wholesalelist},
                            edifilename_, enteredyymmdd);
}

void installediobjmaker()
{
    // Each request to the maker creates a new object, so the file name, format and error text of
    // one order are not shared with another.
    setediobjmaker([] { return std::make_shared<TEDIobj>(); });
}
