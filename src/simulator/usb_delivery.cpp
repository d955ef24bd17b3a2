/*
 * Models a serial adapter that groups line bytes into packets. take() queues bytes with their
 * arrival time, due() decides whether a packet may leave, and sent() removes what was written.
 * buffer_ and arrivals_ stay in step: the arrival sizes add up to the buffer's length.
 */
#include "simulator/usb_delivery.h"

#include <algorithm>

namespace sim {

std::optional<UsbDelivery> usb_preset(const std::string &name) {
  using std::chrono::milliseconds;
  // FTDI: 64-byte packets less two status bytes, 16 ms latency timer by default.
  if (name == "ftdi") return UsbDelivery{62, milliseconds(16)};
  if (name == "ch340") return UsbDelivery{32, milliseconds(1)};
  if (name == "cdc") return UsbDelivery{64, milliseconds(1)};
  return std::nullopt;
}

void UsbAdapter::take(const std::uint8_t *data, std::size_t size, Clock::time_point now) {
  if (size == 0) return;
  buffer_.insert(buffer_.end(), data, data + size);
  arrivals_.push_back({now, size});
}

Span UsbAdapter::due(Clock::time_point now) const {
  // The rest of a started packet keeps its size, even if more bytes have arrived since.
  if (packet_left_ > 0) return {buffer_.data(), packet_left_};
  if (buffer_.empty()) return {};
  bool full = buffer_.size() >= delivery_.packet_size;
  // With packets of 62 and 16 ms, 100 bytes taken at once give 62 now and 38 at 16 ms after
  // arrival.
  if (!full && now < arrivals_.front().when + delivery_.latency) return {};
  return {buffer_.data(), std::min(buffer_.size(), delivery_.packet_size)};
}

void UsbAdapter::sent(std::size_t count, Clock::time_point now) {
  // Measured before the erase, since due() looks at the buffer.
  std::size_t packet = packet_left_ > 0 ? packet_left_ : due(now).size;
  count = std::min(count, packet);
  packet_left_ = packet - count;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
  while (count > 0) {
    Arrival &oldest = arrivals_.front();
    std::size_t used = std::min(count, oldest.size);
    oldest.size -= used;
    count -= used;
    if (oldest.size == 0) arrivals_.pop_front();
  }
}

std::optional<Clock::time_point> UsbAdapter::next_due(Clock::time_point now) const {
  if (buffer_.empty() || due(now).size > 0) return std::nullopt;
  return arrivals_.front().when + delivery_.latency;
}

}  // namespace sim
