#include "session_run.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "e2e_test.h"
#include "reader.h"
#include "scratch.h"
#include "session.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

const std::string kEarlierRom = "RAVELQUIST DEMO.gb";
const std::string kEarlierSave = "RAVELQUIST DEMO.sav";
const std::vector<std::string> kJobStarts = {"\nDumping ROM to ", "\nDumping RAM to ",
                                             "\nWriting to RAM from "};
// Longer than any wait the program has (10 s of a babbling reader, a stall,
// a dump) on a loaded machine; past it, and past the time an upload takes,
// the program is taken to hang.
constexpr milliseconds kStepPatience(45000);
constexpr milliseconds kBlockTime(100);  // an upload block's own pauses, with room

std::string random_bytes(std::mt19937_64 &rng, std::size_t size) {
  std::string bytes(size, '\0');
  for (char &c : bytes) c = static_cast<char>(rng() & 0xFF);
  return bytes;
}

// A save as the reader holds it after an upload of `file`.
std::string fitted(const std::string &file, std::size_t size) {
  std::string ram = file.substr(0, size);
  ram.resize(size, '\xFF');
  return ram;
}

// What a path is, without following a link.
std::string what_is(const fs::path &path) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(path, error);
  if (error || status.type() == fs::file_type::not_found) return "missing";
  if (status.type() == fs::file_type::symlink) return "link to " + fs::read_symlink(path).string();
  if (status.type() == fs::file_type::directory) return "folder";
  if (status.type() != fs::file_type::regular) return "special file";
  return "file " + std::to_string(std::hash<std::string>()(read_file(path))) + " of " +
         std::to_string(fs::file_size(path)) + " bytes";
}

// Every entry below `folder` and what it is.
std::map<std::string, std::string> snapshot(const fs::path &folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
    entries[fs::relative(entry.path(), folder).string()] = what_is(entry.path());
  }
  return entries;
}

std::map<std::string, std::string> top_level(const fs::path &folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
    entries[entry.path().filename().string()] = "";
  }
  return entries;
}

std::string signal_name(int number) {
  switch (number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(number);
  }
}

