#pragma once
// The digitizer's window as a user drives it: an oval drawn around the centre, its right side clicked
// as nasal, the job typed, OK. A job of that name is replaced when the box says Yes.

#include "app/editors/digitizefm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

inline void digitize(const QString &folder, const QString &job)
{
    TDigitizeufm window;
    window.omaoutputname = folder;
    window.resize(900, 700);
    window.show();
    window.digi.scalinga = window.digi.scalingb = 0.05;
    QTest::mouseClick(window.Drawarea, Qt::LeftButton, {}, QPoint(400, 300));
    for (int degrees = 0; degrees < 360; degrees += 3) {
        const double r = degrees * M_PI / 180;
        QTest::mouseClick(
            window.Drawarea, Qt::LeftButton, {},
            QPoint(400 + int(std::lround(130 * std::cos(r))), 300 - int(std::lround(75 * std::sin(r)))));
    }
    window.Markbtn->click();
    QTest::mouseClick(window.Drawarea, Qt::LeftButton, {}, QPoint(530, 300));
    window.Markbtn->click();
    window.Jobed->setText(job);
    window.DBLed->setText(QStringLiteral("18"));
    ASSERT_TRUE(window.OKbtn->isEnabled());
    window.OKbtn->click();
    window.close();
}
