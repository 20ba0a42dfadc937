#pragma once

#include "support/libs/logger/logger.h"

// Registers the support layer's services; `extraOutputs` join the logger's
// outputs after the in-memory buffer.
void setupSupportDI(Logger::Outputs extraOutputs = {});
