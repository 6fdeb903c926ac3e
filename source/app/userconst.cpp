// The main window's message texts and their defaults.

#include "app/userconst.h"

#include "app/services/bugreport.h"
#include "foundation/ui/langfile.h"
#include "platform/fileopen.h"

#include <QHash>

namespace
{
// One row ties a message to the member that holds it. The pointer to member lets setdefaults and
// readmessages write the whole record in one loop, so a new message needs a field in the header
// and a row here, and nothing in the loops.
struct messagedefn {
    const char *name;
    const char *defaulttext;
    QString userconstdefn::*field;
};

// Table order is the order the messages are read (and recorded with CREATE).
const messagedefn messagetable[] = {
    {"gMissingLabAccountnumberformess", "Missing Lab Account number for",
     &userconstdefn::gMissingLabAccountnumberformess},
    {"gYouraccountNumberatlabmess", "Your Account number at", &userconstdefn::gYouraccountNumberatlabmess},
    {"gMissingLabAccountpasswordmess", "Missing Lab Account password for",
     &userconstdefn::gMissingLabAccountpasswordmess},
    {"gYouraccountpasswordatmess", "Your account password at", &userconstdefn::gYouraccountpasswordatmess},
    {"gShowWarningmess",
     "Before you can start making frame traces the correct configuration (port,speed etc)|has to be made in "
     "the following screen. You may need to consult|the tracer manual or supplier.",
     &userconstdefn::gShowWarningmess},
    {"gDailyCheckmess",
     "Daily check.||Please calibrate the tracer and trace the control shape.||The control shape is a shape "
     "traced every day to ensure consistency.",
     &userconstdefn::gDailyCheckmess},
    {"gInvaliddblmess", "Invalid DBL", &userconstdefn::gInvaliddblmess},
    {"gLabdetailsnotdiscoveredmess", "Lab upload details are not discovered",
     &userconstdefn::gLabdetailsnotdiscoveredmess},
    {"gWaitingforthetracertosenddatamess", "Waiting for the tracer to send data",
     &userconstdefn::gWaitingforthetracertosenddatamess},
    {"gConnectiontothetracerstoppedmess", "Connection to the tracer stopped",
     &userconstdefn::gConnectiontothetracerstoppedmess},
    {"gPleasetracejobmess", "Please trace job", &userconstdefn::gPleasetracejobmess},
    {"gMissingDBLMess", "Missing DBL", &userconstdefn::gMissingDBLMess},
    {"gdbliszeromess", "Please enter DBL", &userconstdefn::gdbliszeromess},
    {"gdblnotsetmess", "DBL required", &userconstdefn::gdblnotsetmess},
    {"gNotUploadedmess", "Not Uploaded", &userconstdefn::gNotUploadedmess},
    {"gUploadcompletemess", "Upload completed", &userconstdefn::gUploadcompletemess},
    {"gNotracesareselectedmess", "No traces are selected", &userconstdefn::gNotracesareselectedmess},
    {"gNoMeasurementsareselectedmess", "No measurements are selected",
     &userconstdefn::gNoMeasurementsareselectedmess},
    {"gReferencealreadyinusemess", "Reference already in use", &userconstdefn::gReferencealreadyinusemess},
    {"gErrorreadingfilemess", "Error reading file", &userconstdefn::gErrorreadingfilemess},
    {"gPressstartbtnmess", "Press Start button to communicate with tracer",
     &userconstdefn::gPressstartbtnmess},
    {"gMissingtodayshapenamemess", "There is no Control Shape for today",
     &userconstdefn::gMissingtodayshapenamemess},
    {"gMissingmastershapenamemess", "Missing Control Shape", &userconstdefn::gMissingmastershapenamemess},
    {"gControlshapepassedmess", "Control Shape Check passed", &userconstdefn::gControlshapepassedmess},
    {"gControlshapefailedmess", "Control Shape Check failed", &userconstdefn::gControlshapefailedmess},
    {"gTracedatasentmess", "Trace data sent", &userconstdefn::gTracedatasentmess},
    {"gtransmittingmess", "Transmitting", &userconstdefn::gtransmittingmess},
    {"gImportExtensionMess", "Import extension filter not set", &userconstdefn::gImportExtensionMess},
    {"gUploadControlmess", "Uploading Control Shape", &userconstdefn::gUploadControlmess},
    {"gUploadmess", "Upload", &userconstdefn::gUploadmess},
    {"gFailedmess", "Failed", &userconstdefn::gFailedmess},
    {"gUploadFailedmess", "Upload Failed", &userconstdefn::gUploadFailedmess},
    {"gPleaseselectlabmess", "Please select a lab", &userconstdefn::gPleaseselectlabmess},
    {"gSaveMeasurementasmess", "Save Measurement as ", &userconstdefn::gSaveMeasurementasmess},
    {"gbadtracemess", "Bad trace detected", &userconstdefn::gbadtracemess},
    {"gNotSelectedMess", "Please select a shape", &userconstdefn::gNotSelectedMess},
    {"gUserConfigure", "User Configured", &userconstdefn::gUserConfigure},
    {"gRegistryCheckMess", "Allow launch from Quarendel?", &userconstdefn::gRegistryCheckMess},
    {"gRegistrySetMess", "The option for launching from Quarendel is set, please relaunch orbilex",
     &userconstdefn::gRegistrySetMess},
    {"gStartingmess", "Starting", &userconstdefn::gStartingmess},
    {"gLoadingmess", "Loading", &userconstdefn::gLoadingmess},
    {"gSetupLabmess", "Configuring Lab data", &userconstdefn::gSetupLabmess},
    {"gReadConfigmess", "Read Configuration", &userconstdefn::gReadConfigmess},
    {"gCompletingStartmess", "Completing Start", &userconstdefn::gCompletingStartmess},
    {"gStartingCommsmess", "Starting Tracer Communication", &userconstdefn::gStartingCommsmess},
    {"gCheckforNewversionmess", "Checking for Software Update", &userconstdefn::gCheckforNewversionmess},
    {"gConfirmsettingsdeletion", "Confirm deletion of existing settings?",
     &userconstdefn::gConfirmsettingsdeletion},
    {"gRightMess", "Right", &userconstdefn::gRightMess},
    {"gLeftMess", "Left", &userconstdefn::gLeftMess},
    {"gRightZmess", "RightZ", &userconstdefn::gRightZmess},
    {"gLeftZmess", "LeftZ", &userconstdefn::gLeftZmess},
    {"gRetraceMess", "Please retrace", &userconstdefn::gRetraceMess},
    {"gEnterContactInformationMess",
     "Please complete the contact information and describe the nature of problem to allow Fenwright Design "
     "to respond to your request.",
     &userconstdefn::gEnterContactInformationMess},
};

// Messages shown through programmessage, read and recorded with the record's own: every text the
// sources give it (gathered at build time), and those handed to it in a variable.
const char *const sharedmessages[] = {
#include "programmessages.inc"
    "Discard Changes?",
    bugreportsentmessage,
};

// The translations read last, by default text without its end blanks.
QHash<QString, QString> &translations()
{
    // Built on first use, so a call to programmessage before any language file has been read finds
    // an empty table and falls back to the default text. The table is shared by the whole program
    // and has no lock.
    static QHash<QString, QString> table;
    return table;
}

// Only the two long texts are shown on several lines.
bool multiline(QString userconstdefn::*field)
{
    // Compares member pointers, not texts, so the choice stays the same whatever the translation
    // says. In the other fields a "|" stays as it is.
    return field == &userconstdefn::gShowWarningmess || field == &userconstdefn::gDailyCheckmess;
}

// Works on a copy, since callers still need the text with its "|" marks: "Daily check.||Please"
// becomes "Daily check.", an empty line, then "Please".
QString barstolines(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return result;
}
} // namespace

