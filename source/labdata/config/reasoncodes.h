#pragma once
// The reason codes (why a job was redone, rejected or credited) and the departments (where it
// happened) that may be chosen at this site, both numbered 1 to 255.
//
// "Permittedreasons.txt" in the program's files folder holds two lines: character k of line 1 is
// reason k, character k of line 2 is department k; "1" permits, anything else forbids. Codes past
// the end of a short line keep their value. A missing file is written with the defaults.

#include <QString>
#include <QStringList>

#include <array>

class treasonconfig
{
public:
    static constexpr int maxcode = 255;

    treasonconfig();

    // Code k is at index k; index 0 is unused. Every code is permitted until the file is read.
    std::array<bool, maxcode + 1> permittedreasons;
    std::array<bool, maxcode + 1> permitteddepartments;
    bool permittedloaded = false;

    // Read the file on first use. A code outside 1 to 255 is not permitted.
    bool isreasonpermitted(int x);
    bool isdepartmentpermitted(int x);
    // Writes both lines, 255 characters each, replacing the file; false when it could not be written.
    bool savereasonspermitted() const;

    // Reads the file's lines (as loadlistfromfile gives them) into the two tables: line 1 the
    // reasons, line 2 the departments. The loader reads the file through it.
    void readpermitted(const QStringList &lines);

    static QString filename();
    // The lines of the file written when there is none.
    static QString defaultreasons();
    static QString defaultdepartments();

private:
    void loadpermitted();
};

// The program-wide instance, made at start-up and freed at shut-down.
extern treasonconfig *reasonconfig;
