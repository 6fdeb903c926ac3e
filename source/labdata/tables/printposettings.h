#pragma once
// How purchase orders are printed: to the printer, or to a PDF file.

#include <QString>

struct tprintposettings {
    bool forcepdf = false;
    QString pdffilename;

    void clear()
    {
        forcepdf = false;
        pdffilename.clear();
    }
};

extern tprintposettings printposettings;
