/*
 * Splits a hardware id at each backslash and ampersand and keeps the first well-formed vendor and
 * product fields, in whichever order they come. "USB\VID_1A86&PID_7523&REV_0254" gives 0x1A86 and
 * 0x7523, that is 6790 and 29987.
 */
#include "rs232_hardware_id.h"

#include <cctype>
#include <cstdlib>

namespace {

// The four hex digits after `prefix` ("VID_") when `field` is exactly that,
// in any case.
std::optional<unsigned> id_field(const std::string &field, const char *prefix) {
  const std::string start(prefix);
  // The exact length keeps both loops inside the field and turns away "VID_1A861".
  if (field.size() != start.size() + 4) return std::nullopt;
  for (size_t at = 0; at < start.size(); ++at) {
    if (std::toupper(static_cast<unsigned char>(field[at])) != start[at]) return std::nullopt;
  }
  for (size_t at = start.size(); at < field.size(); ++at) {
    if (!std::isxdigit(static_cast<unsigned char>(field[at]))) return std::nullopt;
  }
  return static_cast<unsigned>(std::strtoul(field.c_str() + start.size(), nullptr, 16));
}

}  // namespace

std::optional<RS232_UsbIds> rs232_usb_ids_of_hardware_id(const std::string &hardware_id) {
  std::optional<unsigned> vendor, product;
  size_t start = 0;
  // The last field ends at size(), which moves start past it and stops the loop.
  while (start <= hardware_id.size()) {
    size_t end = hardware_id.find_first_of("\\&", start);
    if (end == std::string::npos) end = hardware_id.size();
    const std::string field = hardware_id.substr(start, end - start);
    if (!vendor) vendor = id_field(field, "VID_");
    if (!product) product = id_field(field, "PID_");
    start = end + 1;
  }
  if (!vendor || !product) return std::nullopt;
  return RS232_UsbIds{*vendor, *product};
}
