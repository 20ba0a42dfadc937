#pragma once

#include <QDateTime>

#include <chrono>

// The stand-ins' clock: the system's, shifted by --clock-offset or by
// POST /sim/clock, so a test can play backends whose clock differs from the
// board's. Every time the sim hands out (task creation times, the Date header
// of every answer) comes from here.
namespace SimClock {

// The shift from the command line, which a reset returns to.
void setStartOffset(std::chrono::seconds offset);
void setOffset(std::chrono::seconds offset);
// Whether answers carry a Date header (they do, unless a test says not).
void setAnswersDated(bool dated);
bool answersDated();
void reset();

QDateTime now();

} // namespace SimClock
