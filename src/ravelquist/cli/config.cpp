/*
 * Takes the port index from config.ini and leaves it in the shared cport_nr. A missing or
 * unreadable file ends the work early with cport_nr untouched. Otherwise a byte order mark is
 * dropped and the next two bytes are parsed, and only then is it judged whether they began a
 * number, so that the message can name the port that resulted.
 */
#include "ravelquist/cli/config.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/files.h"
#include "ravelquist/text/decimal.h"
#include "ravelquist/cli/settings.h"

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";  // Notepad's UTF-8 may start so
constexpr size_t INDEX_BYTES = 2;
constexpr size_t SHOWN_BYTES = 24;  // of a file that holds no index

// The start of the file's first line as it can be shown on a console.
std::string shown(const std::string &start) {
  std::string text;
  for (char c : start) {
    if (c == '\r' || c == '\n') break;
    // isprint is undefined for negative values, which a plain char may hold, hence the cast.
    text += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
  }
  return text;
}

// Blanks and one sign may come before the digit: " 5" and "+3" pass, while "", "-" and "x2" do
// not.
bool starts_with_number(std::string_view digits) {
  size_t at = 0;
  while (at < digits.size() && std::isspace(static_cast<unsigned char>(digits[at]))) ++at;
  if (at < digits.size() && (digits[at] == '+' || digits[at] == '-')) ++at;
  return at < digits.size() && std::isdigit(static_cast<unsigned char>(digits[at]));
}

void say_when_saved_as_text() {
  if (!stands_at("config.ini.txt")) return;
  std::printf("There is no config.ini, but a config.ini.txt: rename it to config.ini. Using "
              "COM1.\n");
}

}  // namespace

void read_config() {
  const FileRead config = read_regular_file(
      "config.ini", BYTE_ORDER_MARK.size() + SHOWN_BYTES, PastLimit::start_read);
  if (config.outcome == FileResult::missing) return say_when_saved_as_text();
  if (!config.ok()) {
    std::printf("Can not read config.ini: %s. Using COM%d.\n", config.reason.c_str(),
                cport_nr + 1);
    return;
  }
  std::string_view start = config.bytes;
  if (start.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
    start.remove_prefix(BYTE_ORDER_MARK.size());
  // Without a mark up to 27 bytes are left here, so they are cut to 24 as well.
  start = start.substr(0, SHOWN_BYTES);
  // Further digits are ignored: of "123" only "12" is parsed.
  const std::string_view digits = start.substr(0, INDEX_BYTES);
  cport_nr = read_decimal(digits);
  if (!starts_with_number(digits)) {
    std::printf("config.ini holds \"%s\", which gives COM%d: it takes the port index, the COM "
                "number minus one (2 for COM3).\n",
                shown(std::string(start)).c_str(), cport_nr + 1);
  }
}
