#pragma once
#include <string>

#include "ravelquist/known_good/known_good_list.h"

// Reads a list file in either format: XML when it starts with "<", else
// clrmamepro's text format.
ParsedList read_list_file(const std::string &path);
