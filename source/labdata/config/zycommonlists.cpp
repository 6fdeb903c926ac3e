// The common configuration's look-up lists and small rules: reason, glazing and price lists from the
// laboratory's files, code lists kept in the settings table, test customers, courier cut-off times,
// tray numbers, the reports history, additional glazing frame types, customs data and a few others.

#include "labdata/config/zycommonlists.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/processes.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labconnect/emaildata.h"
#include "labconnect/smallclients.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/config/eoriobj.h"
#include "labdata/config/workingdays.h"
#include "labdata/config/zycommon.h"
#include "labdata/config/zyemaildata.h"
#include "labdata/tables/labtables.h"
#include "platform/clock.h"

#include <QDir>

#include <algorithm>
#include <exception>

namespace
{

// Answers null while the tables are closed. Callers here either hand that null on to the settings
// helpers or, as checkcourierCutOff does, test it before using the table.
tsettingsjartable *settingsornull()
{
    return labtablesopen() ? settingsjartable() : nullptr;
}

// Makes the list only when there is none, so an existing list keeps its contents. The pointer
// returned is a plain view; the record's unique_ptr stays the owner.
QStringList *makelist(tlistptr &list)
{
    if (!list) {
        list = std::make_unique<QStringList>();
    }
    return list.get();
}

// The list exists after this call whether or not the file gave any lines, which is why the loaders
// can dereference it without a check. The folder already ends in a delimiter, so the name is
// simply appended.
void loadlabfile(tlistptr &list, const QString &name)
{
    makelist(list);
    loadlistfromfile(*list, labfilesfolder + name);
}

// The value of a name=value line (name letter case ignored); the name itself when none is held.
QString valueornothing(const QStringList *list, const QString &name, bool &found)
{
    // An empty answer can mean a missing name or a name held with an empty value; found tells the
    // two apart. A null list counts as holding nothing.
    found = false;
    if (!list) {
        return {};
    }
    for (const QString &line : *list) {
        // The split is at the first equals sign, so "A=B=C" is the name A with the value "B=C".
        // Lines without the sign are passed over, and of duplicate names the first line wins.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            found = true;
            return line.mid(eq + 1);
        }
    }
    return {};
}

// Falls back to the name when the list was never made, the name is not in it or its value is
// empty, so a caller gets its own code or message back instead of a blank.
QString lookuporself(const QStringList *list, const QString &name)
{
    bool found = false;
    const QString value = valueornothing(list, name, found);
    return found && !value.isEmpty() ? value : name;
}

// The settings of a prefix replaced by the name=value lines of a list.
bool savecodelist(const QString &prefix, const QStringList *codelist)
{
    // A list that was never made is kept apart from an empty one: it answers false before
    // savesettingsbyprefix is called, so the stored settings are left alone.
    if (!codelist) {
        return false;
    }
    QStringList names, values;
    for (const QString &line : *codelist) {
        const QString name = namepart(line);
        // Lines with a blank name are left out of both lists, which keeps names and values in
        // step. The trimming is for this test only; the name is stored as it was written.
        if (name.trimmed().isEmpty()) {
            continue;
        }
        names << name;
        values << valuepartraw(line);
    }
    return savesettingsbyprefix(settingsornull(), prefix, &names, &values);
}

// "HH:MM" or "HHMM" as the number HHMM.
int hhmmnumber(QString text)
{
    // "17:30" and "1730" both give 1730, and "9:05" gives 905. The minutes need both digits,
    // because "9:5" would give 95.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        text.remove(colon, 1);
    }
    return strtointsafe(text.trimmed());
}

QString todayyymmdd()
{
    return datetoyymmdd(platform::clock().now());
}

} // namespace

