#pragma once
// What a job file held when the user chose it (highlighted it, opened it in a window, answered a
// question about it), so that a road that acts on the job later (writes, replaces, sends, stamps,
// archives) acts on that job and not on another one saved under the same name meanwhile (a new trace
// of the same number, another program's save).

#include <QByteArray>
#include <QString>

class tjobstamp
{
public:
    // Notes the file's present content (a missing file is noted as missing).
    void take(const QString &path);
    // True when the file's content differs from what was noted (appeared, vanished or changed).
    bool changed() const;
    // True when the file at path (a copy, say) holds exactly the content noted.
    bool heldby(const QString &path) const;
    // True when the bytes (read from the file just now) are the content noted.
    bool holds(const QByteArray &bytes) const;
    void clear();
    bool taken() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

private:
    QString m_path;
    bool m_exists = false;
    QByteArray m_digest;
};

// The question an editor asks before it writes over a job file that changed since it was read.
QString jobchangedquestion(const QString &path);
// What a road tells when the job it was to act on changed after the user chose it: the file's name,
// then what the road did (outcome: "it was not sent", "it was kept as it is", ...).
QString jobchangedtext(const QString &path, const QString &outcome);
// What an editor says when a file it writes (the job, a copy of its holes, a scratch job) could not be
// written: the file, and why (code: the file routines' error code).
QString filewritefailure(const QString &path, int code);
// The question an editor asks before it reads again a job file that changed since it was read (a
// new trace shown in place of the one the user was looking at).
QString jobchangedreadquestion(const QString &path);
