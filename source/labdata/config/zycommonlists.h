#pragma once
// What the common configuration's list operations need of the order engine's data object for the
// laboratory's additional glazing frame types; the order engine owns the object.

#include "labdata/catalogue/addframedefn.h"

#include <QDateTime>
#include <QStringList>

struct tadditionalglazingdata {
    bool AdditionalGlazecodescreated = false;
    QStringList AdditionalGlazecodeslist;
    QStringList AdditionalGlazeDescriplist;
    tAddframedefn Addframedata;
};

// Date-times as the laboratory keeps them: days since 30 December 1899, local time.
double datetimetolabdays(const QDateTime &dt);
