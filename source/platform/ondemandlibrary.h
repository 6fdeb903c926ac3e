#pragma once
// A system library the program opens on its first use rather than linking it: what it brings costs the
// start nothing in a session that never needs it.

#include <dlfcn.h>

namespace platform
{

// The function of the given name and type in the library named by its soname, opened on the first
// call (later calls get the same handle); nullptr when the library or the function is missing.
template <typename F> F ondemandfunction(const char *soname, const char *name)
{
    void *const library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
}

} // namespace platform

// Defines the C function name of the library soname, taking params and handing args on to the
// library's own function looked up on the first call; failed is returned when it is missing.
#define ORBILEX_ONDEMAND_FORWARD(soname, result, name, failed, params, args)                                 \
    extern "C" result name params                                                                            \
    {                                                                                                        \
        static const auto function = platform::ondemandfunction<result(*) params>(soname, #name);            \
        if (!function)                                                                                       \
            return failed;                                                                                   \
        return function args;                                                                                \
    }

// The same for a function that returns nothing: a missing one does nothing.
#define ORBILEX_ONDEMAND_FORWARD_VOID(soname, name, params, args)                                           \
    extern "C" void name params                                                                              \
    {                                                                                                        \
        static const auto function = platform::ondemandfunction<void(*) params>(soname, #name);              \
        if (function)                                                                                        \
            function args;                                                                                   \
    }
