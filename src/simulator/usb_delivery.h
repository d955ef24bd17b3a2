#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "simulator/bytes.h"
#include "simulator/outbox.h"

namespace sim {

// How a USB serial adapter hands the reader's bytes to the computer: in
// packets of at most `packet_size` bytes, a packet leaving once it is full or
// `latency` after its first byte came off the line.
struct UsbDelivery {
  std::size_t packet_size = 0;
  std::chrono::milliseconds latency{0};
};

// The adapters people have: "ftdi", "ch340" or "cdc"; empty for another name.
std::optional<UsbDelivery> usb_preset(const std::string &name);

class UsbAdapter {
 public:
  explicit UsbAdapter(UsbDelivery delivery) : delivery_(delivery) {}

  // Bytes that came off the line at `now`.
  void take(const std::uint8_t *data, std::size_t size, Clock::time_point now);
  bool empty() const { return buffer_.empty(); }

  // The packet that may go to the computer at `now`, or what is left of it.
  Span due(Clock::time_point now) const;
  void sent(std::size_t count, Clock::time_point now);

  // When the waiting bytes leave, if none may leave now and some are waiting.
  std::optional<Clock::time_point> next_due(Clock::time_point now) const;

 private:
  struct Arrival {
    Clock::time_point when;
    std::size_t size;
  };

  UsbDelivery delivery_;
  Bytes buffer_;
  std::deque<Arrival> arrivals_;  // of the bytes in buffer_, oldest first
  std::size_t packet_left_ = 0;   // of a packet the pty took only in part
};

}  // namespace sim
