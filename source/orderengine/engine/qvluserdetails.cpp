// The engine's side of user logins: the desktop login and the reset of the user part of the
// session settings.

#include "orderengine/engine/qvldatadefn.h"

#include "foundation/conversions.h"
#include "foundation/ui/langfile.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvluserobj.h"
#include "platform/clock.h"
#include "platform/formatsettings.h"

bool tQVLDatadefn::CorrectUser(const QString &aUserName, const QString &aPassword)
{
    TQVLUserObj user(QVLLoglist);
    user.fUserLang = Userlang;
    // The login object switches the engine's own table in place and re-reads the engine's texts,
    // so no freed table stays in use.
    user.fUserLangMess = &UserLangMess;
    user.fQVLDataDefn = this;
    const bool result = user.CorrectUser(aUserName, aPassword);
    Userlang = user.fUserLang;
    UserDetails = user.Settings();
    return result;
}

void tQVLDatadefn::inituserdata()
{
    if (!Usersessiondata)
        return;
    usersessiondefn &u = *Usersessiondata;
    u.UserName.clear();
    u.UserAddress1.clear();
    u.UserAddress2.clear();
    u.UserAddress3.clear();
    u.UserAddress4.clear();
    u.UserTelephone.clear();
    u.UserEmail.clear();
    const QDateTime now = platform::clock().now();
    u.UniqueWorkfileid = QStringLiteral("__TMP") + datetoyymmdd(now) + now.toString(QStringLiteral("HHmmss"));
    u.GuestUser = false;
    u.Adminuser = false;
    u.ViewUser = false;
    u.Userlangcode.clear();
    u.Localformatsettings = platform::userFormatSettings();
}
