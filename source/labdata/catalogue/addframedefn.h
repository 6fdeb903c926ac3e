#pragma once
// A laboratory's codes and descriptions of frames added to an order, by frame type, with look-ups
// from a code or description to its frame type and from a description to its code. The order engine
// fills the code and description lists from the laboratory's settings: entry i of a codes list goes
// with entry i of the descriptions list of the same type.

#include <QString>
#include <QStringList>

class tAddframedefn
{
public:
    QStringList AddPlasticFramecodes;
    QStringList AddMetalFrameCodes;
    QStringList AddRimlessFrameCodes;
    QStringList AddSupraFrameCodes;
    QStringList AddThickSupraFramecodes;
    QStringList AddThickRimlessFrameCodes;
    QStringList AddPlasticFrameDescrips;
    QStringList AddMetalFrameDescrips;
    QStringList AddRimlessFrameDescrips;
    QStringList AddSupraFrameDescrips;
    QStringList AddThickSupraFrameDescrips;
    QStringList AddThickRimlessFrameDescrips;

    // Built from the lists above on the first look-up, and not again.
    QStringList Addframecodeslist;    // description=code
    QStringList Addframedescripslist; // code=description
    QStringList AddFrameLookuplist;   // code or description=frame-type code
    bool AddFrameLookuplistcreated = false;

    // The frame-type code of a code or description (letter case ignored); -1 when it is not listed.
    int findaddframetypecode(const QString &acode);
    // The code of a description; empty when absent or when its type's two lists differ in length.
    QString findaddframecodefromdescrip(const QString &adescrip);
    void loadaddframedata();
};
