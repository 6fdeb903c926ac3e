#pragma once
// What a job file held when an editor read it, so that a job changed on disk meanwhile (a new trace
// under the same number) is not overwritten without the user knowing.

#include <QByteArray>
#include <QString>

class tjobstamp
{
public:
    // Notes the file's present content (a missing file is noted as missing).
    void take(const QString &path);
    // True when the file's content differs from what was noted (appeared, vanished or changed).
    bool changed() const;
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
// The question an editor asks before it reads again a job file that changed since it was read (a
// new trace shown in place of the one the user was looking at).
QString jobchangedreadquestion(const QString &path);
