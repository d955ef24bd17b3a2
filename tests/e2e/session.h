#pragma once
// The program under test, seen as its user sees it: a console to read and
// type into.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

class Session {
 public:
  // `text_mode_output`: "\r\n" arrives for each "\n" and is read back as "\n".
  Session(std::unique_ptr<Child> child, bool text_mode_output)
      : child_(std::move(child)), text_mode_(text_mode_output) {}

  // Waits for `text` in what the program printed after the last text
  // expected; `before` receives what came ahead of it.
  testing::AssertionResult expect(const std::string &text, std::string *before = nullptr);
  testing::AssertionResult send_line(const std::string &line);
  void close_input() { child_->close_input(); }
  // As `| head` does once it has its lines.
  void close_output() { child_->close_output(); }
  // Waits for the program to end with `status`.
  testing::AssertionResult exits_with(int status);

  // For runs that may end at any point: waits up to `patience` for the
  // first of `texts` to come after the last text expected, and gives its
  // index; nothing when the output ended or the time ran out first.
  std::optional<size_t> expect_any(const std::vector<std::string> &texts,
                                   std::chrono::milliseconds patience);
  // Waits up to `patience` for the program to end, reading what it prints
  // meanwhile; its status as Child::wait_exit gives it.
  std::optional<int> ends_within(std::chrono::milliseconds patience);

  pid_t pid() const { return child_->pid(); }
  // Sends `number` to the program itself, also where a launcher started it.
  void signal(int number) { child_->signal_program(number); }

  // All the program printed so far.
  const std::string &transcript() const { return transcript_; }

 private:
  bool take_output(std::chrono::milliseconds wait);  // false once the output has ended

  std::unique_ptr<Child> child_;
  bool text_mode_;
  std::string transcript_;
  bool held_return_ = false;  // a "\r" that may begin a "\r\n"
  size_t cursor_ = 0;
};
