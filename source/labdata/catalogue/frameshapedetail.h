#pragma once
// The frame-shape item: a stored frame shape as one line: code, eye size, bridge, the measured bridge,
// the radii text and optionally a job-file name or an "ABED" box-size header.

#include "tracedata/radiilist.h"

#include <QChar>
#include <QString>

// Field delimiter of frame-shape lines.
extern QChar frameshapedelimiter;

class frameshapedetaildefn
{
public:
    frameshapedetaildefn();

    QString incode;
    QString ineye;
    QString indbl;
    QString inactdbl;   // millimetres, decimal text
    QString inradiistr; // the shape as a one-line radii text
    QString inoma;      // job-file name, or a box-size header "ABEDaabbeedd"
    tradiilist inradiilist;
    bool simpledecode = false; // decode without loading the shape

    void init();
    void clear();
    void frameshapedecode(const QString &line);
    QString frameshapeencode();
    static QString maketitlestring(QChar delimiter);

    QString makeuniquekey() const;
    QString makefulloma(const QString &tracefolder, const QString &defaultext) const;
};