// Fills the record alone and leaves the translation table as it was, so programmessage goes on
// giving the translations of the last readmessages.
void userconstdefn::setdefaults()
{
    for (const messagedefn &m : messagetable) {
        const QString text = QString::fromLatin1(m.defaulttext);
        this->*m.field = multiline(m.field) ? barstolines(text) : text;
    }
    // gCopyPrompt has no row in the table, so the loop can't reset it and it is emptied here.
    gCopyPrompt.clear();
}

// Fills two stores in one pass: the record's fields, and the table that programmessage searches.
// The record's own messages come first, so a shared text that repeats one of them is not read a
// second time.
void userconstdefn::readmessages(langmessdefn &translator)
{
    // Without this a second call would find the shared texts of the previous language in the
    // table, and the loop below would skip them all.
    translations().clear();
    for (const messagedefn &m : messagetable) {
        QString text;
        translator.readmessage(text, QString::fromLatin1(m.defaulttext));
        this->*m.field = multiline(m.field) ? barstolines(text) : text;
        // The key is trimmed because programmessage trims before it searches: "Save Measurement as
        // " is stored under "Save Measurement as". The value keeps its "|" marks even for the two
        // long texts, as programmessage turns them into line breaks on the way out.
        translations().insert(QString::fromLatin1(m.defaulttext).trimmed(), text);
    }
    for (const char *shared : sharedmessages) {
        const QString defaulttext = QString::fromUtf8(shared);
        // Catches texts the record has already read as well as repeats within the shared list, so
        // each distinct text goes through the translator once. Texts that differ only in blanks at
        // the ends count as the same.
        if (translations().contains(defaulttext.trimmed()))
            continue;
        QString text;
        translator.readmessage(text, defaulttext);
        translations().insert(defaulttext.trimmed(), text);
    }
    // The reasons the layers below give (a full disk, a copy not made) are shown in this language too.
    platform::setTextTranslator(programmessage);
}

// Can be called at any time: a text the table doesn't know comes back as given, apart from its "|"
// marks.
QString programmessage(const QString &defaulttext)
{
    QString text = translations().value(defaulttext.trimmed(), defaulttext);
    // A translation may have lost the end blank that separates the message from what the caller
    // appends. For "Save Measurement as " one blank is put back, and none is added if the
    // translation already ends in one.
    if (defaulttext.endsWith(QLatin1Char(' ')) && !text.endsWith(QLatin1Char(' ')))
        text += QLatin1Char(' ');
    return barstolines(text);
}

// The caller passes both texts, so this works on a record for which neither setdefaults nor
// readmessages has run.
QString messtext(const QString &text, const QString &english)
{
    return text.isEmpty() ? english : text;
}

// Searches the table in order and compares names with their case, so "guploadmess" does not find
// "gUploadmess".
QString userconstdefault(const QString &fieldname)
{
    for (const messagedefn &m : messagetable) {
        if (fieldname == QLatin1String(m.name))
            return QString::fromLatin1(m.defaulttext);
    }
    // Also the answer for gCopyPrompt, which is a field but has no row.
    return {};
}

// Each name given here is one that userconstdefault can answer, since both walk the same table.
QStringList userconstfieldnames()
{
    QStringList names;
    for (const messagedefn &m : messagetable)
        names << QString::fromLatin1(m.name);
    return names;
}
