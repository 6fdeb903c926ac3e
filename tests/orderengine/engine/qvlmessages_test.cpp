// The order-entry messages: every text's English default and its translation from the engine's
// "Shared" language file, getmess and setmess, and the language file written in write mode.

#include "orderengine/engine/qvldatadefn.h"

#include "foundation/switches.h"
#include "foundation/ui/langfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

using U = tmessagesdefn::userconstdefn;

// One row ties a message field to its English default. The field is a pointer to member, so a
// single loop can read every message of an engine with mess.*c.field. The name is used in failure
// traces, in the numbered translations and to pick out the messages that need special treatment.
struct tmessagecase {
    const char *name;
    QString U::*field;
    const char *english;
};

// Every message with a default, as order entry shows it.
const tmessagecase messagecases[] = {
    {"mustbenumericmess", &U::mustbenumericmess, "Must be numeric"},
    {"errbelowminvalmess", &U::errbelowminvalmess, "Below Minimum value"},
    {"errabovemaxvalmess", &U::errabovemaxvalmess, "Above Maximum value"},
    {"errwrongstepmess", &U::errwrongstepmess, "Has to be in steps of"},
    {"errInvalidformatmess", &U::errInvalidformatmess, "Is not in correct format"},
    {"Needsasignmess", &U::Needsasignmess, "needs a sign"},
    {"Minuscylmess", &U::Minuscylmess, "has to be in minus cyl"},
    {"errorsdetectedmess", &U::errorsdetectedmess, "The following errors have been detected"},
    {"Largepowermess", &U::Largepowermess, "Click here to confirm large power"},
    {"Differentsphmess", &U::Differentsphmess, "Click here to confirm different sph signs"},
    {"Differentcylmess", &U::Differentcylmess, "Click here to confirm different cyl signs"},
    {"DifferentAddmess", &U::DifferentAddmess, "Please confirm different adds"},
    {"Pleaseenterspheremess", &U::Pleaseenterspheremess, "Please enter sphere"},
    {"Smalldepthmess", &U::Smalldepthmess, "Click here to confirm small depth"},
    {"Smallwidthmess", &U::Smallwidthmess, "Click here to confirm small width"},
    {"Smallheightmess", &U::Smallheightmess, "Click here to confirm height below recommended"},
    {"Tooneartopmess", &U::Tooneartopmess, "Click here to confirm height above recommended"},
    {"Smalldblmess", &U::Smalldblmess, "Click here to confirm small DBL"},
    {"Smallheightconfirmedmess", &U::Smallheightconfirmedmess, "Low.Ht.OK"},
    {"NotAvailablemess", &U::NotAvailablemess, "Click to confirm Place Order"},
    {"Horizontalprismdirectionneededmess", &U::Horizontalprismdirectionneededmess,
     "Horizontal Prism direction needed"},
    {"Verticalprismdirectionneededmess", &U::Verticalprismdirectionneededmess,
     "Vertical Prism direction needed"},
    {"Lensclickmess", &U::Lensclickmess, "Click here to select lens"},
    {"Enterrightlensmess", &U::Enterrightlensmess, "Click here to enter RIGHT Lens"},
    {"Enterleftlensmess", &U::Enterleftlensmess, "Click here to enter LEFT Lens"},
    {"ClickSpecinsmess", &U::ClickSpecinsmess, "Click to enter Special Instructions"},
    {"StdSpecinsmess", &U::StdSpecinsmess, "Special Instructions"},
    {"ClickPrismmess", &U::ClickPrismmess, "Click to enter Prism"},
    {"StdPrismmess", &U::StdPrismmess, "Prism"},
    {"Selectmess", &U::Selectmess, "Select "},
    {"Selectshapemess", &U::Selectshapemess, "Select Shape"},
    {"Shapebelowpdmess", &U::Shapebelowpdmess, "Shape size below PD"},
    {"notcompatiblemess", &U::notcompatiblemess, "are not compatible"},
    {"Lensmustbeselectedmess", &U::Lensmustbeselectedmess, "Please select a lens"},
    {"UnknownBarcodemess", &U::UnknownBarcodemess, "Unknown Barcode"},
    {"Blankjobreferencemess", &U::Blankjobreferencemess, "needs a value"},
    {"JobReferenceLengthMess", &U::JobReferenceLengthMess, "too long"},
    {"InvalidOrdertypemess", &U::InvalidOrdertypemess, "needs to be selected"},
    {"Enterframedescripmess", &U::Enterframedescripmess, "Please enter frame description"},
    {"Selectframemess", &U::Selectframemess, "Select frame by clicking"},
    {"Centreandedgebothcannotbesetmess", &U::Centreandedgebothcannotbesetmess, "both cannot be set"},
    {"Inappropriatemess", &U::Inappropriatemess, "is not appropriate"},
    {"OKtoclosemess", &U::OKtoclosemess, "OK to close this screen?"},
    {"Invalidcharinreferencemess", &U::Invalidcharinreferencemess,
     "Sorry, but Reference contains invalid characters eg \" * & ? / \\"},
    {"Creatingmess", &U::Creatingmess, "Creating"},
    {"Downloadingmess", &U::Downloadingmess, "Downloading"},
    {"Busymess", &U::Busymess, "Busy"},
    {"orderonfilemess", &U::orderonfilemess, "Reference already used"},
    {"orderinprocessmess", &U::orderinprocessmess, "Reference in use"},
    {"orderenteredtodaymess", &U::orderenteredtodaymess, "Reference used today"},
    {"Differentlensesmess", &U::Differentlensesmess, "Warning, different lenses"},
    {"DifferentMatCoatmess", &U::DifferentMatCoatmess, "Different Material/Coatings are not allowed"},
    {"DifferentTintMess", &U::DifferentTintMess, "Different tints are not allowed"},
    {"Axiswithzerocylmess", &U::Axiswithzerocylmess, "Warning, Axis but zero cyl!"},
    {"Axisrequiredmess", &U::Axisrequiredmess, "Axis required"},
    {"ZeroAxisNotAllowedMess", &U::ZeroAxisNotAllowedMess, "Zero is axis not allowed"},
    {"Addrequiredmess", &U::Addrequiredmess, "Add required"},
    {"Invalidmess", &U::Invalidmess, "Invalid"},
    {"Differentmess", &U::Differentmess, "Different"},
    {"Clickonshapemess", &U::Clickonshapemess, "Click on a standard shape picture"},
    {"Draftsavedmess", &U::Draftsavedmess, "Draft saved"},
    {"PlacedinQueuemess", &U::PlacedinQueuemess, "Placed in Queue"},
    {"updatingdatabasemess", &U::updatingdatabasemess, "Updating Database"},
    {"Transmittingordermess", &U::Transmittingordermess, "Transmitting Order"},
    {"processingrefmess", &U::processingrefmess, "Duplicate call detected"},
    {"emailordermess", &U::emailordermess, "Sending Email to the lab"},
    {"completingupdatemess", &U::completingupdatemess, "Completing Update"},
    {"DefaultsAppliedmess", &U::DefaultsAppliedmess, "Defaults Applied"},
    {"DefaultsApplied2mess", &U::DefaultsApplied2mess,
     "Freeform defaults have been applied.\r\nIt is recommended that the values are entered."},
    {"NeedsPDmess", &U::NeedsPDmess, "Needs PD"},
    {"NeedsShapemess", &U::NeedsShapemess, "Shape is required"},
    {"NeedsBothRXMess", &U::NeedsBothRXMess, "Needs an RX for both eyes"},
    {"Ordernumbermess", &U::Ordernumbermess, "Order number:"},
    {"Incompatiblehtmess", &U::Incompatiblehtmess, "Height and direction are not compatible"},
    {"HtBelowMinimummess", &U::HtBelowMinimummess, "Height below minimum"},
    {"HtAboveminimumFromTopmess", &U::HtAboveminimumFromTopmess,
     "Height is too near the top of the frame for this lens"},
    {"HtRequiredmess", &U::HtRequiredmess, "Height required"},
    {"Framebtoosmallmess", &U::Framebtoosmallmess, "Frame depth is below needed for this lens"},
    {"Onlyonepdforsvmess", &U::Onlyonepdforsvmess, "Only one PD on Single Vision"},
    {"Polishcodemess", &U::Polishcodemess, "PO"},
    {"Polishdescripmess", &U::Polishdescripmess, "Polish"},
    {"TraceRequiredmess", &U::TraceRequiredmess, "A Trace is required"},
    {"Lenshasmultiplecorridorsmess", &U::Lenshasmultiplecorridorsmess,
     "Lens has multiple corridor fittings, please confirm"},
    {"Reduceddianotallowedmess", &U::Reduceddianotallowedmess,
     "Reduced diameter not allowed, please use shape or diameter:"},
    {"RemoteEdgeOnlyallowedforthisLensmess", &U::RemoteEdgeOnlyallowedforthisLensmess,
     "Remote Edge only allowed for this lens"},
    {"RemoteEdgenotallowedforthisLensmess", &U::RemoteEdgenotallowedforthisLensmess,
     "Remote Edge not allowed for this lens"},
    {"LensandFramenotcompatiblemess", &U::LensandFramenotcompatiblemess,
     "Lens is not compatible with this frame"},
    {"CoatingandFramenotcompatiblemess", &U::CoatingandFramenotcompatiblemess,
     "Coating is not compatible with this frame"},
    {"TintingandFramenotcompatiblemess", &U::TintingandFramenotcompatiblemess,
     "Tinting is not compatible with this frame"},
    {"UVandFramenotcompatiblemess", &U::UVandFramenotcompatiblemess, "UV is not compatible with this frame"},
    {"ConfirmUncutOrdermess", &U::ConfirmUncutOrdermess, "Please confirm order is for Uncut lenses"},
    {"ConfirmOrQuoteMess", &U::ConfirmOrQuoteMess, "Please confirm order status"},
    {"ConfirmMess", &U::ConfirmMess, "Confirmed Order"},
    {"QuoteMess", &U::QuoteMess, "Quotation Only"},
    {"WebOrManualOrderMess", &U::WebOrManualOrderMess, "Order on Web or place manually"},
    {"ConfirmPrintOrderMess", &U::ConfirmPrintOrderMess, "Print Order"},
    {"OrderOnWebMess", &U::OrderOnWebMess, "Web"},
    {"OrderManuallyMess", &U::OrderManuallyMess, "Manual"},
    {"Pleasetickacceptmess", &U::Pleasetickacceptmess,
     "Confirmation of accuracy and terms has not been ticked"},
    {"LabDoesNotAllowSendInFrameAndDiameterMess", &U::LabDoesNotAllowSendInFrameAndDiameterMess,
     "Lab does not allow send in frame to diameter"},
    {"Missingmess", &U::Missingmess, "Missing"},
    {"Returnmess", &U::Returnmess, "Return"},
    {"Continuemess", &U::Continuemess, "Continue?"},
    {"Wantedmess", &U::Wantedmess, "wanted"},
    {"Yesmess", &U::Yesmess, "Yes"},
    {"Nomess", &U::Nomess, "No"},
    {"Namemess", &U::Namemess, "Name"},
    {"Valuemess", &U::Valuemess, "Value"},
    {"RequestOrderDatemess", &U::RequestOrderDatemess, "Request for Order Delivery Date"},
    {"InvalidCatalogueDiametermess", &U::InvalidCatalogueDiametermess,
     "Ordered diameter (xx) is not in the catalogue, use (yy)"},
    {"OrderDiatoosmallmess", &U::OrderDiatoosmallmess, "Ordered diameter is too small"},
    {"JobMess", &U::JobMess, "Job"},
    {"TrayMess", &U::TrayMess, "Tray"},
    {"Totalmess", &U::Totalmess, "Total"},
    {"InvalidUserMess", &U::InvalidUserMess, "There is a problem with the user login"},
    {"BothEyesMess", &U::BothEyesMess, "Both eyes need to be traced for this frame and order type"},
    {"HolesNeeded", &U::HolesNeeded, "Drill data missing from OMA file"},
    {"OvalHeightTooSmallMess", &U::OvalHeightTooSmallMess, "Oval vertical dimension too small"},
    {"OvalDimensionsTooDifferentMess", &U::OvalDimensionsTooDifferentMess,
     "Difference between oval horizontal and vertical values too big"},
    {"Referencemess", &U::Referencemess, "Reference"},
    {"Ordertypemess", &U::Ordertypemess, "Order Type"},
    {"Sourcemess", &U::Sourcemess, "Source"},
    {"Rightmess", &U::Rightmess, "Right"},
    {"Leftmess", &U::Leftmess, "Left"},
    {"PDMess", &U::PDMess, "PD"},
    {"NearPDMess", &U::NearPDMess, "Near PD"},
    {"HeightMess", &U::HeightMess, "Height"},
    {"Directionmess", &U::Directionmess, "Direction"},
    {"Basemess", &U::Basemess, "Base"},
    {"Edgemess", &U::Edgemess, "Edge"},
    {"Centremess", &U::Centremess, "Centre"},
    {"Diametermess", &U::Diametermess, "Diameter"},
    {"Spheremess", &U::Spheremess, "Sphere"},
    {"Cylindermess", &U::Cylindermess, "Cylinder"},
    {"Axismess", &U::Axismess, "Axis"},
    {"Additionmess", &U::Additionmess, "Addition"},
    {"Horizontalmess", &U::Horizontalmess, "Horizontal"},
    {"Verticalmess", &U::Verticalmess, "Vertical"},
    {"Decentrationmess", &U::Decentrationmess, "Decentration"},
    {"Inactivetimemess", &U::Inactivetimemess, "Session time expired"},
    {"LargeDiffMess", &U::LargeDiffMess, "There is a large difference in "},
    {"Corridormess", &U::Corridormess, "Corridor"},
    {"ShowMessageMessage", &U::ShowMessageMessage, "ShowMessageMessage"},
    {"Prioritymess", &U::Prioritymess, "Priority"},
    {"Oddcoloursmess", &U::Oddcoloursmess, "There has to be the same colour/material."},
    {"Odddesignsmess", &U::Odddesignsmess, "There has to be the same design."},
    {"Oddtreatmess", &U::Oddtreatmess, "There has to be the same treatment"},
    {"Oddcorridorsmess", &U::Oddcorridorsmess, "There has to be the same corridor."},
    {"CannotMixFinishedmess", &U::CannotMixFinishedmess, "Cannot Mix Rx and Stock lenses"},
    {"Invalidbaseforpowermess", &U::Invalidbaseforpowermess, "Invalid Power for Base"},
    {"Toomanycharactersmess", &U::Toomanycharactersmess, "Too many characters"},
    {"Lensesreceivedmess", &U::Lensesreceivedmess, "Lenses received"},
    {"Jobreceivedmess", &U::Jobreceivedmess, "Job Received"},
    {"Missingtracemess", &U::Missingtracemess, "Missing trace"},
    {"InsufficientPointsmess", &U::InsufficientPointsmess, "Insufficient Points"},
    {"FrameReceivedmess", &U::FrameReceivedmess, "Frame Received"},
    {"ComboManufmess", &U::ComboManufmess, "Combo Package"},
    {"LocalManufmess", &U::LocalManufmess, "Local"},
};

