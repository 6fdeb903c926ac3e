// Checks of the prescription record before a calculation: one message per fault.

#include "calcsi.h"

#include "foundation/conversions.h"
#include "orderengine/codeconstants.h"

#include <exception>

namespace
{

// Built on the first call and shared after that. The names are not translated and the lookup below
// matches capitals too, so "metal" would not be found.
const QStringList &knownframetypes()
{
    static const QStringList types{
        QStringLiteral("Plastic"),      QStringLiteral("Metal"),          QStringLiteral("Supra"),
        QStringLiteral("Rimless"),      QStringLiteral("Thick Supra"),    QStringLiteral("Thick Rimless"),
        QStringLiteral("Plastic Cold"), QStringLiteral("Plastic Safety"), QStringLiteral("Metal Safety")};
    return types;
}

} // namespace

bool Tcalcsi::validateinputs()
{
    errorlist.clear();
    auto &r = rxrec;
    // The lower bound handed over is the minimum less one.
    // Every value checked is a whole number of hundredths; the text and the message are made only
    // for a value that fails, or when the decimal marks could read the text otherwise.
    const bool readback = hundredthsreadback();
    // The fast check on the number can pass a value but not condemn it: when it fails or cannot be
    // used, the check on the text decides and supplies the message.
    auto range = [this, readback](const QString &label, double minimum, double maximum, double value,
                                  double step) {
        int code = 0;
        if (readback && validatenumbervalue(value, code, minimum - 1, maximum, step))
            return;
        QString message;
        if (!validatenumbermess(calclangtext(label), floattostr2dp(value), message, minimum - 1, maximum,
                                step))
            errorlist.append(message);
    };
    try {
        if (r.eyecode != 0 && r.eyecode != 1)
            errorlist.append(calclangtext(QStringLiteral("Invalid Eye code")));
        range(QStringLiteral("Sph"), -calcsphlimit, calcsphlimit, r.sph / 100.0, rxstep);
        range(QStringLiteral("Cyl"), -calccyllimit, calccyllimit, r.cyl / 100.0, 0.12);
        range(QStringLiteral("Axis"), 0, 180, r.axis, 1);
        range(QStringLiteral("Add"), 0, calcaddlimit, r.add / 100.0, 0.12);
        // With prism in both directions the step is 0.01, since an oblique prism split into two
        // parts seldom falls on a coarser step: 2.00 at 45 degrees gives 1.41 and 1.41, each held
        // as 141.
        const double prismstep = (r.hprism != 0 && r.vprism != 0) ? 0.01 : 0.12;
        range(QStringLiteral("Horizontal Prism"), 0, calcprismlimit, r.hprism / 100.0, prismstep);
        range(QStringLiteral("Vertical Prism"), 0, calcprismlimit, r.vprism / 100.0, prismstep);
        if (r.nomdia != 0)
            range(QStringLiteral("Diameter"), 40, 90, r.nomdia, 1);
        range(QStringLiteral("Refractive Index"), 1450, 1999, r.refindex, 1);

        // Forms outside noaddlensforms must have an add. Inside the set an add is a fault for
        // single vision, while a degressive lens (5) passes with or without one.
        const int form = strtointsafe(QString(r.lensform));
        if (noaddlensforms.contains(form)) {
            if (r.add != 0 && r.lensform == lfsinglevisionchar)
                errorlist.append(calclangtext(QStringLiteral("Add is not needed for Single Vision")));
        } else if (r.add == 0) {
            errorlist.append(calclangtext(QStringLiteral("lens needs an add value")));
        }

        if (r.hprism != 0 && r.hpdir != QLatin1String("IN") && r.hpdir != QLatin1String("OUT"))
            errorlist.append(calclangtext(QStringLiteral("Invalid Horizontal Prism Direction")));
        if (r.vprism != 0 && r.vpdir != QLatin1String("UP") && r.vpdir != QLatin1String("DOWN"))
            errorlist.append(calclangtext(QStringLiteral("Invalid Vertical Prism Direction")));

        // Without a nominal diameter the size has to come from the frame, so PDs, height and shape
        // are checked in this case alone.
        if (r.nomdia == 0) {
            // r refers to rxrec itself, so this default stays in the record after the check.
            if (r.pdstep == 0)
                r.pdstep = 0.5;
            range(QStringLiteral("Far PD"), -20, 80, r.farpd / 100.0, r.pdstep);
            range(QStringLiteral("Near PD"), -20, 80, r.nearpd / 100.0, r.pdstep);
            range(QStringLiteral("Height"), 0, 40, r.ht / 100.0, r.pdstep);
            if (r.shapea == 0 || r.shapeb == 0) {
                errorlist.append(calclangtext(QStringLiteral("Frame shape is missing")));
            } else {
                // Whole millimetres, cut off and not rounded: a width of 5480 gives 54, so the
                // depth may be at most 69. With a depth of 3820 the ED limits are 38 and 69.
                const int amm = r.shapea / 100;
                const int bmm = r.shapeb / 100;
                range(QStringLiteral("Frame Width (A)"), 30, 85, r.shapea / 100.0, 0.1);
                range(QStringLiteral("Frame Depth (B)"), 10, amm + 15, r.shapeb / 100.0, 0.1);
                range(QStringLiteral("Frame DBL"), 1, 40, r.shapedbl / 100.0, 0.1);
                if (r.shapeed != 0)
                    range(QStringLiteral("Frame ED"), std::min(amm, bmm), std::max(amm, bmm) + 15,
                          r.shapeed / 100.0, 0.1);
                // Codes '0' to '4' pass; 9, a height above the segment, is refused here.
                if (r.htdir < QLatin1Char('0') || r.htdir > QLatin1Char('4'))
                    errorlist.append(calclangtext(QStringLiteral("Invalid Height Direction")));
                if (r.lensform < QLatin1Char('1') || r.lensform > QLatin1Char('5'))
                    errorlist.append(calclangtext(QStringLiteral("Invalid Lens form")));
                if (!knownframetypes().contains(r.frametype))
                    errorlist.append(calclangtext(QStringLiteral("Invalid Frame type")));
            }
        }
    } catch (const std::exception &e) {
        // An exception skips the remaining checks, but the messages gathered before it are kept,
        // and its own text makes the result false.
        errorlist.append(QString::fromLocal8Bit(e.what()));
    }
    return errorlist.isEmpty();
}
