#pragma once
// The base of every end-to-end test: a scratch folder with the program's
// working folder and the reader's files, the simulated reader, and the
// program under test on the lane this run is for.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "reader.h"
#include "session.h"
#include "target.h"

// What the program prints up to its first header query.
std::string banner(int com);
// The same for a port given by its path.
std::string banner(const std::string &path);

// What follows a failed open: the ports present, then how to choose one,
// by COM number on Windows and by device elsewhere.
std::string choose_port(Lane lane);

// The line in place of the header when the reader sends nothing.
std::string no_answer(const std::string &port);

// The demo cartridge's header as the program shows it.
inline const std::string kDemoHeader =
    "Game title... RAVELQUIST DEMO\n"
    "MBC type... MBC1+RAM+BATTERY\n"
    "ROM size... 64KByte (4 banks)\n"
    "RAM size... 8 KBytes\n";

// The demo cartridge's image names, and the line that starts its ROM dump.
inline const std::string kRomImage = "RAVELQUIST DEMO.gb";
inline const std::string kSave = "RAVELQUIST DEMO.sav";
inline const std::string kDumpingRom = "\nDumping ROM to " + kRomImage + "... ";

inline const std::string kMenu =
    "\nSelect an option below\n1. Dump ROM\n2. Save RAM\n3. Write RAM\n4. Exit\n>";

inline const std::string kConfirm =
    "\n*** This will erase the save game from your Gameboy Cartridge ***"
    "\nPress y to continue or any other key to abort.\n>";

// `size` bytes in which every position differs from its neighbours, so a
// lost, doubled or shifted byte shows.
std::string pattern_bytes(size_t size);

// The lines a command showed on its error stream that --json keeps among
// its findings: all it printed after the header but the openings of
// transfers ("Dumping ROM to ... "), which the progress follows.
std::vector<std::string> shown_findings(const std::string &errors);

// Equal bytes; else the sizes and the first offset that differs, not a
// screenful of binary.
testing::AssertionResult same_bytes(const std::string &actual, const std::string &expected);

// A reader behind an FTDI adapter (62-byte packets, 16 ms latency) that takes
// 45 ms more before each upload request: what a real user's line may be.
inline const std::vector<std::string> kSlowReaderOnFtdi = {"--usb", "ftdi", "--request-delay",
                                                           "45"};

// A test name for a run with the reader options given: "pty" for none.
std::string line_name(const testing::TestParamInfo<std::vector<std::string>> &info);

class EndToEndTest : public testing::Test {
 protected:
  EndToEndTest();
  // The program's working folder under this name instead of "work".
  explicit EndToEndTest(const std::string &work_folder);
  void SetUp() override;

  const std::filesystem::path &scratch() const { return scratch_; }
  // The program's working folder.
  const std::filesystem::path &work() const { return work_; }
  // The ROM the reader serves, and the save RAM it keeps.
  std::filesystem::path rom() const { return reader_files_ / "cartridge.gb"; }
  std::filesystem::path cartridge_save() const { return reader_files_ / "cartridge.sav"; }

  // A demo ROM other than the default one, before start_reader.
  testing::AssertionResult make_rom(const std::vector<std::string> &demo_options);
  // Serves rom() and cartridge_save() with the fault options given.
  testing::AssertionResult start_reader(const std::vector<std::string> &options = {});
  Reader &reader() { return *reader_; }

  // Makes COM`number` lead to `device`.
  void wire(int number, const std::string &device) { target_.wire(number, device); }
  // A device that a COM port can lead to but that cannot be opened: a path
  // with nothing there for Linux; a folder for Wine, which opens /dev/ttyS*
  // instead of a missing one.
  std::string unopenable_device();
  // Starts one more instance of the program in work(), with `arguments`.
  void start_program(ChildSetup setup = {}, const std::vector<std::string> &arguments = {});
  void start_program_with(const std::vector<std::string> &arguments) {
    start_program({}, arguments);
  }
  // What that instance printed on its error stream, with Wine's "\r\n" read
  // as "\n" in `lines`.
  std::string program_errors(size_t index = 0) const;
  std::string program_error_lines(size_t index = 0) const;
  // Waits for `text` among the lines of that error stream.
  testing::AssertionResult wait_for_errors(const std::string &text, size_t index = 0) const;
  Lane lane() const { return lane_; }
  Session &program() { return *programs_.back(); }
  Session &program(size_t index) { return *programs_.at(index); }

  // The reader with `options` on COM1 and the program with `arguments`, up
  // to its first menu.
  testing::AssertionResult start_at_menu(const std::vector<std::string> &options = {},
                                         ChildSetup setup = {},
                                         const std::vector<std::string> &arguments = {});
  // Runs the program with `arguments` against the reader (started with
  // `reader_options` unless it runs already) on COM1, its input closed, to
  // its end; true when it ended with `status`. The reader is stopped, so its
  // files are complete.
  testing::AssertionResult run(const std::vector<std::string> &arguments, int status,
                               const std::vector<std::string> &reader_options = {},
                               ChildSetup setup = {});

 private:
  Lane lane_;
  std::filesystem::path scratch_;
  std::filesystem::path work_;
  std::filesystem::path reader_files_;
  // Torn down in reverse: the programs first, then the Wine server, then the reader.
  std::unique_ptr<Reader> reader_;
  Target target_;
  std::vector<std::unique_ptr<Session>> programs_;
};
