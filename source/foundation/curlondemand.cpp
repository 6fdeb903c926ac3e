// libcurl, opened when the program first transfers something rather than when it starts: the library
// and the eighteen or so it brings (TLS, Kerberos, LDAP, SSH, IDN...) cost the start a few
// milliseconds of loading that a session without uploads never needs.
//
// The program is linked against these definitions instead of the library; each looks up the
// library's own function on its first call and hands the call on. A library that cannot be opened
// reads as one that fails every call: no handles, CURLE_FAILED_INIT.

#include "platform/ondemandlibrary.h"

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

namespace
{

constexpr const char *curllibrary = "libcurl.so.4";

template <typename F> F curlfunction(const char *name)
{
    return platform::ondemandfunction<F>(curllibrary, name);
}

using functionpointer = void (*)();

} // namespace

// A fixed-argument function of libcurl.
#define ORBILEX_CURL_FORWARD(result, name, failed, params, args)                                             \
    ORBILEX_ONDEMAND_FORWARD(curllibrary, result, name, failed, params, args)

ORBILEX_CURL_FORWARD(CURLcode, curl_global_init, CURLE_FAILED_INIT, (long flags), (flags))
ORBILEX_CURL_FORWARD(CURL *, curl_easy_init, nullptr, (), ())
ORBILEX_CURL_FORWARD(CURLcode, curl_easy_perform, CURLE_FAILED_INIT, (CURL * curl), (curl))
ORBILEX_CURL_FORWARD(const char *, curl_easy_strerror, "libcurl could not be loaded", (CURLcode code), (code))
ORBILEX_CURL_FORWARD(curl_slist *, curl_slist_append, nullptr, (curl_slist * list, const char *data),
                     (list, data))
ORBILEX_CURL_FORWARD(CURLM *, curl_multi_init, nullptr, (), ())
ORBILEX_CURL_FORWARD(CURLMcode, curl_multi_add_handle, CURLM_BAD_HANDLE, (CURLM * multi, CURL *curl),
                     (multi, curl))
ORBILEX_CURL_FORWARD(CURLMcode, curl_multi_remove_handle, CURLM_BAD_HANDLE, (CURLM * multi, CURL *curl),
                     (multi, curl))
ORBILEX_CURL_FORWARD(CURLMcode, curl_multi_perform, CURLM_BAD_HANDLE, (CURLM * multi, int *running),
                     (multi, running))
ORBILEX_CURL_FORWARD(CURLMcode, curl_multi_cleanup, CURLM_BAD_HANDLE, (CURLM * multi), (multi))
ORBILEX_CURL_FORWARD(CURLMsg *, curl_multi_info_read, nullptr, (CURLM * multi, int *left), (multi, left))
ORBILEX_CURL_FORWARD(CURLMcode, curl_multi_poll, CURLM_BAD_HANDLE,
                     (CURLM * multi, curl_waitfd *extra, unsigned int extras, int timeoutms, int *ready),
                     (multi, extra, extras, timeoutms, ready))
ORBILEX_CURL_FORWARD(curl_mime *, curl_mime_init, nullptr, (CURL * curl), (curl))
ORBILEX_CURL_FORWARD(curl_mimepart *, curl_mime_addpart, nullptr, (curl_mime * mime), (mime))
ORBILEX_CURL_FORWARD(CURLcode, curl_mime_name, CURLE_FAILED_INIT, (curl_mimepart * part, const char *name),
                     (part, name))
ORBILEX_CURL_FORWARD(CURLcode, curl_mime_filename, CURLE_FAILED_INIT,
                     (curl_mimepart * part, const char *filename), (part, filename))
ORBILEX_CURL_FORWARD(CURLcode, curl_mime_filedata, CURLE_FAILED_INIT,
                     (curl_mimepart * part, const char *filename), (part, filename))
ORBILEX_CURL_FORWARD(CURLcode, curl_mime_type, CURLE_FAILED_INIT, (curl_mimepart * part, const char *type),
                     (part, type))
ORBILEX_CURL_FORWARD(CURLcode, curl_mime_data, CURLE_FAILED_INIT,
                     (curl_mimepart * part, const char *data, size_t size), (part, data, size))

#undef ORBILEX_CURL_FORWARD

ORBILEX_ONDEMAND_FORWARD_VOID(curllibrary, curl_easy_cleanup, (CURL * curl), (curl))
ORBILEX_ONDEMAND_FORWARD_VOID(curllibrary, curl_easy_reset, (CURL * curl), (curl))
ORBILEX_ONDEMAND_FORWARD_VOID(curllibrary, curl_slist_free_all, (curl_slist * list), (list))
ORBILEX_ONDEMAND_FORWARD_VOID(curllibrary, curl_mime_free, (curl_mime * mime), (mime))

// curl's own declarations end the fixed arguments on an enumeration, which clang warns about.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// The option's number tells the type of its one argument.
extern "C" CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    static const auto function = curlfunction<CURLcode (*)(CURL *, CURLoption, ...)>("curl_easy_setopt");
    if (!function)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result = CURLE_OK;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = function(curl, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = function(curl, option, va_arg(arguments, void *));
    else if (option < CURLOPTTYPE_OFF_T)
        result = function(curl, option, va_arg(arguments, functionpointer));
    else if (option < CURLOPTTYPE_BLOB)
        result = function(curl, option, va_arg(arguments, curl_off_t));
    else
        result = function(curl, option, va_arg(arguments, void *));
    va_end(arguments);
    return result;
}

// Every piece of information is written through the one pointer given.
extern "C" CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    static const auto function = curlfunction<CURLcode (*)(CURL *, CURLINFO, ...)>("curl_easy_getinfo");
    if (!function)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    void *target = va_arg(arguments, void *);
    va_end(arguments);
    return function(curl, info, target);
}
