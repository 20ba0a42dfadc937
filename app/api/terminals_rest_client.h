/*
 * Declares the asynchronous calls of the terminals service. Ids are passed as plain text and
 * encoded inside, so callers must not encode them beforehand.
 */
#pragma once

#include "models/terminal_records.h"
#include "support/libs/rest/http_client.h"
#include "support/libs/rest/response_details.h"

#include <memory>

struct AppConfig;

// The terminals service: connect, tasks, terminal read, configuration
// upload and bulk tasks.
class TerminalsRestClient
{
public:
    explicit TerminalsRestClient(const AppConfig &config);

    QCoro::Task<ConnectResponse> sendConnect(
        const QString &terminalId, const QString &componentKey, const ConnectData &data);
    QCoro::Task<TaskResponse> sendTask(
        const QString &terminalId, const QString &componentKey, const TaskData &task);
    QCoro::Task<TaskResponse> getTask(const QString &taskId);
    // NoData stands for success without content; failures are thrown.
    QCoro::Task<NoData> updateTaskStatus(const QString &taskId, const TaskStatusUpdate &update);
    QCoro::Task<TerminalDto> getTerminal(const QString &terminalId);
    // Returns the list decoded from the answer, not the one passed in, so callers should continue
    // with the result.
    QCoro::Task<QList<TerminalComponentConfig>> putTerminalConfigs(
        const QString &terminalId, const QList<TerminalComponentConfig> &configs);
    QCoro::Task<QStringList> sendBulkTasks(
        const QString &componentKey, const BulkTasksRequest &request);

    // The reference stays usable only while something still owns the client; this object holds one
    // share.
    HttpClient &client() { return *m_client; }

private:
    std::shared_ptr<HttpClient> m_client;
};