QString langfilename(const QString &filesfolder)
{
    return filesfolder + "/lang_files/Default_Shared.lang";
}

// Opening for writing empties the file first, so the given lines are its whole content after the
// byte order mark. An empty list still leaves a file, one that exists but translates nothing. It
// has to be written before the engine that is to read it.
void writelangfile(const QString &filesfolder, const QStringList &lines)
{
    QDir().mkpath(filesfolder + "/lang_files");
    QFile f(langfilename(filesfolder));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF");
    for (const QString &line : lines)
        f.write(line.toUtf8() + "\r\n");
}

// An unreadable file and a file without records both give an empty list. Tests should therefore
// look for a line they expect, since a loop over the result passes without checking anything when
// the list is empty.
QStringList readlangfile(const QString &filesfolder)
{
    QFile f(langfilename(filesfolder));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // If the byte order mark is still there after decoding, it would stick to the first key, and a
    // search for that record would miss it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Every record ends with CR LF, so "a\r\nb\r\n" splits into "a", "b" and an empty piece. Only
    // that last empty piece is dropped; an empty line between records stays and shows up in the
    // checks.
    QStringList lines = text.split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(QVLMessages, WithoutTranslationsEveryMessageIsItsEnglishDefault)
{
    // The two counts hold this table and the engine's own list of defaults together. Whoever adds
    // or removes a message has to change the table, the list and both numbers, or this test stops
    // before it compares any texts.
    ASSERT_EQ(std::size(messagecases), 158u);
    ASSERT_EQ(messagedefaults().size(), 158u);
    QTemporaryDir dir;
    // Just the byte order mark is written, so the engine finds its language file but no
    // translation in it.
    writelangfile(dir.path(), {});
    tQVLDatadefn engine(dir.path());
    const U &mess = engine.messdata.inpmess;
    for (const tmessagecase &c : messagecases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mess.*c.field, QString::fromUtf8(c.english));
    }
    // These texts are in the table as well. They are spelled out again because their exact
    // characters matter: the blank at the end, the quote and backslash, and the CR LF between two
    // lines.
    EXPECT_EQ(mess.Selectmess, "Select ");
    EXPECT_EQ(mess.LargeDiffMess, "There is a large difference in ");
    EXPECT_EQ(mess.Invalidcharinreferencemess,
              QString("Sorry, but Reference contains invalid characters eg \" * & ? / \\"));
    EXPECT_EQ(mess.DefaultsApplied2mess, "Freeform defaults have been applied.\r\n"
                                         "It is recommended that the values are entered.");
    // These three fields have no default text, so they are not in the table and stay empty. They
    // are not counted in the 158.
    EXPECT_TRUE(mess.Bigheightconfirmedmess.isEmpty());
    EXPECT_TRUE(mess.JobReferenceMess.isEmpty());
    EXPECT_TRUE(mess.ColourMissingMess.isEmpty());
    // A text that has no record in the file comes back as it was passed in.
    EXPECT_EQ(engine.getmess("Order not found"), "Order not found");
}

