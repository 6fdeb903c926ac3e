#pragma once
// The web order intake: a web order's name=value parameters become one filled order record and its
// shape, matched against the laboratory's product data (library frame and shape, lenses, coats,
// tints, UV filters, insets, near PDs, viewing distances). It reports through a Boolean, one error
// text and an action list of short codes for the web front end:
//   "1" frame and shape read, "2" library frame checked, "3" + "Invalid <frame error>" frame check
//   failed, "8" frame not glazeable, "4" + "Invalid Lens", "5" + "Invalid Coat",
//   "6" + "Invalid Tint <code>", "7" + "Invalid UV".
// It runs none of the prescription, frame-size or range checks and does not calculate.
//
// Files it writes or looks for from web names stay inside their roots: a name holding a folder part
// or ".." is refused with "Invalid file name <name>".

#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/treatdetail.h"

#include <QString>
#include <QStringList>

#include <array>

class tdataobj;
class tInputdefn;
class tradiilist;
class usersessiondefn;

class tweborderintake
{
public:
    explicit tweborderintake(tdataobj &data);

    // The folder under which "trace_files" holds the traces written for remote-edging orders (with
    // a trailing delimiter); the program's files folder unless set.
    QString filesfolder;

    bool createfromuserparams(QStringList &userlist, QStringList &actionlist, tInputdefn &inp,
                              usersessiondefn &usersessiondata, tradiilist &inpshapelist, QString &errorstr,
                              bool isdecoded);

    // ---- Product matching ---------------------------------------------------------------------------
    // These work on the order, session and parameters of the running intake; createfromuserparams
    // sets them. setorder lets a caller (and the tests) run one on its own.
    void setorder(QStringList &userlist, tInputdefn &inp, usersessiondefn &session, tradiilist &shape,
                  bool isdecoded);

    bool matchlibraryframe(QString &errorstr);
    void matchlenses();
    void splitcoatfromlens(QString &lenscodetext, QString &coatcode, const QString &coatparam) const;
    bool findtreatment(const QString &code);
    void checktreatmentsallowed(QString &errorstr);
    static QString treatmentallowedmessage(const QString &allowed, const QString &code, const QString &brand,
                                           const QString &kind);
    QString checkrequiredtreatments(const QString &lenscode, const QString &coatcode,
                                    const QString &tintcode);
    int findlensinset(const QString &lenscode, int diameter, double &rxstep, int &fittv, int &fitth);
    static QString nearpdfrominset(const QString &pd, int inset);
    void applylensdistance(const QString &code, QString &sphere, QString &add, int lensform, int eye,
                           QString &nearpd, QString &pd);
    void readintermediatevalues(int eye, int &intadd, int &intpd) const;
    void dataobjlog(const QString &text);

    // Working values per eye (0 right, 1 left), read from the parameters and filled by the matching.
    struct teyework {
        QString lenscodetext, lensdescriptext, lensformtext, coatcodetext, distancetext;
        QString arcoat, hardcoat, tint, uv, coatreqd; // allowed values and required treatment of the lens
        QString coatbrand, tintbrand, uvbrand;
        bool resolved = false;
    };
    std::array<teyework, 2> eyes;
    // The working catalogue items; each holds the line it decoded last.
    framedetaildefn frameitem;
    lens_detaildefn lensitem;
    treatdetaildefn treatitem;
    bool frameglazeable = false; // the matched catalogue frame line is glazeable

private:
    tdataobj &m_data;
    QStringList *m_list = nullptr;
    tInputdefn *m_inp = nullptr;
    usersessiondefn *m_session = nullptr;
    tradiilist *m_shape = nullptr;
    bool m_decoded = false;

    bool isordertype41() const;
    void takelensline(int eye);
};
