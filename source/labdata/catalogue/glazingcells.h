#pragma once
// Glazing cells: up to 13 work places or machines that glaze lenses, each with its limits, the lens
// materials and kinds it takes and the lens codes it includes or excludes, kept in "Glazingcells.ini"
// in the laboratory's list-file folder. A cell array reads the file when made and writes it back when
// destroyed.
//
// [Cell<n>]          Code, Description, Priority, Maxpower, Minpower, Maxcyl, Maxprism (hundredths),
//                    Glass, Polycarb, Trivex, Exec, Manual (1/0)
// [Cell<n>Include]   one key per lens code, empty value
// [Cell<n>Exclude]   the same

#include "labdata/catalogue/lensdetail.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class glazingcelldefn
{
public:
    QString code; // a cell without a code is not in use
    QString descrip;
    int priority = 0;
    int minpower = 0; // hundredths of a dioptre
    int maxpower = 0;
    int maxcyl = 0;
    int maxprism = 0;
    bool glass = false;
    bool polycarb = false;
    bool trivex = false;
    bool exec = false;
    bool manualglaze = false;
    QStringList includecodes;
    QStringList excludecodes;

    // Code, description and priority emptied, every material taken, both code lists emptied; the
    // limits stay.
    void clear();
};

class glazingcellarray
{
public:
    static constexpr int cellcount = 13;

    // labfilesfolder: the laboratory's list-file folder with its trailing delimiter (the common
    // configuration's); empty resolves the file against the working folder.
    explicit glazingcellarray(const QString &labfilesfolder);
    ~glazingcellarray();
    glazingcellarray(const glazingcellarray &) = delete;
    glazingcellarray &operator=(const glazingcellarray &) = delete;

    std::array<std::unique_ptr<glazingcelldefn>, cellcount> celldata;
    lens_detaildefn rlensdetail;
    lens_detaildefn llensdetail;
    // One line per cell in use, in cell order: its code, its description, its priority as two digits.
    QStringList cellcodeslist;
    QStringList cellnameslist;
    QStringList cellprioritylist;

    QString findcellname() const;
    // The description of the cell whose code is the first blank-separated word of acode (letter case
    // ignored); empty when there is none.
    QString findnameofcell(const QString &acode) const;

    void createcelldata();
    void clearcelldata();
    void freecelldata();
    void loadcelldata();
    void savecelldata();

private:
    QString m_labfilesfolder;
};
