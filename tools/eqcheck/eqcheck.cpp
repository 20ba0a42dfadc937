// eqcheck: checks a queue or configuration document before it is sent to a
// board, by decoding it exactly as the board does.
//
//   eqcheck app [--derived] FILE      the board's own configuration
//   eqcheck plugin [--derived] FILE   the point-of-sale plug-in's configuration
//   eqcheck context FILE              a queue context
//
// FILE "-" reads standard input. On success the decoded document is printed
// back as JSON (or, with --derived, the values the board derives from it)
// and the exit code is 0. A document that does not decode prints
// "error: " and the reason, exit code 1. Unreadable input exits with 2.
// The output is the same on Windows, line ends included.

#include "models/document_error.h"
#include "models/electronic_queue_dynamic_context.h"
#include "services/eq_static_config_parser.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr int exitDecodeError = 1;
constexpr int exitUsageOrInput = 2;

const char usage[] = "usage: eqcheck app|plugin [--derived] FILE\n"
                     "       eqcheck context FILE\n"
                     "FILE - reads standard input\n";

struct Options
{
    std::string kind;
    bool derived = false;
    std::string file;
};

std::optional<Options> parseArguments(int argc, char *argv[])
{
    Options options;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--derived")
            options.derived = true;
        else
            rest.push_back(argument);
    }
    if (rest.size() != 2)
        return std::nullopt;
    options.kind = rest[0];
    options.file = rest[1];
    const bool known
        = options.kind == "app" || options.kind == "plugin" || options.kind == "context";
    if (!known || (options.derived && options.kind == "context"))
        return std::nullopt;
    return options;
}

std::optional<std::string> readInput(const std::string &file)
{
    if (file == "-")
        return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::ostringstream contents;
    contents << stream.rdbuf();
    if (stream.bad())
        return std::nullopt;
    return contents.str();
}

Json appDerived(const EqAppStaticConfig &config)
{
    Json json = Json::object();
    json["resolvedScreens"] = toJsonArray(config.resolvedScreens());
    json["allBannerUrls"] = toJsonArray(config.collectAllBannerUrls());
    json["rotationSec"] = config.rotationDuration().count();
    json["columnPageSec"] = config.columnPageDuration().count();
    return json;
}

Json pluginDerived(const EqPluginStaticConfig &config)
{
    Json json = Json::object();
    json["staticMediaUrls"] = toJsonArray(collectStaticMediaUrls({ config }));
    return json;
}

Json check(const Options &options, const Json &document)
{
    if (options.kind == "app") {
        const auto config = EqStaticConfigParser::parseApp(document);
        return options.derived ? appDerived(config) : config.toJson();
    }
    if (options.kind == "plugin") {
        const auto config = EqStaticConfigParser::parsePlugin(document);
        return options.derived ? pluginDerived(config) : config.toJson();
    }
    return ElectronicQueueDynamicContext::fromJson(document).toJson();
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef _WIN32
    // The same bytes as on Linux, whatever reads them: no "\r" added to
    // the line ends of the printed document.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const auto options = parseArguments(argc, argv);
    if (!options) {
        std::fputs(usage, stderr);
        return exitUsageOrInput;
    }

    const auto text = readInput(options->file);
    if (!text) {
        std::fprintf(stderr, "eqcheck: cannot read %s\n", options->file.c_str());
        return exitUsageOrInput;
    }

    Json document;
    try {
        document = parseJsonDocument(*text);
    } catch (const DocumentError &error) {
        std::fprintf(stderr, "eqcheck: %s: %s\n", options->file.c_str(), error.what());
        return exitUsageOrInput;
    }
    if (!document.is_object()) {
        std::fprintf(
            stderr, "eqcheck: %s: the document is not a JSON object\n", options->file.c_str());
        return exitUsageOrInput;
    }

    try {
        const std::string output
            = check(*options, document).dump(2, ' ', false, Json::error_handler_t::replace);
        std::fwrite(output.data(), 1, output.size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    } catch (const DocumentError &error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return exitDecodeError;
    }
}
