#pragma once
#include <string>

#include "ravelquist/known_good/known_good_list.h"

// Reads a list file in either format: XML when it starts with "<", else
// clrmamepro's text format. Only a regular file of at most 256 MiB is read;
// anything else (a folder, a FIFO, a device) is an error without a line.
ParsedList read_list_file(const std::string &path);
