#pragma once
// The laboratory order engine: one object holding everything an order needs while it is entered,
// checked, calculated, printed and exported — the order, the product data, the session settings,
// the order's trace job file and shapes, the job lists, the message texts and the session log.
//
// One engine serves the program (see setglobalorderengine); everything runs on the caller's thread
// and nothing raises to the caller: results come back as return values, in the order record and in
// the session log.

#include "labdata/catalogue/sharedrecords.h"
#include "orderengine/engine/labconfig.h"
#include "orderengine/engine/qvlmessages.h"
#include "orderengine/order/inputdefn.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class langmessdefn;
class tAddframedefn;
class tcsvformatdefn;
class tmacrodefn;
class tomafileobj;
class tradiilist;
class Tcalcsi;
class tcalcresults;
class lens_detaildefn;
class lens_techdefn;
class TMObj;
class TDBorder;
class usersessiondefn;

// Objects of units that join the engine later. Their fields below are shared_ptr, null until those
// units create them in init, so that the engine builds while the types are only declared.
class tdataobj;     // the product data store
class TJobslistobj; // the jobs-entered list
class TEDIobj;      // the EDI order-file maker

// Flags of automatic (scanned or web) ordering.
struct Autoflagsdefn {
    bool ScanMode = false;
    bool CloseRequest = false;
    bool URLScan = false;
    QString ScanFilename;
    // Holds the scanned order file ScanFilename against other scanners until the next one is taken.
    std::shared_ptr<void> ScanClaim;
};

// The result of a range check.
struct Rangecheckfaildefn {
    bool Rangecheckdiafail = false;
    int Rangecheckpdia = 0;
    int Rangechecklargestdia = 0;
    QString Supracheckstr;
};

class tQVLDatadefn
{
public:
    // Runs init. The language file and (until the product data store sets it) the log folder are
    // found in filesfolder; an empty one means the program's files folder (getfilesfolder).
    explicit tQVLDatadefn(const QString &filesfolder = QString());
    ~tQVLDatadefn(); // runs done
    tQVLDatadefn(const tQVLDatadefn &) = delete;
    tQVLDatadefn &operator=(const tQVLDatadefn &) = delete;

    // ---- Life cycle --------------------------------------------------------------------------------------
    // Creates the owned objects and sets the starting values; does nothing once the constructor ran it.
    void init();
    // Frees the owned objects (the translation table saves its file first when it records new texts).
    // DisplayJobsList and TMdata are the owner's and stay. Running it twice does no harm.
    void done();

    // ---- Session -----------------------------------------------------------------------------------------
    // True while no more than Heartbeatcheck has passed since the last successful check (exactly that
    // long still counts) and Heartbeatexpired is clear; it then stamps the time again. Otherwise warns
    // the user with Inactivetimemess and returns false, leaving the stamp, so later checks fail too.
    bool CheckHeartbeat();

    // ---- Small order questions ---------------------------------------------------------------------------
    // Appends "FCRV=" and the front curve of the order's trace job file (the right value, else the
    // left) to addlist; nothing when the file has no records or no front curve.
    void addadditional(QStringList &addlist) const;
    // A product description marking a stock item: "(ST)" (exact case), " Stock" or " STK" (any case).
    static bool stockdescription(const QString &adescrip);

    // ---- Order-entry messages ----------------------------------------------------------------------------
    // Fills messdata from the table (its language's translations, else the English defaults).
    void readmessages(langmessdefn &langmess);
    // The translation of s in the engine's table; s itself without a table or a translation.
    QString getmess(const QString &s);
    // Stores newmess as the translation of s and saves the language file at once; nothing without a
    // table. messdata keeps its texts until readmessages runs again.
    void setmess(const QString &s, const QString &newmess);

