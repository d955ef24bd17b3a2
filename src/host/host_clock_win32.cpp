/*
 * Counts the milliseconds since Windows started, so setting the clock cannot turn it back.
 */
#include <windows.h>

#include "host_clock.h"

long long monotonic_ms() { return static_cast<long long>(GetTickCount64()); }
