#pragma once

#include "json_reader.h"

// One order of the queue as the point-of-sale plug-in sends it.
struct QueueOrderItem
{
    QString id;
    QString number;
    std::optional<QString> orderSource;
    std::optional<QString> guestName;
    std::optional<QString> loyaltyTag;
    QDateTime statusChangedAt; // UTC when the text had an offset, else local

    static QueueOrderItem decode(const JsonReader &reader);
    Json toJson() const;

    bool operator==(const QueueOrderItem &) const = default;
};

// The orders of one terminal, in the sender's order.
struct ElectronicQueueDynamicQueue
{
    static constexpr qsizetype maxOrdersPerList = 1000;

    QList<QueueOrderItem> inProgress;
    QList<QueueOrderItem> ready;

    static ElectronicQueueDynamicQueue decode(const JsonReader &reader);
    Json toJson() const;

    bool operator==(const ElectronicQueueDynamicQueue &) const = default;
};

// The queue of one point-of-sale terminal: the payload of an
// "eq_update_context" task.
struct ElectronicQueueDynamicContext
{
    QString terminalId;
    QString componentKey;
    QString staticContextHash;
    ElectronicQueueDynamicQueue queue;
    std::optional<QString> generation;
    std::optional<std::int64_t> version;

    static ElectronicQueueDynamicContext decode(const JsonReader &reader);
    // Throws DocumentError for a document that does not decode.
    static ElectronicQueueDynamicContext fromJson(const Json &json);
    // All six keys, "generation" and "version" as null when absent.
    Json toJson() const;

    bool operator==(const ElectronicQueueDynamicContext &) const = default;
};
