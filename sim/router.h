#pragma once

#include "sim_request.h"
#include "sim_response.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Maps method and path to a handler. Patterns are paths whose segments may be
// placeholders ("/api/v1/tasks/{taskId}"); a placeholder matches one non-empty
// segment and its text is passed to the handler, in order. A last placeholder
// ending in "..." ("/media/{path...}") takes one or more segments, passed
// joined by '/'. A trailing slash is not significant.
class Router
{
public:
    enum class Access {
        Open, // anyone
        Bearer, // needs a bearer token the token service issued
    };

    using Handler = std::function<SimResponse(const SimRequest &, const QStringList &)>;

    struct Route
    {
        QByteArray method;
        QStringList segments;
        Access access;
        Handler handler;
    };

    struct Match
    {
        enum class Result { Found, WrongMethod, NotFound };
        Result result = Result::NotFound;
        const Route *route = nullptr;
        QStringList arguments;
    };

    void add(const QByteArray &method, const QString &pattern, Access access, Handler handler);
    Match match(const QByteArray &method, const QString &path) const;

private:
    static QStringList split(const QString &path);
    static bool matches(
        const QStringList &pattern, const QStringList &path, QStringList &arguments);

    QList<Route> m_routes;
};
