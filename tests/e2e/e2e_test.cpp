/*
 * Supplies the expected texts, output filters and fixture that the end-to-end tests share. The
 * fixture lays out one scratch folder for the program and the reader, starts the reader, wires its
 * device to COM1 and launches programs there. That order matters: the device is asked of the
 * reader, and the program needs the wiring in place when it opens the port. Sessions are kept in
 * start order, and a session's index also names its error file, which the error helpers read back.
 */
#include "e2e_test.h"

#include <cctype>
#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "scratch.h"

namespace {
const std::string kTitle = "Ravelquist v1.4 by Thornbeckwork\n################################\n\n";
}  // namespace

std::string banner(int com) {
  return kTitle + "Opening COM PORT " + std::to_string(com) + "...\n\n";
}

std::string banner(const std::string &path) { return kTitle + "Opening PORT " + path + "...\n\n"; }

std::string no_answer(const std::string &port) {
  return "No answer from the reader on " + port +
         ". Check the cable, the port, and that the cartridge is in; a board that resets when the "
         "port opens may need a few seconds.\n";
}

std::string choose_port(Lane lane) {
  if (lane == Lane::wine) {
    return "Choose the reader's port with its index in config.ini (the COM number minus one), or "
           "with --port.\n";
  }
  return "Choose the reader's device with --port, for example --port /dev/ttyUSB0.\n";
}

// Works line by line as a filter: strip what Wine adds, skip through the banner, then drop header
// fields and transfer openings. Without a line that starts with "Opening " the result is empty.
std::vector<std::string> shown_findings(const std::string &errors) {
  static const std::regex wine_noise("^[0-9a-f]{4}:(fixme|err|warn|trace):.*");
  // Wine's server may dump its objects to the error stream it shares, even
  // amid a line of ours: "0x55f93df5f7a0:1: Event ...", "    0004: ...".
  static const std::regex wine_dump("0x[0-9a-f]+:[0-9]+: .*");
  static const std::regex header_line("^(Game title|MBC type|ROM size|RAM size)\\.\\.\\. .*");
  std::vector<std::string> lines;
  std::istringstream in(errors);
  bool past_the_banner = false;
  for (std::string line; std::getline(in, line);) {
    // Must come first: a carriage return left at the end would hide the "... " ending tested
    // below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Cuts from the dump's start to the line's end, so our text before it survives; a line that
    // was all dump becomes empty and is skipped next.
    line = std::regex_replace(line, wine_dump, "");
    if (line.empty() || std::isspace(static_cast<unsigned char>(line[0])) ||
        std::regex_match(line, wine_noise)) {
      continue;
    }
    // The "Opening " line itself is dropped too; findings start on the line after it.
    if (!past_the_banner) {
      past_the_banner = line.rfind("Opening ", 0) == 0;
      continue;
    }
    const bool opening = line.size() >= 4 && line.compare(line.size() - 4, 4, "... ") == 0;
    if (std::regex_match(line, header_line) || opening) continue;
    lines.push_back(line);
  }
  return lines;
}

std::string pattern_bytes(size_t size) {
  std::string bytes(size, '\0');
  // Neighbours differ by 7, or by 8 across a 256-byte boundary. Since 7 * 256 is 0 modulo 256, the
  // `at / 256` term is what tells blocks apart: offset 0 holds 0, offset 256 holds 1.
  for (size_t at = 0; at < size; ++at) bytes[at] = static_cast<char>((at * 7 + at / 256) & 0xFF);
  return bytes;
}

// Each run of other characters becomes one underscore, and leading ones vanish: {"--usb", "ftdi",
// "--request-delay", "45"} gives "usb_ftdi_request_delay_45".
std::string line_name(const testing::TestParamInfo<std::vector<std::string>> &info) {
  if (info.param.empty()) return "pty";
  std::string name;
  for (const std::string &option : info.param) {
    for (char c : option) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        name += c;
      } else if (!name.empty() && name.back() != '_') {
        name += '_';
      }
    }
    if (!name.empty() && name.back() != '_') name += '_';
  }
  // Drops the underscore added after the last option. The options must hold at least one letter or
  // digit between them, or there is nothing to pop.
  name.pop_back();
  return name;
}

testing::AssertionResult same_bytes(const std::string &actual, const std::string &expected) {
  if (actual == expected) return testing::AssertionSuccess();
  // If one string is a prefix of the other, this stops at the shorter length: "abc" against "abcd"
  // reports offset 3.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected, first different at offset " << at;
}

