#pragma once
// The user guide and the remote-support program: which document, address or program the laboratory's
// own settings ([Data] Manual, [Data] Remote) or the standard ones name, and how it is reached.
// Documents and addresses go to the desktop's opener; a program is started.

#include <QString>
#include <QStringList>

// The product's user guide on the laboratory product's web site, below its host.
inline constexpr char userguidepath[] = "/documentation/orbilexuserguide.pdf";

// The laboratory's own guide when set, else scheme + host + userguidepath.
QString userguidetarget(const QString &labmanual, const QString &scheme, const QString &host);

// What "Remote Support" does.
struct tremotesupport {
    enum class tstep {
        none,     // no program is configured
        close,    // the program is running: the user is asked to close it first
        open,     // the program is in the program folder (or at its own path): opened
        openlabs, // the laboratory's own program, not in the program folder: opened as given
        download  // the standard program: downloaded into the program folder, then opened
    };
    tstep step = tstep::none;
    QString target; // what is opened: a file, a name on the search path or an address
    QString name;   // the program's file name
};

// labprogram: [Data] Remote of the laboratory; standard: the standard quick-support program (a name
// in the program folder or a path); programfolder ends in "/"; running: the names of the running
// programs. A running copy is never ended here: the user is asked to close it.
tremotesupport remotesupportplan(const QString &labprogram, const QString &standard,
                                 const QString &programfolder, const QStringList &running);

// "Please close <name> and try again."
QString closesupportmessage(const QString &name);
