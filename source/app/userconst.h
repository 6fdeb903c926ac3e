#pragma once
// The main window's translatable messages, one field per message, and the reading of them from the
// current language file.

#include <QString>
#include <QStringList>

class langmessdefn;

struct userconstdefn {
    QString gMissingLabAccountnumberformess;
    QString gYouraccountNumberatlabmess;
    QString gMissingLabAccountpasswordmess;
    QString gYouraccountpasswordatmess;
    QString gShowWarningmess;
    QString gDailyCheckmess;
    QString gInvaliddblmess;
    QString gLabdetailsnotdiscoveredmess;
    QString gWaitingforthetracertosenddatamess;
    QString gConnectiontothetracerstoppedmess;
    QString gPleasetracejobmess;
    QString gMissingDBLMess;
    QString gdbliszeromess;
    QString gdblnotsetmess;
    QString gNotUploadedmess;
    QString gUploadcompletemess;
    QString gNotracesareselectedmess;
    QString gNoMeasurementsareselectedmess;
    QString gReferencealreadyinusemess;
    QString gErrorreadingfilemess;
    QString gPressstartbtnmess;
    QString gMissingtodayshapenamemess;
    QString gMissingmastershapenamemess;
    QString gControlshapepassedmess;
    QString gControlshapefailedmess;
    QString gTracedatasentmess;
    QString gtransmittingmess;
    QString gImportExtensionMess;
    QString gUploadControlmess;
    QString gUploadmess;
    QString gFailedmess;
    QString gUploadFailedmess;
    QString gPleaseselectlabmess;
    QString gSaveMeasurementasmess;
    QString gbadtracemess;
    QString gNotSelectedMess;
    QString gUserConfigure;
    QString gRegistryCheckMess;
    QString gRegistrySetMess;
    QString gStartingmess;
    QString gLoadingmess;
    QString gSetupLabmess;
    QString gReadConfigmess;
    QString gCompletingStartmess;
    QString gStartingCommsmess;
    QString gCheckforNewversionmess;
    QString gConfirmsettingsdeletion;
    QString gRightMess;
    QString gLeftMess;
    QString gRightZmess;
    QString gLeftZmess;
    QString gRetraceMess;
    QString gEnterContactInformationMess;
    QString gCopyPrompt; // never read from a language file; stays empty

    // Every field (but gCopyPrompt) set to its built-in English text, "|" turned into line breaks.
    void setdefaults();
    // Every field (but gCopyPrompt) read through the translator with its built-in default; a "|" in
    // the answers of the two long texts becomes a line break.
    void readmessages(langmessdefn &translator);
};

// A message of the main window's language file by its built-in English text: its translation once
// readmessages has run, the text itself before. It serves the messages shown outside the record
// above (pages, editors, upload routes) as well as the record's own. "%1" and the like stand for
// names put in with arg(); a "|" is a line break; a blank the default ends in is kept.
QString programmessage(const QString &defaulttext);

// A message text of the record, or its English text while the language file is not read yet.
QString messtext(const QString &text, const QString &english);

// The field's default text exactly as built in ("|" kept), by field name; empty for an unknown name.
QString userconstdefault(const QString &fieldname);
// The names of the fields that are read from a language file, in table order.
QStringList userconstfieldnames();
