// Fuzz target for the broker's messages: the bytes are a message body as it
// arrives, read as the board's listener reads it: the masked log line, the
// envelope, its addressee and creation time, and what its method carries (a
// component configuration, a queue context). Whatever decodes must survive
// a round trip through its own encoding unchanged.

#include "models/document_error.h"
#include "models/rabbit_message.h"
#include "services/eq_static_config_parser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char *what, const Json &json)
{
    std::fprintf(stderr, "%s:\n%s\n", what, json.dump().c_str());
    std::abort();
}

void checkRoundTrip(const RabbitMessage &message)
{
    const Json encoded = message.toJson();
    if (RabbitMessage::fromJson(encoded).toJson() != encoded)
        fail("the message changed in a round trip", encoded);
}

void readUpdate(const UpdateConfigData &update)
{
    update.settings();
    if (!update.data.empty())
        EqStaticConfigParser::parseApp(update.data);
}

void readQueueContext(const RabbitMessage &message)
{
    const ElectronicQueueDynamicContext context = message.queueContext();
    if (!(ElectronicQueueDynamicContext::fromJson(context.toJson()) == context))
        fail("the queue context changed in a round trip", context.toJson());
}

template<class Read> void tryRead(Read read)
{
    try {
        read();
    } catch (const DocumentError &) {
        // A clear refusal is the expected outcome for most inputs.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    // Every message is logged, masked, before it is understood.
    maskedMessageText(body);

    std::optional<RabbitMessage> message;
    tryRead([&] {
        message = RabbitMessage::fromJson(
            parseJsonDocument(std::string_view(body.constData(), size_t(body.size()))));
    });
    if (!message)
        return 0;

    message->isPing();
    message->asksForLocalConfig();
    message->dataTerminalId();
    message->dataComponentKey();
    checkRoundTrip(*message);
    if (const UpdateConfigData *update = message->update())
        tryRead([&] { readUpdate(*update); });
    if (message->carriesQueueContext())
        tryRead([&] { readQueueContext(*message); });
    return 0;
}
