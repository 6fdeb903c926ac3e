#pragma once
// The main window: its pages, timers and the life of the program from creation to destruction.
//
// The window is shared by several parts of the program; each part keeps its methods in its own
// source file and its own fields in its own block below:
//   tracerfm.cpp             creation, start-up, shut-down, settings, messages and languages
//   tracerfm_connection.cpp  tracer connection and poll (builds the Communication page's controls)
//   tracerfm_capture.cpp     trace capture and saving
//   tracerfm_tracelist.cpp   trace list (builds the Traces page)
//   tracerfm_labs.cpp        laboratory settings
//   tracerfm_upload.cpp      upload (builds the Upload Log page)
//
// Widgets carry their field name as object name; the language files address them by it.

#include "app/editors/jobstamp.h"
#include "app/pagecontrol.h"
#include "app/userconst.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

class TControlpage;
class TExportpage;
class TImportpage;
class TLabsetuppage;
class TMeasurementspage;
class tvcaobj;
class tomafileobj;
class tnamevaluelist;
class tstringlist;
class TQVLNetDetect;
class TQVLFtp;
class tvisurealobj;
struct programsettings;

namespace platform
{
class IniFile;
}

class TTracerfm : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the window's widgets and runs FormCreate.
    explicit TTracerfm(QWidget *parent = nullptr);
    // Runs FormDestroy.
    ~TTracerfm() override;
    TTracerfm(const TTracerfm &) = delete;
    TTracerfm &operator=(const TTracerfm &) = delete;

    // ------------------------------------------------------------------------------------------------
    // Main window: creation, start-up, shut-down, settings, messages, languages (tracerfm.cpp)
    // ------------------------------------------------------------------------------------------------

    // Life cycle. FormShow runs when the window is first shown, FormClose when it is closed.
    void FormCreate();
    void FormShow();
    // Before the first show: the controls and pages the start routine will show, decided from the same
    // settings, switches and laboratory files, so that the first frame is the window the user gets.
    void arrangefirstwindow();
    // The window fits the screen it opens on and lies on it.
    void keeponscreen();
    void StarttimerTimer();
    void Startup();
    void FormActivate();
    void FormClose();
    void FormDestroy();
    void FormResize() {}
    void ClosebtnClick();

    // Output routines.
    void showstatus(const QString &text);
    void addtolog(const QString &text);
    void addlinestolog(const QStringList &lines);
    void showmess(const QString &text);

    // Working folder: the first writable of the temporary, application-data and local data folders.
    void FindWorkingFolder();
    static bool workingfolderwritable(const QString &folder);

    // Settings (the program ini and the device sections).
    void Updatesettings(bool configset);
    // The settings typed as numbers can be saved; else the first refused is said (at a close, with its
    // field shown for mending) and false.
    bool typedsettingssaveable(bool closing);
    void setloggingcb();
    void setspeedcb();
    void setdatacb();
    void setstopcb();
    void setformatcb();
    void setparitycb();
    void setflowcb();
    // The program ini, opened afresh: every write goes to the file at once.
    QString tracerinifile() const;
    std::unique_ptr<platform::IniFile> openini() const;
    // A switch from the command line, then the [DATA] section of the program ini.
    bool startupswitch(const QString &name, QString &value) const;
    bool startupswitch(const QString &name) const;
    // The program's web prefix for the no-SSL box: "http://" or "https://".
    QString choosehttporhttps() const;
    // "Stop SSL being applied" was clicked: the settings are saved at once, which also chooses the
    // web prefix again.
    void NoSSLChkClick();

    // Languages and messages.
    void LoadLanguages();
    bool plainlanguagename(const QString &code);
    void setlanguagecb(const QString &code);
    void LangcbExit();

    // Settings locks (the Communication page password).
    bool checkpassword();
    void SerialpassedChange();
    void SettingsbtnClick();
    void showsecret(bool show);

    // Services of pages that later work fills; they do nothing yet.
    void Readmeasurementsconfig();
    bool checkfornewversion(bool manual);
    bool checkcontrolshape(QStringList &lines);

    // Fields of the window (used under these names by every part).
    QString tracerinipath;
    QString WorkingFolder;
    QString Langfolder;
    QString Labinifolder;
    QString Logfolder;
    QString tracefolder;
    QString deftracefolder;
    QString ScanFolder;
    QString Callingprogram;
    QString SingleTrace;
    bool SingleTraceClosedown = false;
    QString Uploadrefs;
    QString Uploadlab;
    QString DefaultDBL;
    QString Fenwrighttracefolder;
    bool Fenwrightupload = false;
    QString SerialPassword;
    bool Passwordrequired = true;
    QString simulfilename;
    bool Simulmode = false;
    QString SimulData;
    std::unique_ptr<tvcaobj> v;
    std::unique_ptr<tomafileobj> Omafileobj;
    std::unique_ptr<tomafileobj> OmaImportobj;
    std::unique_ptr<tomafileobj> Measurementfileobj;
    std::unique_ptr<TQVLFtp> qvlftp1;
    std::unique_ptr<TQVLFtp> Measureftp;
    std::unique_ptr<tnamevaluelist> DateModifiedNv;
    std::unique_ptr<tnamevaluelist> TraceLVContentsNv;
    std::unique_ptr<tstringlist> labinilist;
    std::unique_ptr<tstringlist> Importfilelist;
    std::unique_ptr<TQVLNetDetect> pNetDevices;
    tvisurealobj *Visurealobj = nullptr; // made by the measurements page
    userconstdefn mess;
    int Lasttracepixels = 200;
    int DefaultColor = 8086005; // red in the low byte
    QChar localdecimalseparator;
    bool formshowrunning = false;
    bool Atformstartup = false;
    bool Commstostart = false;
    bool RefreshWanted = false;
    bool ConfigsChecked = false;
    bool controlshapechecked = false;
    bool forceinstallofnewversion = false;
    bool UseExtBrowser = false;
    bool LocalOnlymode = false;
    bool CopyMode = false;
    QString MergeFolder;
    QString fDaysOldStr;
    bool fArchiveOld = false;
    bool ControlShapeWanted = false;
    bool ValidControlShape = false;
    bool hoyadrivercalled = false;
    QString bespokemanualname;
    QString bespoketvqsname;
    QString BespokeInstallername;

    // Further state of this block.
    bool configured = false;      // [Config] Set as read at start
    bool Referenceset = false;    // a reference was typed since the last trace (trace list)
    bool loadingdata = false;     // lists are being filled
    bool ApplyCorrection = false; // the laboratory's size correction is applied
    bool WebLaunchWanted = false; // launch from the laboratory product
    bool WebLaunchAsked = false;
    QString FHttpOrHttps = QStringLiteral("https://");
    QString lastupload;             // [lasttime] upload
    QString lastmeasurementsupload; // [lasttime] measurementsupload
    QString porttext;               // [orbilex] defaultport, or PORT=
    QString devicetext;             // [orbilex] defaultdevice, or PORT= naming a network device
    bool portlocked = false;        // PORT= given: the port or device combo is locked
    QString langinuse;              // the combo entry of the language this run shows
    bool NewVersionpresent = false;
    bool NewVersiontobeinstalled = false;
    bool closedbylanguage = false; // the language was changed: the window closed itself
    bool settingsloaded = false;   // the start routine has read the settings: saves may write
    bool m_startsettled = false;   // the first listing after the start routine is done
    // The settings as last read from or written to the program ini.
    std::unique_ptr<programsettings> settings;

    // Widgets of this block.
    TPageControl *PageControl = nullptr;
    QWidget *Serialtab = nullptr;
    QWidget *Filestab = nullptr;
    QWidget *Measurementstab = nullptr;
    QWidget *FTPlogtab = nullptr;
    QWidget *ftpsetuptab = nullptr;
    QWidget *Webtab = nullptr;
    QWidget *Importtab = nullptr;
    QWidget *ExportTab = nullptr;
    QWidget *Controltab = nullptr;
    QLabel *Statuslbl = nullptr;
    QLabel *Versionlbl = nullptr;
    QLabel *NewVersionLbl = nullptr; // "New update found!"
    QLabel *CheckForUpdateLab = nullptr;
    QPushButton *Closebtn = nullptr;
    QGroupBox *Langgrp = nullptr;
    QComboBox *Langcb = nullptr;
    // Password panel of the Communication page (settings lock).
    QWidget *Passwordpnl = nullptr;
    QLineEdit *Serialpassed = nullptr;
    QPushButton *Settingsbtn = nullptr;
    // Options of the program, on the Communication page.
    QGroupBox *Optionsgrp = nullptr;
    QCheckBox *DrillEditcb = nullptr;    // "Drill edit"
    QCheckBox *NoSSLcb = nullptr;        // "Stop SSL being applied"
    QCheckBox *ShapeOnTracecb = nullptr; // "Show Shape on completion"
    QLineEdit *MinJobNoLened = nullptr;  // minimum job-number length
    QCheckBox *DigiModecb = nullptr;     // "Digitizer Mode"
    QDateEdit *Hiddendatepicker = nullptr;
    // Import and export pages.
    QLineEdit *ImportFolderEd = nullptr;
    QLineEdit *ImportExtEd = nullptr;
    QLineEdit *ExportFolderEd = nullptr;
    // Control page.
    QLineEdit *ControlToleranceEd = nullptr;
    QCheckBox *ControlTracecb = nullptr; // "Control Trace"
    QLabel *Controlshapelbl1 = nullptr;
    QLabel *Controlshapelbl2 = nullptr;
    // Measurements page.
    QComboBox *Measurementlabcb = nullptr;
    QLabel *Measureuploadlbl1 = nullptr;
    QLabel *Measureuploadlbl2 = nullptr;
    QLabel *Measureuploadlbl3 = nullptr;
    QLabel *MeasurementWebsitelbl = nullptr;
    // Lab set up page.
    QLabel *AccountNumberlbl = nullptr;
    QLabel *AccountPasswordlbl = nullptr;
    QLabel *LabWebsitelbl = nullptr;
    QLabel *LastCheckedUserlbl = nullptr;

    // Timers shared by the parts: start (here), poll, refresh, reconnect and discovery (connection).
    QTimer *Starttimer = nullptr;
    QTimer *MainTimer = nullptr;
    QTimer *RefreshTimer = nullptr;
    QTimer *NetConnectTimer = nullptr;
    QTimer *NetDiscoveryTimer = nullptr;
    int NetConnectTryCount = 0;

    // ------------------------------------------------------------------------------------------------
    // Tracer connection and poll (tracerfm_connection.cpp)
    // ------------------------------------------------------------------------------------------------

    // Builds the Communication page's controls into Serialtab's layout (a QVBoxLayout). The
    // controls below are read by the settings code of the main-window block: keep their names.
    void buildSerialtab();
    // Arranges the page for the chosen format.
    void FormatcbClick();
    // Shows the rows, buttons and timers of the format shown.
    void arrangeformat();
    // Loads the saved settings of the device the format shown uses (serial port, network device or
    // USB tracer) into the page; nothing of the device shown before is kept.
    void loaddevicesettings();
    void loadportsettings();
    void loadnetworksettings();
    void loadusbsettings();
    // The link settings the page shows; a running link whose settings differ is started again.
    QString linksettings() const;
    void linkfollowspage();
    // A replayed session speaks the protocol of the format shown (Nidek, Hoya or VCA).
    void setreplayprotocol();
    // The entries of the format combo.
    QStringList formatlist() const;
    // The device a serial port was set to, by its stable name: a mapped port's device, else the one
    // saved in the port's section ([vcastr<port>] Device), else the one the number names now.
    QString serialdevice(const QString &port) const;
    // The device saved in the port's section ([vcastr<port>] Device); empty when none is.
    QString saveddevice(const QString &port) const;
    // The adapter saved with a device known by its path alone ([vcastr<port>] Adapter).
    QString serialadapter(const QString &port) const;
    // Where the device the port was set to is plugged in now: its saved name, or the name its adapter
    // was followed to; empty when it is not plugged in (another adapter at its path is not it).
    QString pluggeddevice(const QString &port) const;
    // Saves the device a port was set to in its section (nothing for a mapped port), with its adapter
    // when the device has no stable name, in one rewrite of the settings file. Empty when saved (or
    // nothing was to be saved); else why the port could not be set, said in the log and on the status
    // line, and the file keeps what it had.
    QString saveserialdevice(const QString &port, const QString &device);
    // A serial link keeps to the device it opened; a port known by its number alone is set to that
    // device once a tracer has spoken on it.
    void pinserialdevice();
    // A serial line that hung up during the run, or a network tracer's connection that was dropped, is
    // said on the status line and in the logs, with why it is not open again, until it opens: the
    // tracer's jobs do not arrive meanwhile.
    void saylinklost();
    // What the Port list says of a port number's device: its mapping, the device it was set to (and
    // whether it is plugged in), else the device the number names now, or none.
    QString portdevicetext(int number) const;
    // The Port list's entries and the label beside it name each number's device.
    void showportdevice();
    // A port picked in the Port list: the port shown keeps its device (the user is asked before it
    // moves to another adapter holding its number); another port is a move, and said.
    void choosenportdevice(const QString &port);
    // Why the tracer link did not start, in the log and on the status line, where it stays after the
    // start; an empty text clears it.
    void saylinkfailure(const QString &text);
    // Port values the lists lack give way to the defaults; each one is said.
    void checkportvalues();
    // Fills the port combo with the serial port numbers of the system.
    void PortcbDropDown();
    // Loads the chosen port's settings ("vcastr<port>").
    void PortcbClick();
    // Choice of a network device: its settings ("vcanet<name>") and the host and port found for it.
    void IpCbClick();
    void IpCbChange();
    void USBDeviceCBClick();
    // A serial or network setting changed by the user: saved at once.
    void commsettingchanged();
    void FullloggingcbClick();
    void MonitorcbClick();
    void StartbtnClick();
    void StopbtnClick();
    void SimulbtnClick();
    void GetbtnClick();
    void NetworkRefreshBtnClick();
    void MainTimerTimer();
    void runwithoutlink();
    void NetConnectTimerTimer();
    void NetDiscoveryTimerTimer();
    void RefreshTimerTimer();
    // Moves the session's new log lines into the session log memo.
    void updatelog();
    // A line about lost or dropped tracer input: to the session log memo and, with date and time, to
    // the link log file in the logs folder ("Quarendeltracerlink.log"), which outlives the window.
    void addtolinklog(const QString &text);
    // Appends the session's lines about lost input to the link log file.
    void savelostlog();
    // The end of a network open begun by Start.
    // refusal: why the port was not tried (a text that names no port), said before the failure.
    void networkopened(bool opened, const QString &device, const QString &host, const QString &port,
                       const QString &refusal = {});
    // What the discovery listener heard of the chosen tracer: its host and port fill the edits when
    // they moved, and a networked session whose link is down, or open where the tracer no longer is,
    // opens it there (pollcontrol::openannounced).
    // Runs from the event loop after announcements, and from the discovery tick.
    void applydiscovered();
    // Stops the main timer; a tick that is running does not start it again.
    void stopmaintimer();
    // After a found trace that was not a control trace: the day's control-shape upload of the chosen
    // laboratory, at most once a day.
    void controlshapeaftertrace();
    // Saves the session's trace as the day's control shape (installed by the control-shape page);
    // while it is not installed a control trace is saved as a job.
    std::function<void()> savecontroltrace;
    // The close-down of a finished single job and of a scan folder (installed by the single-job
    // launch); run on every main-timer tick after the poll.
    std::function<void()> singlejobtick;

    QComboBox *Formatcb = nullptr;
    QComboBox *Portcb = nullptr;
    QLabel *Portdevicelbl = nullptr; // the device of the port shown
    // The Port list's item role holding the text of the number's device.
    static constexpr int portdevicerole = Qt::UserRole + 1;
    QComboBox *Speedcb = nullptr;
    QComboBox *Datacb = nullptr;
    QComboBox *Paritycb = nullptr;
    QComboBox *Stopcb = nullptr;
    QComboBox *Flowcb = nullptr;
    QCheckBox *Binarycb = nullptr;      // "Binary required"
    QCheckBox *CRCcb = nullptr;         // "CRC Needed"
    QCheckBox *SaveAsAsciicb = nullptr; // "Save as Ascii"
    QCheckBox *Fullloggingcb = nullptr; // "Show full logging"
    QCheckBox *Monitorcb = nullptr;     // "Monitor Port for input"
    QLabel *Monitorlbl = nullptr;
    QComboBox *IpCb = nullptr; // network device
    QLineEdit *HostEd = nullptr;
    QLineEdit *PortEd = nullptr;
    QPushButton *NetworkRefreshBtn = nullptr; // "Refresh net."
    QLabel *NetLooklbl = nullptr;             // "Net Look"
    QComboBox *USBDeviceCB = nullptr;
    QComboBox *USBPathCB = nullptr;
    QPushButton *Startbtn = nullptr;
    QPushButton *Stopbtn = nullptr;
    QPushButton *Simulbtn = nullptr;
    QPushButton *Getbtn = nullptr;
    QLabel *DeviceManagerImg = nullptr;
    QPlainTextEdit *Logmemo = nullptr; // session log
    // Kept texts of the current device section.
    QString speedstr;
    QString datastr;
    QString paritystr;
    QString stopstr;
    QString flowstr;
    QString formatstr;
    QString sectionstr;
    int inactivecount = 0;
    int logcount = 0;
    // Time (platform clock, ms) of the last accepted Get press; -1 before the first.
    qint64 lasttimegetpressed = -1;
    // UDP port of the discovery listener (tests use another).
    int discoveryport = 33511;
    bool m_heardpending = false;     // an announcement waits to be applied
    QString m_linksettings;          // linksettings() of the running link, taken at Start
    QString m_linkfailure;           // why the link did not start; shown on the status line
    bool m_linkwaiting = false;      // m_linkfailure says the port is waited for; cleared when it opens
    bool m_netlinkup = false;        // the session's network connection opened and is not yet said lost
    bool m_pinpending = false;       // the running port is known by its number alone until a tracer speaks
    QString m_shownport;             // the port the Port list showed before the user's pick
    // Ports known by their number alone, by the device each opened in this run (kept for the run only).
    QMap<QString, QString> m_rundevices;
    qint64 m_lastannouncedopen = -1; // platform clock ms of the last open an announcement brought about
    bool m_inmaintick = false;       // a main-timer tick is running
    bool m_maintimerstopped = false; // the timer was stopped during the running tick
    // A session replaced or stopped while a tick ran (the tick lets other handlers run) lives on
    // until the tick ends.
    std::unique_ptr<tvcaobj> m_retiredsession;
    // Makes session the current one (nullptr: none); the old one goes now, or after the running tick.
    void setsession(std::unique_ptr<tvcaobj> session);

    // ------------------------------------------------------------------------------------------------
    // Trace capture (tracerfm_capture.cpp)
    // ------------------------------------------------------------------------------------------------

    // Saves the session's current job as a job file in the trace folder, with the single-job DBL step,
    // the last-trace pictures and summaries and the merge.
    void savetracetolocalfile();
    // Checks both eyes of a saved job file; on failure marks the file BAD, writes error.txt beside it
    // and warns (markbadtrace). True when good.
    bool checksavedtrace(const QString &path);
    // A saved job's trace is bad: its BAD record (the first error), error.txt beside it with every
    // error, a line in the link log, and the retrace warning queued (queuewarning).
    // Says on screen that a job file could not be written, and why; in single-job mode the run then
    // ends with a failure status.
    void jobnotsaved(const QString &path, int code);
    QString jobnotsavedtext(const QString &path, int code);
    // Says a file the trace's road could not write: a box while the link goes on, or in single-job
    // mode at once, and the run then ends with a failure status.
    void tracewritefailed(const QString &text);
    // Logs the twins a job's road found at its new name without their job, and removed.
    void saystrays(const QStringList &removed);
    // Says that the single job's reference is too long for a job name; the run then ends with a
    // failure status.
    void refusesinglereference(const QString &reference);
    // A switch of the single job that names something (TRACE=, LAB=, UPLOADREFS=, EXTERNAL=) given with
    // nothing is refused and said: true when refused. In a single job's run (m_singlejobasked) the run
    // then ends with failure; on an ordinary start the program runs as without the switch, and the
    // refusal says no more than that.
    bool refuseemptyswitch(const QString &name, const QString &value);
    void markbadtrace(const QString &path, const QStringList &errors);
    // Retrace warnings never hold up the link: each waits in a queue and the queue is shown from the
    // event loop, outside the main timer's tick, one box after the other; the timer keeps polling
    // the tracer, and saving its jobs, while a box is open.
    void queuewarning(const QString &text);
    QString m_minlengthrefusal; // the refusal of the minimum job number length last shown in a box
    void showqueuedwarnings();
    QStringList m_queuedwarnings;
    bool m_warningopen = false;
    // In the job file (path; empty: the file of Omafileobj) adds, replaces or, for an empty text,
    // deletes the BAD record, and shows the text (or the job's DBL) in the note of the file's row.
    // False when the job could not be read or written (the caller says it).
    bool setbadmark(const QString &text, const QString &path = QString());
    // Merges the saved job <trace folder><source>.oma into <merge folder><target>.oma. Returns what
    // to say when the merge could not be made (the saved job or the laboratory's file could not be
    // read, or the merged file written), else nothing.
    QString MergeOMAfiles(const QString &source, const QString &target);
    // Inserts the device identity records of the session into its job records.
    void adddeviceidentity();

    // After a save: the row of the file saved selected alone (and shown in the trace viewer when
    // "Show Shape on completion" is checked), with click also clicked.
    void showsavedtrace(const QString &filename, bool click);
    // The note column of the file's row, when the list shows it.
    void shownote(const QString &filename, const QString &note);

    // The job file last saved from the tracer (full path); empty before the first.
    QString lastsavedtrace;
    // Single-job mode: the reference as given and the file name made from it (SingleTrace holds the
    // name after the first save).
    QString singletracereference;
    QString singletracename;
    // The single job's reference: SingleTrace as given, or the reference its first save was named after.
    QString singlejobreference() const
    {
        return SingleTrace != singletracename ? SingleTrace : singletracereference;
    }

    // ------------------------------------------------------------------------------------------------
    // Trace list (tracerfm_tracelist.cpp)
    // ------------------------------------------------------------------------------------------------

    // Builds the Traces page into Filestab's layout (a QVBoxLayout). The controls below are read by
    // the start routine: keep their names.
    void buildFilestab();
    // Re-lists the job files of the trace folder (with the list cache); no row is selected after.
    void RefreshbtnClick();
    // A job whose upload stamp was written with its file time kept: the list's cache entry of that
    // name and time no longer tells its stamp, so it is dropped (also from the cache file, for a
    // program closed before the next listing) and the next listing reads the job again.
    void forgetlistedjob(const QString &path, const QDateTime &modified);
    // Shows the selected job: shapes, circumferences, frame curve, reference, DBL; checks its shapes
    // and sets or clears its BAD record.
    void ListView1Click();
    void ListView1DblClick();
    void ListView1ColumnClick(int column);
    // Renames the selected job after the reference (and customer number) typed.
    void NameedExit();
    void NameedChange();
    // Sets the selected job's DBL from the DBL edit.
    void DBLedExit();
    void DBLBtnClick();
    void DeletebtnClick();
    void ArchivebtnClick();
    void CopyBtnClick();
    // Moves the job files older than DAYSOLD into the Archive folder (switches ARCHIVEOLD, DAYSOLD).
    void archiveoldtraces();
    void EdittracebtnClick();
    void EditDrillbtnClick();
    void GrowImageClick();
    // Shows the selected job in the trace viewer when "Show Shape on completion" is checked.
    void DisplayTrace();
    void DigiBtnClick();
    // The first selected row in list order, or nullptr; and its job file's full path.
    class QTreeWidgetItem *selectedtracerow() const;
    QString selectedtracepath() const;
    // The row of a job file name: of that very name, else the one row whose name differs from it only
    // in letter case; nullptr when none is, or two are.
    class QTreeWidgetItem *findtracerow(const QString &filename) const;

    // The windows the trace list opens. They are built by later work and install themselves here;
    // each gets the job file's full path and reference and returns its modal result (the trace
    // viewer is not modal, the digitizer gets the trace folder as its output folder).
    struct traceeditorwindows {
        virtual ~traceeditorwindows() = default;
        virtual int shapeeditor(const QString &path, const QString &reference, const QString &langfolder,
                                const QString &language) = 0;
        virtual int drilleditor(const QString &path, const QString &reference) = 0;
        virtual int drilleeditor(const QString &path, const QString &reference) = 0;
        virtual void traceviewer(const QString &path, const QString &caption, const QString &langfolder,
                                 const QString &language) = 0;
        virtual int digitizer(const QString &outputfolder) = 0;
        // The job file was deleted: a window showing it closes.
        virtual void jobgone(const QString &path) { (void)path; }
        // The trace list was read again: a window showing a job follows its file, to its new name when
        // it was renamed since the last listing (renamed: old path, new path), drawn anew when it
        // changed, and saying so when it is gone.
        virtual void tracelistread(const QList<std::pair<QString, QString>> &renamed) { (void)renamed; }
    };
    traceeditorwindows *Editorwindows = nullptr; // not owned

    QPushButton *Refreshbtn = nullptr; // "Refresh List"
    QLineEdit *Filtered = nullptr;     // filter edit
    QLabel *Cusnolbl = nullptr;        // customer number
    QLineEdit *Cusnoed = nullptr;
    QPushButton *DigiBtn = nullptr; // "Digitizer"
    QLabel *Traceerrorlbl = nullptr;
    QLabel *Circumferencelbl = nullptr; // "Circumference"
    QLabel *FrameCurvelbl = nullptr;    // "Frame Curve"
    QWidget *DBLpnl = nullptr;
    QTreeWidget *ListView1 = nullptr; // Filename, Trace Reference, Date/Time, DBL / Note, Uploaded
    QLineEdit *Nameed = nullptr;      // "Reference for Trace"
    QPushButton *SetRefbtn = nullptr; // "Set Reference"
    QLineEdit *DBLed = nullptr;
    QPushButton *DBLBtn = nullptr;       // "Set DBL"
    QPushButton *Deletebtn = nullptr;    // "Delete Highlighted"
    QPushButton *Archivebtn = nullptr;   // "Archive Highlighted"
    QPushButton *CopyBtn = nullptr;      // "Copy Highlighted"
    QPushButton *Edittracebtn = nullptr; // "Edit Trace"
    QPushButton *EditDrillbtn = nullptr; // "Edit Drill"
    QCheckBox *DrillEcb = nullptr;       // DRILLE rather than DRILL editor (never shown)
    QPushButton *GrowImage = nullptr;    // "Show Large"
    QLabel *RightImage = nullptr;
    QLabel *LeftImage = nullptr;
    QLabel *RightCirclbl = nullptr;
    QLabel *LeftCirclbl = nullptr;
    QLabel *FcrvRightlbl = nullptr;
    QLabel *FcrvLeftlbl = nullptr;
    QLabel *FcrvAvgcaplbl = nullptr;
    QLabel *FcrvAvglbl = nullptr;
    bool ListView1sortdirection = false; // the list sorter's direction
    bool tracelistbusy = false;          // a listing runs
    // Called while a listing runs, once it has read the folder and the filter (tests type there).
    std::function<void()> tracelistinghook;
    bool dblexitbusy = false;          // DBL entry runs (its message would end the edit again)
    bool settingsrefusalshown = false; // a refused typed setting is being told (its box may end an edit)

    // ------------------------------------------------------------------------------------------------
    // Laboratory settings (tracerfm_labs.cpp)
    // ------------------------------------------------------------------------------------------------

    // Builds the laboratory choice of the Traces page (Uploadlbl, Labcb, the account labels) into the
    // upload bar, the laboratory tree of the Lab set up page and the laboratory combo of the Web
    // Ordering page.
    void buildlabcontrols(QBoxLayout *bar);
    // Rebuilds the laboratory lists (Labcb, Measurementlabcb, Weblabcb, labstv) and labinilist from
    // the upload ini files of Labinifolder; with forcecheck every file is refreshed from the maker's
    // site first (else only files older than half a day). Also decides ControlShapeWanted.
    void setlabcb(bool forcecheck = true);
    bool m_relistnocontrolcheck = false; // setlabcb runs no control-shape check (relistlabs)
    // Reads the laboratory of a trace-combo entry (name, or name:account) into the window's state:
    // the full set, or with getcontroldays only what the control-shape check needs.
    void GetLabinfo(const QString &labname, bool getcontroldays);
    // The user picked a laboratory: a full read, then the trace list is refreshed.
    void LabcbClick();
    // After Lab set up changed a laboratory's file: the lists are rebuilt, each keeps the laboratory
    // chosen in it (a renamed one too; a deleted one leaves none chosen), and the Traces and
    // Measurements pages read theirs afresh from its file.
    // controlcheck false: a write that changes no control-shape setting lists the laboratories again
    // quietly, as at the start: without the day's control-shape check and with no question.
    void relistlabs(bool controlcheck = true);
    // Fetches the latest upload ini of one laboratory and merges it into its file in Labinifolder;
    // true when that worked, and the Lab set up page then shows the merged file when it shows that
    // laboratory; why, when given, gets the reason of a failure. Nothing is tried, and false returned,
    // without a lab id or in local-only mode.
    bool GetLatestconfig(const QString &labid, QString *why = nullptr);
    // GetLatestconfig for every laboratory of labstv in turn until one fails; when all worked the
    // chosen laboratory is read again.
    void getlatestconfigs();
    // The smallest control-days value over all laboratories, empty when not above 0.
    QString FindMinimumControlDays();
    // The route settings of a trace-combo entry read fresh from its upload ini (no window state is
    // touched); false when no laboratory has that name. The upload calls this before it sends.
    bool readlabroute(const QString &entry, struct tlabsettings &route) const;

    // State of the laboratory read last (GetLabinfo).
    QString LiveIniname;
    QString Hostftpsite;
    bool UseLan = false;
    bool UseLANLocal = false;
    bool UsePHP = true;
    bool UseWebService = false;
    QString Labwebservice;
    bool UseNidek = false;
    bool ForceAscii = false;
    bool Singlefolder = false;
    bool UploadAnyway = false;
    QString Hosttracefolder;
    QString Useraccountnumber;
    QString Useraccountpassword;
    QString labwebsite;
    QString URLtocall;
    QString Userlastchecked;
    QString Plasticcorr;
    QString Metalcorr;
    QString Rimlesscorr;
    QString Supracorr;
    QString Fullrimcorr;
    QString Patterncorr;
    QString Controldays;
    QString ControlFolder;
    int labcontroldate = 0; // whole days since 30 December 1899
    bool ResetControlShapeAllowed = true;
    // The maker's host that serves the upload ini files (defaultmakerwebhost of labsettings.h), and
    // the download used to fetch them (empty: the program's HTTP client). Tests replace both.
    QString Makerwebhost;
    std::function<bool(const QString &url, const QString &filename)> labconfigdownload;
    // Services of the control-shape and web-ordering pages that the laboratory lists and reads call;
    // nothing happens while they are not installed.
    std::function<void()> controlshapesetup;         // set up the control folder and show the shapes
    std::function<void(int lastdate)> controlupload; // upload the control shapes since lastdate

    QComboBox *Labcb = nullptr;             // laboratory to upload to (on the Traces page)
    QLabel *Uploadlbl = nullptr;            // label of Labcb
    QLabel *Labidlbl1 = nullptr;            // the chosen account
    QLabel *Labidlbl2 = nullptr;            // the account's password (kept hidden)
    QTreeWidget *labstv = nullptr;          // lab ids (Lab set up page)
    QCheckBox *ControlShapecb = nullptr;    // "Control Shape" of the chosen laboratory (Lab set up page)
    QLabel *ControlUploadDatelbl = nullptr; // date of its last control-shape upload
    QComboBox *Weblabcb = nullptr;          // laboratory of the Web Ordering page

    // ------------------------------------------------------------------------------------------------
    // Upload (tracerfm_upload.cpp)
    // ------------------------------------------------------------------------------------------------

    // Builds the upload buttons of the Traces page into the upload bar.
    void builduploadcontrols(QBoxLayout *bar);
    // Builds the Upload Log page into FTPlogtab's layout (a QVBoxLayout).
    void buildFTPlogtab();

    // "Upload Highlighted": sends the highlighted traces to the laboratory of the trace combo by the
    // route its upload ini (read afresh) asks for, logs the run and stamps every job that was sent.
    void UploadbtnClick();
    // Highlights exactly the traces named by Uploadrefs (";"-separated) and uploads them.
    void Uploadrequestedtraces();
    // "Upload to New Order": the upload, then the web ordering for the trace that was sent.
    void UploadWebbtnClick();
    // The size correction offered (when the laboratory asks) on the copy of a job that is sent.
    // Offers the size correction on the copy that is sent and writes it there; false when a correction
    // confirmed could not be written.
    bool CheckForCorrection(const QString &Filename);
    // Makes a laboratory's .nidek twin at twin of the job file sent (the copy that goes, corrected for
    // that laboratory) with the outside converter. Returns the file that could not be read or written
    // and why when it could not be made; nothing when made, or without a file when there is no
    // converter. log gets each step's failure, for the upload log.
    QString makenidektwin(const QString &sent, const QString &twin, QStringList &log);
    // Writes the full-rim and pattern corrections into the upload ini of the trace combo's laboratory.
    bool savelabcorrections();
    // The same into a laboratory's upload ini. A file that cannot keep them is logged and said after
    // the upload run's own box (m_correctionsnotsaved); false then.
    bool savelabcorrections(const QString &ininame, const QString &fullrim, const QString &pattern);
    QStringList m_correctionsnotsaved;
    // Appends lines to the upload log, each after the date and time.
    void appenduploadlog(const QStringList &lines);
    // Upload Log page: "Show Tracer Log" (the upload log) and "Show Transfer Log" (today's FTP log).
    void LoadftplogbtnClick();
    void showftplogging();

    // The reference of the first highlighted trace that a route other than the copy sent, and the
    // trace combo's text it was sent to: the ordering site of that laboratory alone gets it.
    QString TraceSpecified;
    QString TraceSpecifiedLab;
    // "View Web Site" of the web ordering page, run after "Upload to New Order" sent a trace;
    // installed by that page.
    std::function<void()> webordering;
    // Shows the size-correction window for a job and returns its modal result. shapecorr holds the
    // laboratory's plastic, metal, rimless and supra corrections; correction goes in as the text to
    // start with and comes back as the one last typed; the window changes the job's records. When
    // none is installed the window's own size-correction window (Correctionfm) is shown.
    std::function<int(const QStringList &shapecorr, QString &correction, tomafileobj &job,
                      const QString &jobname)>
        sizecorrection;
    // "Adjust Trace Size", made on first use and kept (a child of the window).
    class TVCACorrectionfm *Correctionfm = nullptr;

    QPushButton *Uploadbtn = nullptr;  // "Upload Highlighted" (on the Traces page)
    QPushButton *Uploadbtn2 = nullptr; // "Upload to New Order" (on the Traces page)
    QLabel *Uploadstatuslbl = nullptr;
    QProgressBar *Uploadpb = nullptr;     // an FTP transfer's progress, shown while it runs
    QPlainTextEdit *Ftplogmemo = nullptr; // the Upload Log page's text
    QPushButton *Loadftplogbtn = nullptr; // "Show Tracer Log"
    QPushButton *Showftplogbtn = nullptr; // "Show Transfer Log"

    // The Upload Log page's service buttons (services/tracerfm_services.cpp).
    void buildservicebuttons(class QBoxLayout *row);
    void SendftplogbtnClick();
    void SendLogImgClick();
    void SupportImageClick();
    void DocumentImgClick();
    QPushButton *Sendftplogbtn = nullptr; // "Send Log"
    QPushButton *SendLogImg = nullptr;    // "Email Bug Report"
    QPushButton *SupportImage = nullptr;  // remote support
    QPushButton *DocumentImg = nullptr;   // "User Guide"
    // Launch from the laboratory product through the "orbilex" URL protocol: the laboratory read of
    // a laboratory with [Orbilex] Launchfromweb asks once and registers it; "Reset" asks again at the
    // next start (the window closes). The panel and the list sit on the Upload Log page.
    void buildweblaunchpanel();
    void CheckWebLaunch();
    void WeblaunchresetbtnClick();
    QWidget *Quarendelpnl = nullptr;          // "Quarendel to launch Orbilex", shown once asked
    QPushButton *Weblaunchresetbtn = nullptr; // "Reset"
    class QListWidget *Launchlist = nullptr;  // the laboratories that may launch, shown when registered
    // "View Web Site" (also after "Upload to New Order") for the laboratory of the given page (the
    // Traces, Measurements or Web Ordering page; none: the page shown), and the Web Ordering page's "Go".
    void WebbtnClick(QWidget *page = nullptr);
    void WebgobtnClick();
    // The Web Ordering page's laboratory was chosen: the trace combo follows it, and the page's site,
    // account and password are that laboratory's own (asked when missing once start-up is over).
    void WeblabcbClick();
    // The "View Web Site" buttons of the Traces and Measurements pages.
    void buildwebbuttons();
    QPushButton *Webgobtn = nullptr;
    QPushButton *Webbtn = nullptr;                     // "View Web Site"
    QPushButton *TraceWebbtn = nullptr;                // "View Web Site" on the Traces page
    QPushButton *MeasurementWebbtn = nullptr;          // "View Web Site" on the Measurements page
    std::shared_ptr<class twebbrowser> Webpagebrowser; // the Web Ordering page's browser control

