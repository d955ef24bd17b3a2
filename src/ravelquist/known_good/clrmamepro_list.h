#pragma once
#include <string_view>

#include "ravelquist/known_good/known_good_list.h"

// Reads a list in clrmamepro's text format: `clrmamepro ( name "..." )`
// sections, each naming the set of the games that follow it, and
// `game ( name "..." rom ( name "..." size N crc X sha1 X flags F ) )`.
ParsedList parse_clrmamepro_list(std::string_view text);
