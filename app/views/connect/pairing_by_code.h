#pragma once

#include "models/root_payload.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Pairs the board with a point of sale's code without anybody at the
// screen, as the connect dialog does once the code is typed and confirmed:
// for provisioning scripts and the demo (`orvanta --pair CODE`). Nothing is
// stored unless the pairing succeeds.
class PairingByCode
{
public:
    struct Outcome
    {
        bool paired = false;
        QString message; // why it was refused, or whom it paired with
    };

    // `mode` is needed only when the code names both a restaurant and a
    // terminal group; otherwise the code decides.
    static QCoro::Task<Outcome> pair(QString code, std::optional<SubscriptionMode> mode);
};
