/*
 * Fills the order engine's message record with translated texts, and looks up or changes single
 * texts in the user's language table. A table of defaults pairs record fields with their English
 * texts, and the English text is also the key handed to the language table, so rewording a default
 * asks for a different entry. readmessages runs the whole table through the translation into
 * messdata and must come before those texts are shown. getmess and setmess take another path: they
 * work on UserLangMess directly and leave messdata as it was.
 */
#include "orderengine/engine/qvlmessages.h"

#include "foundation/ui/langfile.h"
#include "orderengine/engine/qvldatadefn.h"

namespace
{

using U = tmessagesdefn::userconstdefn;

// The same pair serves both ways: it decides whether a default counts as several lines, and it
// replaces "|" after reading. A default broken with a bare "\n" would take the single-line path.
const QString crlf = QStringLiteral("\r\n");

// The translation of one default. A line break can not stand in a language file line, so a default
// of several lines goes in and out of the file with "|" between its lines.
QString translated(langmessdefn *langmess, const QString &defmess)
{
    // Starting from the English default means that the caller still gets a usable text, not an
    // empty one, when there is no table.
    QString s = defmess;
    if (!langmess)
        return s;
    if (!defmess.contains(crlf)) {
        // The default itself is the key, and s takes the result. For "There is a large difference
        // in ", a translation that arrives without its closing blank gets one added below, while
        // one that still has it gets no second.
        langmess->readmessage(s, defmess);
        // The file's texts are read trimmed, but a default ending in a blank ("Select ") is there for
        // a caller to append a word to: the translation keeps that blank.
        if (defmess.endsWith(QLatin1Char(' ')) && !s.endsWith(QLatin1Char(' ')))
            s += QLatin1Char(' ');
        return s;
    }
    // The key is built in a separate string, so s still holds the default with its real line
    // breaks when the table is asked.
    QString joined = defmess;
    // "Freeform defaults have been applied.\r\nIt is recommended that the values are entered."
    // becomes a single line with "|" where the CR LF stood, and that whole line is the key.
    joined.replace(crlf, QStringLiteral("|"));
    langmess->readmessage(s, joined);
    // Each "|" turns into a line break, so neither a default of several lines nor its translation
    // can hold a "|" of its own. If s is still the default, it has none and passes unchanged.
    s.replace(QLatin1Char('|'), crlf);
    return s;
}

} // namespace

