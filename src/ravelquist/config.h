#pragma once

// Sets cport_nr from the first two bytes of "config.ini" in the working
// directory; without the file it stays as it is.
void read_config();
