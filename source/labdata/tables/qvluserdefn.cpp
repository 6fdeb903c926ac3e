/*
 * Derives a session's EDI folder and order file pattern from its fields, and copies the switches
 * for order adjustment into a smaller structure. The session is only read, so results follow its
 * current fields and must be asked for again after a change.
 */
#include "qvluserdefn.h"

#include "foundation/textroutines.h"

namespace
{
// An account becomes a folder name: it must not reach outside the EDI folder, so separators become
// "_" and a name of dots alone ("." or "..") becomes underscores.
QString accountfoldername(const QString &account)
{
    QString name = account;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (!name.isEmpty() && name.count(QLatin1Char('.')) == name.size())
        name.fill(QLatin1Char('_'));
    return name;
}
} // namespace

QString usersessiondefn::findlabedifolder() const
{
    if (LabEDIFileFormat != 5)
        return LabEDIFolder;
    return addpathdelimiter(LabEDIFolder, QLatin1Char('\\')) + accountfoldername(UserAccount);
}

// With extension .xfr and account A123 the star is added first and the account put in front,
// giving A123*.xfr. Formats 2 and 5, administrators and maintenance users get *.xfr without an
// account, even when aUser is given. An extension of two characters or fewer gets no star.
QString usersessiondefn::FindLabEdiFtpExt(const QString &aUser) const
{
    QString ext = LabFTPExt;
    if (ext.startsWith(QLatin1Char('.')) && ext.size() > 2)
        ext.prepend(QLatin1Char('*'));
    if (LabEDIFileFormat == 2 || LabEDIFileFormat == 5) {
        if (UserName.contains(QLatin1String("T12"), Qt::CaseInsensitive))
            return QStringLiteral("*.T12");
        return ext;
    }
    if (Adminuser || MaintenanceUser)
        return ext;
    return (aUser.isEmpty() ? UserAccount : aUser) + ext;
}

tedisessionsettings edisessionsettings(const usersessiondefn &session)
{
    tedisessionsettings s;
    s.Labname = session.Labname;
    s.LabTracerCorr = session.LabTracerCorr;
    s.UserPlasticCorr = session.UserPlasticCorr;
    s.UserMetalCorr = session.UserMetalCorr;
    s.UserSupraCorr = session.UserSupraCorr;
    s.UserRimlessCorr = session.UserRimlessCorr;
    s.LabAsciitracesonly = session.LabAsciitracesonly;
    s.LabEvenTracesonly = session.LabEvenTracesonly;
    s.LabLowZCount = session.LabLowZCount;
    s.ForcePolishOnPoly = session.ForcePolishOnPoly;
    return s;
}