// Each message gets a different translation, so a field filled from the wrong key shows at once.
// Two defaults that made the same key would also be caught, because both fields would receive one
// text while the test expects two.
TEST(QVLMessages, EveryMessageIsLookedUpInTheUsersLanguage)
{
    // One translation per message, under the key its default makes; the multi-line one keeps "|"
    // between its lines in the file.
    QStringList lines;
    // The running number becomes part of the translation: the first row gets "T0
    // mustbenumericmess", the second "T1 errbelowminvalmess".
    int n = 0;
    for (const tmessagecase &c : messagecases) {
        QString english = QString::fromUtf8(c.english);
        // The key of a text with several lines comes from its first line alone. For a text without
        // a line break indexOf gives -1 and the whole text is kept.
        english = english.left(english.indexOf("\r\n") >= 0 ? english.indexOf("\r\n") : english.size());
        lines.append("message_" + langmessagekey(english) + "=T" + QString::number(n++) + " " + c.name);
    }
    // Only the record of the two-line message matches, as the pattern is tied to the start of the
    // line and to the full key. "\\1" puts the record back unchanged and "|second line" follows
    // it. The full stop stays part of the key, so the pattern has to escape it.
    lines.replaceInStrings(QRegularExpression("^(message_Freeform_defaults_have_been_applied\\.=.*)$"),
                           "\\1|second line");
    QTemporaryDir dir;
    writelangfile(dir.path(), lines);

    tQVLDatadefn engine(dir.path());
    const U &mess = engine.messdata.inpmess;
    // The count starts again at 0 and the table is walked in the same order as above, so each row
    // meets the number it was given when the file was written.
    n = 0;
    for (const tmessagecase &c : messagecases) {
        SCOPED_TRACE(c.name);
        QString expected = "T" + QString::number(n++) + " " + c.name;
        // The "|" from the file must have become CR LF in the message, so this row expects two
        // lines.
        if (QLatin1String(c.name) == QLatin1String("DefaultsApplied2mess"))
            expected += "\r\nsecond line";
        // The records were written without a blank at the end. A message whose default ends in one
        // gets it added after translation, so "T5 x" would be expected as "T5 x" and a blank.
        if (QString::fromUtf8(c.english).endsWith(' '))
            expected += ' '; // Selectmess and LargeDiffMess keep their trailing blank
        EXPECT_EQ(mess.*c.field, expected);
    }
}