    // ---- Session and print logs --------------------------------------------------------------------------
    // Log lines go to QVLLoglist (the latest maxloglines) and to the day-of-month files
    // "<dd>QuarendelServer.log" and "<dd>Printing.log" in the log folder. Nothing here raises; a
    // failure ends up as an "Exception ..." line in QVLLoglist.
    static constexpr int maxloglines = 500;
    // One line: date-time, two blanks, the process id in six characters, a blank, the message. When
    // the day's file cannot be opened, the line (with " [code]" added) goes to
    // "<yymmdd>_<last pid digit>_QuarendelServer.log", else "<yymmdd>_<pid>_QuarendelServer.log".
    void addsessionlog(const QString &messagestr);
    // Every line with its own date-time ("<date-time> <line>"), into the session log.
    void addsessionloglist(const QStringList &messagelist);
    // The same into the print log.
    void addprintloglist(const QStringList &messagelist);
    // The folder of the log files, with a trailing "/". The product data store keeps it once it
    // exists; until then the engine keeps it here (the files folder by default).
    QString logfolder() const;
    void setlogfolder(const QString &folder);

    // ---- The order input record ---------------------------------------------------------------------------
    // Resets inp for a new order, keeping its order-entry limits and entry rules (axis 0, PD step,
    // signs, decimal places, add needed, minus cylinders, MinMinusEdge); also empties the shapes, the
    // range data, the trace job file, the wholesale list, the order's current product items, the
    // addresses and the supra sub-results.
    void clearinputrec();
    void clear() { clearinputrec(); }
    // An eye counts as entered with a lens code or a sphere or cylinder.
    bool rightentered() const;
    bool leftentered() const;
    bool rightpowerspecified() const;
    bool leftpowerspecified() const;
    // Empty, or the engine's not-wanted code (exact comparison).
    bool nullcode(const QString &acode) const;

    // ---- Order questions ---------------------------------------------------------------------------------
    // The laboratory's EDI file format 12 needs a trial frame for any prism.
    bool trialframeneeded() const;
    // False when the two eyes must go to the laboratory as two orders.
    bool MatchingPair();
    // The order's ignore flags ask to skip the "reference already on file" check (flag 107).
    bool ignoreonfile() const;

    // ---- User logins -------------------------------------------------------------------------------------
    // The desktop login through a login object logging into QVLLoglist. UserDetails receives the
    // account's settings lines. A user with another language switches UserLangMess (and Userlang)
    // to it and re-reads the message texts.
    bool CorrectUser(const QString &aUserName, const QString &aPassword);
    // Resets the user part of the session settings: no name, address or language, not a guest,
    // administrator or view-only user, a fresh temporary work-file id and the user's locale formats.
    void inituserdata();
    // Loads the account UserAccount ("guest" when empty) from Users.data in the files folder into the
    // session settings, builds the sub-user lists of control and view-only accounts, and makes the
    // user's folders (stored in the product data store when there is one). Without Users.data the
    // user part is reset and the user is a guest.
    void finduserdetails();
    // Reads the current user again and reloads the product data, keeping the administrator,
    // control-account and view-only flags.
    void ResetUser();
    // The value of key aname in the account's section of Users.data; avalue without an account, a
    // file, or the key. A failure goes to the session log and gives avalue.
    QString finduserpreference(const QString &aname, const QString &avalue);
    // Writes avalue as key aname of the account's section; nothing without an account or a file. A
    // failure goes to the session log.
    void setuserpreference(const QString &aname, const QString &avalue);

    // ---- Laboratory configuration (labconfig.h has the laboratory-wide limits) ---------------------------
    // Reads "Labconfig.data" of the files folder into the session settings, the laboratory-wide limits,
    // the lens calculation's defaults and Labproductsettings. Without the file it logs "No lab config
    // data" and runs initlabdata. Nothing raises: a failure is logged with the last stage reached.
    void findlabdata();
    // The raw text of one key of "Labconfig.data", read from the file now; empty when either is missing.
    QString getlabconfigdata(const QString &asect, const QString &atag) const;
    // Resets the laboratory part of the session settings.
    void initlabdata();
    // The files folder that holds "Labconfig.data", with a trailing delimiter.
    QString labfilesfolder() const;
    // Copies the laboratory's order-entry limits from the session settings into defaults (the order
    // record's inp.Inpdefaults once the order record joins the engine). The full-PD limits are twice
    // the mono-PD ones.
    void LoadLabDefaults(tDefaultsdefn &defaults) const;
    // The same into the order record's defaults, run after the configuration is read and before
    // orders are checked.
    void LoadLabDefaults() { LoadLabDefaults(inp.Inpdefaults); }

