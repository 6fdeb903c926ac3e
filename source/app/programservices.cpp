/*
 * Supplies lower-layer code with dialogs, a log viewer and event processing by registering
 * callbacks, so that code needs no window classes of its own. Registration shows nothing by
 * itself; the dialogs open when a callback is called.
 */
#include "app/programservices.h"

#include "foundation/fileroutines.h"
#include "foundation/qvlpost.h"
#include "foundation/smtpmail.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "foundation/ui/textviewer.h"
#include "labconnect/newsoftware.h"
#include "labconnect/qvlftp.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace
{
class ftplogwindow : public tftplogviewer
{
public:
    void showlogfile(const QString &filename) override
    {
        TQVLNotepadfm viewer(mainform());
        viewer.setfilename(filename);
        // Modal: the call returns only once the viewer is closed, so the local viewer object lives
        // long enough.
        viewer.exec();
    }
    void showwarning(const QString &text) override { warningmessage(text, QString()); }
};
} // namespace

void installprogramservices()
{
    setfilewarninghandler([](const QString &text) { warningmessage(text, QString()); });
    setmailerrorhandler([](const QString &text) {
        dialogmessage(text, tmsgdlgtype::error, {tmsgdlgbtn::ok}, 0, tmsgdlgbtn::ok);
    });
    setsoftwarewarninghandler([](const QString &text) { warningmessage(text, QString()); });
    installqvlpostdownloads();
    // Transfers block the main thread; the window stays alive through this pump (user input included,
    // the clients refuse re-entry themselves).
    settransferpump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); });
    // Static because only its address is handed over; a plain local would be destroyed when this
    // function returns.
    static ftplogwindow ftplog;
    setftplogviewer(&ftplog);
}
