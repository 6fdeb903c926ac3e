#pragma once
// "Run Web": the laboratory's ordering site, signed in with the practice's account. The page is
// shown by the web browser control the program installs (the program's own web view); without one
// the address goes to the default browser.

#include "foundation/stringlists.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// What the window needs of a browser control.
class twebbrowser
{
public:
    virtual ~twebbrowser() = default;
    virtual QWidget *widget() = 0;
    // Loads the address without reading from the cache.
    virtual void navigate(const QString &address) = 0;
};
using twebbrowserfactory = std::function<std::unique_ptr<twebbrowser>(QWidget *parent)>;
// Installed by the program; tests and builds without a web view leave it empty.
void setwebbrowserfactory(twebbrowserfactory factory);
std::unique_ptr<twebbrowser> makewebbrowser(QWidget *parent);

class TWebfm : public QDialog
{
public:
    explicit TWebfm(QWidget *parent = nullptr);
    ~TWebfm() override;

    bool autostart = false;
    tstringlist weblabinilist; // "name=upload ini file"
    QString weblabinifolder;
    QString labwebsite;
    QString useraccountnumber;
    QString useraccountpassword;
    QStringList UserParameterslist;
    // The laboratory (combo text) the parameters belong to: they go only with it; empty: with any.
    QString referencelab;

    QComboBox *Weblabcb = nullptr;
    QPushButton *Webgobtn = nullptr;
    QPushButton *Closebtn = nullptr;
    QLabel *Addresslbl = nullptr; // the address last opened, password left out
    QTimer *Timer1 = nullptr;

    void WeblabcbClick();
    void WebgobtnClick();
    // The address Go opened last (for tests).
    QString lastaddress;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<twebbrowser> m_browser;
};
