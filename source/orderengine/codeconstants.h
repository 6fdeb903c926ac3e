#pragma once
// The order engine's code constants: height directions and lens forms, as orders carry them.
// initcodeconstants sets them once at start-up; they hold the same values before it runs, so the
// calculation and the catalogue can be used on their own.

#include <QChar>
#include <QSet>

// Height directions: where a fitting height is measured from.
extern int htdironhcl;    // 0: on the horizontal centre line of the box
extern int htdirabovehcl; // 1
extern int htdirbelowhcl; // 2
extern int htdiraboverim; // 3: above the lower box edge
extern int htdirbelowtop; // 4: below the upper box edge
extern int htdiraboveseg; // 9: above the segment top

// Lens forms, as numbers and as the characters "1" to "5".
extern int lfsinglevision; // 1
extern int lfbifocal;      // 2
extern int lfexec;         // 3
extern int lfvarifocal;    // 4
extern int lfdegressive;   // 5
extern QChar lfsinglevisionchar;
extern QChar lfbifocalchar;
extern QChar lfexecchar;
extern QChar lfvarifocalchar;
extern QChar lfdegressivechar;

// Lens forms that take no addition: Single Vision and Degressive.
extern QSet<int> noaddlensforms;

void initcodeconstants();
