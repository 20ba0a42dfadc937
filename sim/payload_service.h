#pragma once

#include "router.h"
#include "sim_seed.h"

#include <QMap>

// The payload service: resolves a pairing code shown on the board to the
// terminal the board belongs to.
class PayloadService
{
public:
    void addRoutes(Router &router);

    // Adds or replaces a code.
    void add(const PairingCode &code);
    void reset(const QList<PairingCode> &codes);
    qsizetype size() const { return m_codes.size(); }

private:
    SimResponse payload(const QString &code) const;

    QMap<QString, PairingCode> m_codes;
};
