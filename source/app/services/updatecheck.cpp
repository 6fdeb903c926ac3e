/*
 * Runs one update check from question to downloaded installer. The version service is asked first,
 * under a wait cursor; a manual run then talks to the user in message boxes, while the check at
 * start only logs its failure. Results are left in downloaded and error, which are cleared at the
 * start of each run, so the caller reads them after run returns. Installing is not done here.
 */
#include "app/services/updatecheck.h"

#include "app/userconst.h"

#include "foundation/folders.h"
#include "foundation/qvlpost.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "labconnect/newsoftware.h"
#include "labconnect/versioncheck.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace
{

// A progress dialog as the download's progress.
class dialogprogress : public tqvlprogress
{
public:
    // The range 0 to 0 shows a busy bar until setmaximum gives a size. A minimum duration of 0
    // avoids Qt's usual delay before showing, and there is no cancel button.
    explicit dialogprogress(QWidget *owner)
        : m_dialog(QStringLiteral("Downloading New Version"), QString(), 0, 0, owner)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(0);
        m_dialog.setCancelButton(nullptr);
        m_dialog.show();
    }
    void setmaximum(qint64 maximum) override
    {
        m_maximum = maximum;
        // The dialog counts in int, so sizes go in as kilobytes: 5 GB is 5368709120 bytes, too
        // many for an int, but 5242880 KB fits. The exact byte values are kept in the members.
        m_dialog.setMaximum(static_cast<int>(std::clamp<qint64>(maximum / 1024, 0, INT_MAX)));
    }
    qint64 maximum() const override { return m_maximum; }
    void setposition(qint64 position) override
    {
        m_position = position;
        // Held to the dialog's own maximum, so a position beyond the announced size stays at the
        // end of the bar.
        m_dialog.setValue(static_cast<int>(std::clamp<qint64>(position / 1024, 0, m_dialog.maximum())));
    }
    qint64 position() const override { return m_position; }

private:
    QProgressDialog m_dialog;
    qint64 m_maximum = 0;
    qint64 m_position = 0;
};

} // namespace

bool tupdatecheck::run(bool manual)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto label = [this](const QString &text, bool enabled = true) {
        if (setlabel)
            setlabel(text, enabled);
    };
    downloaded.clear();
    error.clear();
    bool newer = false;
    bool asked = false;
    const bool closed = checkedtoday(stampfile);
    // The window may close while the service is asked: the question then ends at once, unsaid.
    tquestiontransfers question;
    // A forced run asks no service and takes the version as newer. Otherwise a stamp from today
    // holds back the check at start, but not a manual one.
    if (force) {
        newer = true;
    } else if (!closed || manual) {
        label(programmessage(QStringLiteral("Calling Webservice")), false);
        std::unique_ptr<tprocessorservice> processor;
        // The owner's factory, when set, goes before the configured address. With neither,
        // processor stays null and the error becomes the "not configured" text, while asked tells
        // the log step below whether a service was really called.
        if (service)
            processor = service();
        else if (!installerservice().address.isEmpty())
            processor = getprocessorforaddress(installerservice().address);
        const tversioncheckresult result = checkversion(processor.get(), programpath, false, addtendays);
        asked = result.asked;
        error = processor ? result.error : programmessage(QStringLiteral("No update service is configured."));
        newer = result.newer;
        if (result.available)
            label(programmessage(QStringLiteral("Checking Date/Time")));
        else if (manual)
            label(programmessage(QStringLiteral("Update not available")));
    }
    // Restored ahead of the early return below, so the wait cursor is taken off on both ways out.
    QGuiApplication::restoreOverrideCursor();
    if (question.ended()) {
        error.clear();
        return false;
    }

    // The check at start asks no box of anyone: its failure goes to the window's log. Without an update
    // service nothing was asked, and nothing failed.
    if (!manual && asked && !error.isEmpty() && logfailure)
        logfailure(programmessage(QStringLiteral("The update check failed: ")) + error);

    if (manual) {
        if (!error.isEmpty()) {
            warningmessage(programmessage(QStringLiteral("The update check failed: ")) + error, QString());
        } else if (newer || indebugger) {
            // "No" is the default, so only a clear yes starts the download. Under a debugger the
            // question comes up even when no newer version was found.
            if (dialogmessage(programmessage(QStringLiteral("Install update")), tmsgdlgtype::confirmation,
                              {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0, tmsgdlgbtn::no) == mryes) {
                label(programmessage(QStringLiteral("Downloading New Version")));
                // Used only when the owner supplies no progress of its own. The download object
                // holds a plain pointer to it, so it must live until getnewsoftware returns; it is
                // then closed before a message box opens.
                std::unique_ptr<dialogprogress> shown;
                tnewsoftware software;
                software.reportfailures = false;
                software.AProgressbar = progress;
                if (!progress) {
                    shown = std::make_unique<dialogprogress>(owner);
                    software.AProgressbar = shown.get();
                }
                const QString target = getlocalfolder() + installername;
                const bool placed = software.getnewsoftware(getlocalfolder(), installername);
                shown.reset();
                // An installer that was there before proves nothing: only this download counts.
                if (placed) {
                    downloaded = target;
                    infomessage(programmessage(QStringLiteral("The new version was downloaded to ")) +
                                target);
                } else if (software.fetched) {
                    warningmessage(programmessage(QStringLiteral(
                                       "The new version was downloaded but could not be saved: ")) +
                                       software.errorstr,
                                   QString());
                } else {
                    warningmessage(
                        programmessage(QStringLiteral("The new version could not be downloaded: ")) +
                            software.errorstr,
                        QString());
                }
            }
        } else {
            infomessage(programmessage(QStringLiteral("The current version is installed")));
        }
    }
    if (!indebugger)
        label(QString());
    // Tells whether a newer version was found, not whether it was fetched: it stays true when the
    // user declines or the download fails.
    return newer;
}
