#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "simulator/bytes.h"

namespace sim {

using Clock = std::chrono::steady_clock;

// One write-out of the reader.
struct Piece {
  Bytes bytes;
  // Counted from when the piece before it has gone out (or from the push).
  std::chrono::milliseconds silence_before{0};
  bool paced = false;  // at line rate instead of as fast as the pty takes
  std::string note;    // logged once the last byte has gone out
};

struct Span {
  const std::uint8_t *data = nullptr;
  std::size_t size = 0;
};

// What the reader has still to send, in order, and when each byte may go.
class Outbox {
 public:
  void push(Piece piece, Clock::time_point now);
  bool idle() const { return pieces_.empty(); }

  // The bytes that may be written at `now`.
  Span due(Clock::time_point now) const;

  // Records that `count` of the due bytes went out; gives the note of a
  // piece that this finished.
  std::optional<std::string> sent(std::size_t count, Clock::time_point now);

  // When more bytes fall due, if none are due now and some are left.
  std::optional<Clock::time_point> next_due(Clock::time_point now) const;

 private:
  void start_front(Clock::time_point after);

  std::deque<Piece> pieces_;
  std::size_t front_sent_ = 0;
  Clock::time_point front_start_{};
};

}  // namespace sim
