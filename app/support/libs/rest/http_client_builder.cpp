/*
 * Assembles a client whose chain starts with the request configuration, followed by the optional
 * compact log, and then lets the caller adjust it.
 */
#include "http_client_builder.h"

#include "compact_log_interceptor.h"

std::shared_ptr<HttpClient> HttpClientBuilder::instanceClient(const QUrl &baseUrl,
    std::function<void(HttpClient &)> configureClient,
    RequestConfigureInterceptor::Configure configureRequest, LogType logType)
{
    auto client = std::make_shared<HttpClient>(baseUrl);
    client->setTimeout(std::chrono::seconds(30));
    // Added even for an empty function, where it does nothing. Standing before the log, it lets
    // the log see the headers it sets.
    client->addInterceptor(
        std::make_shared<RequestConfigureInterceptor>(std::move(configureRequest)));
    if (logType == LogType::Compact)
        client->addInterceptor(std::make_shared<CompactLogInterceptor>());
    // Runs last, so it can override the time-out or insert a link at position 0, ahead of the
    // configuration.
    if (configureClient)
        configureClient(*client);
    return client;
}
