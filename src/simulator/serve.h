#pragma once

#include "simulator/options.h"

namespace sim {

// Plays the reader on a new pty until a stop signal, or until it hangs up as
// its behaviour asks. Throws on start-up failures and on a broken pty.
void serve(const ServeOptions &options);

}  // namespace sim
