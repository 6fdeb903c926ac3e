// The MariaDB client library, opened on first use rather than linked: it brings OpenSSL, which the start
// of the program does not need. By the time a statement is made, the Qt driver that gave the connection
// has loaded the library, so these find it in the process.

#include "platform/ondemandlibrary.h"

#include <mysql.h>

namespace
{
constexpr const char *mariadblibrary = "libmariadb.so.3";
constexpr unsigned int unknownerror = 2000; // CR_UNKNOWN_ERROR
} // namespace

#define ORBILEX_MARIADB_FORWARD(result, name, failed, params, args)                                          \
    ORBILEX_ONDEMAND_FORWARD(mariadblibrary, result, name, failed, params, args)

ORBILEX_MARIADB_FORWARD(unsigned int, mysql_errno, unknownerror, (MYSQL * mysql), (mysql))
ORBILEX_MARIADB_FORWARD(const char *, mysql_error, "libmariadb could not be loaded", (MYSQL * mysql), (mysql))
ORBILEX_MARIADB_FORWARD(MYSQL_STMT *, mysql_stmt_init, nullptr, (MYSQL * mysql), (mysql))
ORBILEX_MARIADB_FORWARD(int, mysql_stmt_prepare, 1,
                        (MYSQL_STMT * stmt, const char *query, unsigned long length), (stmt, query, length))
ORBILEX_MARIADB_FORWARD(int, mysql_stmt_execute, 1, (MYSQL_STMT * stmt), (stmt))
ORBILEX_MARIADB_FORWARD(int, mysql_stmt_store_result, 1, (MYSQL_STMT * stmt), (stmt))
ORBILEX_MARIADB_FORWARD(unsigned long, mysql_stmt_param_count, 0, (MYSQL_STMT * stmt), (stmt))
ORBILEX_MARIADB_FORWARD(my_bool, mysql_stmt_bind_param, 1, (MYSQL_STMT * stmt, MYSQL_BIND *bind),
                        (stmt, bind))
ORBILEX_MARIADB_FORWARD(my_bool, mysql_stmt_close, 1, (MYSQL_STMT * stmt), (stmt))
ORBILEX_MARIADB_FORWARD(my_bool, mysql_stmt_free_result, 1, (MYSQL_STMT * stmt), (stmt))
ORBILEX_MARIADB_FORWARD(unsigned int, mysql_stmt_errno, unknownerror, (MYSQL_STMT * stmt), (stmt))
ORBILEX_MARIADB_FORWARD(const char *, mysql_stmt_error, "libmariadb could not be loaded", (MYSQL_STMT * stmt),
                        (stmt))
ORBILEX_MARIADB_FORWARD(unsigned long long, mysql_stmt_affected_rows, 0, (MYSQL_STMT * stmt), (stmt))
ORBILEX_MARIADB_FORWARD(unsigned long long, mysql_stmt_insert_id, 0, (MYSQL_STMT * stmt), (stmt))
ORBILEX_MARIADB_FORWARD(unsigned int, mysql_stmt_field_count, 0, (MYSQL_STMT * stmt), (stmt))
