/*
 * Forwards the original event of each logger output to the shared ServiceLogSender, which decides
 * whether to keep it and does the buffering.
 */
#pragma once

#include "service_log_sender.h"
#include "support/libs/logger/log_output.h"

#include <memory>

// Hands every log event to log shipping.
class LogSenderOutput : public LogOutput
{
public:
    explicit LogSenderOutput(std::shared_ptr<ServiceLogSender> sender)
        : m_sender(std::move(sender))
    { }

    void output(const OutputEvent &event) override { m_sender->addLog(event.origin); }

private:
    std::shared_ptr<ServiceLogSender> m_sender;
};