    // ---- Job data list
    // ------------------------------------------------------------------------------------- The stored form
    // of one order: key=value lines built from inp with the order's shape and trace job file. makejobdatalist
    // clears list and fills it (only non-empty values; per-eye values "right;left" with the part of an eye
    // not entered left empty). With KeepPrivate the private data stays one PrivateData line, else its
    // "|"-separated items become lines of their own. noofpoints resamples a standard shape (0: 36 points). It
    // changes inp a little: an empty cusno takes the user account, sendinframe takes a non-empty framename,
    // privatedatastr loses its line breaks and an empty library eye size or bridge takes the frame's.
    void makejobdatalist(QStringList &list, bool KeepPrivate, int noofpoints);
    // Resets the order and reads a whole list back (keys in any case; missing keys give empty fields),
    // with the shape and the trace job file; stamps Heartbeattime. Problems go to the session log.
    void readjobdatalist(const QStringList &list);
    // Resets the order and reads what lists and summaries need; the prescription only with rxmode.
    void readbasicjobdatalist(const QStringList &list, bool rxmode);

    // ---- Order files (frame PD and the VCA order records) ----------------------------------------------------
    // The order's frame PD in whole millimetres (tInputdefn::calcframepd).
    int calcframepd();
    // The order's prescription and fitting as VCA records (label=right;left) in isolist, cleared
    // first; no shape records. False without a list. The order itself is left as it was.
    bool makeisofile(QStringList *isolist);
    // ---- User parameters: orders from order URLs and scanned order files ------------------------------------
    // Fills inp, the shape, the trace job file and the range list from Usersessiondata->UserParams and
    // matches lenses, library frame and treatments; in scan mode it first takes the next order file of
    // the inbox. The out flags tell what was found; the user codes and descriptions are the lenses as
    // given. IWWidth and IWHeight size the library frame's picture.
    void extractuserparams(int IWWidth, int IWHeight, const QString &IWfilename, bool &rlensfound,
                           bool &llensfound, bool &framefound, bool &validcoat, bool &validtint, bool &validuv,
                           QString &userrlenscode, QString &userllenscode, QString &userrlensdescrip,
                           QString &userllensdescrip, bool LoadingDraft);
    // The value of the first parameter line named tagstr (case ignored), untrimmed.
    QString findvaluefromuserparams(const QString &tagstr) const;
    // "?" and the parameters as name=percent-encoded value items joined by "&", without any whose name
    // holds "pass"; empty when none is left.
    QString UserParamsAsString() const;
    // Traces named by TraceID are also looked for here, and copied from here into the customer's trace
    // folder; empty: no such folder.
    QString Tracedebugfolder;

    // (The wholesale job list has no method: it makes nothing and nothing asks for it.)

    // ---- Laboratory add-on data, ranges, exclusions and the lens calculation -----------------------------
    // The layout definition file (defnfile, else the "defn=" switch, else "printorder.layoutdefs" in
    // the files folder, else in the local folder) into layoutdefnlist; false when it does not exist.
    bool loadlayoutfile(const QString &defnfile);
    // The lens codes allowed in the order's library frame into the store's SunglassDatalist.
    void loadsunglass();
    void loadphotolens();
    void loadextended();
    // The package entries of the order's library frame into the store's Packagedatalist.
    void loadpackage();
    // The package coatings of the order's frame and the lens; true when package data exists.
    bool Loadpackagedataforlens(const QString &alens);
    // A sunglass or package file that exists but could not be read; the checks then fail with it.
    QString Sunglassreaderror, Packagereaderror;
    // A Base64 trace into the trace job file and inpshapelist; framea, frameb and framedbl from its box.
    void LoadTraceData(const QString &pTracedata);
    // The store's current lens and treatment items made to match the order.
    void EnsureProductDataloadedforchecking();
    // Per eye: whether the order can be supplied from the finished range.
    void infinishedrange(bool &aright, bool &aleft);

