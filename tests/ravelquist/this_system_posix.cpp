#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "this_system.h"

const bool kMakesLinks = true;
const bool kMakesFifos = true;
const bool kLimitsFileSizes = true;
const char *const kNullDevice = "/dev/null";
const char *const kFolderUnderAFileReason = "Not a directory";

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
  limit.rlim_cur = bytes;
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
