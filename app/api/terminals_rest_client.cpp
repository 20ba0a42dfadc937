/*
 * Turns each call into one request through m_client and reads the answer's body as a record or a
 * list; updateTaskStatus() alone ignores it. Both clients share the base URL, the bearer header
 * and the filtering log, but only m_client renews tokens. The methods take references and use them
 * before their co_await, while the request is built; past it only the response is used, since the
 * caller's arguments may be gone by then.
 */
#include "terminals_rest_client.h"

#include "configs/app_config.h"
#include "error_tracking_http_interceptor.h"
#include "refresh_token_interceptor.h"
#include "server_date_interceptor.h"
#include "support/libs/rest/compact_log_interceptor.h"
#include "support/libs/rest/http_client_builder.h"
#include "typed_answer.h"

#include <QUrlQuery>

namespace {

// Makes any text safe to stand between two slashes: "T 1/2" becomes "T%201%2F2", so an id cannot
// add a path level or start a query.
QString segment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString componentPath(const QString &terminalId, const QString &componentKey, const QString &tail)
{
    // All three values go into one arg() call, which fills the places in a single pass. With
    // chained calls the "%2" of an encoded slash in the terminal id ("%2F") would be taken for the
    // second place. The tail is not encoded and has to be a plain path word.
    return QStringLiteral("/api/v1/terminals/%1/components/%2/%3")
        .arg(segment(terminalId), segment(componentKey), tail);
}

void addFilteringLog(HttpClient &client)
{
    client.addInterceptor(std::make_shared<FilteringCompactLogInterceptor>());
}

} // namespace

TerminalsRestClient::TerminalsRestClient(const AppConfig &config)
{
    const QUrl baseUrl(config.terminalsBaseUrl);
    using LogType = HttpClientBuilder::LogType;
    // Repeated requests run through this client's chain and not through m_client's, so it needs
    // its own log, error tracking, date reading and deadline.
    auto retryClient = HttpClientBuilder::instanceClient(
        baseUrl, addFilteringLog, &RefreshTokenInterceptor::addBearerHeader, LogType::None);
    ErrorTrackingHttpInterceptor::attach(*retryClient);
    ServerDateInterceptor::attach(*retryClient);
    m_client = HttpClientBuilder::instanceClient(
        baseUrl,
        [&retryClient](HttpClient &client) {
            addFilteringLog(client);
            // Only m_client gets this interceptor; on the retry client a second 401 would set off
            // a renewal from within a renewal.
            client.addInterceptor(std::make_shared<RefreshTokenInterceptor>(retryClient));
        },
        &RefreshTokenInterceptor::addBearerHeader, LogType::None);
    ErrorTrackingHttpInterceptor::attach(*m_client);
    ServerDateInterceptor::attach(*m_client);
    retryClient->setDeadline(config.requestDeadline);
    m_client->setDeadline(config.requestDeadline);
}

QCoro::Task<ConnectResponse> TerminalsRestClient::sendConnect(
    const QString &terminalId, const QString &componentKey, const ConnectData &data)
{
    const auto response = co_await m_client->fetch(m_client->request(
        "PUT", componentPath(terminalId, componentKey, QStringLiteral("connect")), data.toJson()));
    co_return decodeAnswer<ConnectResponse>(response);
}

QCoro::Task<TaskResponse> TerminalsRestClient::sendTask(
    const QString &terminalId, const QString &componentKey, const TaskData &task)
{
    const auto response = co_await m_client->fetch(m_client->request(
        "POST", componentPath(terminalId, componentKey, QStringLiteral("tasks")), task.toJson()));
    co_return decodeAnswer<TaskResponse>(response);
}

QCoro::Task<TaskResponse> TerminalsRestClient::getTask(const QString &taskId)
{
    const auto response = co_await m_client->fetch(
        m_client->request("GET", QStringLiteral("/api/v1/tasks/") + segment(taskId)));
    co_return decodeAnswer<TaskResponse>(response);
}

QCoro::Task<NoData> TerminalsRestClient::updateTaskStatus(
    const QString &taskId, const TaskStatusUpdate &update)
{
    // The body is not looked at, so an answer of any shape, or an empty one, counts as done.
    co_await m_client->fetch(m_client->request(
        "PUT", QStringLiteral("/api/v1/tasks/") + segment(taskId), update.toJson()));
    co_return NoData {};
}

QCoro::Task<TerminalDto> TerminalsRestClient::getTerminal(const QString &terminalId)
{
    const auto response = co_await m_client->fetch(
        m_client->request("GET", QStringLiteral("/api/v1/terminals/") + segment(terminalId)));
    co_return decodeAnswer<TerminalDto>(response);
}

QCoro::Task<QList<TerminalComponentConfig>> TerminalsRestClient::putTerminalConfigs(
    const QString &terminalId, const QList<TerminalComponentConfig> &configs)
{
    const auto response = co_await m_client->fetch(m_client->request("PUT",
        QStringLiteral("/api/v1/terminals/%1/configs").arg(segment(terminalId)),
        toJsonArray(configs)));
    // The answer is a list and has no T::fromJson for decodeAnswer() to call, so the same
    // translation is made here: callers get a Decoding HttpError and never see a DocumentError.
    try {
        co_return decodeComponentConfigs(response.body);
    } catch (const DocumentError &error) {
        throw HttpError(HttpError::Kind::Decoding, response.request,
            QStringLiteral("unexpected answer: %1").arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<QStringList> TerminalsRestClient::sendBulkTasks(
    const QString &componentKey, const BulkTasksRequest &request)
{
    // The component key and the offline flag travel in the query, the rest of the request in the
    // JSON body.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("component_key"), componentKey);
    query.addQueryItem(QStringLiteral("include_offline_component"), QStringLiteral("false"));
    const auto response = co_await m_client->fetch(
        m_client->request("POST", QStringLiteral("/api/v1/bulk/tasks"), request.toJson(), query));
    try {
        co_return parseTerminalIds(response.body);
    } catch (const DocumentError &error) {
        throw HttpError(
            HttpError::Kind::Decoding, response.request, QString::fromUtf8(error.what()));
    }
}
