#pragma once

#include <QDateTime>

#include <chrono>

// The stand-ins' clock: the system's, shifted by --clock-offset, so a test
// can play backends whose clock differs from the board's. Every time the
// sim hands out (task creation times, the Date header of every answer)
// comes from here.
namespace SimClock {

void setOffset(std::chrono::seconds offset);
QDateTime now();

} // namespace SimClock
