/*
 * Holds the default texts of the lens calculation and the laboratory screens and swaps them for
 * the current language's texts. Calculation texts are translated one at a time through the shared
 * translator calcmessdefn, and come back unchanged until calclangloaded is set and the translator
 * holds records. The laboratory texts are filled in one pass instead, by a short-lived translator
 * that loadzylangs makes, uses and closes. closelangunit ends the shared state, so it belongs
 * after the last use of the calculation texts.
 */
#include "foundation/ui/langtexts.h"

#include "foundation/ui/langfile.h"

#include <array>

// Filled during static initialisation, so the English texts are there before any language file is
// read.
QStringList calcmessages = calcmessagedefaults();
std::unique_ptr<langmessdefn> calcmessdefn;
bool calclangloaded = false;

// These defaults also serve as lookup keys, because readmessage keys a message on its default:
// "Set Price Query" is looked up as "Set_Price_Query". Changing the wording therefore loses the
// translations already recorded under the old key.
QString pricequerysetdefault = QStringLiteral("Set Price Query");
QString pricequeryunsetdefault = QStringLiteral("Unset Price Query");
QString incompatibledefault = QStringLiteral("Incompatible");

QStringList calcmessagedefaults()
{
    // Builds a new list on each call, so the English texts can still be had after closelangunit
    // has emptied calcmessages.
    return {
        QStringLiteral("Invalid Eye code"),
        QStringLiteral("Invalid Horizontal Prism Direction"),
        QStringLiteral("Invalid Vertical Prism Direction"),
        QStringLiteral("Invalid Height Direction"),
        QStringLiteral("Invalid Lens form"),
        QStringLiteral("Invalid Frame type"),
        QStringLiteral("Invalid OC above seg."),
        QStringLiteral("Add is not needed for Single Vision"),
        QStringLiteral("Add required"),
        QStringLiteral("Sph"),
        QStringLiteral("Cyl"),
        QStringLiteral("Power"),
        QStringLiteral("Axis"),
        QStringLiteral("Horizontal Prism"),
        QStringLiteral("Vertical Prism"),
        QStringLiteral("Add"),
        QStringLiteral("Diameter"),
        QStringLiteral("Refractive Index"),
        QStringLiteral("Far PD"),
        QStringLiteral("Near PD"),
        QStringLiteral("Height"),
        QStringLiteral("Frame Width (A)"),
        QStringLiteral("Frame Depth (B)"),
        QStringLiteral("Frame DBL"),
        QStringLiteral("Frame ED"),
        QStringLiteral("is below"),
        QStringLiteral("is above"),
        QStringLiteral("to be in steps of"),
        QStringLiteral("Frame shape is missing"),
        QStringLiteral("Semi-finished diameter is too small"),
        QStringLiteral("Semi-finished EDGE is not thick enough"),
        QStringLiteral("Semi-finished CENTRE is not thick enough"),
        QStringLiteral("Lens may knife away, increase subs?"),
        QStringLiteral("Oval edge not achieved, increase subs?"),
        QStringLiteral("Min. Crib Edge not achieved, increase subs?"),
        QStringLiteral("Centre Thickness"),
    };
}

QString translatecalctext(const QString &text)
{
    // The flag alone is not enough: the translator or its record file may be absent while it is
    // set, so each pointer is tested before it is followed. An empty file counts as not loaded.
    if (!calclangloaded || !calcmessdefn || !calcmessdefn->langrec ||
        calcmessdefn->langrec->recordcount() < 1)
        return text;
    // findmessage replaces its argument in place, so it works on a copy and the caller's text
    // stays as it was.
    QString translated = text;
    calcmessdefn->findmessage(translated);
    return translated;
}

void calclangtext(const QString &text, QString &result)
{
    // The translation is complete before result is assigned, so text and result may be the same
    // variable.
    result = translatecalctext(text);
}

void closelangunit()
{
    // With the translator gone and the flag cleared, translatecalctext hands texts back unchanged.
    // calcmessages ends up empty rather than back in English, so it must not be indexed after
    // this.
    calcmessdefn.reset();
    calclangloaded = false;
    calcmessages.clear();
    screennamemap.clear();
}

