#pragma once
// "Send Log": the upload log and the session log put on the laboratory's FTP server, in the
// account's folder below the trace folder. Every outcome is a line of the result; nothing is shown.

#include "app/labsenders.h"

#include <QString>
#include <QStringList>

class TQVLFtp;

// The logs go to the site, user and account of site (its folders unused) into hosttracefolder, holding
// the client for the whole send as an upload run does (beginrun): nothing is sent while another run
// holds it. sessionlines: the session log as sent (the settings lines already on top); written to
// seriallogfile and uploaded when not empty. Answers the result lines.
QStringList sendlogsbyftp(TQVLFtp &ftp, const tlabsenders::tftpsite &site, const QString &hosttracefolder,
                          const QString &uploadlogfile, const QStringList &sessionlines,
                          const QString &seriallogfile);

// The lines of a Send Log's result that say a log did not go, with their reasons: a connection that
// was never made and each log not sent. A disconnection that fails once the logs went changes
// nothing of what was sent: it stays in the upload log alone.
QStringList sendlogfailures(const QStringList &result);
