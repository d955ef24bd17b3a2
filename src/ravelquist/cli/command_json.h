#pragma once
#include <string>

#include "ravelquist/cli/command_record.h"
#include "ravelquist/known_good/verdict.h"

// The record as one JSON object on one line: fields that do not apply are null.
std::string command_json(const CommandRecord &record);

// A list verdict as the JSON objects name it: "verified", "bad_dump", ...
const char *verdict_name(KnownGoodVerdict verdict);
