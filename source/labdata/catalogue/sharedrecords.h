#pragma once
// Small records the order engine and the order files share: a postal address with its text and
// name/value forms, the laboratory's order-entry limits, the popular prescription values of order entry,
// the laboratory's delivery targets, the "intelligent supra" sub-results and one eye's calculation
// summary as one line of text.

#include <QString>
#include <QStringList>

#include <array>

class tnamevaluelist;

struct Addressdefn {
    QString Title, FirstName, LastName, StreetName1, StreetName2, Company, Town, County, Country, PostCode,
        DelInstructions, Telephone, reference, email;

    void Clear() { *this = Addressdefn(); }
    // 14 "|"-separated fields.
    QString AddressEncode() const;
    void AddressDecode(const QString &text);
    bool Addressset() const;
    void ReadAddress(const tnamevaluelist &store, const QString &aprefix);
    void WriteAddress(tnamevaluelist &store, const QString &aprefix) const;
};

struct tDefaultsdefn {
    int defMaxInset = 0;
    bool ForceMono = false;
    bool AllowInsetonNearpd = false;
    int BifocalChangepoint = 0;
    int MaxDBl = 0; // millimetres
    int MaxFrameWidth = 0;
    int MinFrameWidth = 0;
    int MaxFrameDepth = 0;
    int MinFrameDepth = 0;
    int MinPower = 0;
    int MaxPower = 0;
    int MaxPrism = 0;
    int Minsph = 0;
    int Maxsph = 0;
    int Maxcyl = 0;
    int MinAdd = 0;
    int MaxAdd = 0;
    int MinMonopd = 0, MaxMonopd = 0, MinFullPd = 0, MaxFullpd = 0;
    int MinAboveRim = 0;
    bool PDismono = false;
    bool LabUsesMinEdge = false;
    int LabCorridorAllowance = 0;
    int LargeSphDiff = 0;
    int LargeCyldiff = 0;
    bool Strictfamilycheck = false;

    void loadthestandardsettings();
    // Every field but MaxPrism and LabCorridorAllowance.
    void copyover(const tDefaultsdefn &asource);
};

struct tPopularlistsdefn {
    QStringList PopSphslist, PopPlusCylslist, PopMinusCylslist, PopAxislist, PopAddslist, PopDiaslist,
        PopPrismlist, PopAlist, PopBlist, PopDBLlist, PopPDslist, PopNearPDslist, PopHtslist;

    void init();
    void done();
};

struct labtargetdefn {
    bool loaded = false;
    int framearrivaldays = 0;    // hundredths of a day
    int basicproductiondays = 0; // hundredths of a day
    QString catvalues;           // "|"-joined "hundredths=letter", in ascending order

    void clear() { loaded = false; }
    void load(const QString &filename);
};

struct IntelligentSupradefn {
    bool IntelligentSupra = false;
    int IntelligentSupraAllow = 0;
    int RRxcent = 0;
    int LRxcent = 0;

    void clearsubs()
    {
        RRxcent = 0;
        LRxcent = 0;
    }
};

// Stock-blank centre thicknesses by diameter (55 to 80 mm) and the edge they were worked for.
struct tcalccatresults {
    std::array<int, 26> Catdia{};
    int Catedge = 0;
};

struct tcalcresultsdefn {
    QString cent, thin, thick, thinangle, thickangle;
    tcalccatresults catresults;
    QString msuresults; // the minimum-size results as text
    QString msuimagename;
    int usecatsubs = 0;
    int front = 0;
    int benefit = 0;

    // 33 ":"-separated fields.
    QString asstring() const;
};
