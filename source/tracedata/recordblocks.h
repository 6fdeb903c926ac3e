#pragma once
// Blocks of a job's records. A record whose label ends in "FMT" opens a block, and the data and angle
// records after it (R, A, Z, ZA) belong to that block up to the next such record. The traces live in
// the TRCFMT and ZFMT blocks (and after their placeholders INSERTTRCFMT and INSERTZFMT); any other block (a
// crib outline, a lens thickness, ...) carries data records under the same labels that are no part of a
// trace: they are neither read as a trace nor replaced when the traces are written back.

#include <QStringView>

class trecordblocks
{
public:
    // Takes the records in list order, each by its label (the text before the first "="); true while
    // the record is in a block other than the traces' (the format record of such a block included).
    bool otherblock(QStringView label)
    {
        if (label.size() > 3 && (label.back() == u'T' || label.back() == u't') &&
            label.right(3).compare(QLatin1StringView("FMT"), Qt::CaseInsensitive) == 0)
            inother = label.compare(QLatin1StringView("TRCFMT"), Qt::CaseInsensitive) != 0 &&
                      label.compare(QLatin1StringView("ZFMT"), Qt::CaseInsensitive) != 0 &&
                      label.compare(QLatin1StringView("INSERTTRCFMT"), Qt::CaseInsensitive) != 0 &&
                      label.compare(QLatin1StringView("INSERTZFMT"), Qt::CaseInsensitive) != 0;
        return inother;
    }
    bool inotherblock() const { return inother; }

    // The labels of data and angle records, in any case.
    static bool isdatalabel(QStringView label)
    {
        if (label.size() == 1)
            return label[0] == u'R' || label[0] == u'r' || label[0] == u'A' || label[0] == u'a' ||
                   label[0] == u'Z' || label[0] == u'z';
        return label.size() == 2 && label.compare(QLatin1StringView("ZA"), Qt::CaseInsensitive) == 0;
    }

private:
    bool inother = false;
};