// The table is built on the first call and lives until the program ends, so a caller may keep the
// reference. The language guarantees that two threads calling for the first time still build it
// once.
const std::vector<tmessagedefault> &messagedefaults()
{
    // An entry joins a pointer to a member of the record with a string literal. A misspelt field
    // does not compile, but a field left out does, and its text is then not filled in. A new
    // message therefore needs both a field in userconstdefn and an entry here.
    static const std::vector<tmessagedefault> defaults{
        {&U::mustbenumericmess, "Must be numeric"},
        {&U::errbelowminvalmess, "Below Minimum value"},
        {&U::errabovemaxvalmess, "Above Maximum value"},
        {&U::errwrongstepmess, "Has to be in steps of"},
        {&U::errInvalidformatmess, "Is not in correct format"},
        {&U::Needsasignmess, "needs a sign"},
        {&U::Minuscylmess, "has to be in minus cyl"},
        {&U::errorsdetectedmess, "The following errors have been detected"},
        {&U::Largepowermess, "Click here to confirm large power"},
        {&U::Differentsphmess, "Click here to confirm different sph signs"},
        {&U::Differentcylmess, "Click here to confirm different cyl signs"},
        {&U::DifferentAddmess, "Please confirm different adds"},
        {&U::Pleaseenterspheremess, "Please enter sphere"},
        {&U::Smalldepthmess, "Click here to confirm small depth"},
        {&U::Smallwidthmess, "Click here to confirm small width"},
        {&U::Smallheightmess, "Click here to confirm height below recommended"},
        {&U::Tooneartopmess, "Click here to confirm height above recommended"},
        {&U::Smalldblmess, "Click here to confirm small DBL"},
        {&U::Smallheightconfirmedmess, "Low.Ht.OK"},
        {&U::NotAvailablemess, "Click to confirm Place Order"},
        {&U::Horizontalprismdirectionneededmess, "Horizontal Prism direction needed"},
        {&U::Verticalprismdirectionneededmess, "Vertical Prism direction needed"},
        {&U::Lensclickmess, "Click here to select lens"},
        {&U::Enterrightlensmess, "Click here to enter RIGHT Lens"},
        {&U::Enterleftlensmess, "Click here to enter LEFT Lens"},
        {&U::ClickSpecinsmess, "Click to enter Special Instructions"},
        {&U::StdSpecinsmess, "Special Instructions"},
        {&U::ClickPrismmess, "Click to enter Prism"},
        {&U::StdPrismmess, "Prism"},
        {&U::Selectmess, "Select "},
        {&U::Selectshapemess, "Select Shape"},
        {&U::Shapebelowpdmess, "Shape size below PD"},
        {&U::notcompatiblemess, "are not compatible"},
        {&U::Lensmustbeselectedmess, "Please select a lens"},
        {&U::UnknownBarcodemess, "Unknown Barcode"},
        {&U::Blankjobreferencemess, "needs a value"},
        {&U::JobReferenceLengthMess, "too long"},
        {&U::InvalidOrdertypemess, "needs to be selected"},
        {&U::Enterframedescripmess, "Please enter frame description"},
        {&U::Selectframemess, "Select frame by clicking"},
        {&U::Centreandedgebothcannotbesetmess, "both cannot be set"},
        {&U::Inappropriatemess, "is not appropriate"},
        {&U::OKtoclosemess, "OK to close this screen?"},
        {&U::Invalidcharinreferencemess, "Sorry, but Reference contains invalid characters eg \" * & ? / \\"},
        {&U::Creatingmess, "Creating"},
        {&U::Downloadingmess, "Downloading"},
        {&U::Busymess, "Busy"},
        {&U::orderonfilemess, "Reference already used"},
        {&U::orderinprocessmess, "Reference in use"},
        {&U::orderenteredtodaymess, "Reference used today"},
        {&U::Differentlensesmess, "Warning, different lenses"},
        {&U::DifferentMatCoatmess, "Different Material/Coatings are not allowed"},
        {&U::DifferentTintMess, "Different tints are not allowed"},
        {&U::Axiswithzerocylmess, "Warning, Axis but zero cyl!"},
        {&U::Axisrequiredmess, "Axis required"},
        {&U::ZeroAxisNotAllowedMess, "Zero is axis not allowed"},
        {&U::Addrequiredmess, "Add required"},
        {&U::Invalidmess, "Invalid"},
        {&U::Differentmess, "Different"},
        {&U::Clickonshapemess, "Click on a standard shape picture"},
        {&U::Draftsavedmess, "Draft saved"},
        {&U::PlacedinQueuemess, "Placed in Queue"},
        {&U::updatingdatabasemess, "Updating Database"},
        {&U::Transmittingordermess, "Transmitting Order"},
        {&U::processingrefmess, "Duplicate call detected"},
        {&U::emailordermess, "Sending Email to the lab"},
        {&U::completingupdatemess, "Completing Update"},
        {&U::DefaultsAppliedmess, "Defaults Applied"},
        {&U::DefaultsApplied2mess,
         "Freeform defaults have been applied.\r\nIt is recommended that the values are entered."},
        {&U::NeedsPDmess, "Needs PD"},
        {&U::NeedsShapemess, "Shape is required"},
        {&U::NeedsBothRXMess, "Needs an RX for both eyes"},
        {&U::Ordernumbermess, "Order number:"},
        {&U::Incompatiblehtmess, "Height and direction are not compatible"},
        {&U::HtBelowMinimummess, "Height below minimum"},
        {&U::HtAboveminimumFromTopmess, "Height is too near the top of the frame for this lens"},
        {&U::HtRequiredmess, "Height required"},
        {&U::Framebtoosmallmess, "Frame depth is below needed for this lens"},
        {&U::Onlyonepdforsvmess, "Only one PD on Single Vision"},
        {&U::Polishcodemess, "PO"},
        {&U::Polishdescripmess, "Polish"},
        {&U::TraceRequiredmess, "A Trace is required"},
        {&U::Lenshasmultiplecorridorsmess, "Lens has multiple corridor fittings, please confirm"},
        {&U::Reduceddianotallowedmess, "Reduced diameter not allowed, please use shape or diameter:"},
        {&U::RemoteEdgeOnlyallowedforthisLensmess, "Remote Edge only allowed for this lens"},
        {&U::RemoteEdgenotallowedforthisLensmess, "Remote Edge not allowed for this lens"},
        {&U::LensandFramenotcompatiblemess, "Lens is not compatible with this frame"},
        {&U::CoatingandFramenotcompatiblemess, "Coating is not compatible with this frame"},
        {&U::TintingandFramenotcompatiblemess, "Tinting is not compatible with this frame"},
        {&U::UVandFramenotcompatiblemess, "UV is not compatible with this frame"},
        {&U::ConfirmUncutOrdermess, "Please confirm order is for Uncut lenses"},
        {&U::ConfirmOrQuoteMess, "Please confirm order status"},
        {&U::ConfirmMess, "Confirmed Order"},
        {&U::QuoteMess, "Quotation Only"},
        {&U::WebOrManualOrderMess, "Order on Web or place manually"},
        {&U::ConfirmPrintOrderMess, "Print Order"},
        {&U::OrderOnWebMess, "Web"},
        {&U::OrderManuallyMess, "Manual"},
        {&U::Pleasetickacceptmess, "Confirmation of accuracy and terms has not been ticked"},
        {&U::LabDoesNotAllowSendInFrameAndDiameterMess, "Lab does not allow send in frame to diameter"},
        {&U::Missingmess, "Missing"},
        {&U::Returnmess, "Return"},
        {&U::Continuemess, "Continue?"},
        {&U::Wantedmess, "wanted"},
        {&U::Yesmess, "Yes"},
        {&U::Nomess, "No"},
        {&U::Namemess, "Name"},
        {&U::Valuemess, "Value"},
        {&U::RequestOrderDatemess, "Request for Order Delivery Date"},
        {&U::InvalidCatalogueDiametermess, "Ordered diameter (xx) is not in the catalogue, use (yy)"},
        {&U::OrderDiatoosmallmess, "Ordered diameter is too small"},
        {&U::JobMess, "Job"},
        {&U::TrayMess, "Tray"},
        {&U::Totalmess, "Total"},
        {&U::InvalidUserMess, "There is a problem with the user login"},
        {&U::BothEyesMess, "Both eyes need to be traced for this frame and order type"},
        {&U::HolesNeeded, "Drill data missing from OMA file"},
        {&U::OvalHeightTooSmallMess, "Oval vertical dimension too small"},
        {&U::OvalDimensionsTooDifferentMess,
         "Difference between oval horizontal and vertical values too big"},
        {&U::Referencemess, "Reference"},
        {&U::Ordertypemess, "Order Type"},
        {&U::Sourcemess, "Source"},
        {&U::Rightmess, "Right"},
        {&U::Leftmess, "Left"},
        {&U::PDMess, "PD"},
        {&U::NearPDMess, "Near PD"},
        {&U::HeightMess, "Height"},
        {&U::Directionmess, "Direction"},
        {&U::Basemess, "Base"},
        {&U::Edgemess, "Edge"},
        {&U::Centremess, "Centre"},
        {&U::Diametermess, "Diameter"},
        {&U::Spheremess, "Sphere"},
        {&U::Cylindermess, "Cylinder"},
        {&U::Axismess, "Axis"},
        {&U::Additionmess, "Addition"},
        {&U::Horizontalmess, "Horizontal"},
        {&U::Verticalmess, "Vertical"},
        {&U::Decentrationmess, "Decentration"},
        {&U::Inactivetimemess, "Session time expired"},
        {&U::LargeDiffMess, "There is a large difference in "},
        {&U::Corridormess, "Corridor"},
        {&U::ShowMessageMessage, "ShowMessageMessage"},
        {&U::Prioritymess, "Priority"},
        {&U::Oddcoloursmess, "There has to be the same colour/material."},
        {&U::Odddesignsmess, "There has to be the same design."},
        {&U::Oddtreatmess, "There has to be the same treatment"},
        {&U::Oddcorridorsmess, "There has to be the same corridor."},
        {&U::CannotMixFinishedmess, "Cannot Mix Rx and Stock lenses"},
        {&U::Invalidbaseforpowermess, "Invalid Power for Base"},
        {&U::Toomanycharactersmess, "Too many characters"},
        {&U::Lensesreceivedmess, "Lenses received"},
        {&U::Jobreceivedmess, "Job Received"},
        {&U::Missingtracemess, "Missing trace"},
        {&U::InsufficientPointsmess, "Insufficient Points"},
        {&U::FrameReceivedmess, "Frame Received"},
        {&U::ComboManufmess, "Combo Package"},
        {&U::LocalManufmess, "Local"},
    };
    return defaults;
}