    // The range rows of a lens code, sorted by diameter unless a row names a supplier.
    void Makerangedatalist(const QString &plenscode, QStringList &lensrangedatalist);
    // Range checks of both eyes: catalogue diameters, suppliers, decentrations and flags per eye;
    // problems appended to errorlist.
    void checkranges(QStringList &errorlist);
    void checkranges(QStringList &errorlist, const QString &sphlab, const QString &cyllab,
                     bool assume_surface, bool apref70);
    void checkranges(QStringList &errorlist, bool checkfinished, bool checkrx, const QString &Sphlab,
                     const QString &Cyllab, bool assume_surface, bool apref70);
    void checkexclusioncombos(QStringList &errorlist);
    // The laboratory's restriction row of the order's library frame (powers, PD, add, material, base),
    // then the exclusion combinations; one line per problem, nothing when the list holds lines already.
    void checkframerestrict(QStringList &errorlist);
    // Lenticular lenses: an eye whose shape reaches into its lens lip adds "Right"/"Left" "Cuts into lens
    // lip"; needs the calculation's results.
    void checkeffectivediameter(QStringList &errorlist);
    bool considerexclusions(const QString &exclstr);
    void checksunglass(QStringList &errorlist);
    bool docheckmirror(const lens_detaildefn &ld, const lens_techdefn &td, const QString &atint);
    bool checkmirror();
    void checkpackage(QStringList &errorlist);
    QString checkpackagebylenscode(const QString &lenscode);
    bool CheckForBothEyes();

    // Both lenses of the order calculated; jpegaction bit 1 writes the pictures to the lab's JPEG
    // folder, bit 2 puts the minimum-size pictures (Base64) into adviselist as RJPEG and LJPEG.
    void calculatedia(QStringList &errorlist, QStringList &adviselist, int jpegaction, bool fullcalc);
    void calculatediafull(QStringList &errorlist, QStringList &adviselist, int jpegaction, bool fullcalc,
                          tcalcresults *calcresult);
    void CheckForCalculationValidity(QStringList &ErrorList);
    void CheckForCalculationValidity(QStringList &ErrorList, bool aCheckRanges, bool &IsOutsiderange);
    bool findlensdecentration(const QString &lenscode, int &fitth, int &fittv, int &definset,
                              bool &availableinfinishedonly, QString &defadd, double &rxstep, bool &planoonly);
    // ---- Lens, treatment and reference checks ---------------------------------------------------------------
    // The laboratory polishes this frame type's edges by default.
    bool CheckPolish() const;
    // Lens codes against the lens data and the laboratory's lens route, treatments against the treatment
    // list, into the lens, coat, tint and UV error fields; sets inp.Notwantedcode.
    void inpchecklens();
    // The job reference (blank, length, characters, a last "/" or "\" removed) into refererrlab, the
    // order type with the shape source into oterrlab, and whether the order is already in the orders
    // table (viewmode and test orders skip that).
    void inpcheckreference(bool viewmode, bool creditmode, const QString &Referlab, const QString &OTLab,
                           const QString &Sourcelab, const QString &Allowedref,
                           const tmessagesdefn::userconstdefn &mess);
    // The treatments of each eye with a sphere against its lens: required coats and tints, and the
    // treatment's family against the lens's; one line per problem. False without a list, else true when
    // the list is empty at the end. simplecheck has no effect.
    bool checkvalidtreatments(QStringList *errorlist, bool simplecheck);
    // The two eyes' lenses together: materials and colours, designs, corridors and (inclusivecoat) the
    // treatments in the lens codes, into the lens and tint error fields; then each lens against the
    // laboratory's extended colour and corridor list, into the colour and corridor error fields.
    void InpCheckColours(const tmessagesdefn::userconstdefn &amess, bool inclusivecoat);
    void checkextended(const QString &lenscode, QString &colourcode, QString &colour, QString &correrr,
                       QString &colourerr, QString &corridor);
    // The free-form macro of the lenses: its requirements (PD, shape, both prescriptions) and its
    // answers' own check into Freeformerrlab; sets freeformcode and may rewrite freeformanswerstr.
    void InpCheckFreeform(tmacrodefn &amacro, const tmessagesdefn::userconstdefn &amess);
    // The family test of one treatment: empty when the lens's family text takes the treatment's brand.
    QString treatmentfamilytest(const QString &lensfamily, QString brand, const QString &code,
                                const QString &kind);