EndToEndTest::EndToEndTest() : EndToEndTest("work") {}

// Members are initialised in the order the class declares them, so `lane_` and `scratch_` must
// stay declared ahead of those built from them.
EndToEndTest::EndToEndTest(const std::string &work_folder)
    : lane_(current_lane()),
      scratch_(fresh_scratch_folder(lane_name(lane_))),
      work_(scratch_ / work_folder),
      reader_files_(scratch_ / "reader"),
      target_(lane_, scratch_ / "wine") {}

void EndToEndTest::SetUp() {
  // Creates one level only, so the working folder's name must not be a nested path.
  std::filesystem::create_directory(work_);
  std::filesystem::create_directory(reader_files_);
  ASSERT_TRUE(target_.prepare());
}

testing::AssertionResult EndToEndTest::make_rom(const std::vector<std::string> &demo_options) {
  return make_demo_rom(rom(), demo_options);
}

testing::AssertionResult EndToEndTest::start_reader(const std::vector<std::string> &options) {
  // A ROM already made by make_rom is kept, which is why that call has to come first.
  if (!std::filesystem::exists(rom())) {
    testing::AssertionResult made = make_rom({});
    if (!made) return made;
  }
  std::vector<std::string> all = {"--rom", rom().string(), "--sav", cartridge_save().string()};
  all.insert(all.end(), options.begin(), options.end());
  reader_ = std::make_unique<Reader>(reader_files_, all);
  return reader_->started();
}

namespace {
std::string error_file_name(size_t index) { return "program" + std::to_string(index) + ".err"; }
}  // namespace

void EndToEndTest::start_program(ChildSetup setup, const std::vector<std::string> &arguments) {
  setup.directory = work_.string();
  if (setup.error_file.empty()) {
    // The index is taken before the push, so the first program writes program0.err, the file
    // program_errors(0) reads. A caller that sets its own error file bypasses those helpers.
    setup.error_file = (scratch_ / error_file_name(programs_.size())).string();
  }
  programs_.push_back(std::make_unique<Session>(target_.launch(setup, arguments),
                                                target_.text_mode_output()));
}

testing::AssertionResult EndToEndTest::run(const std::vector<std::string> &arguments, int status,
                                           const std::vector<std::string> &reader_options,
                                           ChildSetup setup) {
  testing::AssertionResult step = start_reader(reader_options);
  if (!step) return step;
  wire(1, reader().device());
  start_program(std::move(setup), arguments);
  // With its input closed at once, a program that tries to read meets the end of input instead of
  // waiting.
  program().close_input();
  step = program().exits_with(status);
  if (step) step = reader().stop();
  // Both streams are attached to a failure, whether of the exit status or of the reader's stop.
  if (!step) step << "\nstdout:\n" << program().transcript() << "\nstderr:\n" << program_errors();
  return step;
}

std::string EndToEndTest::program_errors(size_t index) const {
  return read_file(scratch_ / error_file_name(index));
}

std::string EndToEndTest::program_error_lines(size_t index) const {
  std::string text = program_errors(index);
  if (target_.text_mode_output()) {
    // Erases just the '\r', leaving `at` on the '\n' where the next search resumes; a lone '\r'
    // stays.
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  }
  return text;
}

testing::AssertionResult EndToEndTest::wait_for_errors(const std::string &text,
                                                     size_t index) const {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The text is looked for before the deadline is checked, so a line already printed succeeds
  // without a sleep.
  while (program_error_lines(index).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return testing::AssertionFailure() << "the program never printed \"" << text
                                         << "\" on its error stream:\n" << program_errors(index);
    }
    // A plain file: looking again is the only way to see it grow.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult EndToEndTest::start_at_menu(const std::vector<std::string> &options,
                                                   ChildSetup setup,
                                                   const std::vector<std::string> &arguments) {
  testing::AssertionResult step = start_reader(options);
  if (!step) return step;
  wire(1, reader().device());
  start_program(std::move(setup), arguments);
  return program().expect(kMenu);
}

std::string EndToEndTest::unopenable_device() {
  std::filesystem::path device = scratch_ / "no-device-here";
  // Calling this twice is harmless: create_directory accepts a folder that already exists.
  if (lane_ == Lane::wine) std::filesystem::create_directory(device);
  return device.string();
}
