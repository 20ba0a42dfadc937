#pragma once

#include <QString>

// Random texts for identifiers the sim hands out.

// URL-safe random text made from byteCount random bytes.
QString randomText(int byteCount);
// A random UUID in its usual 36-character form.
QString randomUuid();
// 32 lower-case hex digits, the form of event ids.
QString randomHexId();
