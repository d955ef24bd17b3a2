#pragma once
#include <string>
#include <string_view>

// Text from outside (the reader, a list, a folder) as it may go to the
// console: control characters, which could steer the terminal, become "?",
// so no escape sequence gets through; UTF-8 stays.
std::string shown(std::string_view text);

// `text` with every byte that is not part of a well-formed UTF-8 sequence
// as "?": fit for a file that is read as UTF-8, such as a dump's report.
std::string valid_utf8(std::string_view text);
