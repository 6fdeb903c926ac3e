#pragma once
// The Import and Export pages. The file work is in importexport.h.

#include "app/pages/importexport.h"
#include "app/userconst.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// What the two pages need of the main window.
struct timportexportservices {
    std::function<QString()> tracefolder;
    std::function<void()> relist;                                                    // re-list the trace list
    // section, key, value, and the routine that shows the value again as the file holds it when the
    // file does not keep it: false then.
    std::function<bool(const QString &, const QString &, const QString &, const std::function<void()> &)> writeini;
    std::function<QString(const QString &, const QString &)> readini; // section, key
    std::function<void(const QString &)> showmess;
    std::function<QString()> caption;    // the folder dialogs' title
    std::function<bool()> super;         // the switch SUPER: "Create Jpeg?" is offered
    const userconstdefn *mess = nullptr; // the window's messages; the English texts without them
};

class TImportpage : public QWidget
{
    Q_OBJECT

public:
    explicit TImportpage(timportexportservices services, QWidget *parent = nullptr);

    void ImportLookbtnClick();
    void ImportScanbtnClick();
    void ImportfileslvClick();
    // Imports the chosen file; overwriting a job asks first. True when it was saved.
    bool ImportfilebtnClick();
    void ImportAllBtnClick();

    QLineEdit *ImportFolderEd = nullptr; // "Folder to scan"
    QLineEdit *ImportExtEd = nullptr;    // "Named as"
    QPushButton *ImportLookbtn = nullptr;
    QCheckBox *Subfolderscb = nullptr; // "Include subfolders"
    QPushButton *ImportScanbtn = nullptr;
    QTreeWidget *Importfileslv = nullptr; // File, Date, Format
    QLabel *ImportRightImage = nullptr;
    QLabel *ImportLeftImage = nullptr;
    QLabel *Nidekpathlbl = nullptr; // hidden: the chosen Nidek file's path
    QPushButton *Importfilebtn = nullptr;
    QCheckBox *ImportJpegcb = nullptr; // "Create Jpeg?" (only with SUPER)
    QPushButton *ImportAllBtn = nullptr;
    QCheckBox *DeleteSourcecb = nullptr; // stays disabled

    QStringList importrecordsshown; // the records of the chosen file

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showimportshape();
    QString messtext(QString userconstdefn::*field, const char *english) const;
    // Asks before a job is overwritten; yestoall is set by "Yes to All" during an "Import All". taken
    // (an "Import All"): the job names the run imported so far; a job imported is added to it.
    bool importchosen(bool *yestoall, QStringList *taken = nullptr);

    timportexportservices m_services;
    QList<timportfile> m_files;
    QString m_shownpath; // the file importrecordsshown was read from
    QByteArray m_shownnidekbytes; // a Nidek file's bytes as read for importrecordsshown
    bool m_shownstale = false;    // what is shown is not the file as it is: a click reads it again
    bool m_sortdir = false;
};

class TExportpage : public QWidget
{
    Q_OBJECT

public:
    explicit TExportpage(timportexportservices services, QWidget *parent = nullptr);

    void ExportTabShow();
    void ExportLookBtnClick();
    void ExportBrowseBtnClick();
    void ExportFolderEdExit();
    // Exports the highlighted jobs; the number written.
    int ExportBtnClick();

    QTreeWidget *ExportLV = nullptr; // Filename, Trace Reference, Date/Time
    QLineEdit *ExportFolderEd = nullptr;
    QPushButton *ExportBrowseBtn = nullptr;
    QLineEdit *ExportFilterEd = nullptr;
    QPushButton *ExportLookBtn = nullptr;
    QPushButton *ExportBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    timportexportservices m_services;
    bool m_sortdir = false;
};
