// Under AddressSanitizer: what the web engine's own libraries do that the checker reports, in this
// test only. The engine (a prebuilt library) deletes some of its objects through a base of another
// size and keeps objects until the process ends; the program's own code is checked in full by the
// other tests. These add to whatever ASAN_OPTIONS and the suppressions file of the run say.

#if defined(__SANITIZE_ADDRESS__)
#define ORBILEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBILEX_ASAN 1
#endif
#endif

#ifdef ORBILEX_ASAN
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:swrast_dri.so\n";
}
#endif
