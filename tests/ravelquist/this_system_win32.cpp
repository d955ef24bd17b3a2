/*
 * Supplies the tests' platform helpers on a system where links, FIFOs, file size limits and
 * terminals are not made; a test can skip itself by the flags, and a helper asked to make one
 * fails that test.
 */
#include <gtest/gtest.h>

#include "this_system.h"

const bool kMakesLinks = false;
const bool kMakesFifos = false;
const bool kLimitsFileSizes = false;
const bool kKeepsPermissionBits = false;
const bool kMakesTerminals = false;
const char *const kNullDevice = "NUL";
// Windows reserves device names in either case, with an extension and inside a folder.
const std::vector<std::string> kDeviceNames = {kNullDevice, "COM1", "aux.txt", "sub\\CON"};
const char *const kDeviceAsFolderReason = "it is a device";
// The system's words are Wine's here, the tests' Windows.
const char *const kFolderUnderAFileReason = "Path not found";
const char *const kFolderAtTheNameReason = "Access denied";
const char *const kNothingToRenameReason = "File not found";

void make_link(const std::string &, const std::string &name) {
  FAIL() << "no link is made here: " << name;
}

void make_fifo(const std::string &name) { FAIL() << "no FIFO is made here: " << name; }

// FAIL() returns from its function, which a constructor does not allow; ADD_FAILURE() only
// records.
FileSizeLimit::FileSizeLimit(std::uint64_t) { ADD_FAILURE() << "no file size limit here"; }

FileSizeLimit::~FileSizeLimit() = default;

Terminal::Terminal(int) { ADD_FAILURE() << "no terminal is made here"; }

Terminal::~Terminal() = default;

void Terminal::resize(int) {}

std::string Terminal::shown() { return ""; }