// The keys here are written out by hand and not made with langmessagekey, so a change in how keys
// are formed fails this test even where the test above, which uses that function for its file,
// would still pass.
TEST(QVLMessages, KeysAsTranslatorsWriteThem)
{
    QTemporaryDir dir;
    // Blanks, the colon, the double quote and both slashes become underscores, while the comma,
    // "*" and "?" stay. "&" is dropped without a replacement: "* & ?" turns into "*__?", with two
    // underscores for the two blanks. So "Order number:" is stored under Order_number_ and "Select
    // " under plain Select.
    writelangfile(
        dir.path(),
        {"message_Click_here_to_select_lens=Cliquez pour choisir le verre",
         "message_Order_number_=Numero de commande:",
         "message_Sorry,_but_Reference_contains_invalid_characters_eg___*__?____=Reference invalide",
         "message_Select=Choisir", "message_Frame_Received=Monture recue"});
    tQVLDatadefn engine(dir.path());
    const U &mess = engine.messdata.inpmess;
    EXPECT_EQ(mess.Lensclickmess, "Cliquez pour choisir le verre");
    EXPECT_EQ(mess.Ordernumbermess, "Numero de commande:");
    EXPECT_EQ(mess.Invalidcharinreferencemess, "Reference invalide");
    EXPECT_EQ(mess.Selectmess, "Choisir "); // a word is appended to it
    EXPECT_EQ(mess.FrameReceivedmess, "Monture recue");
    // getmess looks in the same table and forms its key the same way, so a text gives the same
    // translation here as in the message field.
    EXPECT_EQ(engine.getmess("Click here to select lens"), "Cliquez pour choisir le verre");
    // The ampersand that marks a shortcut letter in a caption falls away in the key, so the
    // caption finds the record of the plain text.
    EXPECT_EQ(engine.getmess("&Frame Received"), "Monture recue");
    // A message without a translation keeps its default.
    EXPECT_EQ(mess.Lensmustbeselectedmess, "Please select a lens");
}

