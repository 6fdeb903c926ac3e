#pragma once
// The bracket of the order engine's database work: the module's connection is restored when it is
// down and dropped again on every way out, but only when this bracket restored it. A connection the
// caller had open stays open, so the orders object it may hold (DBOrder) is not freed under it.

#include "labdata/tables/qvldatamod.h"

class tconnectionguard
{
public:
    explicit tconnectionguard(TQVLDataModule &dm) : m_dm(dm)
    {
        if (!m_dm.SQLConnected()) {
            m_dm.RestoreConnection();
            m_restored = true;
        }
    }
    ~tconnectionguard()
    {
        if (m_restored)
            m_dm.DropConnection();
    }
    tconnectionguard(const tconnectionguard &) = delete;
    tconnectionguard &operator=(const tconnectionguard &) = delete;

    bool restored() const { return m_restored; }

private:
    TQVLDataModule &m_dm;
    bool m_restored = false;
};
