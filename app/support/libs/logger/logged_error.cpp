/*
 * Rethrows the exception being handled to read its text; outside a handler, `throw;` terminates.
 */
#include "logged_error.h"

LoggedError LoggedError::fromCurrentException()
{
    try {
        throw;
    } catch (const std::exception &error) {
        return LoggedError(error);
    } catch (...) {
        return LoggedError(QStringLiteral("unknown exception"));
    }
}
