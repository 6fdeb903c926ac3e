#pragma once
// A small reader and writer over two kinds of settings file: an ini file addressed by section and key
// (source type "A") or a text file read one line after another (source type "B").

#include "foundation/fileroutines.h"
#include "platform/inifile.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

class tdbjar
{
public:
    tdbjar();
    ~tdbjar();
    tdbjar(const tdbjar &) = delete;
    tdbjar &operator=(const tdbjar &) = delete;

    QChar jarsourcetype() const { return fjarsourcetype; }
    void Setjarsourcetype(QChar t) { fjarsourcetype = t; }
    QString jarfilename() const { return fJarfilename; }
    void setjarfilename(const QString &name) { fJarfilename = name; }

    std::unique_ptr<QStringList> keylist;
    std::unique_ptr<platform::IniFile> jarini;
    ttextfile jartext;
    int jariostatus = 0;
    QString foundfilepath;

    void open(QChar Ajartype, const QString &fname);
    void close();
    void indexclear();
    void indexadd(const QString &s);
    void indexset(const QString &s);
    QString readdata(const QString &defvalue);
    void readsection(const QString &keyval, QStringList &alist);
    void writedata(const QString &avalue);
    void deletesection(const QString &keyval);
    bool movefirst();
    bool endoffile();
    bool movenext();

private:
    QChar fjarsourcetype = QLatin1Char('-');
    QString fJarfilename;
};
