#pragma once
// Where the systems the tests run on differ: what a test may make there
// (links, FIFOs, a limit on the size of files) and the words the system has
// for a refusal. A test that needs what the system lacks begins with
//   if (!kMakesLinks) GTEST_SKIP() << kNotOnThisSystem;
// The Windows build makes none of them: Wine has no call that makes a Unix
// link (and Windows lets only some users make its own), and neither system
// has FIFOs or a limit on the size of a file.
#include <cstdint>
#include <string>

extern const bool kMakesLinks;
extern const bool kMakesFifos;
extern const bool kLimitsFileSizes;
inline constexpr const char *kNotOnThisSystem = "this system does not let a test make it";

// Each fails the test when the system refuses.
void make_link(const std::string &target, const std::string &name);
void make_fifo(const std::string &name);

// While it lives, a write that would take a file past `bytes` bytes fails
// (with "File too large"), as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

 private:
  std::uint64_t limit_before_ = 0;
  void (*signal_before_)(int) = nullptr;
};

// The name of the device that reads as empty and takes all it is given.
extern const char *const kNullDevice;

// Why a folder cannot be made under a name that a file holds ("taken/new",
// where "taken" is a file), in the system's words.
extern const char *const kFolderUnderAFileReason;
