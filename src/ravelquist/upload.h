#pragma once
#include <string>

// Writes the save image `file_name` into the cartridge: sends `command`
// ("WRITERAM\n"), then answers each request of the reader with the next 64
// bytes, one byte at a time, until the reader sends "END" or falls silent.
// Sends nothing at all unless the file could be read, since the reader
// erases the save as soon as it hears the command.
void read_from_file(const std::string &file_name, const char *command);
