#pragma once
// Small text helpers shared by the data module's sources.

#include <QString>

#include <algorithm>

namespace qvldatamodtext
{

inline QString booltext(bool b)
{
    return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The folder with a trailing delimiter: "\" for a folder written only with "\", else "/".
inline QString withfolderdelimiter(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) {
        return folder;
    }
    return folder + (folder.contains(QLatin1Char('\\')) && !folder.contains(QLatin1Char('/'))
                         ? QLatin1Char('\\')
                         : QLatin1Char('/'));
}

inline int lastdelimiter(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

inline QString filenamepart(const QString &path)
{
    return path.mid(lastdelimiter(path) + 1);
}

// The folder with its trailing delimiter; empty for a bare name.
inline QString folderpart(const QString &path)
{
    return path.left(lastdelimiter(path) + 1);
}

} // namespace qvldatamodtext
