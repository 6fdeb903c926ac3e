#pragma once
// The DVI product mapping: catalogue codes of lenses, treatments and frames translated into the
// material, style, colour and treatment codes of a laboratory that takes RxPO orders.
//
// "DVI.CSV" (header line, then code,type,material,style,colour,treatment,description) sits in the
// mapping folder with its index "DVIhash.txt" (code=row:row..., rows counted from 0 at the header).
// The index is rebuilt and saved whenever the mapping is at least as new as it, else it is read back.

#include "foundation/stringlists.h"

#include <QChar>
#include <QString>
#include <QStringList>

// One mapping line, decoded.
struct dvicsvlndfn {
    QString Tellavarcode;
    QChar Tellavartype; // "L" lens, "T" treatment, "F" frame, "Z" frame edge type; null when empty
    QString DVIMat;
    QString DVIStyle; // the frame SKU for frames
    QString DVIColor;
    QString DVITreatment; // the edge code for frame edge types
    QString DVIDescrip;
};

class tQVLDatadefn;

class tQVLDVIObj
{
public:
    // Loads the mapping of the CSV folder; order files go to the XML folder.
    tQVLDVIObj(const QString &aCSVFolder, const QString &aXMLFolder);
    tQVLDVIObj(const tQVLDVIObj &) = delete;
    tQVLDVIObj &operator=(const tQVLDVIObj &) = delete;

    QStringList DVICSVList;
    tstringlist DVIHashlist;
    QString DVICSVFolder; // ends in the path delimiter
    QString DVIXMLFolder; // ends in the path delimiter
    dvicsvlndfn d;        // the line decoded last
    int OTint = 0;        // order type of the order being written

    void decodedviline(const QString &s);
    // The codes of the last mapping line of the product code and type (type letter case counts); true
    // when that gives a style. Nothing found leaves every code empty.
    bool getDVICodes(const QString &APProdcode, QChar prodtype, QString &DVIMat, QString &DVIStyle,
                     QString &DVIColor, QString &DVITreatment, QString &DVIDescrip);

    // Writes the engine's current order as "<jobnum>_tell.xml" in the XML folder (UTF-8, CR LF),
    // with the selected eyes; redoorder marks a re-made order. The file's name, or empty when it
    // could not be written (the session log says which).
    QString makeDVIPrefRXfile(tQVLDatadefn &qvldata, bool doright, bool doleft, bool redoorder);
};
