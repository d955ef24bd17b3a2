#pragma once
// The device each COM n opens on Linux and macOS when $RAVELQUIST_COM<n> is
// not set: USB serial adapters first, then USB CDC-ACM boards. The port
// listing names the same COM n beside these devices.
#include "rs232.h"

extern const char *const comports[RS232_PORT_COUNT];

// $RAVELQUIST_COM<com> when it is set and not empty, else nullptr; `name`
// receives the variable's name.
const char *rs232_com_variable(int com, char (&name)[32]);
