/*
 * Collects the program's output in one growing transcript and matches expected texts against it in
 * order. take_output() does the reading, and cursor_ marks the end of the last match, where
 * expect() and expect_any() start their search. The two waits for an exit keep reading meanwhile
 * and then drain the pipe, so the transcript also holds the last words.
 */
#include "session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rounding up turns 0.4 ms left into 1 ms, so a loop does not spin on zero waits just before its
// deadline; a deadline already past gives 0.
std::chrono::milliseconds until(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

bool Session::take_output(std::chrono::milliseconds wait) {
  std::string raw;
  bool open = child_->read_output(raw, wait);
  if (!text_mode_) {
    transcript_ += raw;
    return open;
  }
  for (char c : raw) {
    // A return is held until the next byte shows whether it belongs to a line end, even across
    // reads: "a\r" and then "\nb" become "a\nb", while "\r\r\n" keeps its first return.
    if (held_return_ && c != '\n') transcript_ += '\r';
    held_return_ = c == '\r';
    if (!held_return_) transcript_ += c;
  }
  if (!open && held_return_) transcript_ += '\r';
  return open;
}

testing::AssertionResult Session::expect(const std::string &text, std::string *before) {
  Clock::time_point deadline = Clock::now() + kPatience;
  for (;;) {
    // Searching from the cursor again after each read finds a text that arrived split over two
    // reads.
    size_t found = transcript_.find(text, cursor_);
    if (found != std::string::npos) {
      if (before != nullptr) *before = transcript_.substr(cursor_, found - cursor_);
      cursor_ = found + text.size();
      return testing::AssertionSuccess();
    }
    bool open = take_output(until(deadline));
    if (!open || Clock::now() >= deadline) {
      return testing::AssertionFailure()
             << (open ? "timed out" : "the program's output ended") << " waiting for\n"
             << testing::PrintToString(text) << "\nafter\n"
             << testing::PrintToString(transcript_.substr(0, cursor_)) << "\nin what followed:\n"
             << testing::PrintToString(transcript_.substr(cursor_));
    }
  }
}

std::optional<size_t> Session::expect_any(const std::vector<std::string> &texts,
                                          std::chrono::milliseconds patience) {
  Clock::time_point deadline = Clock::now() + patience;
  for (bool open = true;;) {
    std::optional<size_t> first;
    size_t first_at = std::string::npos;
    for (size_t index = 0; index < texts.size(); ++index) {
      size_t found = transcript_.find(texts[index], cursor_);
      // A text not found gives npos, the largest size_t, and so never wins. On a tie the lower
      // index stays: "ab" and "a" both found at 5 give the one listed first.
      if (found < first_at) {
        first_at = found;
        first = index;
      }
    }
    if (first) {
      cursor_ = first_at + texts[*first].size();
      return first;
    }
    // Tested after the search, so what the last read brought is still looked at before giving up.
    if (!open || Clock::now() >= deadline) return std::nullopt;
    open = take_output(until(deadline));
  }
}

std::optional<int> Session::ends_within(std::chrono::milliseconds patience) {
  Clock::time_point deadline = Clock::now() + patience;
  std::optional<int> ended;
  bool open = true;
  while (!ended && Clock::now() < deadline) {
    // Short slices let the exit be noticed while the output is quiet. Once the output has ended
    // there is nothing to read, and wait_exit may take all the time left.
    if (open) open = take_output(std::min(until(deadline), std::chrono::milliseconds(50)));
    ended = child_->wait_exit(open ? std::chrono::milliseconds(0) : until(deadline));
  }
  // Starting from npos forces at least one read; the loop then stops when a read adds nothing, as
  // the pipe may stay open after the exit if another process holds it.
  for (size_t seen = std::string::npos; ended && open && seen != transcript_.size();) {
    seen = transcript_.size();
    open = take_output(std::chrono::milliseconds(0));
  }
  return ended;
}

testing::AssertionResult Session::send_line(const std::string &line) {
  if (child_->write_input(line + "\n")) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the program no longer reads its input; it printed:\n"
                                     << testing::PrintToString(transcript_);
}

testing::AssertionResult Session::exits_with(int status) {
  Clock::time_point deadline = Clock::now() + kPatience;
  std::optional<int> ended;
  bool open = true;
  while (!ended && Clock::now() < deadline) {
    // Reading on keeps a talkative program from blocking on a full pipe.
    if (open) open = take_output(std::chrono::milliseconds(50));
    ended = child_->wait_exit(open ? std::chrono::milliseconds(0) : until(deadline));
  }
  // What it printed last may still sit in the pipe.
  for (size_t seen = std::string::npos; open && seen != transcript_.size();) {
    seen = transcript_.size();
    open = take_output(std::chrono::milliseconds(0));
  }
  // A timeout leaves `ended` empty, which matches no status. A program that catches SIGINT and
  // exits with 130 matches 130; one killed by it gives -2.
  if (ended == status) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << (ended ? "the program ended with " + std::to_string(*ended) : "the program never ended")
         << ", not " << status << "; it printed:\n" << testing::PrintToString(transcript_);
}
