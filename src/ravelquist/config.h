#pragma once

// Sets cport_nr from the first two bytes of "config.ini" in the working
// directory; without the file it stays as it is. Says so in one line when
// those bytes are not a number, or when the file was saved as config.ini.txt.
void read_config();
