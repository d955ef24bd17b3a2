#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "simulator/bytes.h"
#include "simulator/usb_delivery.h"

namespace sim {

// How the reader answers, faults included.
struct Behaviour {
  bool paced = false;
  bool silent = false;
  std::chrono::milliseconds header_delay{0};
  bool header_split = false;
  bool pad_title = false;  // the title NUL-padded to the header's 16 bytes
  std::optional<Bytes> header_reply;  // sent for HEADER in place of the header
  std::optional<int> announced_type;  // codes in the reply instead of the ROM's
  std::optional<int> announced_rom_code;
  std::optional<int> announced_ram_code;
  std::optional<std::size_t> stall_after;  // stream bytes before the stall
  std::chrono::milliseconds stall{0};
  std::optional<std::size_t> gap_every;  // a dump goes out in pieces of this many bytes
  std::chrono::milliseconds gap{0};      // the quiet between those pieces
  std::optional<std::size_t> truncate;
  std::optional<std::size_t> corrupt;  // ROM offset sent inverted
  // With `corrupt`: only this dump, ROM or save RAM, counted from 1, carries it.
  std::optional<std::size_t> corrupt_read;
  std::optional<std::size_t> corrupt_stored;  // offset of an uploaded save kept inverted
  std::string request = "R";
  bool end_first = false;
  bool end_split = false;
  std::optional<UsbDelivery> usb;
  std::chrono::milliseconds request_delay{0};
  std::optional<std::size_t> hang_up_after_bytes;   // of a dump stream
  std::optional<std::size_t> hang_up_after_blocks;  // answered in an upload
  bool hang_up_after_header = false;
  bool flaky_header = false;  // every second header reply has its title's bits flipped
  bool flood = false;
};

}  // namespace sim
