#include "ravelquist/cli/settings.h"

int cport_nr = 0;
const int bdrate = 57600;
