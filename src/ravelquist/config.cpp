/*
 * Takes the port index from config.ini into the global cport_nr and prints a hint when the file is
 * misnamed or does not start with a number.
 */
#include "ravelquist/config.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "ravelquist/decimal.h"
#include "ravelquist/settings.h"

namespace {

// The start of the file's first line as it can be shown on a console.
std::string shown(const std::string &start) {
  // The bytes C, 0x01, M, CR give "C?M".
  std::string text;
  for (char c : start) {
    if (c == '\r' || c == '\n') break;
    text += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
  }
  return text;
}

// Leading space or one sign is accepted if a digit follows within the two bytes: " 3" passes,
// "COM3" is cut to "CO" and fails.
bool starts_with_number(std::string_view digits) {
  size_t at = 0;
  while (at < digits.size() && std::isspace(static_cast<unsigned char>(digits[at]))) ++at;
  if (at < digits.size() && (digits[at] == '+' || digits[at] == '-')) ++at;
  return at < digits.size() && std::isdigit(static_cast<unsigned char>(digits[at]));
}

void say_when_saved_as_text() {
  std::FILE *text = std::fopen("config.ini.txt", "rb");
  if (text == nullptr) return;
  std::fclose(text);
  std::printf("There is no config.ini, but a config.ini.txt: rename it to config.ini. Using "
              "COM1.\n");
}

}  // namespace

void read_config() {
  std::FILE *config = std::fopen("config.ini", "rb");
  // cport_nr is not touched on this path.
  if (config == nullptr) return say_when_saved_as_text();
  char start[24];
  // Only two bytes count, so "123" is read as "12"; the others serve the message below.
  size_t count = std::fread(start, 1, sizeof start, config);
  std::fclose(config);
  std::string_view digits(start, count < 2 ? count : 2);
  cport_nr = read_decimal(digits);
  if (!starts_with_number(digits)) {
    std::printf("config.ini holds \"%s\", which gives COM%d: it takes the port index, the COM "
                "number minus one (2 for COM3).\n",
                shown(std::string(start, count)).c_str(), cport_nr + 1);
  }
}
