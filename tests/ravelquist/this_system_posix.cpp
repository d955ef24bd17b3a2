/*
 * Gives the tests what a POSIX system can make: links, FIFOs, a file size limit, a terminal, and
 * its words for refusals. FileSizeLimit and Terminal hold their resource for as long as they live
 * and give it back when destroyed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "this_system.h"

const bool kMakesLinks = true;
const bool kMakesFifos = true;
const bool kLimitsFileSizes = true;
const bool kKeepsPermissionBits = true;
const bool kMakesTerminals = true;
const char *const kNullDevice = "/dev/null";
const std::vector<std::string> kDeviceNames = {kNullDevice};
const char *const kDeviceAsFolderReason = "Not a directory";
const char *const kFolderUnderAFileReason = "Not a directory";
const char *const kFolderAtTheNameReason = "Is a directory";
const char *const kNothingToRenameReason = "No such file or directory";

void make_link(const std::string &target, const std::string &name) {
  ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0) << name << ": " << std::strerror(errno);
}

void make_fifo(const std::string &name) {
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0) << name << ": " << std::strerror(errno);
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  limit_before_ = limit.rlim_cur;
  // Only the soft limit is lowered, so that the destructor may raise it again without special
  // rights.
  limit.rlim_cur = bytes;
  // By default this signal ends the process; ignored, it lets the write fail with an error
  // instead.
  signal_before_ = std::signal(SIGXFSZ, SIG_IGN);  // as the program has it
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = limit_before_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, signal_before_);
}

Terminal::Terminal(int columns) {
  controller_ = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(controller_, 0) << std::strerror(errno);
  // The screen's side can be opened only after these two calls.
  grantpt(controller_);
  unlockpt(controller_);
  const int screen = open(ptsname(controller_), O_RDWR | O_NOCTTY);
  termios raw{};
  tcgetattr(screen, &raw);
  cfmakeraw(&raw);  // "\n" arrives as it is
  tcsetattr(screen, TCSANOW, &raw);
  screen_ = fdopen(screen, "w");
  resize(columns);
}

Terminal::~Terminal() {
  // Closing the stream writes out its buffer, so the controller must still be open.
  std::fclose(screen_);
  close(controller_);
}

void Terminal::resize(int columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(controller_, TIOCSWINSZ, &size);
}

std::string Terminal::shown() {
  std::string shown;
  char buffer[4096];
  pollfd ready{controller_, POLLIN, 0};
  // A timeout of 0 takes what has arrived and never waits; text still in the stream's buffer is
  // not seen until it is flushed.
  while (poll(&ready, 1, 0) == 1) {
    const ssize_t got = read(controller_, buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<size_t>(got));
  }
  return shown;
}