void zylangmessdefn::loadzylangs(const QString &datafolder)
{
    // The first field doubles as the "already loaded" mark. A filled object keeps its texts when
    // currentlangcode changes later; a new language needs a fresh object.
    if (!fullrimmess.isEmpty())
        return;
    struct tfield {
        // A pointer to member lets one table pair each field with its default, so a single loop
        // can fill them all through this->*field.
        QString zylangmessdefn::*field;
        QString defmess;
    };
    // The size must match the number of rows. A larger size would compile but leave trailing
    // entries with a null member pointer, which the loop below would then follow; a smaller one
    // does not compile.
    const std::array<tfield, 47> fields = {{
        {&zylangmessdefn::fullrimmess, QStringLiteral("Fullrim")},
        {&zylangmessdefn::supramess, QStringLiteral("Supra")},
        {&zylangmessdefn::rimlessmess, QStringLiteral("Rimless")},
        {&zylangmessdefn::gJobSentforCoatingmess, QStringLiteral("Sent for coating")},
        {&zylangmessdefn::gPleaseselectSuppliermess, QStringLiteral("Please select supplier")},
        {&zylangmessdefn::gNotfoundmess, QStringLiteral(" not found")},
        {&zylangmessdefn::gJobcompletedmess, QStringLiteral("Job Completed")},
        {&zylangmessdefn::gjobdeletedmess, QStringLiteral("Job Deleted")},
        {&zylangmessdefn::gUnpriceditemsmess, QStringLiteral("There are unpriced items")},
        {&zylangmessdefn::gLockedmess, QStringLiteral("Locked")},
        {&zylangmessdefn::gAreyousuremess1, QStringLiteral("Are you sure?")},
        {&zylangmessdefn::gLiveJobmess, QStringLiteral("Live Job")},
        {&zylangmessdefn::gNotalivejobmess, QStringLiteral("Not a live job")},
        {&zylangmessdefn::gOldOrdermess, QStringLiteral("Old Order")},
        {&zylangmessdefn::gNoCoatonOrdermess, QStringLiteral("The job is without a coating")},
        {&zylangmessdefn::gNorecordsfoundmess, QStringLiteral("No Records found")},
        {&zylangmessdefn::grightmess, QStringLiteral("Right")},
        {&zylangmessdefn::gleftmess, QStringLiteral("Left")},
        {&zylangmessdefn::gframemess, QStringLiteral("Frame")},
        {&zylangmessdefn::gbothmess, QStringLiteral("Both")},
        {&zylangmessdefn::gNoOrdersfoundmess, QStringLiteral("No Orders found")},
        {&zylangmessdefn::gSentmess, QStringLiteral("Sent")},
        {&zylangmessdefn::gTotalmess, QStringLiteral("Total")},
        {&zylangmessdefn::gGrandmess, QStringLiteral("Grand")},
        {&zylangmessdefn::gNettmess, QStringLiteral("Nett")},
        {&zylangmessdefn::gPostagemess, QStringLiteral("Postage")},
        {&zylangmessdefn::gCorrectmess, QStringLiteral("Correct")},
        {&zylangmessdefn::gConfirmmess, QStringLiteral("Confirm")},
        {&zylangmessdefn::gContinuemess, QStringLiteral("Continue?")},
        {&zylangmessdefn::gLargesearchmess, QStringLiteral("Large Search")},
        {&zylangmessdefn::gPasswordmess, QStringLiteral("Password")},
        {&zylangmessdefn::gUnknownmess, QStringLiteral("Unknown")},
        {&zylangmessdefn::gWantedmess, QStringLiteral("Wanted")},
        {&zylangmessdefn::gReturngoodsintostock, QStringLiteral("Return goods into stock")},
        {&zylangmessdefn::gPricequerySetmess, pricequerysetdefault},
        {&zylangmessdefn::gPricequeryUnsetmess, pricequeryunsetdefault},
        {&zylangmessdefn::gIncompatiblemess, incompatibledefault},
        {&zylangmessdefn::gCompletedmess, QStringLiteral("Completed")},
        {&zylangmessdefn::gRepairmess, QStringLiteral("Repair")},
        {&zylangmessdefn::gGlazeSendOutmess, QStringLiteral("Glaze send out")},
        {&zylangmessdefn::gNotsetmess, QStringLiteral("Not set")},
        {&zylangmessdefn::gCustomerTownmess, QStringLiteral("Town")},
        {&zylangmessdefn::gCustomerAddress1mess, QStringLiteral("Address 1")},
        {&zylangmessdefn::gCustomerNamemess, QStringLiteral("Name")},
        {&zylangmessdefn::gCustomerPostcodemess, QStringLiteral("Post code")},
        {&zylangmessdefn::gCustomerCountymess, QStringLiteral("County")},
        {&zylangmessdefn::gCurrentmess, QStringLiteral("Current")},
    }};

    // A translator without a form reads its file itself.
    langmessdefn translator;
    translator.init(nullptr, datafolder, QStringLiteral("zylang"), currentlangcode, langwritemode);
    // Uses the translator's own screen name and code, which init has set, because alangcode is
    // "Default" where currentlangcode may be empty.
    translator.langrec->readlangfile(translator.aformname, translator.alangcode);
    // A text missing from the file leaves the default in its field; in write mode that default is
    // also recorded for the file.
    for (const tfield &f : fields)
        translator.readmessage(this->*f.field, f.defmess);
    // Has to follow the loop: in write mode this saves the file, including the defaults recorded
    // just above.
    translator.done();
}
