#pragma once
#include <string>

#include "ravelquist/commands/command_record.h"

// The record as one JSON object on one line: fields that do not apply are null.
std::string command_json(const CommandRecord &record);
