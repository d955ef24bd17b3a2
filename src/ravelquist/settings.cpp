/*
 * Defines the program-wide port and line speed settings with their starting values.
 */
#include "ravelquist/settings.h"

int cport_nr = 0;
const int bdrate = 57600;
std::string port_name = "COM1";
