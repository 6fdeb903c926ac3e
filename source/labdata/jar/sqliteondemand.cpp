// SQLite, opened on first use rather than linked. The functions and the collation the program adds are
// registered on a connection of the Qt driver, which has loaded the library by then, so these find it in
// the process; a start that never opens a local database does not load it at all.

#include "platform/ondemandlibrary.h"

#include <sqlite3.h>

namespace
{
constexpr const char *sqlitelibrary = "libsqlite3.so.0";
} // namespace

ORBILEX_ONDEMAND_FORWARD(sqlitelibrary, int, sqlite3_create_function, SQLITE_ERROR,
                         (sqlite3 * db, const char *name, int arguments, int textencoding, void *application,
                          void (*scalar)(sqlite3_context *, int, sqlite3_value **),
                          void (*step)(sqlite3_context *, int, sqlite3_value **),
                          void (*final)(sqlite3_context *)),
                         (db, name, arguments, textencoding, application, scalar, step, final))
ORBILEX_ONDEMAND_FORWARD(sqlitelibrary, int, sqlite3_create_collation, SQLITE_ERROR,
                         (sqlite3 * db, const char *name, int textencoding, void *argument,
                          int (*compare)(void *, int, const void *, int, const void *)),
                         (db, name, textencoding, argument, compare))
ORBILEX_ONDEMAND_FORWARD(sqlitelibrary, int, sqlite3_value_type, SQLITE_NULL, (sqlite3_value * value),
                         (value))
ORBILEX_ONDEMAND_FORWARD(sqlitelibrary, const unsigned char *, sqlite3_value_text, nullptr,
                         (sqlite3_value * value), (value))
ORBILEX_ONDEMAND_FORWARD_VOID(sqlitelibrary, sqlite3_result_text,
                              (sqlite3_context * context, const char *text, int size,
                               void (*destructor)(void *)),
                              (context, text, size, destructor))
ORBILEX_ONDEMAND_FORWARD_VOID(sqlitelibrary, sqlite3_result_null, (sqlite3_context * context), (context))
ORBILEX_ONDEMAND_FORWARD_VOID(sqlitelibrary, sqlite3_result_int, (sqlite3_context * context, int value),
                              (context, value))
ORBILEX_ONDEMAND_FORWARD_VOID(sqlitelibrary, sqlite3_result_error,
                              (sqlite3_context * context, const char *message, int size),
                              (context, message, size))
