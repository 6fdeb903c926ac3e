/*
 * Spoils several constants, then checks that initcodeconstants sets them again and refills the set
 * of lens forms without an addition with exactly 1 and 5.
 */
#include "orderengine/codeconstants.h"

#include <gtest/gtest.h>

TEST(CodeConstants, StartUpSetsHeightDirectionsLensFormsAndTheNoAddSet)
{
    noaddlensforms.clear();
    lfvarifocal = 0;
    htdiraboveseg = 0;
    initcodeconstants();
    EXPECT_EQ(htdiraboveseg, 9);
    EXPECT_EQ(htdirbelowtop, 4);
    EXPECT_EQ(lfvarifocal, 4);
    EXPECT_EQ(lfdegressivechar, QLatin1Char('5'));
    EXPECT_TRUE(noaddlensforms.contains(1));
    EXPECT_TRUE(noaddlensforms.contains(5));
    EXPECT_FALSE(noaddlensforms.contains(4));
    EXPECT_EQ(noaddlensforms.size(), 2);
}