    // ---- Orders table ----------------------------------------------------------------------------------------
    // Fills JobsEnteredlist (delimited items) with the orders of one account: the headers when days is
    // negative, else those of the last days days. The number of items, or -1 without a database. A
    // connection restored here is dropped again on every way out.
    int makejoblist(const QString &accno, int days, bool selectall);
    // The same for the order headers of every account in the list.
    int makejoblist(const QStringList &Accountlist);
    // Wholesale orders have no job list: always 0, and nothing changes.
    int makewholesalejoblist(const QString &accno);
    // The orders object's current record from the order: account, reference, status 0, entered stamp
    // (YYMMDDHHMMSS when orders are identified by entered date, else YYMMDDHHMM), order id, tray, the job
    // data text with fullmode, a blank tracking text, no target days.
    void makeneworderrec(TDBorder &pdborder, bool fullmode);
    // Reads an order back from its stored job data text.
    void makenewinprec(const QString &datalist);

    // ---- Tracking files ------------------------------------------------------------------------------------
    // "<files folder>tracking/<TrackName>.TRK" (TrackName blank: Account) with the queries of its ".err"
    // file: each line matched with an order of the account updates that order's status, received date and
    // tracking text and its jobs-entered item; unmatched lines go to "<name>.NFT". The tracking and query
    // files are removed only once the orders table took the changes; without a database they stay.
    void UpdateTracking(const QString &Account);
    void UpdateTracking(const QString &Account, const QString &TrackName);
    // Sets the order of the account and reference to cancelled (13); nothing for a blank reference.
    void CancelOrder(const QString &aAccount, const QString &aReference);
    // Rebuilds JobsEnteredlist (and its display list) from the account's tracking file.
    void TrkToEnteredList(const QString &Account);
    // Rewrites a tracking file of the laboratories with layouts of their own (by laboratory name) in
    // the main layout, keeping the first layout's lines of the account; a file already in the main
    // layout stays as it is. False when nothing came out or the converted file could not be written
    // (the file is then left as it was, and the log says so).
    bool converttracking(const QString &filename, const QString &account);

    // ---- Order printing -------------------------------------------------------------------------------
    // Prints the order through the laboratory's print layout (layoutdefnlist) with the order printer the
    // print-layout unit installs (setorderprinter, exports/orderprint.h). printeropened false begins a
    // print job and sets it; true starts a new page of the open job. createmode also writes
    // "printorder.layoutfields" in the product data's files folder. Failures go to the session log.
    void printorder(bool &printeropened, bool createmode);
    // Ends the print job in progress.
    void closeprint();

    // ---- Partner order lines (orderengine/exports/orderlines.h) ---------------------------------------------
    // Comma-separated order lines built from inp; no method writes a file, and the decimal mark in force
    // is never changed (the lines are written with "." through explicit format settings, Anglo with the
    // user's). altname names an alternative-name list file; a missing file makes every lookup miss.
    // Anglo and general: one line per eye, empty text for an eye without a lens.
    void makeanglocsv(QString &rightstr, QString &leftstr, const QString &pjobnum, const QString &altname,
                      const QString &suppacc);
    void makegeneralcsv(QString &rightstr, QString &leftstr, const QString &suppacc, const tradiilist &rightlist,
                        const tradiilist &leftlist, const QString &altname, int xpoints);
    // The order's lenses, coatings, "HAS TINT" and "HAS UV", joined by ":".
    QString makefeatures();
    // One line for both eyes.
    void makeconantcsv(QString &csvstr, const QString &suppacc, const QString &altname, const QString &frameed,
                       const QString &patterntype, bool senddia);
    void makeconant2csv(QString &csvstr, const QString &suppacc, const QString &altname, const QString &frameed,
                        const QString &patterntype, bool senddia);
    void makeUniversecsv(QString &csvstr, const QString &suppacc, const QString &altname, const QString &frameed,
                         const QString &patterntype, bool senddia);
    void makeWanxincsv(QString &csvstr, const QString &suppacc, const QString &altname, const QString &frameed,
                       const QString &patterntype, bool senddia);
    void makeVuecsv(QString &csvstr, const QString &suppacc, const QString &altname, const QString &frameed,
                    const QString &pjobnum);

