#pragma once

#include "request_exception.h"

#include <optional>
#include <variant>

// Any failure a request can end in, for handlers that take them all.
using AnyRequestError = std::variant<RequestException, HttpError, QString>;

inline QString errorText(const AnyRequestError &error)
{
    if (const auto *api = std::get_if<RequestException>(&error))
        return api->toString();
    if (const auto *network = std::get_if<HttpError>(&error))
        return network->message();
    return std::get<QString>(error);
}

// The outcome of one request: the data, or which kind of failure it was.
template<class T> struct ResponseDetails
{
    std::optional<T> data;
    // No answer: connection, time-out, an answer that could not be decoded.
    std::optional<HttpError> errorNetwork;
    // An internal failure, or "Was Skip" for a cancelled request.
    std::optional<QString> errorUnknown;
    // The server answered with an error status.
    std::optional<RequestException> errorApi;
    bool isError = false;

    static ResponseDetails success(T value)
    {
        ResponseDetails details;
        details.data = std::move(value);
        return details;
    }

    // Throws the first failure present (API, network, unknown), or an
    // ApiUnknownError naming `operation` when none is: the way services
    // turn a failed request into a failing operation of their own.
    [[noreturn]] void throwFailure(const QString &operation) const
    {
        if (errorApi)
            throw *errorApi;
        if (errorNetwork)
            throw *errorNetwork;
        if (errorUnknown)
            throw ApiUnknownError(*errorUnknown);
        throw ApiUnknownError(operation);
    }
};

// The data type of requests whose answer carries nothing of use.
struct NoData
{
    bool operator==(const NoData &) const = default;
};
