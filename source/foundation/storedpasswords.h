#pragma once
// Storing a password enciphered in an ini file: a password the cipher cannot hold is refused (the
// value already stored stays), and the file is made readable by its owner only.

#include <QString>

// Writes the password, enciphered as hex, to [section] key of the ini file. False, with error set to
// a text for the user that never quotes the password, when it holds a character above 255 or the
// file cannot be written; the file is then unchanged.
bool storeencipheredpassword(const QString &inifilename, const QString &section, const QString &key,
                             const QString &password, QString *error = nullptr);
