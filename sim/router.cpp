/*
 * Finds the handler for a method and path by trying the routes in the order they were added.
 * Patterns and request paths go through the same split(), so matches() can compare them segment by
 * segment while gathering the placeholder texts.
 */
#include "router.h"

void Router::add(const QByteArray &method, const QString &pattern, Access access, Handler handler)
{
    m_routes.append(Route { method, split(pattern), access, std::move(handler) });
}

Router::Match Router::match(const QByteArray &method, const QString &path) const
{
    const QStringList segments = split(path);
    Match result;
    for (const Route &route : m_routes) {
        QStringList arguments;
        if (!matches(route.segments, segments, arguments))
            continue;
        // The search goes on, since a later route may have the same path with the right method;
        // WrongMethod stands only if none does.
        if (route.method != method) {
            result.result = Match::Result::WrongMethod;
            continue;
        }
        result.result = Match::Result::Found;
        // Points into m_routes, so a later add() can invalidate the match.
        result.route = &route;
        result.arguments = arguments;
        return result;
    }
    return result;
}

QStringList Router::split(const QString &path)
{
    QStringList segments = path.split(u'/');
    // "/a/b/" and "/a/b" are the same path; the leading slash gives an empty
    // first segment.
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    if (!segments.isEmpty() && segments.last().isEmpty())
        segments.removeLast();
    return segments;
}

bool Router::matches(const QStringList &pattern, const QStringList &path, QStringList &arguments)
{
    const bool rest = !pattern.isEmpty() && pattern.last().endsWith(u"...}");
    if (rest ? path.size() < pattern.size() : pattern.size() != path.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &expected = pattern.at(i);
        if (rest && i == pattern.size() - 1) {
            // For "/media/{path...}", the path "/media/a/b" gives the single argument "a/b";
            // "/media/a//b" is refused because its empty segment equals QString().
            const QStringList tail = path.mid(i);
            if (tail.contains(QString()))
                return false;
            arguments.append(tail.join(u'/'));
        } else if (expected.startsWith(u'{') && expected.endsWith(u'}')) {
            if (path.at(i).isEmpty())
                return false;
            arguments.append(path.at(i));
        } else if (expected != path.at(i)) {
            return false;
        }
    }
    return true;
}
