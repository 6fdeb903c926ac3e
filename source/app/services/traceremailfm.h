#pragma once
// "Orbilex Bug Report": the user's contact details and description, sent with the screenshot, the
// session log and the program's ini through the web service (bugreport.h does the work).

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TTracerEmailFm : public QDialog
{
public:
    explicit TTracerEmailFm(QWidget *parent = nullptr);

    QString screenshotfile;
    QString commslogfile;
    QString tracerconfigfile;
    // Those of the files above that could not be made for this report: never sent, and said.
    QStringList unmadefiles;
    QString EnterContactInformationMess;

    QLineEdit *ContactNameEd = nullptr;
    QLineEdit *ContactTelephoneEd = nullptr;
    QLineEdit *ContactEmailEd = nullptr;
    QLineEdit *TracerTypeEd = nullptr;
    QPlainTextEdit *ProblemsMemo = nullptr;
    QPushButton *SendBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void SendBtnClick();
    void CancelBtnClick();
};
