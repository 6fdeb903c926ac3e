/*
 * Defines the height direction and lens form codes as ordinary variables, not constants, so a
 * change made while the program runs lasts until initcodeconstants is called again.
 */
#include "codeconstants.h"

int htdironhcl = 0;
int htdirabovehcl = 1;
int htdirbelowhcl = 2;
int htdiraboverim = 3;
int htdirbelowtop = 4;
int htdiraboveseg = 9;

int lfsinglevision = 1;
int lfbifocal = 2;
int lfexec = 3;
int lfvarifocal = 4;
int lfdegressive = 5;
QChar lfsinglevisionchar = QLatin1Char('1');
QChar lfbifocalchar = QLatin1Char('2');
QChar lfexecchar = QLatin1Char('3');
QChar lfvarifocalchar = QLatin1Char('4');
QChar lfdegressivechar = QLatin1Char('5');

QSet<int> noaddlensforms{1, 5};

void initcodeconstants()
{
    htdironhcl = 0;
    htdirabovehcl = 1;
    htdirbelowhcl = 2;
    htdiraboverim = 3;
    htdirbelowtop = 4;
    htdiraboveseg = 9;
    lfsinglevision = 1;
    lfbifocal = 2;
    lfexec = 3;
    lfvarifocal = 4;
    lfdegressive = 5;
    lfsinglevisionchar = QLatin1Char('1');
    lfbifocalchar = QLatin1Char('2');
    lfexecchar = QLatin1Char('3');
    lfvarifocalchar = QLatin1Char('4');
    lfdegressivechar = QLatin1Char('5');
    // Built from the variables, so it must come after the assignments to lfsinglevision and
    // lfdegressive.
    noaddlensforms = {lfsinglevision, lfdegressive};
}
