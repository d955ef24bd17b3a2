/*
 * Reads a leading whole number: white space, one optional sign, then digits up to the first other
 * character. Without digits it gives 0.
 */
#include "ravelquist/text/decimal.h"

#include <climits>

namespace {
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int read_decimal(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long long magnitude = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    // Held at 2147483648, so long input can not overflow and -2147483648 still comes out exactly.
    if (magnitude > static_cast<long long>(INT_MAX) + 1) magnitude = static_cast<long long>(INT_MAX) + 1;
  }
  long long value = negative ? -magnitude : magnitude;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}
