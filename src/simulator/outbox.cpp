/*
 * Queues pieces of output and says which bytes may go out at a given time. The caller asks due for
 * a span, writes what it can, and reports the count to sent; next_due tells it when to look again.
 * Only the front piece has a running clock, kept in front_start_ and front_sent_.
 */
#include "simulator/outbox.h"

#include <algorithm>
#include <utility>

#include "simulator/pacing.h"

namespace sim {

namespace {
// A paced stream wakes for about this many bytes at a time (~4 ms of line).
constexpr std::size_t kPacedBurst = 24;

std::chrono::microseconds since(Clock::time_point start, Clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::microseconds>(now - start);
}
}  // namespace

void Outbox::push(Piece piece, Clock::time_point now) {
  if (piece.bytes.empty()) return;
  pieces_.push_back(std::move(piece));
  // A piece behind others gets its clock from sent, once it reaches the front, so its silence
  // starts when the piece before it is finished.
  if (pieces_.size() == 1) start_front(now);
}

void Outbox::start_front(Clock::time_point after) {
  front_sent_ = 0;
  front_start_ = after + pieces_.front().silence_before;
}

Span Outbox::due(Clock::time_point now) const {
  if (pieces_.empty() || now < front_start_) return {};
  const Piece &front = pieces_.front();
  std::size_t allowed = front.bytes.size();
  if (front.paced) {
    // Counts from the start of the piece and not from the last call, so a late wake-up is made
    // good by a larger span.
    std::uint64_t carried = bytes_due(since(front_start_, now));
    allowed = static_cast<std::size_t>(std::min<std::uint64_t>(carried, allowed));
  }
  if (allowed <= front_sent_) return {};
  return {front.bytes.data() + front_sent_, allowed - front_sent_};
}

std::optional<std::string> Outbox::sent(std::size_t count, Clock::time_point now) {
  if (pieces_.empty()) return std::nullopt;
  front_sent_ = std::min(front_sent_ + count, pieces_.front().bytes.size());
  if (front_sent_ < pieces_.front().bytes.size()) return std::nullopt;
  // Taken before pop_front destroys the piece. The caller gets the note once, when the last byte
  // has gone.
  std::string note = std::move(pieces_.front().note);
  pieces_.pop_front();
  if (!pieces_.empty()) start_front(now);
  if (note.empty()) return std::nullopt;
  return note;
}

std::optional<Clock::time_point> Outbox::next_due(Clock::time_point now) const {
  // Empty means either that nothing is queued or that bytes can go now, so there is no time to
  // wait for.
  if (pieces_.empty() || due(now).size > 0) return std::nullopt;
  if (now < front_start_) return front_start_;
  const Piece &front = pieces_.front();
  // Waits for a full burst, or for the end of the piece if fewer than 24 bytes remain.
  std::size_t target = std::min(front_sent_ + kPacedBurst, front.bytes.size());
  return front_start_ + time_for(target);
}

}  // namespace sim