private:
    // The laboratory of the running upload, read just before it; null outside a run.
    struct tlabsettings *m_uploadlab = nullptr;
    bool m_uploadrunning = false;
    // What each job of the running upload held when the user chose it (by its path in the trace
    // folder): a job saved anew since is neither sent nor stamped in its place.
    QHash<QString, tjobstamp> m_chosenjobs;
    // Empty when the file (a job of the trace folder, or a copy of it) holds the job chosen, else
    // what is told.
    QString chosenjobproblem(const QString &job, const QString &copy, const QString &outcome) const;
    // The last upload run sent every highlighted job (false when it sent none, fell short or did not start).
    bool m_lastuploadcomplete = false;
    // Copy mode's upload of the single job: not run, or its outcome (the run's exit status).
    enum class tcopymodeupload { none, failed, sent };
    tcopymodeupload m_copymodeupload = tcopymodeupload::none;
    // The trace-list file whose job the Traces page shows (empty: none), and the selection follower.
    QString m_shownjob;
    // The customer number and reference the edits were given from that job's name: left as they are,
    // they name the job itself, even where they cannot show its name letter for letter.
    QString m_showncusno;
    QString m_shownreference;
    // The folder and filter of the trace list's last listing: a refresh of the same keeps the highlight.
    QString m_listedfolder;
    QString m_listedfilter;
    // A listing was asked for while one ran: it runs again when that one ends.
    bool m_relistwanted = false;
    // A job saved while a listing ran, to be highlighted when it ends.
    QString m_savedtoshow;
    // Jobs renamed since the last listing (old path, new path), for the windows showing them.
    QList<std::pair<QString, QString>> m_renamedjobs;
    // One listing of the trace folder (RefreshbtnClick runs it again while more are asked for).
    void listtraces();
    // What the rows were made from (null: nothing to compare a listing with); a row changed outside a
    // listing drops it.
    std::shared_ptr<struct tracelistshown> m_tracelistshown;
    // A job whose retrace warning the capture showed already: the panel does not ask again.
    QString m_retracewarned;
    void showselectedjob();
    // "<upload ini>|<account>=YYMMDD" of the last daily user-data request of this run of the program.
    QStringList m_userdatachecked;
    QString userdatachecked(const QString &ininame, const QString &account) const;
    void setuserdatachecked(const QString &ininame, const QString &account, const QString &day);
    class tlabsenders makesenders(const QString &hostftpsite, const QString &labwebservicetext,
                                  const QString &website);
    // The program's own data folders, each with what the user calls it. No laboratory's copy may land
    // in one: the trace folder in use (the archive button's and DAYSOLD's archive lie inside it), the
    // default trace folder, every laboratory's own trace folder on this computer ([Data] TraceFolder,
    // named with the laboratory), the archive chosen last, the measurement folder and the control-shape
    // folder. Every laboratory that copies to a folder adds its Folder and its Measurements folder,
    // named with it and marked as its own: a job archived there (or below) would reach the laboratory
    // unsent, and another laboratory's copy there would replace that laboratory's files. For the
    // archive the archive itself is none of them.
    enum class townuse { labcopies, archive };
    QList<struct townfolder> owndatafolders(townuse use = townuse::labcopies);
    // Writes one value of the program ini, which the control a value is saved from gives with the routine
    // that shows it again as the file holds it (showheld). A value the file does not keep (its folder
    // read-only or full, a character its code page lacks) is not shown as kept: showheld puts its control
    // back, so that what the program goes on with is what is shown, and it is said on the status line
    // and in the log: false then. Only a value no control shows passes no showheld.
    bool saveprogramsetting(const QString &section, const QString &key, const QString &value,
                            const std::function<void()> &showheld);
    // The program's settings as the file holds them, read as the start reads them.
    programsettings heldsettings();
    // What is said of a value a settings file could not keep.
    static QString settingnotsavedtext(const QString &file, const QString &value);
    // Sends the files by the laboratory's route, stamps the jobs sent (stamped: one was written)
    // and then tells the outcome.
    QStringList uploadtraces(struct tlabsettings &lab, const QStringList &filelist, QStringList &loglist,
                             bool &copyroute, bool &stamped);
    // Stamps the jobs of the paths sent ("_Uploaded"); true when one was written. A job saved anew
    // since it was chosen is not stamped: changed gets what the user is told of it.
    bool stampuploads(const QStringList &uploaded, QStringList &changed);

