/*
 * Turns a numeric type code into its name through a table that a static object fills at start-up
 * and empties at shut-down.
 */
#include "labdata/config/varianttypes.h"

#include <utility>

QStringList varianttypenames;

QString varianttypename(int code)
{
    // The size test also covers the time after shut-down, when the list is empty and any code
    // gives an empty text. Combined codes have no entry: 8195 (8192 + 3) gives an empty text too.
    return code >= 0 && code < varianttypenames.size() ? varianttypenames.at(code) : QString();
}

void varianttypesstartup()
{
    static const std::pair<int, const char *> names[] = {
        {0, "Empty"},    {1, "Null"},     {2, "Smallint"},    {3, "Integer"},  {4, "Single"},
        {5, "Double"},   {6, "Currency"}, {7, "Date"},        {8, "OleStr"},   {9, "Dispatch"},
        {10, "Error"},   {11, "Boolean"}, {12, "Variant"},    {13, "Unknown"}, {16, "ShortInt"},
        {17, "Byte"},    {18, "Word"},    {19, "LongWord"},   {20, "Int64"},   {72, "StrArg"},
        {256, "String"}, {257, "Any"},    {4095, "TypeMask"}, {8192, "Array"}, {16384, "ByRef"}};
    varianttypenames = QStringList();
    // The highest code, 16384, is used as an index below, so the list needs 16385 entries first.
    varianttypenames.resize(varianttypecodecount);
    for (const auto &[code, name] : names) {
        varianttypenames[code] = QLatin1String(name);
    }
}

void varianttypesshutdown()
{
    varianttypenames.clear();
}

namespace
{
struct tvarianttypesunit {
    tvarianttypesunit() { varianttypesstartup(); }
    ~tvarianttypesunit() { varianttypesshutdown(); }
} varianttypesunit;
} // namespace
