#include "log.h"

#include "logger.h"
#include "logger_tools.h"
#include "support/app/service_registry.h"
#include "support_printer.h"

#include <QStringBuilder>

#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace {

// Index of the bracket that closes the one at `open`, or npos.
size_t matchingClose(std::string_view text, size_t open)
{
    const char opening = text[open];
    const char closing = opening == '(' ? ')' : opening == '<' ? '>' : ']';
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == opening)
            ++depth;
        else if (text[i] == closing && --depth == 0)
            return i;
    }
    return std::string_view::npos;
}

// The qualified name before the parameter list, without return type,
// calling convention and template arguments: "QCoro::Task<void> App::init"
// -> "App::init". MSVC's lambdas are named inside it ("<lambda_1>"): they
// become "<lambda>".
std::string qualifiedName(std::string_view signature, size_t *parametersAt)
{
    std::string name;
    for (size_t i = 0; i < signature.size(); ++i) {
        const char c = signature[i];
        if (c == '<') {
            const size_t close = matchingClose(signature, i);
            if (close == std::string_view::npos)
                break;
            if (signature.substr(i + 1).starts_with("lambda"))
                name += "<lambda>";
            i = close;
        } else if (c == ' ' && name.ends_with("operator")) {
            continue; // MSVC writes "operator ()"
        } else if (c == '(') {
            // "operator()" carries its own brackets before the parameter list.
            if (name.ends_with("operator") && signature.substr(i, 2) == "()") {
                name += "()";
                ++i;
                continue;
            }
            *parametersAt = i;
            return name;
        } else if (c == ' ') {
            name.clear(); // what came before was a return type or a specifier
        } else {
            name += c;
        }
    }
    *parametersAt = std::string_view::npos;
    return name;
}

// MSVC names the anonymous namespace "`anonymous namespace'" or
// "`anonymous-namespace'"; GCC, "{anonymous}".
std::string withGccAnonymousNamespace(std::string_view signature)
{
    std::string text(signature);
    for (const std::string_view msvcName : { "`anonymous namespace'", "`anonymous-namespace'" }) {
        for (size_t at = text.find(msvcName); at != std::string::npos; at = text.find(msvcName, at))
            text.replace(at, msvcName.size(), "{anonymous}");
    }
    return text;
}

// MSVC calls a lambda's body "<lambda_1>::operator ()": the lambda is the caller.
void dropLambdaCallOperators(std::string &name)
{
    static constexpr std::string_view callOperator = "<lambda>::operator()";
    for (size_t at = name.find(callOperator); at != std::string::npos;
         at = name.find(callOperator, at))
        name.erase(at + 8, callOperator.size() - 8);
}

QString parseCallerName(std::string_view gccOrMsvcSignature)
{
    const std::string normalised = withGccAnonymousNamespace(gccOrMsvcSignature);
    const std::string_view signature = normalised;
    size_t parametersAt = std::string_view::npos;
    std::string name = qualifiedName(signature, &parametersAt);

    // Lambdas follow the enclosing function's parameters: "f()::<lambda()>"
    // (GCC), "f::<lambda_1>::operator ()(void) const::<lambda_2>" (MSVC).
    if (parametersAt != std::string_view::npos) {
        std::string_view rest = signature.substr(parametersAt);
        for (size_t at = rest.find("::<lambda"); at != std::string_view::npos;
             at = rest.find("::<lambda", at + 1))
            name += "::<lambda>";
    }
    dropLambdaCallOperators(name);

    // "{anonymous}::f" -> "f", then "App::init::<lambda>" -> "App.init.<lambda>".
    QString result;
    result.reserve(qsizetype(name.size()));
    std::string_view rest = name;
    while (!rest.empty()) {
        if (rest.starts_with("{anonymous}::")) {
            rest.remove_prefix(13);
        } else if (rest.starts_with("::")) {
            result += u'.';
            rest.remove_prefix(2);
        } else {
            result += QLatin1Char(rest.front());
            rest.remove_prefix(1);
        }
    }
    return result;
}

// Signatures are static texts, so their parsed form is kept per address.
const QString &cachedCallerName(const char *signature)
{
    thread_local std::unordered_map<const char *, QString> cache;
    auto it = cache.find(signature);
    if (it == cache.end())
        it = cache.emplace(signature, parseCallerName(signature)).first;
    return it->second;
}

void logAt(LogLevel level, const QString &message, std::optional<LoggedError> error,
    const LogLocation &location)
{
    QString text = wrapLogMessage(message, location);
    if (ServiceRegistry::instance().isRegistered<Logger>()) {
        inject<Logger>()->log(level, text, std::move(error));
        return;
    }
    // Before the logger is registered (or in a tool without one) the line
    // still reaches whoever watches standard error.
    SupportPrinter printer;
    const QString line = printer.formatLine(LogEvent { level, text, std::move(error) });
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

} // namespace

QString callerName(const char *functionSignature)
{
    return parseCallerName(functionSignature ? functionSignature : "");
}

QString wrapLogMessage(const QString &message, const LogLocation &location)
{
    return u'[' % cachedCallerName(location.function_name()) % u"] "
        % LoggerTools::modifyLogMessage(message);
}

void logI(const QString &message, LogLocation location)
{
    logAt(LogLevel::Info, message, std::nullopt, location);
}

void logW(const QString &message, std::optional<LoggedError> error, LogLocation location)
{
    logAt(LogLevel::Warning, message, std::move(error), location);
}

void logE(const QString &message, std::optional<LoggedError> error, LogLocation location)
{
    logAt(LogLevel::Error, message, std::move(error), location);
}
