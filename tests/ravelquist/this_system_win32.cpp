#include <gtest/gtest.h>

#include "this_system.h"

const bool kMakesLinks = false;
const bool kMakesFifos = false;
const bool kLimitsFileSizes = false;
const char *const kNullDevice = "NUL";
// The path to it is not found.
const char *const kFolderUnderAFileReason = "No such file or directory";

void make_link(const std::string &, const std::string &name) {
  FAIL() << "no link is made here: " << name;
}

void make_fifo(const std::string &name) { FAIL() << "no FIFO is made here: " << name; }

FileSizeLimit::FileSizeLimit(std::uint64_t) { ADD_FAILURE() << "no file size limit here"; }

FileSizeLimit::~FileSizeLimit() = default;
