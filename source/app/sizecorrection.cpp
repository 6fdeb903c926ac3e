// The size correction of a job.

#include "app/sizecorrection.h"

#include "app/typedvalue.h"
#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "platform/formatsettings.h"
#include "tracedata/omafile.h"

// Turns a correction text into changed radii and circumferences in a job's records. load builds
// the uncorrected shapes and their calculated circumferences, and apply starts from those on each
// call, so load has to run first and a later apply replaces an earlier one instead of adding to
// it. Both judge texts through read, as does takeoffcarriedcorrection, which works on a bare
// record list and needs no loaded object.
shapecorrdefn shapecorrdefn::fromlist(const QStringList &values)
{
    return {values.value(0), values.value(1), values.value(2), values.value(3)};
}

bool correctionforitem(const shapecorrdefn &corrections, int item, QString &text)
{
    // The item order differs from the field order of shapecorrdefn: item 2 takes supracorr, the
    // fourth value given to fromlist, and item 3 takes rimlesscorr, the third.
    switch (item) {
    case 0:
        text = corrections.plasticcorr;
        return true;
    case 1:
        text = corrections.metalcorr;
        return true;
    case 2:
        text = corrections.supracorr;
        return true;
    case 3:
        text = corrections.rimlesscorr;
        return true;
    default:
        return false;
    }
}

int mmtohundredths(const QString &text)
{
    const QChar mark = platform::userFormatSettings().decimalSeparator;
    QString t = text;
    // With a comma as the user's mark, "12.5" becomes "12,5"; a text that already holds the comma
    // keeps its points.
    if (mark != QLatin1Char('.') && !t.contains(mark))
        t.replace(QLatin1Char('.'), mark);
    return strtohundredths(t);
}

ttypedvalue tsizecorrection::read(const QString &text)
{
    return readtypedvalue(tvaluekind::correction, {-maximum, maximum}, QStringLiteral("Adjust Radii by (mm)"),
                          text, true);
}

bool tsizecorrection::allowed(const QString &text)
{
    return read(text).accepted;
}

void tsizecorrection::load(const tomafileobj &job)
{
    tradiilist radlist;
    radlist.extractradiilistfromomalist2(job.omalist, &rightlist, &leftlist, true);

    // The earlier correction comes off both eyes; the recorded circumference goes with it.
    previouscorrection = job.findvalue(QStringLiteral("_Correct"));
    previousrefused = !allowed(previouscorrection);
    // A refused record counts as 0, so the radii stay as they were read.
    const int previous = previousrefused ? 0 : read(previouscorrection).hundredths;
    if (previous != 0) {
        rightlist.explode(-previous);
        leftlist.explode(-previous);
    }
    rcirctext = hundredthstostr(rightlist.circ());
    lcirctext = hundredthstostr(leftlist.circ());
    const QString before = job.findvalue(QStringLiteral("_B4CIRC"));
    if (!before.isEmpty())
        splitrightleft(before, rcirctext, lcirctext);

    // These circumferences are the base that apply subtracts from, so they are taken after the
    // earlier correction is off.
    rightlist.findcirc();
    leftlist.findcirc();
    rcalccirc = rightlist.fcirc;
    lcalccirc = leftlist.fcirc;
    newrightlist.clear();
    newleftlist.clear();
}

bool takeoffcarriedcorrection(QStringList &records)
{
    tomafileobj job;
    // The work is done on a copy; records is assigned only at the end, so an early return leaves
    // it untouched.
    job.omalist = records;
    const QString carried = job.findvalue(QStringLiteral("_Correct"));
    if (carried.trimmed().isEmpty() || !tsizecorrection::allowed(carried))
        return false;
    const int previous = tsizecorrection::read(carried).hundredths;
    tradiilist scratch;
    tradiilist right;
    tradiilist left;
    if (previous != 0 && scratch.extractradiilistfromomalist2(records, &right, &left, true)) {
        for (tradiilist *eye : {&right, &left}) {
            if (eye->readcount() == 0)
                continue;
            eye->explode(-previous);
            eye->findcirc();
            // This stands in for the traced size; a _B4CIRC record replaces it in CIRC below.
            eye->omacirc = eye->fcirc;
        }
        tradiilist::passradiilisttoomalist2(job.omalist, &right, &left, true);
        // The sizes as traced, where the correction recorded them.
        for (const char *label : {"CIRC", "HBOX", "VBOX"}) {
            const QString before = job.findvalue(QStringLiteral("_B4") + QLatin1String(label));
            if (!before.trimmed().isEmpty())
                job.setomatag(QLatin1String(label), before);
        }
    }
    // Runs after the _B4 values were copied back, and from the end, because removeAt shifts the
    // later entries down.
    for (qsizetype i = job.omalist.size() - 1; i >= 0; --i) {
        const QString label = job.omalist.at(i).section(QLatin1Char('='), 0, 0).trimmed();
        if (job.omalist.at(i).contains(QLatin1Char('=')) &&
            (label.startsWith(QLatin1String("_B4"), Qt::CaseInsensitive) ||
             label.startsWith(QLatin1String("_CORR"), Qt::CaseInsensitive)))
            job.omalist.removeAt(i);
    }
    if (job.omalist == records)
        return false;
    records = job.omalist;
    return true;
}

bool tsizecorrection::apply(const QString &text, tomafileobj &job)
{
    const ttypedvalue typed = read(text);
    if (!typed.accepted)
        return false;
    const int d = typed.hundredths;
    correction = d;
    correctiontext = typed.text;

    auto correct = [d](const tradiilist &from, tradiilist &to) {
        // Starting empty keeps nothing of the previous apply in the result.
        to = tradiilist();
        to.copyradii(from);
        to.fcrv = from.fcrv;
        to.ztilt = from.ztilt;
        if (d != 0) {
            to.explode(d);
            to.findcirc();
        }
    };
    correct(rightlist, newrightlist);
    correct(leftlist, newleftlist);
    newrcirc = newrightlist.fcirc;
    newlcirc = newleftlist.fcirc;
    // The recorded circumference moves by the calculated change and is not replaced by the
    // calculated value. With 15000 recorded, 14980 calculated before and 15106 after, the
    // difference is 126 and CIRC gets 15126.
    rdiff = newrcirc - rcalccirc;
    ldiff = newlcirc - lcalccirc;
    adjrcirc = mmtohundredths(rcirctext) + rdiff;
    adjlcirc = mmtohundredths(lcirctext) + ldiff;
    newrightlist.omacirc = adjrcirc;
    newleftlist.omacirc = adjlcirc;

    tradiilist::passradiilisttoomalist2(job.omalist, &newrightlist, &newleftlist, true);
    job.listtoomastr();
    return true;
}
