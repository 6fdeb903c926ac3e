#pragma once
// The order engine's message texts: every text that order entry and the order checks show or write,
// with its English default, translated through the engine's "Shared" language file.
//
// The record of texts sits inside tmessagesdefn so that it never meets the main window's own record
// of the same name; callers write tmessagesdefn::userconstdefn. Checks take the record by value.

#include <QString>

#include <vector>

class langmessdefn;

struct tmessagesdefn {
    // One text per message, in this order. Bigheightconfirmedmess, JobReferenceMess and
    // ColourMissingMess have no default and stay empty.
    struct userconstdefn {
        QString mustbenumericmess, errbelowminvalmess, errabovemaxvalmess, errwrongstepmess;
        QString errInvalidformatmess, Needsasignmess, Minuscylmess, errorsdetectedmess;
        QString Largepowermess, Differentsphmess, Differentcylmess, DifferentAddmess;
        QString Pleaseenterspheremess, Smalldepthmess, Smallwidthmess, Smallheightmess;
        QString Tooneartopmess, Smalldblmess, Smallheightconfirmedmess, Bigheightconfirmedmess;
        QString NotAvailablemess, Horizontalprismdirectionneededmess, Verticalprismdirectionneededmess,
            Lensclickmess;
        QString Enterrightlensmess, Enterleftlensmess, ClickSpecinsmess, StdSpecinsmess;
        QString ClickPrismmess, StdPrismmess, Selectmess, Selectshapemess;
        QString Shapebelowpdmess, notcompatiblemess, Lensmustbeselectedmess, UnknownBarcodemess;
        QString JobReferenceMess, Blankjobreferencemess, JobReferenceLengthMess, InvalidOrdertypemess;
        QString Enterframedescripmess, Selectframemess, Centreandedgebothcannotbesetmess, Inappropriatemess;
        QString OKtoclosemess, Invalidcharinreferencemess, Creatingmess, Downloadingmess;
        QString Busymess, orderonfilemess, orderinprocessmess, orderenteredtodaymess;
        QString Differentlensesmess, DifferentMatCoatmess, DifferentTintMess, Axiswithzerocylmess;
        QString Axisrequiredmess, ZeroAxisNotAllowedMess, Addrequiredmess, Invalidmess;
        QString Differentmess, Clickonshapemess, Draftsavedmess, PlacedinQueuemess;
        QString updatingdatabasemess, Transmittingordermess, processingrefmess, emailordermess;
        QString completingupdatemess, DefaultsAppliedmess, DefaultsApplied2mess, NeedsPDmess;
        QString NeedsShapemess, NeedsBothRXMess, Ordernumbermess, Incompatiblehtmess;
        QString HtBelowMinimummess, HtAboveminimumFromTopmess, HtRequiredmess, Framebtoosmallmess;
        QString Onlyonepdforsvmess, Polishcodemess, Polishdescripmess, TraceRequiredmess;
        QString Lenshasmultiplecorridorsmess, Reduceddianotallowedmess, RemoteEdgeOnlyallowedforthisLensmess,
            RemoteEdgenotallowedforthisLensmess;
        QString LensandFramenotcompatiblemess, CoatingandFramenotcompatiblemess,
            TintingandFramenotcompatiblemess, UVandFramenotcompatiblemess;
        QString ConfirmUncutOrdermess, ConfirmOrQuoteMess, ConfirmMess, QuoteMess;
        QString WebOrManualOrderMess, ConfirmPrintOrderMess, OrderOnWebMess, OrderManuallyMess;
        QString Pleasetickacceptmess, LabDoesNotAllowSendInFrameAndDiameterMess, Missingmess, Returnmess;
        QString Continuemess, Wantedmess, Yesmess, Nomess;
        QString Namemess, Valuemess, RequestOrderDatemess, InvalidCatalogueDiametermess;
        QString OrderDiatoosmallmess, JobMess, TrayMess, Totalmess;
        QString InvalidUserMess, BothEyesMess, HolesNeeded, OvalHeightTooSmallMess;
        QString OvalDimensionsTooDifferentMess, Referencemess, Ordertypemess, Sourcemess;
        QString Rightmess, Leftmess, PDMess, NearPDMess;
        QString HeightMess, Directionmess, Basemess, Edgemess;
        QString Centremess, Diametermess, Spheremess, Cylindermess;
        QString Axismess, Additionmess, Horizontalmess, Verticalmess;
        QString Decentrationmess, Inactivetimemess, LargeDiffMess, Corridormess;
        QString ShowMessageMessage, Prioritymess, ColourMissingMess, Oddcoloursmess;
        QString Odddesignsmess, Oddtreatmess, Oddcorridorsmess, CannotMixFinishedmess;
        QString Invalidbaseforpowermess, Toomanycharactersmess, Lensesreceivedmess, Jobreceivedmess;
        QString Missingtracemess, InsufficientPointsmess, FrameReceivedmess, ComboManufmess;
        QString LocalManufmess;
    };

    userconstdefn inpmess;
};

// A message field with its English default.
struct tmessagedefault {
    QString tmessagesdefn::userconstdefn::*field;
    const char *text;
};

// The 158 messages that have a default, in declaration order.
const std::vector<tmessagedefault> &messagedefaults();

// Fills every message that has a default with its translation from the table (the default itself
// when the table has none, or when there is no table). A default of several lines is keyed on its
// first line; its translation keeps "|" between lines in the file and comes back with CR LF. A
// default ending in a blank gives a translation ending in a blank.
void readmessagerecord(tmessagesdefn &messages, langmessdefn *langmess);
