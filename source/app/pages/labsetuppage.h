#pragma once
// The "Lab set up" page: the chosen laboratory's upload ini shown in edits and boxes, written back
// with "Update", erased with "Delete", refreshed from the maker's site with "Latest", and the
// practice's accounts at the laboratory edited in a small list. The file work is in labsetup.h.
// The page is locked by a password panel whose password is today's date (settingslocks.h): until
// it is given, the laboratory fields are disabled and the server fields hidden.

#include "app/pages/labsetup.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TLabsetuppage : public QWidget
{
    Q_OBJECT

public:
    // What the page needs of the main window.
    struct services {
        std::function<QString()> labfolder; // the laboratory folder
        // Rebuild the laboratory lists (no refresh); controlcheck false skips the day's control-shape
        // check, for a write that changes no control-shape setting.
        std::function<void(bool controlcheck)> relist;
        // Fetches a laboratory's latest file and merges it; false with the reason when it failed.
        std::function<bool(const QString &labid, QString &why)> latest;
        std::function<void(bool)> showmeasurements; // show or hide the Measurements page
        std::function<void()> savesettings;         // the no-SSL box changed
        // The program's own data folders, which a laboratory's folder may not be.
        std::function<QList<townfolder>()> ownfolders;
    };

    // labstv is the window's laboratory tree; the page shows the laboratory clicked in it.
    TLabsetuppage(QTreeWidget *tree, services pageservices, QWidget *parent = nullptr);

    void labstvClick();
    void UpdateftpconfigbtnClick();
    void DeleteftpbtnClick();
    void LatestbtnClick();
    // The laboratory's file took the maker's latest values: shown again when it is the one shown, so
    // that "Update" never writes the old values back.
    void latestmerged(const QString &labid);
    void Label18Click();
    void AccountsLVClick();
    void UpdateAccBtnClick();
    void RemoveAccBtnClick();
    void CloseAccBtnClick();
    void updateaccount();
    void showheldaccounts();
    // The lock: checks the typed password at each change; shows or hides the protected fields.
    void FTPPassedChange();
    void showsecret(bool show);

    // The laboratory shown, as the controls hold it; and showing one.
    tlabsetupdata shown() const;
    void showlab(const tlabsetupdata &data);

    bool loadingdata = false; // a laboratory is being shown: the change handlers write nothing

    QTreeWidget *labstv = nullptr;   // not owned
    QWidget *FTPPasspanel = nullptr; // the lock
    QLineEdit *FTPPassed = nullptr;
    QWidget *Labfieldspnl = nullptr; // the laboratory fields, enabled once the lock is open
    QWidget *Corrpnl = nullptr;      // the size corrections
    QLabel *Labidlab = nullptr;
    QLabel *Labid2lab = nullptr;
    QLineEdit *Labnameed = nullptr;
    QLineEdit *FTPHosted = nullptr;
    QLineEdit *FTPUsernameed = nullptr;
    QLineEdit *FTPUserpassworded = nullptr;
    QLineEdit *Tracefoldered = nullptr;
    QLineEdit *Measurementsfoldered = nullptr;
    QLineEdit *Websiteed = nullptr;
    QLabel *Controldatelab = nullptr;
    QCheckBox *Labcontrolchk = nullptr;
    QCheckBox *PHPChk = nullptr;
    QCheckBox *Nidekchk = nullptr;
    QCheckBox *Singlefolderchk = nullptr;
    QCheckBox *MeasurementChk = nullptr;
    QCheckBox *ForceAsciiChk = nullptr;
    QCheckBox *UseLanLocalChk = nullptr;
    QLabel *Label18 = nullptr; // "User Configuration (click to update)"
    QLineEdit *Accounted = nullptr;
    QLineEdit *Passworded = nullptr;
    QCheckBox *Passivechk = nullptr;
    QCheckBox *SuppAlterchk = nullptr;
    QLineEdit *Plasticed = nullptr;
    QLineEdit *Metaled = nullptr;
    QLineEdit *Rimlessed = nullptr;
    QLineEdit *Supraed = nullptr;
    QLineEdit *Fullrimed = nullptr;
    QLineEdit *Patterned = nullptr;
    QGroupBox *AccountsGB = nullptr;
    QTreeWidget *AccountsLV = nullptr;
    QLineEdit *AccountLEdit = nullptr;
    QLineEdit *PasswordLedit = nullptr;
    QPushButton *UpdateAccBtn = nullptr;
    QPushButton *RemoveAccBtn = nullptr;
    QPushButton *CloseAccBtn = nullptr;
    QPushButton *Updateftpconfigbtn = nullptr;
    QPushButton *Deleteftpbtn = nullptr;
    QPushButton *Latestbtn = nullptr;
    QLabel *Latestlbl = nullptr;    // whether "Latest" fetched the laboratory's settings
    QGroupBox *Secretgrp = nullptr; // the server fields, shown only with the settings password

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString labfolder() const;
    void selectnode(const QString &labid);
    // Every write of the page (Update, Delete, Latest, the account fields) ends here: the lists and
    // every page read the laboratories again from their files, as the uploads do, and the tree chooses
    // labid (none: nothing).
    void labwritten(const QString &labid, bool controlcheck = true);
    void fillaccountslist(const QList<tlabaccount> &rows);
    QList<tlabaccount> accountrows() const;

    services m_services;
    bool m_accountsopen = false; // the account editor holds the shown laboratory's rows
    QString m_shownname; // the [Lab] Name of the laboratory shown, as read or last written
    // The measurement folder shown when it was worked out from the trace folder (none stored); else empty.
    QString m_workedoutmeasurements;
    // The measurement folder as shown, worked out or stored: another laboratory made from the one shown
    // never takes it unless it was typed.
    QString m_shownmeasurements;
};
