#pragma once

#include "host/host.h"

// Whether the program waits for Enter before it ends: only in a console
// window of its own, which would close before its last lines can be read.
bool pauses_before_exit(const ConsoleFacts &console, bool no_pause_option);

// Asks for Enter and waits for it (or for the end of input).
void wait_for_enter();
