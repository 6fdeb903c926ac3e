#pragma once
// Older ways in which a laboratory machine asks the host for a job, beside the VCA exchange: a Gerber
// request ("SG1" or "BL1", then the job number line) and an IQ request (a fixed record, the job number
// in characters 14 to 23), with the replies built from the job's records: Gerber lens data as text
// lines, and the IQ record of 500 bytes between STX and ETX. A job number ending in the right-eye
// marker ("+") asks for the right eye only, one ending in the left-eye marker ("-") for the left eye.
//
// The laboratory defaults hold the ring and lens-probe settings that the IQ record carries.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

class tomafileobj;

struct VCALabsettingsdefn {
    char LensProbecode = '0';
    QString IQRingHt = QStringLiteral("11.80");
    QString IQRingdia = QStringLiteral("60");
    bool IQMatchfront = false;
    QString MaxPrism;

    void init() { *this = VCALabsettingsdefn(); }
};

// One eye's block of the IQ record: 200 bytes.
struct iqeyedefn {
    QByteArray bytes = QByteArray(200, '\x16');
};

class tlegacycommsdefn
{
public:
    static constexpr char SYN = 22;
    static constexpr qsizetype iqrecordsize = 500;

    tlegacycommsdefn() = default;

    // Takes the job number and its eye marker; always true.
    bool extractjobnumber(const QString &job);
    bool jobnumpassed() const { return !legjobno.isEmpty(); }
    void passback(QString &job, bool &rightonly, bool &leftonly) const;
    // One line of a Gerber request; a start line begins a new request, the next line is its job.
    void setlegacygerberinput(const QString &line);
    // The job number of an IQ request: characters 14 to 23, trimmed, at least 4 characters ("*" in front).
    void setlegacyiqinput(const QString &line);
    // The Gerber lens data of the job in oma, lines ended by CR LF.
    QString makegerberreply();
    // STX, the 500-byte IQ record, ETX; variant 4 takes the block base from the ring records. The
    // record is also written as a listing to "iqdbg.txt" in debugfolder (empty: the current folder).
    QByteArray makeiqreply(int variant);
    // The right and left eye's blocks from the job's records.
    void makeiqdata(const tomafileobj &job, iqeyedefn &iq_r, iqeyedefn &iq_l, bool bmode) const;

    tomafileobj *oma = nullptr; // not owned
    QString legacyid;           // "G" Gerber, "I" IQ
    QStringList legacyinlist;
    bool legrighteyeonly = false;
    bool leglefteyeonly = false;
    QString legjobno;
    QChar lefteyemarker = QLatin1Char('-');
    QChar righteyemarker = QLatin1Char('+');
    char lensprobing = '0';
    QString IQringht;
    QString IQringdia;
    bool IQMatchbase = false;
    QString debugfolder;
};
