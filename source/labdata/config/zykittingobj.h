#pragma once
// Kits of extra items that go with a lens, a design, a treatment or a treatment family, from
// "Kittings.ini" in the laboratory's files folder. Sections "Lenses", "Designs", "Treat" and "Family"
// name the kit section of a code; a kit section lists the kit's items as name=value lines. The file is
// looked for once, on the first question.

#include <QString>
#include <QStringList>

#include <memory>

namespace platform
{
class IniFile;
}

class tzykittingobj
{
public:
    tzykittingobj();
    ~tzykittingobj();
    tzykittingobj(const tzykittingobj &) = delete;
    tzykittingobj &operator=(const tzykittingobj &) = delete;

    // ares (when given) is emptied, then receives the kit of the lens, or else of its design.
    void getkittingforlens(const QString &alens, const QString &adesign, QStringList *ares);
    // The kit of the treatment, or else of its family, is added to ares (when given), so a caller can
    // collect the lens kit first.
    void getkittingfortreat(const QString &atreatcode, const QString &atreatfamily, QStringList *ares);

    std::unique_ptr<platform::IniFile> ini; // null until the file is found
    bool checked = false;                   // the file was looked for
    bool active = false;                    // the file exists
    QString filename;

private:
    void checkfile();
    // The kit section named for code in section, else for fallback in fallbacksection.
    QString kitsection(const QString &section, const QString &code, const QString &fallbacksection,
                       const QString &fallback) const;
};
