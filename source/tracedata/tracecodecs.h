#pragma once
// Trace-format texts (TRCFMT / ZFMT values) and the radius encodings of VCA data records.
//
// Modes: '1' ASCII radii, '3' byte differences, '4' packed nibbles, 'B' offset bytes. Binary data is
// stuffed so that no byte ends a line or frames a session message. The byte decoders below take bytes
// and give integers; decodetracerecord applies them to a shape. The shape operations that write
// records (makeasciiradiilist, makebinaryradiilist, ...) are members of tradiilist (radiilist.h).

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

class tradiilist;

// One parsed trace-format text: mode;points;spacing;eye;source, e.g. 1;400;E;R;F.
// A character that is not set is QChar(0).
class ttrcfmtsetting
{
public:
    QChar trcfmtmode; // '1', '3', '4', 'B'; '2' is accepted but never decoded; '0' no trace
    qint32 points = 0;
    QChar spacing; // 'E' equal steps, 'U' angles come in angle records
    QChar eye;     // 'R', 'L' or 'B'
    QChar source;  // 'F' frame, 'P' pattern

    // A new setting has 0 points and no characters.
    ttrcfmtsetting() = default;
    explicit ttrcfmtsetting(const QString &text) { decodetrcfmtstr(text); }

    // The four characters become blanks and the points 0.
    void clear();
    void copyfrom(const ttrcfmtsetting &other);
    void decodetrcfmtstr(const QString &text);
    // Replaces text. Only modes '1' to '4' carry the other fields; any other mode is written alone.
    void encodetrcfmtstr(QString &text) const;
    QString encoded() const;

    // Mode '1' to '4'.
    bool supported() const;
};

// ---- Byte stuffing --------------------------------------------------------------------------------------

// True for the bytes that binary data may not carry as they are: ACK, LF, CR, DC1, DC3, NAK, SUB, ESC, FS,
// GS and RS.
bool isstuffedbyte(unsigned char byte);
// Each such byte becomes ESC and the byte with its top bit set.
QByteArray stufftracebytes(const QByteArray &data);
// Every ESC is dropped and the byte after it keeps its low seven bits; an ESC at the end is dropped.
QByteArray unstufftracebytes(const QByteArray &data);

// ---- Decoders (bytes in, values out; values are appended) -----------------------------------------------

// Mode '1': decimal fields separated by ';'; a field that is not a whole number gives 0, an empty field
// between two ';' gives 0, a trailing ';' adds nothing.
void decodeasciiradii(const QByteArray &value, QList<int> &values);

// Mode '3', unstuffed data: the first radius as signed 16 bits, low byte first, then signed byte
// differences; the byte 0x80 introduces an absolute radius in the next two bytes. Stops at the end of
// the data or once maxvalues values were given; the first value is always given. Data shorter than
// two bytes gives nothing; an absolute radius cut short by the end of the data is dropped.
void decodebytediffradii(const QByteArray &data, qsizetype maxvalues, QList<int> &values);

// Mode '4', unstuffed data: 4-bit units, high half of a byte first, read at widths of 16, 8 or 4 bits
// (see the .cpp). Every unit that ends within the data is read; at most packedradiimaxbytes bytes are
// looked at.
constexpr qsizetype packedradiimaxbytes = 50000;
void decodepackedradii(const QByteArray &data, QList<int> &values);

// Mode 'B', unstuffed data: the first radius in decimal, ',' and then one byte per radius:
// previous + byte - 127. Stops as mode '3' does.
void decodeoffsetradii(const QByteArray &data, qsizetype maxvalues, QList<int> &values);

// ---- Encoder --------------------------------------------------------------------------------------------

// Mode '3' bytes of the radii, not yet stuffed.
QByteArray encodebytediffradii(const QList<int> &radii);

// ---- Data records ---------------------------------------------------------------------------------------

// Decodes the value of one data record (R or Z; every character one byte) into target, under the
// trace-format text in force. Values are appended through addradiilist at (radii already held) / N x 360
// degrees. The record is decoded only while target holds fewer than N radii, or at any count while its
// checkinggoodtrace is set. Returns false, decoding nothing, when the text selects a decoder but its
// points field N is 0, negative or not a number, or when its first field is empty: the reading of
// the record list fails then. An empty text, or a mode without a decoder, decodes nothing and succeeds.
bool decodetracerecord(tradiilist &target, const QByteArray &value, const QString &trcfmt);

// The same for an angle record (A or ZA): the values, hundredths of a degree, are appended to angles,
// which plays the part of the shape (decoded while it holds fewer than N values).
bool decodeanglerecord(QList<int> &angles, const QByteArray &value, const QString &trcfmt);
