#pragma once
#include <string>

#include "ravelquist/known_good/known_good_list.h"

// Reads a Logiqx XML list: <datafile>, its <header><name>, and
// <game name="..."><rom size=".." crc=".." sha1=".." status=".."/></game>.
// Takes the text over, since the parser works on it in place.
ParsedList parse_logiqx_list(std::string text);