// Whole days since 30 December 1899 plus the elapsed part of the day, so 1 January 1900 at 18:00
// gives 2.75. Loggedintoday subtracts Logindt from this value, so both must count from the same
// origin.
double datetimetolabdays(const QDateTime &dt)
{
    static const QDate origin(1899, 12, 30);
    return double(origin.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Codes and descriptions go to two parallel lists for each prefix. makelist runs on all four, so
// they exist afterwards even when the tables are closed. The flag is set here but not tested, so
// each call reads again.
void zycommondatadefn::loadcustomersettings()
{
    tsettingsjartable *settings = settingsornull();
    loadsettingpairsbyprefix(settings, QStringLiteral("_SHIP"), makelist(shippingcodelist),
                             makelist(shippingdescriplist));
    loadsettingpairsbyprefix(settings, QStringLiteral("_PAYTERMS"), makelist(paymenttermscodelist),
                             makelist(paymenttermsdescriplist));
    customersettingsloaded = true;
}

QString zycommondatadefn::findcustomersetting(const QString &avalue, const QStringList *acodelist)
{
    bool found = false;
    QString value = valueornothing(acodelist, avalue, found);
    // The value may itself hold a code and a text: a line "A=B=C" arrives here as "B=C" and is cut
    // to "C". Whatever is blank after trimming falls back to avalue.
    const qsizetype eq = value.indexOf(QLatin1Char('='));
    if (eq >= 0) {
        value = value.mid(eq + 1);
    }
    value = value.trimmed();
    return value.isEmpty() ? avalue : value;
}

void zycommondatadefn::LoadReasons()
{
    if (Reasonsloaded) {
        return;
    }
    loadlabfile(RedoReasons, QStringLiteral("Redo_Reasons.txt"));
    // A first line starting with an exclamation mark asks for no blank choice, and that marker
    // line is itself removed. Otherwise a blank entry goes in front, so "Scratched" as the only
    // line becomes a blank followed by "Scratched". An empty file stays an empty list.
    if (!RedoReasons->isEmpty()) {
        if (RedoReasons->first().startsWith(QLatin1Char('!'))) {
            RedoReasons->removeFirst();
        } else {
            RedoReasons->prepend(QString());
        }
    }
    loadlabfile(DraftReasons, QStringLiteral("Draft_Reasons.txt"));
    // The draft reasons have no marker line: a list with entries gets the blank choice in front.
    if (!DraftReasons->isEmpty()) {
        DraftReasons->prepend(QString());
    }
    Reasonsloaded = true;
}

void zycommondatadefn::LoadManualGlazing()
{
    if (Manualglazingloaded) {
        return;
    }
    loadlabfile(Manualglazinglist, QStringLiteral("ManualGlazing.txt"));
    // Letter case is ignored in the order, so "acetate" comes before "Metal". Lines that differ
    // only in case may end up either way round.
    std::sort(Manualglazinglist->begin(), Manualglazinglist->end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    Manualglazingloaded = true;
}

void zycommondatadefn::LoadFrameCompletePrices()
{
    if (FrameCompletePricesloaded) {
        return;
    }
    loadlabfile(FrameCompletePriceslist, QStringLiteral("Frame_Complete_Pricing.txt"));
    FrameCompletePricesloaded = true;
}

void zycommondatadefn::SaveFrameCompletePrices()
{
    // Without this test a save before the first load would have no list to write. The file is then
    // left as it is.
    if (FrameCompletePriceslist) {
        savelisttofile(*FrameCompletePriceslist,
                       labfilesfolder + QStringLiteral("Frame_Complete_Pricing.txt"));
    }
}

// Only the code list is written to the settings. The message list that readframeprodcode searches
// is a separate list and is not touched here; the two lens savers work the same way.
bool zycommondatadefn::SaveFrameProdMess()
{
    return savecodelist(QStringLiteral("_FPC"), FrameProdcodelist.get());
}

bool zycommondatadefn::SaveLensProdMess()
{
    return savecodelist(QStringLiteral("_LPC"), LensProdcodelist.get());
}

bool zycommondatadefn::SaveLensOEMess()
{
    return savecodelist(QStringLiteral("_LOC"), lensOEcodelist.get());
}

QString zycommondatadefn::readframeprodmess(const QString &acode) const
{
    return lookuporself(FrameProdcodelist.get(), acode);
}

QString zycommondatadefn::readlensprodmess(const QString &acode) const
{
    return lookuporself(LensProdcodelist.get(), acode);
}

QString zycommondatadefn::readlensOEmess(const QString &acode) const
{
    return lookuporself(lensOEcodelist.get(), acode);
}

// The reverse look-up needs its own list with lines of the form message=code. As the name ends at
// the first equals sign, a message that contains one cannot be found.
QString zycommondatadefn::readframeprodcode(const QString &amess) const
{
    return lookuporself(FrameProdmesslist.get(), amess);
}

QString zycommondatadefn::readlensprodcode(const QString &amess) const
{
    return lookuporself(LensProdmesslist.get(), amess);
}

QString zycommondatadefn::readlensOEcode(const QString &amess) const
{
    return lookuporself(lensOEMesslist.get(), amess);
}

void zycommondatadefn::loadtestcustomers()
{
    if (Testcustomerchecked) {
        return;
    }
    // Set before any reading, so the work is done once even when the tables turn out to be closed;
    // the list then holds the accounts of the text file alone.
    Testcustomerchecked = true;
    makelist(Testcustomerlist);
    loadlistfromfile(*Testcustomerlist, getfilesfolder() + QStringLiteral("testcustomer.txt"));
    if (!labtablesopen()) {
        return;
    }
    tcustomerjartable *customers = customerjartable();
    if (!customers || !customers->TableOpen || !customers->TableActive() || !customers->gotofirst()) {
        return;
    }
    // The record count bounds the walk, so it ends even if gotonext keeps succeeding.
    for (int guard = customers->numberofrecords(); guard > 0; --guard) {
        // The record has to be read and its fields unpacked before customer can be tested; both
        // steps are repeated for each row.
        customers->readrecord();
        getcustomerfields(customers);
        if (customers->customer.testcustomer()) {
            Testcustomerlist->append(customers->customer.account);
        }
        if (!customers->gotonext()) {
            break;
        }
    }
}

// Answers false for every account until loadtestcustomers has made the list. The whole account
// must match, letter case aside.
bool zycommondatadefn::testcustomer(const QString &account) const
{
    return Testcustomerlist && Testcustomerlist->contains(account, Qt::CaseInsensitive);
}

void zycommondatadefn::LoadPostbyValue()
{
    makelist(PostbyValuelist);
    // There is no separate loaded flag: a list with entries means the settings were read. The
    // blank entry appended below keeps this true even when no setting has the value "V".
    if (!PostbyValuelist->isEmpty()) {
        return;
    }
    tsettingsjartable *settings = settingsornull();
    QStringList names, values;
    loadsettingsbyprefix(settings, QStringLiteral("PSR-"), &names, &values);
    for (int i = 0; i < names.size(); ++i) {
        if (values.at(i) == QLatin1String("V")) {
            PostbyValuelist->append(names.at(i));
        }
    }
    PostbyValuelist->append(QString());

    // Emptied before the prefix is looked up, so without a configured prefix the wholesale codes
    // are an empty list, not a null one.
    makelist(PostWholesalecodelist)->clear();
    const QString prefix = findsettingvalue(settings, QStringLiteral("PostprefixWholesale"), QString());
    if (!prefix.trimmed().isEmpty()) {
        loadsettingsbyprefix(settings, QStringLiteral("PST-") + prefix, &names, &values);
        // Sorted and without duplicates, because cutting the names to three characters makes many
        // of them equal: "ABC1" and "ABC2" leave one "ABC".
        tstringlist codes;
        codes.setsorted(true);
        codes.setduplicates(tstringlist::tduplicates::ignore);
        for (const QString &name : std::as_const(names)) {
            codes.add(name.left(3));
        }
        PostWholesalecodelist->append(codes.strings());
    }
}

QString zycommondatadefn::checkcourierCutOff(const QString &IndespDate, const QString &CourierCode)
{
    QString result = IndespDate;
    // The list's existence marks the cut-off times as read, so the settings are queried on the
    // first call only. Later changes to them do not show while this list lives.
    if (!CourierCutOffTimes) {
        CourierCutOffTimes = std::make_unique<QStringList>();
        tsettingsjartable *settings = settingsornull();
        if (settings && settings->TableActive()) {
            // The id column is the table's first; its name is the table's own.
            const QString idcolumn = settings->cds && settings->cds->fieldcount() > 0
                                         ? settings->cds->fielddefs().at(0).name
                                         : QStringLiteral("ID");
            if (settings->runsql(QStringLiteral("select * from settings where ") + idcolumn +
                                 QStringLiteral(" like 'courier%cutofftime'")) &&
                settings->gotofirst()) {
                const QString marker = QStringLiteral("_CUTOFFTIME");
                for (int guard = settings->numberofrecords(); guard > 0; --guard) {
                    readsettingrecord(settings);
                    // The code starts at position 8, after "COURIER_", and runs up to the marker:
                    // in "COURIER_ABC_CUTOFFTIME" the marker is at 11, which leaves three
                    // characters, "ABC". The marker search heeds letter case.
                    const qsizetype end = settings->id.indexOf(marker, 8);
                    const QString code = end >= 0 ? settings->id.mid(8, end - 8) : QString();
                    CourierCutOffTimes->append(code + QLatin1Char('=') + settings->value);
                    if (!settings->gotonext()) {
                        break;
                    }
                }
            }
            // Runs whether or not the query succeeded, since the query was made on this same table
            // object and its selection should not stay behind.
            settings->reload();
        }
    }

    bool found = false;
    QString cutoff = valueornothing(CourierCutOffTimes.get(), CourierCode, found);
    // A courier with no time of its own, or a blank one, gets six in the evening.
    if (cutoff.trimmed().isEmpty()) {
        cutoff = QStringLiteral("18:00");
    }
    const QDateTime now = platform::clock().now();
    const int nowhhmm = now.time().hour() * 100 + now.time().minute();
    // The cut-off minute itself is already too late: with "18:00", 17:59 compares as 1759 and
    // keeps IndespDate, while 18:00 goes on to the next working day, counted from the clock's
    // date.
    if (nowhhmm < hhmmnumber(cutoff)) {
        return result;
    }
    const QString next = addworkingdays(datetoyymmdd(now), 1);
    result = datetoyymmdd(yymmddtodate(next).addMSecs(12 * 3600 * 1000));
    return result;
}

bool zycommondatadefn::goodtraynumber(const QString &atray) const
{
    // Both limits are inclusive. With a minimum of 0 an empty tray number passes, as the character
    // test below finds nothing to object to.
    if (atray.size() < Mintraylength || atray.size() > Maxtraylength) {
        return false;
    }
    // The ranges are spelt out so that only plain ASCII letters and digits pass; Qt's own letter
    // test would also accept accented letters.
    return std::all_of(atray.begin(), atray.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    });
}

void zycommondatadefn::saveroute(const QString &proutename, const QString &pbuttonname)
{
    Routename = proutename;
    Buttonname = pbuttonname;
    // Any route updates the two fields, but only "Reports" goes on to the history file.
    if (proutename.compare(QLatin1String("Reports"), Qt::CaseInsensitive) != 0) {
        return;
    }
    const QString name = getlocalfolder() + QStringLiteral("Reportschosen.txt");
    QStringList history;
    loadlistfromfile(history, name);
    history.append(pbuttonname);
    // The oldest entries are at the front, so a 251st choice pushes out the first. The loop also
    // shortens a file that was already longer than that.
    while (history.size() > 250) {
        history.removeFirst();
    }
    savelisttofile(history, name);
}

void zycommondatadefn::LoadAdditionalGlazing(tadditionalglazingdata &qvl)
{
    if (qvl.AdditionalGlazecodescreated) {
        return;
    }
    qvl.AdditionalGlazecodeslist.clear();
    qvl.AdditionalGlazeDescriplist.clear();
    qvl.AdditionalGlazecodescreated = true;

    tAddframedefn &a = qvl.Addframedata;
    a.loadaddframedata();
    QStringList codes, descrips;
    const std::pair<const QStringList *, const QStringList *> types[] = {
        {&a.AddPlasticFramecodes, &a.AddPlasticFrameDescrips},
        {&a.AddMetalFrameCodes, &a.AddMetalFrameDescrips},
        {&a.AddRimlessFrameCodes, &a.AddRimlessFrameDescrips},
        {&a.AddSupraFrameCodes, &a.AddSupraFrameDescrips},
        {&a.AddThickSupraFramecodes, &a.AddThickSupraFrameDescrips},
        {&a.AddThickRimlessFrameCodes, &a.AddThickRimlessFrameDescrips}};
    for (const auto &[typecodes, typedescrips] : types) {
        codes << *typecodes;
        // Counts over the codes, not the descriptions. value(i) gives an empty text past the end,
        // so a short description list is padded and one index fits both combined lists below.
        for (int i = 0; i < typecodes->size(); ++i) {
            descrips << typedescrips->value(i);
        }
    }
    tsettingsjartable *settings = settingsornull();
    const QString notknown = QStringLiteral("!NK!");
    for (int i = 0; i < codes.size(); ++i) {
        // A missing setting comes back as the "!NK!" default and is passed over. Of the others
        // only values starting with a capital G let the frame type into the order's lists.
        const QString value = findsettingvalue(settings, QStringLiteral("EXT2") + codes.at(i), notknown);
        if (value != notknown && value.startsWith(QLatin1Char('G'))) {
            qvl.AdditionalGlazecodeslist << codes.at(i);
            qvl.AdditionalGlazeDescriplist << descrips.at(i);
        }
    }
    // These shared pointers refer to the lists inside qvl and copy nothing, so qvl must outlive
    // every use of them.
    extraframetypecodes = &qvl.AdditionalGlazecodeslist;
    extraframetypenames = &qvl.AdditionalGlazeDescriplist;
}

void zycommondatadefn::CheckEORIOpen(teoriorderdata &qvl)
{
    if (EORIData) {
        return;
    }
    EORIData = std::make_shared<TEoriobj>();
    tcustomerjartable *customers = labtablesopen() ? customerjartable() : nullptr;
    // The account is noted before generateareas runs, so that the customer table can be put back
    // on the same record if that work moves it.
    const QString account = customers ? customers->customer.account : QString();
    EORIData->generateareas(qvl);
    if (customers && !account.isEmpty()) {
        findcustomerrecord(customers, account);
    }
}

QString zycommondatadefn::getEoriCommodity(teoriorderdata &qvl, const QString &areacode)
{
    // A failure that throws a standard exception ends as an empty text, so the caller cannot tell
    // it from an order without commodity codes.
    try {
        CheckEORIOpen(qvl);
        // One order's lines: what an earlier order added must not show in this one.
        EORIData->clearsales();
        // The order of calls matters: the job's lines must be in place before the codes for the
        // area are gathered, and pcodestr is read only after that.
        EORIData->processjob(qvl);
        EORIData->getcommoditycodes(areacode);
        return EORIData->pcodestr;
    } catch (const std::exception &) {
        return {};
    }
}

bool zycommondatadefn::ApplyExternalMessage(int pExternalMessagecode, qint64 pJobnum,
                                            const QString &pmessagestr, const QString &puserid)
{
    if (!Externalmess) {
        return false;
    }
    // The send call takes no arguments, so the message travels in these fields and all four must
    // be set before it.
    Externalmess->Messtype = pExternalMessagecode;
    Externalmess->Jobnum = pJobnum;
    Externalmess->Messagedata = pmessagestr;
    Externalmess->Userid = puserid;
    return Externalmess->sendexternalmessage();
}

void zycommondatadefn::MakeTestWorkfolder()
{
    const QDateTime now = platform::clock().now();
    // The folder name is the date and the time to the second, as in "Testing/250314092605/". Each
    // direct call switches TestWorkfolder to a new stamp, while GetTestWorkfolder keeps the one
    // already made.
    TestWorkfolder = labfilesfolder + QStringLiteral("Testing/") + datetoyymmdd(now) +
                     now.toString(QStringLiteral("HHmmss")) + QLatin1Char('/');
    QDir().mkpath(TestWorkfolder);
}

QString zycommondatadefn::GetTestWorkfolder()
{
    if (TestWorkfolder.isEmpty()) {
        MakeTestWorkfolder();
    }
    return TestWorkfolder;
}

bool zycommondatadefn::Loggedintoday() const
{
    // An empty Logintime counts as logged in. Otherwise its first six characters are compared with
    // today's date in yymmdd form.
    if (Logintime.isEmpty() || Logintime.left(6) == todayyymmdd()) {
        return true;
    }
    // A quarter of a day is six hours, which carries a late login past midnight: from 22:00, 03:30
    // is about 0.23 and still counts, 04:30 is about 0.27 and does not.
    return datetimetolabdays(platform::clock().now()) - Logindt < 0.25;
}

bool zycommondatadefn::emailconfigured()
{
    // Must come before the tests below, which rely on Emailsettings being up to date.
    if (EmailObj) {
        EmailObj->FindEmailSettings();
    }
    // The web service route takes precedence: when it is chosen, a missing or unready EmailData
    // answers false even if an SMTP server is entered.
    if (Emailsettings.emailviaws) {
        return EmailData && EmailData->OKtoemail();
    }
    return Emailsettings.emailviamapi || !Emailsettings.smtpserver.isEmpty();
}

QString zycommondatadefn::thisprocess()
{
    // The id cannot change while the program runs, so it is fetched once and kept.
    if (ThisProcessId.isEmpty()) {
        ThisProcessId = processidtext();
    }
    return ThisProcessId;
}
