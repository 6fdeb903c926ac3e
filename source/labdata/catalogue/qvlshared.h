#pragma once
// Order codes shared by the laboratory-order library: height directions, frame types, lens forms
// and bevel codes turned into display names and back; heights converted between directions; and
// the program-wide hooks (display-name translation, the program-wide order engine, its session log).

#include <QString>
#include <QStringList>

#include <functional>

class tQVLDatadefn; // the order engine

// Every literal display name passes through here; names are returned unchanged.
QString translatetext(const QString &text);

// Height directions (codes of orderengine/codeconstants.h).
QString htdirtostr(int code);         // empty for codes without a name, 9 included
int htdirtocode(const QString &name); // exact comparison; -1 when unknown, "On HCL" included
int calcrimheight(int direction, int height, int boxdepth); // height above the lower box edge
int calchcloffset(int direction, int height, int boxdepth); // offset from the horizontal centre line

// Frame types: fixed codes 0 to 8, a laboratory's extra types from 100 on.
constexpr int extraframetypebase = 100;
QString frametypetostr(int code);
int frametypetocode(const QString &name); // letter case ignored; -1 when unknown
QString frametypeshortcode(int code);     // the code as decimal text when it has no short code
// "OWN" followed directly by a library word or short code ("OWNMT"); code -1 and false otherwise.
bool frametypefromlibcode(const QString &text, int &code);

// Extra frame types, one line per type (entry i is type 100 + i). Owned by the order engine's product
// data and published here by the common configuration; null until then.
extern const QStringList *extraframetypenames;
extern const QStringList *extraframetypecodes;

QString lensformstr(int code); // "N/K" for a code without a name

// The laboratory product's bevel code ("BZ") as the order's bevel code; empty for an empty text.
QString bzcodetobevelcode(const QString &text);

// The program-wide order engine: owned by the application that makes it; null until then.
extern tQVLDatadefn *shareddatadefn;
tQVLDatadefn *globaldatadefn();
tQVLDatadefn *getdatadefn();

// Writes a line to the program-wide order engine's session log; nothing while there is none. The
// order engine installs the writer when it becomes the program-wide engine.
using tsessionlogwriter = std::function<void(tQVLDatadefn *engine, const QString &text)>;
void setsessionlogwriter(tsessionlogwriter writer);
void sessionlog(const QString &text);