TEST(QVLMessages, SetmessStoresATranslationAtOnce)
{
    QTemporaryDir dir;
    writelangfile(dir.path(), {"message_Yes=Oui"});
    {
        tQVLDatadefn engine(dir.path());
        // The key is formed from the English text, just as in a lookup, so the getmess that
        // follows finds the new translation without a reload.
        engine.setmess("No treatment", "Sans traitement");
        EXPECT_EQ(engine.getmess("No treatment"), "Sans traitement");
        EXPECT_EQ(engine.messdata.inpmess.Yesmess, "Oui");
        // The file is read while the engine is still alive, which proves that setmess writes it
        // straight away and does not wait for the engine's destruction.
        EXPECT_TRUE(readlangfile(dir.path()).contains("message_No_treatment=Sans traitement"));
        // Storing one text must keep the records that were there before.
        EXPECT_TRUE(readlangfile(dir.path()).contains("message_Yes=Oui"));
    }
    // A second engine on the same folder reads the stored text while it starts, and takes it for
    // its own "No treatment" message.
    tQVLDatadefn again(dir.path());
    EXPECT_EQ(again.genNotWantedmess, "Sans traitement");

    // Without a table nothing is translated or stored.
    again.done();
    // done has freed the language table, so getmess falls back to the English text it was given.
    EXPECT_EQ(again.getmess("No treatment"), "No treatment");
    // With no table the call has no effect: the file still holds "Oui" for this key.
    again.setmess("Yes", "Si");
    EXPECT_TRUE(readlangfile(dir.path()).contains("message_Yes=Oui"));
}