public:
    // ------------------------------------------------------------------------------------------------
    // Pages built in pages/ (pages/tracerfm_pages.cpp): Lab set up, Import, Export, Measurements,
    // Control, and the single-job launch
    // ------------------------------------------------------------------------------------------------

    // Installs the pages' services in the window's hooks; the pages themselves are built by
    // builddeferredpages.
    void buildpages();
    // Builds the Lab set up, Import, Export, Control and Measurements pages into their tabs, once.
    // None of them shows in the first window: they are built by the start routine, or earlier when
    // one of their tabs is chosen or a page is asked for.
    void builddeferredpages();

    // A page's pointer, read through a holder that builds the deferred pages on first use.
    template <typename T> class deferredpage
    {
    public:
        explicit deferredpage(TTracerfm *owner) : m_owner(owner) {}
        T *get() const
        {
            if (!m_page)
                m_owner->builddeferredpages();
            return m_page;
        }
        T *operator->() const { return get(); }
        T &operator*() const { return *get(); }
        operator T *() const { return get(); }
        bool built() const { return m_page != nullptr; }
        void set(T *page) { m_page = page; }

    private:
        TTracerfm *m_owner;
        T *m_page = nullptr;
    };
    // Tells the calling program (CALL=) that the single job is done (platform/callerinform.h).
    void Informcallingprogram();
    // The exit status of the run: 1 when a single job was asked for and not done, or when an upload
    // asked for on the command line did not send every job; in copy mode, 1 unless the copy made the
    // single job and was sent whole; else 0.
    int exitstatus() const;

    deferredpage<TLabsetuppage> Labsetuppage{this};
    deferredpage<TImportpage> Importpage{this};
    deferredpage<TExportpage> Exportpage{this};
    deferredpage<TMeasurementspage> Measurementspage{this};
    deferredpage<TControlpage> Controlpage{this};
    bool m_deferredpagesbuilt = false;
    bool m_singlejobhandled = false; // the single job's close-down ran
    // An upload of Uploadrefs ran (single job with an upload, UPLOADREFS=, EXTERNAL=), and it sent
    // every job asked for.
    bool m_requesteduploadasked = false;
    bool m_requesteduploadsent = false;
    // A file the run was asked to write was not written (the single job, an EXTERNAL= job): the
    // run ends with a failure status.
    bool m_runwritefailed = false;
    // A switch of the single job was given without the name it takes (refuseemptyswitch): the run
    // takes in, traces and uploads nothing, and ends with failure.
    bool m_singlejobrefused = false;
    // The start asked for a single job's run (TRACE=, UPLOADREFS= or EXTERNAL=, with a value or not).
    bool m_singlejobasked = false;
    // After a failed save: every control whose value the save routine writes shows again what the
    // settings file holds (boxes, combos and edits of the Settings and Communication pages, the format
    // and its device's settings), so what is shown, and what the link opens with, is what is kept.
    void showsavedsettings();
    // A switch was refused at the start (DAYSOLD=): the run ends with a failure.
    bool m_switchrefused = false;
    // The texts the laboratory lists left out (buildlablists) and the message of each; the messages
    // already shown, so that a list built again says only what is new.
    QStringList m_labrefusedentries;
    QStringList m_labrefusals;
    QStringList m_labrefusalsshown;

    // Control shapes (pages/controlshapes.h): the folder set up once per run, the day's check with
    // its notes (and message boxes with inform), a control trace saved, the recent shapes uploaded.
    void EstablishControlShapefolder();
    // The folder whose "Control_Shapes" every user shares: the program ini's, else the common data folder.
    QString controlcommonfolder();
    bool CheckControlShape(bool inform, QStringList &reportlist);
    void SaveControlTrace();
    void Uploadcontroldata(int lastdate);
    QString ControlShapefolder;
    bool ControlShapeFolderEstablished = false;
    bool InformControlShapePassed = false;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildform();
    QWidget *makepage(const QString &name, const QString &caption);
    void buildtoparea(QVBoxLayout *layout);
    void buildoptions();
    void buildlaterpages();
    void settabvisible(QWidget *page, bool visible);
    void selectlab(QComboBox *combo, const QString &wanted);

    bool m_shown = false;
    bool m_closed = false;
    bool m_destroyed = false;
};
