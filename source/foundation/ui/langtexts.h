#pragma once
// Program-wide message tables beside the translators: the lens-calculation texts and the
// laboratory-screen texts.

#include <QString>
#include <QStringList>

#include <memory>

class langmessdefn;

// The 36 lens-calculation texts, English until the calculation translates them.
extern QStringList calcmessages;
QStringList calcmessagedefaults();
// The calculation's translator (none until the calculation driver makes it and loads its file) and
// the switch that says it was loaded.
extern std::unique_ptr<langmessdefn> calcmessdefn;
extern bool calclangloaded;

// The translation of a calculation text, or the text unchanged while no calculation file with
// records is loaded.
QString translatecalctext(const QString &text);
void calclangtext(const QString &text, QString &result);

// Shut-down of the translation unit: frees the calculation translator, clears the calculation
// texts and the screen-name map.
void closelangunit();

// Defaults of three laboratory-screen texts, kept program-wide.
extern QString pricequerysetdefault;
extern QString pricequeryunsetdefault;
extern QString incompatibledefault;

// The laboratory-screen texts (screen "zylang").
struct zylangmessdefn {
    QString fullrimmess;
    QString supramess;
    QString rimlessmess;
    QString gJobSentforCoatingmess;
    QString gPleaseselectSuppliermess;
    QString gNotfoundmess;
    QString gJobcompletedmess;
    QString gjobdeletedmess;
    QString gUnpriceditemsmess;
    QString gLockedmess;
    QString gAreyousuremess1;
    QString gLiveJobmess;
    QString gNotalivejobmess;
    QString gOldOrdermess;
    QString gNoCoatonOrdermess;
    QString gNorecordsfoundmess;
    QString grightmess;
    QString gleftmess;
    QString gframemess;
    QString gbothmess;
    QString gNoOrdersfoundmess;
    QString gSentmess;
    QString gTotalmess;
    QString gGrandmess;
    QString gNettmess;
    QString gPostagemess;
    QString gCorrectmess;
    QString gConfirmmess;
    QString gContinuemess;
    QString gLargesearchmess;
    QString gPasswordmess;
    QString gUnknownmess;
    QString gWantedmess;
    QString gReturngoodsintostock;
    QString gPricequerySetmess;
    QString gPricequeryUnsetmess;
    QString gIncompatiblemess;
    QString gCompletedmess;
    QString gRepairmess;
    QString gGlazeSendOutmess;
    QString gNotsetmess;
    QString gCustomerTownmess;
    QString gCustomerAddress1mess;
    QString gCustomerNamemess;
    QString gCustomerPostcodemess;
    QString gCustomerCountymess;
    QString gCurrentmess;

    // Fills every field with its translation from the "zylang" file of the laboratory library's
    // data folder; does nothing when the first field is already set.
    void loadzylangs(const QString &datafolder);
};