// The order matters: the switch is set before the engine is made, the file is read only after the
// engine is destroyed, and the switch and the flag are put back before the second engine starts.
TEST(QVLMessages, WriteModeRecordsEveryMessageForTranslators)
{
    QTemporaryDir dir;
    // One record exists beforehand, to show that write mode adds the missing texts and does not
    // replace a translation with its English default.
    writelangfile(dir.path(), {"message_Yes=Oui"});
    // The parameters are shared by the whole test program, so the old ones are kept to be restored
    // below.
    const QStringList saved = commandlineparams();
    setcommandlineparams({"LANG"});
    {
        tQVLDatadefn engine(dir.path());
        // Inside this block only EXPECT checks are used. A failing ASSERT would return from the
        // test at once and leave the switch and the flag set for the tests that run later.
        EXPECT_TRUE(langwritemode);
        // Even a text outside the table of defaults is recorded: asking for it once is enough to
        // bring it into the file.
        EXPECT_EQ(engine.getmess("A new text"), "A new text");
    } // the file is saved when the engine goes
    setcommandlineparams(saved);
    // The flag is global and outlives the engine that turned it on. It is cleared by hand so that
    // the engine below reads the file in normal mode.
    langwritemode = false;

    const QStringList lines = readlangfile(dir.path());
    EXPECT_TRUE(lines.contains("message_Yes=Oui")); // translations are kept
    EXPECT_TRUE(lines.contains("message_A_new_text=A new text"));
    EXPECT_TRUE(lines.contains("message_Click_here_to_select_lens=Click here to select lens"));
    // The CR LF inside the text is stored as "|", which keeps the message on one line of the file,
    // and the key again covers the first line only.
    EXPECT_TRUE(lines.contains("message_Freeform_defaults_have_been_applied.=Freeform defaults have been "
                               "applied.|It is recommended that the values are entered."));
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        // The second half of a split message would appear as a line without the key prefix, and
        // this check would catch it.
        EXPECT_TRUE(line.startsWith("message_") && line.contains('=')); // no record broken over lines
    }

    // Read back, the recorded file gives the English texts again.
    tQVLDatadefn engine(dir.path());
    // The round trip must lose nothing: "|" becomes CR LF again and blanks at the end of a text
    // come back. Yesmess is the one exception, since its record held a translation before the file
    // was extended.
    for (const tmessagecase &c : messagecases) {
        SCOPED_TRACE(c.name);
        const bool translated = QLatin1String(c.name) == QLatin1String("Yesmess");
        EXPECT_EQ(engine.messdata.inpmess.*c.field, translated ? "Oui" : QString::fromUtf8(c.english));
    }
}

} // namespace
