#pragma once

#include "simulator/options.h"

namespace sim {

// Plays the reader on a new pty until a stop signal. Throws on start-up
// failures and on a broken pty.
void serve(const ServeOptions &options);

}  // namespace sim
