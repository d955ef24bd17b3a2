#pragma once
// The simulated cartridge reader: reader_sim on a pty of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "process.h"

class Reader {
 public:
  // Runs reader_sim with `options`, logging to `folder`/reader.log.
  Reader(const std::filesystem::path &folder, const std::vector<std::string> &options);
  ~Reader();
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;

  // Waits for the pty's slave path, which reader_sim prints once it serves.
  testing::AssertionResult started();
  const std::string &device() const { return device_; }

  std::vector<std::string> log() const;
  bool logged(const std::string &line) const;
  // Waits for `line` to be logged.
  testing::AssertionResult wait_for_log(const std::string &line) const;

  // Waits until all the reader had queued to send before this call has gone
  // out on the line.
  testing::AssertionResult caught_up();

  // Unplugs it (SIGUSR1): with a cartridge of --next left, it comes back on
  // its link with that one.
  void unplug();

  // Ends it as its owner would (SIGTERM) and waits, or only waits when it has
  // hung up and so ends by itself; files it writes are complete afterwards.
  testing::AssertionResult stop();

 private:
  std::filesystem::path log_file_;
  std::filesystem::path error_file_;
  std::unique_ptr<Child> child_;
  std::string device_;
  int line_end_ = -1;  // the device side of the pty, for caught_up()
  int probes_ = 0;
};

// Writes a demo ROM with reader_sim --make-demo and `options` (--demo-...).
testing::AssertionResult make_demo_rom(const std::filesystem::path &out,
                                       const std::vector<std::string> &options);
