#pragma once
// Where the systems the tests run on differ: what a test may make there
// (links, FIFOs, a limit on the size of files, a file without permission
// bits, a terminal), the names of its devices and the words the system has
// for a refusal. A test that needs what the system lacks begins with
//   if (!kMakesLinks) GTEST_SKIP() << kNotOnThisSystem;
// The Windows build makes none of them: Wine has no call that makes a Unix
// link (and Windows lets only some users make its own), Windows has neither
// FIFOs, nor a limit on the size of a file, nor permission bits (only a
// read-only flag), and a console is no terminal that a test can read back.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern const bool kMakesLinks;
extern const bool kMakesFifos;
extern const bool kLimitsFileSizes;
extern const bool kKeepsPermissionBits;
extern const bool kMakesTerminals;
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

// A terminal of `columns` for a stream to draw on, and what reaches it.
class Terminal {
 public:
  explicit Terminal(int columns);
  ~Terminal();
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  std::FILE *screen() const { return screen_; }
  void resize(int columns);
  // What was written on the screen since the last look.
  std::string shown();

 private:
  int controller_ = -1;
  std::FILE *screen_ = nullptr;
};

// What the system puts between a folder and a name in it.
inline const std::string kSeparator(1,
                                    static_cast<char>(std::filesystem::path::preferred_separator));

// The name of the device that reads as empty and takes all it is given.
extern const char *const kNullDevice;

// Names that lead to a device, in each form the system has for one (on
// Windows a device's name is one in any folder and with any extension), and
// what enter_folder says of each.
extern const std::vector<std::string> kDeviceNames;
extern const char *const kDeviceAsFolderReason;

// In the system's words: why a folder cannot be made under a name that a
// file holds ("taken/new", where "taken" is a file), why a file cannot take
// the name of a folder, and why a file that is not there cannot be given
// another name.
extern const char *const kFolderUnderAFileReason;
extern const char *const kFolderAtTheNameReason;
extern const char *const kNothingToRenameReason;
