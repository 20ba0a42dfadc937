#pragma once

#include "models/root_payload.h"

#include <QCoro/QCoroTask>
#include <QObject>

// The pairing of the board: the payload its code resolved to and the chosen
// subscription mode, in memory and in storage. Holding a payload is what
// "paired" means everywhere.
class ServicePayloads : public QObject
{
    Q_OBJECT

public:
    // Loads both; a stored payload that cannot be read is removed.
    void init();

    bool isPaired() const { return m_payload.has_value(); }
    const std::optional<RootPayload> &payload() const { return m_payload; }
    const std::optional<SubscriptionMode> &subscriptionMode() const { return m_subscriptionMode; }

    void setData(const RootPayload &payload);
    void setSubscriptionMode(SubscriptionMode mode);

    // The id the board subscribes to: the terminal group's or the
    // restaurant's (empty when it has none); nothing when not paired.
    std::optional<QString> getSubscriptionAttributeValue(SubscriptionMode mode) const;

    // Forgets the pairing, in memory and in storage.
    QCoro::Task<> clear();

private:
    std::optional<RootPayload> m_payload;
    std::optional<SubscriptionMode> m_subscriptionMode;
};
