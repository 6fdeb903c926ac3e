#pragma once
// Sending measurement files to the measurement laboratory: the copy into a folder and the FTP route
// with the second FTP client. The script and web-service routes are the laboratory senders of the
// trace upload. Measurement files hold no shapes: no size correction is offered on any route.

#include "app/pages/measurements.h"

#include <QStringList>

class TQVLFtp;

// The copy route: each file into the route's folder under its own name ("Copying:", "Copy error:",
// "Copied:" lines). The files copied.
QStringList copymeasurements(const tmeasurementroute &route, const QStringList &files, QStringList &log);

// The FTP route: connects, changes into the measurement folder and (unless the accounts share it) the
// account's folder, unless uploadswitch; sends each file (the account and "_" in front with a shared
// folder). A file counts as sent only when the server took it. The files sent.
QStringList ftpmeasurements(TQVLFtp &ftp, const tmeasurementroute &route, const QStringList &files,
                            bool uploadswitch, QStringList &log);
