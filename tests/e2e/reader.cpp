/*
 * Drives a simulator process over three channels: its stdout gives the path of its pty, its log
 * file tells what it has handled, and its stderr file is quoted when something fails. The
 * constructor only launches it. started() must succeed before device() or caught_up() is of use,
 * because it fills device_ and opens line_end_. The log is read afresh at each look, so waiting
 * for a line means polling until kPatience runs out.
 */
#include "reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <thread>

#include "scratch.h"

namespace {

std::string indented(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += "  " + line + "\n";
  return text;
}

}  // namespace

Reader::Reader(const std::filesystem::path &folder, const std::vector<std::string> &options)
    : log_file_(folder / "reader.log"), error_file_(folder / "reader.err") {
  std::vector<std::string> command = {E2E_READER_SIM};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), {"--log", log_file_.string()});
  ChildSetup setup;
  setup.error_file = error_file_.string();
  child_ = std::make_unique<Child>(command, setup);
}

testing::AssertionResult Reader::started() {
  std::string said;
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // The path may come in pieces, which `said` gathers. An ended stdout can bring no newline any
    // more, so the loop leaves early instead of sitting out kPatience.
    if (!child_->read_output(said, std::chrono::milliseconds(200))) break;
  }
  size_t end = said.find('\n');
  if (end == std::string::npos) {
    return testing::AssertionFailure() << "reader_sim never named its pty; it said \"" << said
                                       << "\" and on stderr:\n" << read_file(error_file_);
  }
  device_ = said.substr(0, end);
  // Opened now: once the program holds the device, TIOCEXCL keeps others out.
  line_end_ = open(device_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (line_end_ < 0) return testing::AssertionFailure() << "cannot open " << device_;
  return testing::AssertionSuccess();
}

std::vector<std::string> Reader::log() const {
  std::vector<std::string> lines;
  std::istringstream text(read_file(log_file_));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

bool Reader::logged(const std::string &line) const {
  for (const std::string &entry : log()) {
    // Whole lines are compared, so "unknown CAUGHT-UP-1" is not found in "unknown CAUGHT-UP-12".
    if (entry == line) return true;
  }
  return false;
}

testing::AssertionResult Reader::wait_for_log(const std::string &line) const {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Lines logged before the call count too, so a line already there succeeds without a sleep.
  while (!logged(line)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return testing::AssertionFailure() << "reader_sim never logged \"" << line << "\"; its log:\n"
                                         << indented(log());
    }
    // The log is a plain file: looking again is the only way to see it grow.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return testing::AssertionSuccess();
}

Reader::~Reader() {
  // This runs before the members are destroyed; child_ goes afterwards and kills a simulator that
  // is still running.
  if (line_end_ >= 0) close(line_end_);
}

// The reader takes lines in order and answers each before it reads the next,
// so a line it does not know, logged once it is read, comes after all it owed.
testing::AssertionResult Reader::caught_up() {
  // The log keeps old probes, so each call needs a new one: the second waits for "unknown
  // CAUGHT-UP-2" and cannot be satisfied by the first call's line.
  const std::string probe = "CAUGHT-UP-" + std::to_string(++probes_);
  const std::string line = probe + "\n";
  if (write(line_end_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    return testing::AssertionFailure() << "cannot write to " << device_;
  }
  return wait_for_log("unknown " + probe);
}

void Reader::unplug() { child_->signal(SIGUSR1); }

testing::AssertionResult Reader::stop() {
  // Once unplugged it ends by itself; a signal then could catch it on its way out.
  if (!logged("hung up")) child_->signal(SIGTERM);
  std::optional<int> status = child_->wait_exit(kPatience);
  // An empty status equals no number, so a timeout fails here as well and shows as 999. Death by
  // an unhandled SIGTERM would show as -15.
  if (status == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "reader_sim ended with " << status.value_or(999)
                                     << "; on stderr:\n" << read_file(error_file_);
}

testing::AssertionResult make_demo_rom(const std::filesystem::path &out,
                                       const std::vector<std::string> &options) {
  std::vector<std::string> command = {E2E_READER_SIM, "--make-demo", out.string()};
  command.insert(command.end(), options.begin(), options.end());
  ChildSetup setup;
  // The messages land beside the ROM: "cartridge.gb" gets "cartridge.gb.err".
  setup.error_file = out.string() + ".err";
  std::optional<int> status = run_to_end(command, setup);
  if (status == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "reader_sim --make-demo ended with " << status.value_or(999)
                                     << ":\n" << read_file(setup.error_file);
}
