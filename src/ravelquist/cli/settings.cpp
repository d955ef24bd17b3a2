/*
 * Defines the port index, which can change at run time, and the line speed, taken from the
 * protocol.
 */
#include "ravelquist/cli/settings.h"

#include "ravelquist/link/protocol.h"

int cport_nr = 0;
const int bdrate = protocol::LINE_BAUD;
