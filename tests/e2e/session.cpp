#include "session.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  if (ended == status) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << (ended ? "the program ended with " + std::to_string(*ended) : "the program never ended")
         << ", not " << status << "; it printed:\n" << testing::PrintToString(transcript_);
}
