#pragma once
// Telling the program that started us for one job that the job is done.
//
// The caller names itself with a class name (the CALL= switch). The message goes out as a signal on
// the D-Bus session bus (DBUS_SESSION_BUS_ADDRESS):
//   path "/org/orbilex/Tracer", interface "org.orbilex.Tracer", member "JobDone",
//   arguments: caller (string, the CALL= value), message (int32 1049), wparam (int32 2209),
//              lparam (int32 0).
// A caller subscribes to the signal and takes those whose caller argument is its own name. The call
// returns once the bus has the signal, so the program may close straight after it.

#include <QString>

namespace platform
{

inline constexpr int callerjobdonemessage = 1049; // the message number callers wait for
inline constexpr int callerjobdonewparam = 2209;
inline const QString callerdbuspath = QStringLiteral("/org/orbilex/Tracer");
inline const QString callerdbusinterface = QStringLiteral("org.orbilex.Tracer");
inline const QString callerdbusmember = QStringLiteral("JobDone");

// Sends the signal for the caller; nothing without a caller. False when no session bus could be
// reached (the caller is then not told; nothing else fails).
bool informcaller(const QString &caller);

} // namespace platform