bool ends_with(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A job started after the last menu and has not finished: the blank lines
// that follow each job are not there yet.
bool in_job(const std::string &transcript) {
  size_t menu = transcript.rfind(kMenu);
  size_t job = std::string::npos;
  for (const std::string &start : kJobStarts) {
    size_t at = transcript.rfind(start);
    if (at != std::string::npos && (job == std::string::npos || at > job)) job = at;
  }
  if (job == std::string::npos || (menu != std::string::npos && menu > job)) return false;
  return transcript.find("\n\n", job + 1) == std::string::npos;
}

// The texts before each menu: the header display of each cycle.
std::vector<std::string> cycles(const std::string &transcript) {
  std::vector<std::string> before;
  size_t from = 0;
  for (size_t at; (at = transcript.find(kMenu, from)) != std::string::npos;
       from = at + kMenu.size()) {
    before.push_back(transcript.substr(from, at - from));
  }
  return before;
}

// The cycle showed the title a header of this session has.
bool shows_header(const std::string &cycle, const std::string &title) {
  const std::string line = "Game title... " + title + "\n";
  size_t at = cycle.rfind("Game title... ");
  return at != std::string::npos && cycle.compare(at, line.size(), line) == 0;
}

std::string control_characters(const std::string &transcript) {
  std::string found;
  for (unsigned char c : transcript) {
    if ((c < 0x20 && c != '\n') || c == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      found += std::string(found.empty() ? "" : " ") + "0x" + kHex[c >> 4] + kHex[c & 0x0F];
      if (found.size() > 60) break;
    }
  }
  return found;
}

std::string status_text(std::optional<int> status) {
  if (!status) return "still running";
  if (*status < 0) return "killed by " + signal_name(-*status);
  return "exit status " + std::to_string(*status);
}

class Run {
 public:
  Run(const SessionPlan &plan, Lane lane, const fs::path &folder)
      : plan_(plan),
        lane_(lane),
        folder_(folder),
        rng_(plan.seed ^ 0x66696C6573ULL),
        patience_(kStepPatience + (kBlockTime + plan.request_delay) * (plan.ram_size / 64)) {}

  SessionResult go();

 private:
  void lay_out();
  void plant();
  std::vector<std::string> reader_options() const;
  void drive();
  std::optional<size_t> wait_for(const std::vector<std::string> &texts);
  bool signal_due() const { return signal_at_ && !signalled_ && Clock::now() >= *signal_at_; }
  void fire();
  void check(std::optional<int> status);
  void violation(const std::string &rule, const std::string &detail) {
    result_.violations.push_back(rule + ": " + detail);
  }

  const SessionPlan &plan_;
  Lane lane_;
  fs::path folder_;
  std::mt19937_64 rng_;
  milliseconds patience_;  // for each step
  fs::path work_, reader_files_, outside_;
  std::string rom_, cartridge_save_, earlier_rom_, earlier_save_, planted_bytes_;
  std::map<std::string, std::string> outside_before_, top_before_;
  std::unique_ptr<Reader> reader_;
  std::unique_ptr<Target> target_;
  std::unique_ptr<Session> program_;
  std::optional<Clock::time_point> signal_at_;
  bool signalled_ = false;
  bool signalled_in_job_ = false;
  std::vector<char> keys_;   // sent at each menu
  std::vector<bool> said_y_;  // "y" to the erase question, at each menu
  SessionResult result_;
};

void Run::lay_out() {
  fs::remove_all(folder_);
  work_ = folder_ / "work";
  reader_files_ = folder_ / "reader";
  outside_ = folder_ / "outside";
  for (const fs::path &path : {work_, reader_files_, outside_}) fs::create_directories(path);
  const fs::path rom_file = reader_files_ / "cartridge.gb";
  testing::AssertionResult made = make_demo_rom(rom_file, plan_.demo_options);
  if (!made) throw std::runtime_error(made.message());
  rom_ = read_file(rom_file);
  cartridge_save_ = random_bytes(rng_, plan_.ram_size);
  write_file(reader_files_ / "cartridge.sav", cartridge_save_);
  earlier_rom_ = "an earlier image of this cartridge " + random_bytes(rng_, 1000);
  earlier_save_ = random_bytes(rng_, plan_.earlier_save_size);
  write_file(work_ / kEarlierRom, earlier_rom_);
  write_file(work_ / kEarlierSave, earlier_save_);
  write_file(outside_ / "victim.gb", "a file outside the working folder " + random_bytes(rng_, 64));
  write_file(outside_ / "victim.sav", random_bytes(rng_, 512));
  plant();
}

void Run::plant() {
  if (!plan_.planted) return;
  const fs::path at = work_ / plan_.planted->name;
  if (plan_.planted->link) {
    fs::create_symlink(outside_ / "victim.gb", at);
  } else {
    planted_bytes_ = "left over from a dump cut off by a power cut " + random_bytes(rng_, 300);
    write_file(at, planted_bytes_);
  }
}

std::vector<std::string> Run::reader_options() const {
  std::vector<std::string> options = {"--rom", (reader_files_ / "cartridge.gb").string(),
                                      "--sav", (reader_files_ / "cartridge.sav").string()};
  options.insert(options.end(), plan_.reader_options.begin(), plan_.reader_options.end());
  if (plan_.junk) {
    std::string reply = junk_reply(*plan_.junk, rom_, plan_.seed);
    options.insert(options.end(), {"--header-reply-hex", hex(reply)});
  }
  return options;
}

void Run::fire() {
  program_->expect_any({}, milliseconds(0));  // what it printed up to now
  signalled_in_job_ = in_job(program_->transcript());
  signalled_ = true;
  kill(program_->pid(), plan_.signal->number);
}

// Waits for the first of `texts`, sending the signal when its time comes;
// nothing once the program's output has ended or the wait is too long.
std::optional<size_t> Run::wait_for(const std::vector<std::string> &texts) {
  const Clock::time_point give_up = Clock::now() + patience_;
  for (;;) {
    Clock::time_point until = give_up;
    if (signal_at_ && !signalled_) until = std::min(until, *signal_at_);
    auto span = std::chrono::ceil<milliseconds>(until - Clock::now());
    std::optional<size_t> found = program_->expect_any(texts, std::max(span, milliseconds(0)));
    if (found) return found;
    if (signal_due()) {
      fire();
      continue;
    }
    if (Clock::now() < until || Clock::now() >= give_up) return std::nullopt;
  }
}

void Run::drive() {
  auto schedule = [this](std::optional<size_t> job) {
    if (plan_.signal && plan_.signal->after_job == job) {
      signal_at_ = Clock::now() + plan_.signal->delay;
    }
  };
  schedule(std::nullopt);
  bool at_menu = false;  // its menu text already taken
  for (size_t at = 0; at <= plan_.jobs.size(); ++at) {
    if (!at_menu && !wait_for({kMenu})) return;
    at_menu = false;
    said_y_.push_back(false);
    if (at == plan_.jobs.size()) {
      keys_.push_back('4');
      program_->send_line("4");
      return;
    }
    const Job &job = plan_.jobs[at];
    keys_.push_back(job.key);
    if (!program_->send_line(std::string(1, job.key))) return;
    schedule(at);
    if (job.key != '3') continue;
    std::optional<size_t> next = wait_for({kConfirm, kMenu});
    if (!next) return;
    if (*next == 1) {
      at_menu = true;  // refused before the question
      continue;
    }
    said_y_.back() = job.confirm;
    if (!program_->send_line(job.confirm ? "y" : "n")) return;
  }
}

SessionResult Run::go() {
  lay_out();
  reader_ = std::make_unique<Reader>(reader_files_, reader_options());
  testing::AssertionResult started = reader_->started();
  if (!started) throw std::runtime_error(started.message());
  target_ = std::make_unique<Target>(lane_, folder_ / "wine");
  testing::AssertionResult prepared = target_->prepare();
  if (!prepared) throw std::runtime_error(prepared.message());
  target_->wire(1, reader_->device());
  write_file(folder_ / "program.err", "");
  outside_before_ = snapshot(outside_);
  top_before_ = top_level(folder_);

  ChildSetup setup;
  setup.directory = work_.string();
  setup.error_file = (folder_ / "program.err").string();
  program_ = std::make_unique<Session>(target_->launch(setup, plan_.program_options),
                                       target_->text_mode_output());
  drive();
  program_->close_input();
  std::optional<int> status;
  const Clock::time_point give_up = Clock::now() + patience_;
  while (!status && Clock::now() < give_up) {
    Clock::time_point until = give_up;
    if (signal_at_ && !signalled_) until = std::min(until, *signal_at_);
    status = program_->ends_within(
        std::max(std::chrono::ceil<milliseconds>(until - Clock::now()), milliseconds(0)));
    if (!status && signal_due()) fire();
  }
  result_.transcript = program_->transcript();
  result_.ending = status_text(status);
  if (!status) violation("hang", "the program did not end within " +
                                     std::to_string(patience_.count() / 1000) +
                                     " s of its last step, so it was killed");
  program_.reset();  // kills it if it still runs
  testing::AssertionResult stopped = reader_->stop();
  if (!stopped) violation("reader", stopped.message());
  target_.reset();
  check(status);
  return result_;
}

void Run::check(std::optional<int> status) {
  // How it ended.
  if (status) {
    std::vector<int> allowed = {0, 1, 2};
    const int sent = plan_.signal && signalled_ ? plan_.signal->number : 0;
    const bool job_done = !in_job(result_.transcript);
    if (sent != 0) {
      allowed.push_back(128 + sent);
      // Outside a job a signal ends the program as it ends any other.
      if (!signalled_in_job_ || job_done) allowed.push_back(-sent);
    }
    if (std::find(allowed.begin(), allowed.end(), *status) == allowed.end()) {
      std::string detail = status_text(status);
      if (sent != 0) {
        detail += " after " + signal_name(sent) + (signalled_in_job_ ? " during a job" : "");
      }
      violation(*status < 0 ? "crash" : "status", detail);
    }
  }
  const std::string errors = read_file(folder_ / "program.err");
  if (errors.find("Sanitizer") != std::string::npos ||
      errors.find("runtime error:") != std::string::npos) {
    violation("sanitizer", errors.substr(0, 400));
  }

  // Earlier images: as they were, or the cartridge's own bytes.
  const std::string final_save = read_file(reader_files_ / "cartridge.sav");
  struct Earlier {
    std::string name, before;
    std::vector<std::string> copies;
  };
  const Earlier earlier[] = {
      {kEarlierRom, earlier_rom_, {rom_}},
      {kEarlierSave,
       earlier_save_,
       {cartridge_save_, final_save, fitted(earlier_save_, plan_.ram_size)}},
  };
  for (const Earlier &image : earlier) {
    const fs::path path = work_ / image.name;
    const std::string kind = what_is(path);
    if (kind.rfind("file ", 0) != 0) {
      violation("earlier-image", image.name + " is now " + kind);
      continue;
    }
    const std::string now = read_file(path);
    if (now == image.before) continue;
    if (std::find(image.copies.begin(), image.copies.end(), now) == image.copies.end()) {
      violation("earlier-image", image.name + " was replaced by " + std::to_string(now.size()) +
                                     " bytes that are no copy of the cartridge's");
    }
  }

  // No .part, but one planted where no dump of that name was made.
  const std::vector<std::string> log = reader_->log();
  for (const fs::directory_entry &entry : fs::directory_iterator(work_)) {
    const std::string name = entry.path().filename().string();
    if (!ends_with(name, ".part")) continue;
    if (!plan_.planted || name != plan_.planted->name) {
      violation("part-left", name + " is left (" + what_is(entry.path()) + ")");
      continue;
    }
    const bool unchanged =
        plan_.planted->link ? fs::is_symlink(entry.path()) &&
                                  fs::read_symlink(entry.path()) == outside_ / "victim.gb"
                            : what_is(entry.path()).rfind("file ", 0) == 0 &&
                                  read_file(entry.path()) == planted_bytes_;
    if (!unchanged) {
      violation("part-left", "the planted " + name + " is left, changed (" +
                                 what_is(entry.path()) + ")");
      continue;
    }
    const bool rom = ends_with(name, ".gb.part");
    const std::string dumped = (rom ? "\nDumping ROM to " : "\nDumping RAM to ") +
                               name.substr(0, name.size() - 5) + "... ";
    const bool asked = std::find(log.begin(), log.end(), rom ? "READROM" : "READRAM") != log.end();
    if (asked && result_.transcript.find(dumped) != std::string::npos) {
      violation("part-left", "the planted " + name + " outlived a dump to its name");
    }
  }

  // Nothing outside the working folder was written.
  const std::map<std::string, std::string> outside_after = snapshot(outside_);
  if (outside_after != outside_before_) {
    for (const auto &[name, kind] : outside_after) {
      auto before = outside_before_.find(name);
      if (before == outside_before_.end() || before->second != kind) {
        violation("outside", "outside/" + name + " is now " + kind);
      }
    }
    for (const auto &[name, kind] : outside_before_) {
      if (!outside_after.count(name)) violation("outside", "outside/" + name + " is gone");
    }
  }
  for (const auto &[name, ignored] : top_level(folder_)) {
    if (!top_before_.count(name)) violation("outside", name + " was made beside the folder");
  }

  // WRITERAM only after "y", in a cycle whose header came.
  const std::vector<std::string> shown = cycles(result_.transcript);
  std::size_t allowed_uploads = 0;
  for (size_t at = 0; at < shown.size() && at < keys_.size(); ++at) {
    if (keys_[at] == '3' && said_y_[at] && plan_.shown_title &&
        shows_header(shown[at], *plan_.shown_title)) {
      ++allowed_uploads;
    }
  }
  const std::size_t uploads = std::count(log.begin(), log.end(), "WRITERAM");
  if (uploads > allowed_uploads) {
    violation("writeram", "the reader got WRITERAM " + std::to_string(uploads) +
                              " times, after only " + std::to_string(allowed_uploads) +
                              " \"y\" in a cycle with a header");
  }

  const std::string controls = control_characters(result_.transcript);
  if (!controls.empty()) violation("control-chars", "the console got " + controls);
}

}  // namespace

SessionResult run_session(const SessionPlan &plan, Lane lane, const fs::path &folder) {
  return Run(plan, lane, folder).go();
}
