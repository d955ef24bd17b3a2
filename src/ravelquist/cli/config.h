#pragma once

// Sets cport_nr from the first two bytes of "config.ini" in the working
// directory, after a UTF-8 byte order mark; without the file it stays as it
// is. Says so in one line when those bytes are not a number, when the file
// was saved as config.ini.txt, or when config.ini is no file that can be
// read (a folder, a FIFO, a device), which then is not waited on.
void read_config();
