#pragma once
#include <string>
#include <string_view>

// Text from outside (the reader, a list, a folder) as it may go to the
// console: control characters, which could steer the terminal, become "?",
// so no escape sequence gets through; UTF-8 stays.
std::string shown(std::string_view text);
