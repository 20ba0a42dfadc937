#pragma once

#include "logger.h"

// Registers the in-memory buffer and the Logger built on it. `extraOutputs`
// follow the buffer in the output list. A Logger registered before is
// replaced; a buffer registered before is kept with its events.
void registerLogger(Logger::Outputs extraOutputs);
