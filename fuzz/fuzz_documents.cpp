// Fuzz target for the documents a board receives from outside: the queue
// context decoder and the static-config normaliser with both decoders.
// Besides "no crash, no hang, no sanitizer report" it checks that whatever
// decodes survives a round trip through its own encoding unchanged.

#include "models/document_error.h"
#include "models/electronic_queue_dynamic_context.h"
#include "services/eq_static_config_parser.h"

#include <QDateTime>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

template<class Record> void checkRoundTrip(const Record &record, const char *what)
{
    const Json encoded = record.toJson();
    if (!(Record::fromJson(encoded) == record)) {
        std::fprintf(stderr, "%s changed in a round trip:\n%s\n", what, encoded.dump().c_str());
        std::abort();
    }
}

template<class Parse> void tryDecode(Parse parse)
{
    try {
        parse();
    } catch (const DocumentError &) {
        // A clear refusal is the expected outcome for most inputs.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Json document;
    try {
        document = parseJsonDocument(std::string_view(reinterpret_cast<const char *>(data), size));
    } catch (const DocumentError &) {
        return 0;
    }
    if (!document.is_object())
        return 0;

    tryDecode(
        [&] { checkRoundTrip(ElectronicQueueDynamicContext::fromJson(document), "context"); });
    tryDecode([&] {
        const auto config = EqStaticConfigParser::parseApp(document);
        checkRoundTrip(config, "app config");
        const QDateTime now = QDateTime::currentDateTime();
        for (const EqScreenConfig &screen : config.resolvedScreens()) {
            for (const EqBannerItem &banner : config.bannerItemsForScreen(screen))
                banner.isActiveAt(now);
        }
        config.collectAllBannerUrls();
        EqStaticConfigParser::hasConfiguredAppContent(config);
    });
    tryDecode([&] {
        const auto config = EqStaticConfigParser::parsePlugin(document);
        checkRoundTrip(config, "plugin config");
        collectStaticMediaUrls({ config });
        EqStaticConfigParser::hasConfiguredPluginContent(config);
    });
    return 0;
}
