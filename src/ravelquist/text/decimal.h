#pragma once
#include <string_view>

// Reads a decimal number as atoi does (leading white space, an optional
// sign, digits up to the first non-digit; no digits give 0), except that a
// value beyond the range of int is clamped instead of undefined.
int read_decimal(std::string_view text);