    // ---- Fields ------------------------------------------------------------------------------------------
    bool testingmode = false;
    tInputdefn inp;                            // the order being entered
    std::unique_ptr<tomafileobj> omafile;      // the order's trace job file
    std::unique_ptr<tradiilist> inpshapelist;  // the order's shape (right, or both eyes)
    std::unique_ptr<tradiilist> leftshapelist; // the left shape when it differs; set by the owner
    std::shared_ptr<tdataobj> dataobj;         // product data store, made by init
    std::unique_ptr<usersessiondefn> Usersessiondata;
    std::shared_ptr<TJobslistobj> JobsEnteredlist; // made by init
    TJobslistobj *DisplayJobsList = nullptr;       // the owner's; never freed here
    QStringList inprangedatalist;
    QString lensselectprocesseye;
    std::unique_ptr<tmacrodefn> macrodata;
    std::shared_ptr<TEDIobj> ediobj;            // made through setediobjmaker's maker; else null
    std::unique_ptr<langmessdefn> UserLangMess; // screen "Shared"
    QString Userlang;
    QString versionstr;
    Autoflagsdefn Autoflags;
    tmessagesdefn messdata;
    QStringList layoutdefnlist;
    QStringList wholesalelist;
    std::unique_ptr<tcsvformatdefn> csvformat;
    tPopularlistsdefn populardata;
    QString genNotWantedCode; // translated "None"
    QString genNotWantedmess; // translated "No treatment"
    std::unique_ptr<tAddframedefn> Addframedata;
    int Subs_Saving = 0;
    bool Eyeshavedifferentshapes = false;
    Addressdefn DelAddress;
    Addressdefn InvAddress;
    QStringList QVLLoglist; // the latest session log lines
    bool initrun = false;
    bool reportmode = false;
    bool Unicode = false;
    IntelligentSupradefn SupraData;
    labtargetdefn Labtarget;
    bool Heartbeatexpired = false;
    QDateTime Heartbeattime;
    qint64 Heartbeatcheck = 0; // allowed inactivity in milliseconds: 4 hours after init
    bool Validated = false;
    bool ConsiderOrderingRange = false;
    QString Makedebugfolder;
    Rangecheckfaildefn Rangecheck;
    Rangecheckfaildefn RRangecheck;
    Rangecheckfaildefn LRangecheck;
    std::unique_ptr<Tcalcsi> SICalc; // made on demand by the calculation
    QStringList Externalloglist;
    QStringList UserDetails;
    bool TMLoaded = false;
    TMObj *TMdata = nullptr; // the owner's; never freed here
    // Configured values that the product data store and the order record hold once they join the
    // engine (see labconfig.h).
    tlabproductsettings Labproductsettings;

private:
    QString m_filesfolder;
    QString m_logfolder;
    std::unique_ptr<QStringList> m_userparams;          // Usersessiondata->UserParams points here
    std::unique_ptr<QStringList> m_labstepbeveloptions; // Usersessiondata->labstepbeveloptions

    // The folder of Users.data, with a trailing "/": the product data store's files folder, or the
    // engine's own while there is no store (or it has none set).
    QString userdatafolder() const;
    void trimlog();
    void addloglist(const QStringList &messagelist, const QString &filesuffix);
};

// The owner's bring-up of its engine (the lab data module's maker): a new engine over the files
// folder, logging into the log folder, that becomes the program-wide one when there is none yet.
tQVLDatadefn *makeorderengine(const QString &filesfolder, const QString &logfolder);
// The program-wide engine: makes it the one globaldatadefn() returns and the target of the
// sessionlog() hook of the lab data layer; null clears it. An engine being destroyed clears it too.
void setglobalorderengine(tQVLDatadefn *engine);
// The program's start-up of the engine's unit: sets the order code constants and installs the lab
// data layer's hooks into the engine — the session log writer and the data module's maker of its
// engine (which becomes the program-wide one when there is none yet). Idempotent; the hooks are also
// installed when the unit starts.
void installorderengine();
