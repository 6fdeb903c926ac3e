#pragma once
// Carries a simulated native tracer (nativesim.h) over a new pseudo-terminal or a given serial device, on
// the Qt event loop; each chunk is written after its pause.

#include "nativesim.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QSocketNotifier;

class nativesimlink : public QObject
{
    Q_OBJECT

public:
    nativesimlink(const nativesimoptions &device, const QString &devicepath = QString(),
                  QObject *parent = nullptr);
    ~nativesimlink() override;

    // Creates the pseudo-terminal or opens the device; false with the reason.
    bool open(QString &error);
    QString slavepath() const { return slave; }
    const nativesim &tracer() const { return sim; }
    bool finished() const { return sim.finished(); }

signals:
    void logline(const QString &line);
    void jobsdone();

private:
    void readfd();
    void queue(const QList<simchunk> &chunks);
    void pump();
    void closefds();

    nativesim sim;
    QString devicepath;
    int fd = -1;
    int slavefd = -1;
    QString slave;
    std::unique_ptr<QSocketNotifier> readnotifier;
    QList<simchunk> pending;
    QByteArray current; // the rest of a chunk the terminal did not take at once
    QTimer pausetimer;
    QTimer writetimer;
    bool doneemitted = false;
};