// Fields with no entry among the defaults are not touched and keep whatever the caller's record
// held.
void readmessagerecord(tmessagesdefn &messages, langmessdefn *langmess)
{
    // A field is assigned from its default, not from its present text, so a second call with
    // another language leaves nothing of the first one in these fields. The literals are read as
    // UTF-8, which matters as soon as a default holds a character beyond ASCII.
    for (const tmessagedefault &d : messagedefaults())
        messages.inpmess.*d.field = translated(langmess, QString::fromUtf8(d.text));
}

// Refreshes the engine's own record from the given table. Checks take the record by value, so a
// copy made before this call keeps the earlier texts.
void tQVLDatadefn::readmessages(langmessdefn &langmess)
{
    readmessagerecord(messdata, &langmess);
}

// Looks up a text that need not be one of the defaults. It goes to the table as it stands: line
// breaks are not joined with "|" and a closing blank is not restored, unlike the texts in
// messdata.
QString tQVLDatadefn::getmess(const QString &s)
{
    // findmessage changes its argument in place, so it is given a copy and the caller's string
    // stays as it was. With no table the copy is returned unchanged.
    QString text = s;
    if (UserLangMess)
        UserLangMess->findmessage(text);
    return text;
}

// Puts a new text for s into the user's table and saves it at once. messdata is not refreshed
// here, so a text shown from that record changes only when readmessages runs again.
void tQVLDatadefn::setmess(const QString &s, const QString &newmess)
{
    // Without a table there is nowhere to keep the text; the call does nothing and the caller is
    // not told.
    if (!UserLangMess)
        return;
    // This has to come before the save, or the file would be written without the new text.
    UserLangMess->writemessage(s, newmess);
    // langrec may be null while the table exists; the text is then handed to the table but no save
    // is asked for here.
    if (UserLangMess->langrec)
        UserLangMess->langrec->savefile();
}
