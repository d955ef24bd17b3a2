#include "ravelquist/link/header.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "ravelquist/decimal.h"
#include "ravelquist/link/header_tables.h"
#include "ravelquist/link/received_block.h"
#include "ravelquist/link/stale_input.h"
#include "rs232/rs232.h"

namespace {

constexpr int HEADER_POLLS = 10;

}  // namespace

std::vector<std::string> header_lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

JobEnd request_header(int port, std::string &header_text) {
  header_text.clear();
  delay_ms(2000);
  JobEnd stale = discard_stale_input(port);
  if (stale != JobEnd::done) return stale;
  RS232_cputs(port, "HEADER\n");

  ReceivedBlock block;
  for (int poll = 0; poll < HEADER_POLLS; ++poll) {
    if (RS232_IsGone(port)) return JobEnd::reader_gone;
    if (poll > 0) delay_ms(100);
    poll_block(port, block);
    size_t length = std::strlen(block.text());
    size_t room = HEADER_TEXT_LIMIT - header_text.size();
    header_text.append(block.text(), length < room ? length : room);
  }
  return RS232_IsGone(port) ? JobEnd::reader_gone : JobEnd::done;
}

HeaderCodes show_header(const std::string &header_text, std::string &game_title) {
  std::vector<std::string> lines = header_lines(header_text);
  HeaderCodes codes;
  int cartridge_type = 0;
  if (lines.size() > 0) {
    std::printf("Game title... %s\n", lines[0].c_str());
    game_title = lines[0].substr(0, GAME_TITLE_LIMIT);
    codes.received = true;
  }
  if (lines.size() > 1) {
    cartridge_type = read_decimal(lines[1]);
    std::printf("MBC type... %s\n", cartridge_type_name(cartridge_type));
    codes.cartridge_type = cartridge_type;
  }
  if (lines.size() > 2) {
    int rom_code = read_decimal(lines[2]);
    std::printf("ROM size... %s\n", rom_size_text(rom_code, cartridge_type));
    codes.rom_code = rom_code;
  }
  if (lines.size() > 3) {
    int ram_code = read_decimal(lines[3]);
    std::printf("RAM size... %s\n", ram_size_text(ram_code, cartridge_type));
    codes.ram_code = ram_code;
  }
  return codes;
}
