#pragma once
// Lens restrictions (the limits within which a lens may be ordered) and glazing settings (the tags a
// glazing rule sets for a frame, lens and power band).

#include <QChar>
#include <QString>
#include <QStringList>

// Field delimiter of glazing-setting lines.
extern QChar glazesettingdelimiter;

struct restrictdatadefn {
    QString incode;
    int inminpower = 9999;
    int inmaxpower = 9999;
    int inmaxcyl = 9999;
    int inminmono = 9999;
    int inmaxmono = 9999;
    int inminheight = 9999;
    int inmaxheight = 9999;
    int inmaxadd = 9999;
    QString inbaseneeded;
    bool inwantflexiblelens = false;
    QString inlensform;
    QString inlensmat;
    QString inlenscode;
    int nullvalue = 9999; // marks a limit that is not set

    void clear();
    bool isnull(int value) const { return value == nullvalue; }
    QString getval(int value) const;
    int setval(const QString &text) const;
    QString getminpower() const { return getval(inminpower); }
    QString getmaxpower() const { return getval(inmaxpower); }
    QString getmaxcyl() const { return getval(inmaxcyl); }
    QString getminmono() const { return getval(inminmono); }
    QString getmaxmono() const { return getval(inmaxmono); }
    QString getminheight() const { return getval(inminheight); }
    QString getmaxheight() const { return getval(inmaxheight); }
    QString getmaxadd() const { return getval(inmaxadd); }
    void setminpower(const QString &t) { inminpower = setval(t); }
    void setmaxpower(const QString &t) { inmaxpower = setval(t); }
    void setmaxcyl(const QString &t) { inmaxcyl = setval(t); }
    void setminmono(const QString &t) { inminmono = setval(t); }
    void setmaxmono(const QString &t) { inmaxmono = setval(t); }
    void setminheight(const QString &t) { inminheight = setval(t); }
    void setmaxheight(const QString &t) { inmaxheight = setval(t); }
    void setmaxadd(const QString &t) { inmaxadd = setval(t); }
    void loadfrom(const restrictdatadefn &other);
    bool datapresent() const;
};

class restrictdefn
{
public:
    restrictdefn() { clear(); }

    restrictdatadefn d;

    void clear() { d.clear(); }
    void copyover(const restrictdefn &other) { d.loadfrom(other.d); }
    void restrictdecode(const QString &line);
    QString restrictencode() const;
    static QString maketitlestring(QChar delimiter);
};

struct glazesettingdata {
    QString inframeid;
    QString intype;   // frame-type name
    QString inlensid; // "I:" index x 1000, "D:" design, or empty
    QString inminpower;
    QString inmaxpower;
    QString intags; // "|"-joined
    QString tagsstr;

    void clear() { *this = glazesettingdata(); }
    static void tagsstrtolist(const QString &text, QStringList &list);
    void listtotagsstr(const QStringList &list);
};

class glazesettingdefn
{
public:
    glazesettingdefn() = default;

    glazesettingdata d;
    QStringList worktagslist;
    QStringList titletags; // tag names of the file's title line, filled by the reader
    int tagscol = -1;      // position of the tags marker column

    void clear() { d.clear(); }
    void copyover(const glazesettingdata &other) { d = other; }
    void glazesettingdecode(const QString &line);
    QString glazesettingencode() const;
    static QString maketitlestring(QChar delimiter);

    bool matchframetype(int frametypecode, const QString &framecode) const;
    bool matchlensid(int rightindex, int leftindex, const QString &rightdesign,
                     const QString &leftdesign) const;
    bool matchpower(const QString &rsph, const QString &rcyl, const QString &lsph, const QString &lcyl) const;
};
