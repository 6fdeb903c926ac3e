#pragma once
// The frame item: one frame model in one eye size, bridge and colour, as a line of 38 fields, with its
// frame-type codes, stock statuses and catalogue membership.

#include <QChar>
#include <QString>
#include <QStringList>

// Field delimiter of frame lines.
extern QChar framedelimiter;

class framedetaildefn
{
public:
    framedetaildefn();

    QString incode;
    QString indescrip;
    QString ineye;
    QString indbl;
    QString incolourcode;
    QString incolourdescrip;
    QString inframetype; // display name ("Metal"), or the type as read when it names no type
    QString inbrand;     // derived on decode; not in the line
    QString instdshape;
    QString indepth;
    QString inorigframetype; // the type field as read; not in the line
    bool insupplied = true;
    bool inremoteedged = true;
    QString infamily;
    QString inside;
    QString insupplier;
    QString instatus;
    QString insetbrand;
    QString ingroup;
    QString inOPC;
    int inpackqty = 0;
    QString infcase;
    QString incommercialtype;
    QString inmaterial;
    QString inretail;
    QString inmarketing;
    QString ingender;
    bool insunglasses = false;
    bool intobetraced = false;
    bool inglazeable = true;
    QString inPMSCode;
    QString intarget;
    QString incloth;
    QString inclean;
    QString inpanto;
    QString inwrap;
    QString inlenspl;
    bool insupplyglazed = false;
    QString incatalogues; // ":"-joined entries: "#ids", "!ids", "T" for local only
    QString insupplierproductcode;

    void clear();
    void copyover(const framedetaildefn &other);
    void framedecode(const QString &line);
    QString frameencode() const;
    void basicframedecode(const QString &line);
    static QString maketitlestring(QChar delimiter);

    // The type field's code for the held type name; the name itself when it matches none.
    QString frametypecode() const;

    QString exactcode() const;
    QString makedetaildescrip() const;
    QString makesubdescrip() const;
    static void readsubdescrip(const QString &text, QString &eye, QString &colour, QString &dbl);
    QString findbrand() const;

    static QString statuscodetomess(const QString &code);
    static QString statusmesstocode(const QString &message);
    QString statusmess() const { return statuscodetomess(instatus); }
    bool statuslocalstock() const { return instatus.isEmpty(); }
    bool statusoutofstock() const { return instatus == QLatin1String("O"); }
    bool statusdiscontinued() const { return instatus == QLatin1String("D"); }
    bool statusdeleted() const { return instatus == QLatin1String("X"); }
    bool statusorderasentered() const { return instatus == QLatin1String("E"); }
    bool status_live() const { return instatus.isEmpty() || statusorderasentered(); }
    void setstatuslive() { instatus.clear(); }
    void clearstatus() { instatus.clear(); }
    void setstatusoutofstock() { instatus = QStringLiteral("O"); }
    void setstatusdiscontinued() { instatus = QStringLiteral("D"); }
    void setstatusdeleted() { instatus = QStringLiteral("X"); }
    void setstatusorderasentered() { instatus = QStringLiteral("E"); }

    // False for a local-only frame (an entry "T").
    bool useinQuarendel() const;

    void addcatalogue(const QString &ids);
    void removecatalogue(const QString &id);
    void clearcatalogue();
    QString getcatalogue() const;
    void getcatalogues(QStringList &included, QStringList &excluded, bool &localonly) const;
    void setcatalogues(const QStringList &included, const QStringList &excluded, bool localonly);
    // A frame listed in no catalogue entry belongs to every catalogue.
    bool catalogueset(const QString &id) const;
};
