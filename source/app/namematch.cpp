/*
 * Looks a name up in two passes: an equal entry settles it at once, and only without one are the
 * entries compared through namesalike, which normalises both sides before it ignores letter case.
 */
#include "app/namematch.h"

#include "app/userconst.h"

tnamematch matchname(const QStringList &entries, const QString &name)
{
    tnamematch match;
    if (const qsizetype exact = entries.lastIndexOf(name); exact >= 0) {
        match.index = int(exact);
        return match;
    }
    const QString wanted = name.normalized(QString::NormalizationForm_C);
    QList<int> alike;
    QStringList named;
    for (int i = 0; i < entries.size(); ++i) {
        // Equal entries count once, under their first index: "Lab", "Lab" for "lab" choose index
        // 0, while "Lab", "LAB" become two twins and leave index at -1.
        if (namesalike(entries.at(i), wanted) && !named.contains(entries.at(i))) {
            alike << i;
            named << entries.at(i);
        }
    }
    if (alike.size() == 1)
        match.index = alike.first();
    else if (alike.size() > 1)
        match.twins = named;
    return match;
}

QString nametwinsmessage(const QString &name, const QStringList &twins)
{
    return programmessage(QStringLiteral("%1 fits more than one name: %2"))
        .arg(name, twins.join(QStringLiteral(", ")));
}

bool namesalike(const QString &a, const QString &b)
{
    return a.normalized(QString::NormalizationForm_C)
               .compare(b.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive) == 0;
}
