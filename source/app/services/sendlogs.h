#pragma once
// "Send Log": the upload log and the session log put on the laboratory's FTP server, in the
// account's folder below the trace folder. Every outcome is a line of the result; nothing is shown.

#include <QString>
#include <QStringList>

class TQVLFtp;

// sessionlines: the session log as sent (the settings lines already on top); written to
// seriallogfile and uploaded when not empty. Answers the result lines.
QStringList sendlogsbyftp(TQVLFtp &ftp, const QString &hosttracefolder, const QString &account,
                          const QString &uploadlogfile, const QStringList &sessionlines,
                          const QString &seriallogfile);
