#include "sim_clock.h"

namespace SimClock {

namespace {

std::chrono::seconds &offset()
{
    static std::chrono::seconds shift { 0 };
    return shift;
}

} // namespace

void setOffset(std::chrono::seconds shift)
{
    offset() = shift;
}

QDateTime now()
{
    return QDateTime::currentDateTimeUtc().addSecs(offset().count());
}

} // namespace SimClock
