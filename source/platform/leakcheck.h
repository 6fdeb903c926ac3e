#pragma once
// The leak check of a sanitized build, run at a moment the program picks.
//
// By default the checker runs at exit, after the static destructors, while threads that the shut-down
// is ending (the D-Bus connection's, the thread pool's, the tracer link's) can vanish under it; it then
// crashes and fails the run though nothing leaked. Running it where every thread is idle, once the
// message loop has ended, checks the same heap without that race. Outside a sanitized build it does
// nothing.

#if defined(__SANITIZE_ADDRESS__)
#define ORBILEX_LEAKCHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBILEX_LEAKCHECK 1
#endif
#endif
#ifdef ORBILEX_LEAKCHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace platform
{
// Checks for leaks now; the check at exit then no longer runs. Ends the process when leaks are found,
// as the check at exit would.
inline void checkleaksnow()
{
#ifdef ORBILEX_LEAKCHECK
    __lsan_do_leak_check();
#endif
}
} // namespace platform
