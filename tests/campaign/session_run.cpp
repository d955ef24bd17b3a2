/*
 * Plays one planned session in a folder of its own: lays out files, starts the simulated readers,
 * launches the program against them, and gathers what each run printed and how it ended. Run::go()
 * holds the order, which matters: files first, then readers, target and wiring, then the "before"
 * snapshots, then the runs, and the "after" view once programs and readers have stopped. What is
 * learnt collects in seen_, which broken_rules() judges at the end. A planned signal is shared
 * state between the waiting loops: they wake for signal_at_ and call fire() once. A setup that
 * fails throws, while misbehaviour during the runs becomes a violation in the result.
 */
#include "session_run.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <random>

#include "camera_fixture.h"
#include "e2e_test.h"
#include "reader.h"
#include "rules.h"
#include "scratch.h"
#include "session.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Both names are relative to the working folder. The save is also what write-save is given when
// the plan picks the earlier save.
const std::string kEarlierRom = "RAVELQUIST DEMO.gb";
const std::string kEarlierSave = "RAVELQUIST DEMO.sav";
// Longer than any wait the program has (10 s of a babbling reader, a stall,
// a dump) on a loaded machine; past it, and past the time an upload takes,
// the program is taken to hang.
constexpr milliseconds kStepPatience(45000);
constexpr milliseconds kBlockTime(100);  // an upload block's own pauses, with room
constexpr milliseconds kGlance(50);      // between looks at runs that go on by themselves

// Takes one draw from the generator per byte, so changing a size here or in a plan also changes
// the bytes of whatever is made afterwards.
std::string random_bytes(std::mt19937_64 &rng, std::size_t size) {
  std::string bytes(size, '\0');
  for (char &c : bytes) c = static_cast<char>(rng() & 0xFF);
  return bytes;
}

// "{+N}" in a planned name: the date and time N seconds from now, as a
// dated name holds it.
std::string resolved(std::string name) {
  // Only the first marker is replaced, and its closing brace must be there. In "x{+90}.sav" the
  // marker starts at 1 and ends at 5, so the two characters from 3 give 90, and the five from 1 to
  // 5 make way for the stamp.
  const size_t at = name.find("{+");
  if (at == std::string::npos) return name;
  const size_t end = name.find('}', at);
  const std::time_t when = std::time(nullptr) + std::stol(name.substr(at + 2, end - at - 2));
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  return name.replace(at, end + 1 - at, stamp);
}

// A private mount namespace for this process, made once: a full disk's
// tmpfs is seen by this process and its children alone, and goes with them.
bool private_mounts() {
  // The static keeps the first answer, failure included, so later sessions in this process do not
  // unshare again. Marking the whole tree private matters because a new namespace copies its
  // mounts with their sharing, and a tmpfs mounted under a shared one would show up outside.
  static const bool made = unshare(CLONE_NEWNS) == 0 &&
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return made;
}

// The space the files under `folder` take on a tmpfs: whole pages.
std::size_t space_taken(const fs::path &folder) {
  std::size_t taken = 0;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
    // is_regular_file() follows links, so a link to a file would be counted without the second
    // test.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      // Rounds up to a full page: 1 byte takes 4096, 4096 bytes stay 4096, 4097 take 8192, and an
      // empty file takes nothing.
      taken += (entry.file_size() + 4095) / 4096 * 4096;
    }
  }
  return taken;
}

// Starts from the simulator's save and spoils it as the plan asks. The generator is drawn from for
// a cut save alone, with a value from 0 to 131071.
std::string camera_save_bytes(CameraSave kind, std::mt19937_64 &rng) {
  CameraSaveBytes save = CameraSaveBytes::simulators();
  switch (kind) {
    case CameraSave::whole: break;
    case CameraSave::cut: save.cut(rng() % 131072); break;
    case CameraSave::damaged: save.mark(4, 0x40); break;
    case CameraSave::copies_differ: save.mark_copy(2, 0x07); break;
  }
  return save.text();
}

// What go() needs of one reader after the session: the ROM and save it began with are kept in
// memory, since the save file on disk may be rewritten while the runs go on.
struct ReaderSide {
  fs::path files;  // its ROM, save and log
  std::unique_ptr<Reader> reader;
  std::string rom, save_before;
  std::size_t ram_size;
};

// One launched program. The session is null until launch() and again once go() has taken its
// output; the status stays empty while the program has not been seen to end.
struct ProgramSide {
  const CommandRun *command = nullptr;
  fs::path error_file;
  std::unique_ptr<Session> session;
  std::optional<int> status;
  bool signalled = false;
  bool signalled_in_job = false;
};

// One use only: go() is called once, and the destructor clears up the mount. It holds the plan by
// reference, so the plan must outlive it.
class Run {
 public:
  // The seed fixes the file contents, so the same plan lays out the same bytes. Patience grows
  // with the larger cartridge RAM, one block time per 64 bytes: 32768 bytes are 512 blocks, which
  // with no request delay add 51.2 s to the 45 s.
  Run(const SessionPlan &plan, Lane lane, const fs::path &folder)
      : plan_(plan),
        lane_(lane),
        folder_(folder),
        work_(folder / plan.work_folder),
        outside_(folder / "outside"),
        rng_(plan.seed ^ 0x66696C6573ULL),
        patience_(kStepPatience + (kBlockTime + plan.request_delay) *
                                      (std::max(plan.ram_size, plan.second_ram_size) / 64)) {}
  // Runs after an exception too, so a mounted tmpfs does not outlast the session that made it.
  ~Run() { leave_full_disk(); }

  SessionResult go();

 private:
  void lay_out();
  void lay_out_reader(const fs::path &files, const std::vector<std::string> &demo_options,
                      std::size_t ram_size);
  void write_earlier(const std::string &name, const std::string &bytes);
  void plant(const Planted &planted);
  void fill_disk();
  void leave_full_disk();
  std::vector<std::string> reader_options(const ReaderSide &side) const;
  std::vector<std::string> arguments(const CommandRun &run, std::size_t index) const;
  void launch(std::size_t index, const std::vector<std::string> &arguments);
  void schedule_signal(std::size_t index);
  void note_start();
  std::string human_so_far(const ProgramSide &program) const;
  void drive_menu();
  std::optional<size_t> wait_for(const std::vector<std::string> &texts);
  void wait_for_ends(Clock::time_point give_up);
  // Turns false for good once fire() has set signalled_, which keeps the waiting loops from
  // sending the signal again.
  bool signal_due() const { return signal_at_ && !signalled_ && Clock::now() >= *signal_at_; }
  void fire();
  void violation(const std::string &rule, const std::string &detail) {
    result_.violations.push_back(rule + ": " + detail);
  }

  const SessionPlan &plan_;
  Lane lane_;
  fs::path folder_, work_, outside_;
  std::mt19937_64 rng_;
  milliseconds patience_;  // for each step
  std::vector<ReaderSide> readers_;
  std::vector<ProgramSide> programs_;
  std::unique_ptr<Target> target_;
  SessionSeen seen_;
  std::optional<unsigned long> file_size_limit_;
  bool on_tmpfs_ = false;
  // Empty until the clock has been started by schedule_signal(), note_start() or a menu job.
  std::optional<Clock::time_point> signal_at_;
  std::optional<std::size_t> awaiting_start_;  // the run whose first line starts the signal's clock
  bool signalled_ = false;
  // keys_ and said_y_ run in step, one entry each per menu answered; whoever adds to one must add
  // to the other.
  std::vector<char> keys_;    // sent at each menu
  std::vector<bool> said_y_;  // "y" to the erase question, at each menu
  SessionResult result_;
};

// Makes the cartridge's ROM and a random save of ram_size bytes, and appends to readers_. The
// order of calls decides which reader gets which number when go() wires them.
void Run::lay_out_reader(const fs::path &files, const std::vector<std::string> &demo_options,
                         std::size_t ram_size) {
  fs::create_directories(files);
  ReaderSide side;
  side.files = files;
  const fs::path rom_file = files / "cartridge.gb";
  testing::AssertionResult made = make_demo_rom(rom_file, demo_options);
  if (!made) throw std::runtime_error(made.message());
  side.rom = read_file(rom_file);
  side.save_before = random_bytes(rng_, ram_size);
  side.ram_size = ram_size;
  write_file(files / "cartridge.sav", side.save_before);
  readers_.push_back(std::move(side));
}

// Writes the file and records its bytes together, so a second write to the same name leaves the
// record matching the disk. The name may contain folders, which are made here.
void Run::write_earlier(const std::string &name, const std::string &bytes) {
  const fs::path path = work_ / name;
  fs::create_directories(path.parent_path());
  write_file(path, bytes);
  seen_.earlier[name] = bytes;
}

void Run::plant(const Planted &planted) {
  const std::string name = resolved(planted.name);
  const fs::path at = work_ / name;
  fs::create_directories(at.parent_path());
  // A planted entry takes the place of an earlier file of that name, so its record must go too, or
  // the rules would be told of bytes that are no longer there. The removal that follows also
  // clears the way for the link or folder, whose creation would fail or do nothing on an existing
  // name.
  seen_.earlier.erase(name);
  fs::remove(at);
  switch (planted.kind) {
    case PlantKind::link_out:
      fs::create_symlink(outside_ / "victim.gb", at);
      break;
    case PlantKind::folder:
      fs::create_directory(at);
      break;
    case PlantKind::leftover: {
      const std::string bytes =
          "left over from a run cut off by a power cut " + random_bytes(rng_, 300);
      write_file(at, bytes);
      seen_.leftover_bytes[name] = bytes;
    }
  }
}

// Builds the folder from nothing. Planted entries come after the earlier files because they
// replace them, and the disk is filled last because its size is worked out from what has been laid
// out.
void Run::lay_out() {
  fs::remove_all(folder_);
  for (const fs::path &path : {work_, outside_}) fs::create_directories(path);
  write_file(outside_ / "victim.gb", "a file outside the working folder " + random_bytes(rng_, 64));
  write_file(outside_ / "victim.sav", random_bytes(rng_, 512));
  seen_.outside_victim = (outside_ / "victim.gb").string();
  if (plan_.face != Face::photos) {
    lay_out_reader(folder_ / "reader", plan_.demo_options, plan_.ram_size);
    if (plan_.face == Face::twin) {
      lay_out_reader(folder_ / "reader2", plan_.second_demo_options, plan_.second_ram_size);
    }
    // Both contents are drawn whether or not they are written, so switching either file on or off
    // does not change the random bytes of later ones.
    const std::string earlier_rom =
        "an earlier image of this cartridge " + random_bytes(rng_, 1000);
    const std::string earlier_save = random_bytes(rng_, plan_.earlier_save_size);
    if (plan_.earlier_rom) write_earlier(kEarlierRom, earlier_rom);
    if (plan_.earlier_save) write_earlier(kEarlierSave, earlier_save);
  }
  // A plan without write-save falls back to the earlier save's name, which adds no file of its
  // own.
  switch (runs_write_save(plan_) ? plan_.write_file : WriteFile::earlier_save) {
    case WriteFile::earlier_save: seen_.write_file = kEarlierSave; break;
    case WriteFile::other_save:
      seen_.write_file = "new.sav";
      write_earlier(seen_.write_file, random_bytes(rng_, plan_.other_save_size));
      break;
    case WriteFile::empty:
      seen_.write_file = "empty.sav";
      write_earlier(seen_.write_file, "");
      break;
    // The name is set but nothing is written, so the command is given a file that does not exist.
    case WriteFile::missing: seen_.write_file = "gone.sav"; break;
  }
  if (plan_.face == Face::photos) {
    write_earlier(plan_.photos.save_name, camera_save_bytes(plan_.photos.save, rng_));
  }
  for (const EarlierFile &file : plan_.earlier) {
    write_earlier(resolved(file.name), "an earlier file " + random_bytes(rng_, file.size));
  }
  for (const Planted &planted : plan_.planted) plant(planted);
  if (plan_.free_space) fill_disk();
}

// The working folder moves onto a tmpfs with only `free_space` bytes left;
// where none can be mounted, the Linux build meets a file size limit instead.
void Run::fill_disk() {
  if (!private_mounts()) {
    // The limit is handed to launch() and applies to the native lane alone; elsewhere the session
    // goes on without a full disk.
    if (lane_ == Lane::native) file_size_limit_ = *plan_.free_space;
    return;
  }
  const fs::path laid_out = folder_ / "laid-out";
  fs::rename(work_, laid_out);
  fs::create_directory(work_);
  // The tmpfs holds the laid-out files in whole pages plus the free space. Files of 1000 and 5000
  // bytes take 4096 and 8192, so 4096 bytes of free space give size=16384.
  const std::string options = "size=" + std::to_string(space_taken(laid_out) +
                                                        *plan_.free_space) + ",mode=0755";
  if (mount("tmpfs", work_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    throw std::runtime_error("cannot mount a tmpfs on " + work_.string());
  }
  // Set as soon as the mount stands, so that the destructor unmounts it even if the copy below
  // throws.
  on_tmpfs_ = true;
  // Links are copied as links; following them would turn a planted link into an ordinary file and
  // lose what it tests.
  fs::copy(laid_out, work_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::remove_all(laid_out);
}

// What the tmpfs held stays in the folder, for a session that is kept.
void Run::leave_full_disk() {
  // Copies the contents out beside the mount, detaches it, and renames the copy into its place.
  // Errors are ignored because this runs in a destructor.
  if (!on_tmpfs_) return;
  on_tmpfs_ = false;
  const fs::path kept = folder_ / "on-full-disk";
  std::error_code ignored;
  fs::copy(work_, kept, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ignored);
  // Detaching works even while something still uses the folder, as a program may when an exception
  // ends the session before its Session object is destroyed.
  umount2(work_.c_str(), MNT_DETACH);
  fs::remove_all(work_, ignored);
  fs::rename(kept, work_, ignored);
}

// Built for each reader apart, since a junk reply is derived from that reader's own ROM as well as
// the seed.
std::vector<std::string> Run::reader_options(const ReaderSide &side) const {
  std::vector<std::string> options = {"--rom", (side.files / "cartridge.gb").string(),
                                      "--sav", (side.files / "cartridge.sav").string()};
  options.insert(options.end(), plan_.reader_options.begin(), plan_.reader_options.end());
  if (plan_.junk) {
    std::string reply = junk_reply(*plan_.junk, side.rom, plan_.seed);
    options.insert(options.end(), {"--header-reply-hex", hex(reply)});
  }
  if (plan_.cut_reply) options.insert(options.end(), {"--header-reply-hex", hex(*plan_.cut_reply)});
  return options;
}

// Options come before the command word and its file after it. A run from above starts in the
// session folder, so -C must lead it to the working folder; launch() picks the matching directory.
// The second run gets COM2, to go with the second reader that go() wires as number 2.
std::vector<std::string> Run::arguments(const CommandRun &run, std::size_t index) const {
  std::vector<std::string> words;
  if (run.from_above) words.insert(words.end(), {"-C", plan_.work_folder});
  if (index == 1) words.insert(words.end(), {"--port", "COM2"});
  for (const auto &[set, option] :
       {std::pair{run.json, "--json"}, {run.report, "--report"}, {run.yes, "--yes"},
        {run.no_backup, "--no-backup"}, {run.no_verify, "--no-verify"}}) {
    if (set) words.push_back(option);
  }
  words.push_back(run.word);
  if (run.word == "write-save") words.push_back(seen_.write_file);
  if (run.file) words.push_back(*run.file);
  return words;
}

// The program's command must be set first, because it decides the starting directory. The error
// file is created empty so that human_so_far() can read it before the program has written a line.
void Run::launch(std::size_t index, const std::vector<std::string> &arguments) {
  ProgramSide &program = programs_.at(index);
  program.error_file = folder_ / ("program" + std::to_string(index + 1) + ".err");
  write_file(program.error_file, "");
  ChildSetup setup;
  const bool above = program.command != nullptr && program.command->from_above;
  setup.directory = (above ? folder_ : work_).string();
  setup.error_file = program.error_file.string();
  setup.file_size_limit = file_size_limit_;
  setup.closed_descriptors.assign(plan_.closed_descriptors.begin(),
                                  plan_.closed_descriptors.end());
  std::vector<std::string> words = plan_.program_options;
  words.insert(words.end(), arguments.begin(), arguments.end());
  program.session = std::make_unique<Session>(target_->launch(setup, words),
                                              target_->text_mode_output());
}

// A signal due some time after a run's start waits for that run to print
// its first line, where its lines can be seen: under Wine the process is
// there a second or more before the program runs, and a signal then meets
// no program of ours (Wine ends it with status 0).
void Run::schedule_signal(std::size_t index) {
  if (!plan_.signal || plan_.signal->run != index || plan_.signal->after_job) return;
  const ProgramSide &program = programs_.at(index);
  // The human lines go to standard error for --json and to standard output otherwise. If that
  // descriptor is closed no first line will ever be seen, so the delay counts from now instead.
  const int human = program.command != nullptr && program.command->json ? 2 : 1;
  if (plan_.face == Face::photos || plan_.closed_descriptors.count(human)) {
    signal_at_ = Clock::now() + plan_.signal->delay;
  } else {
    awaiting_start_ = index;
  }
}

// The delay runs from the moment the first line is noticed, not printed, so the waiting loops call
// this after each look at the output.
void Run::note_start() {
  if (!awaiting_start_ || human_so_far(programs_.at(*awaiting_start_)).empty()) return;
  awaiting_start_.reset();
  signal_at_ = Clock::now() + plan_.signal->delay;
}

std::string Run::human_so_far(const ProgramSide &program) const {
  if (program.command != nullptr && program.command->json) return read_file(program.error_file);
  return program.session->transcript();
}

// Reads the pending output before deciding whether a job was under way, since a stale transcript
// could miss a job's start or end. A program already seen to end is sent nothing, but signalled_
// is still set so the loops move on.
void Run::fire() {
  ProgramSide &program = programs_.at(plan_.signal->run);
  program.session->expect_any({}, milliseconds(0));  // what it printed up to now
  const std::string human = human_so_far(program);
  program.signalled_in_job = plan_.face == Face::menu ? in_menu_job(human) : in_command_job(human);
  program.signalled = true;
  signalled_ = true;
  if (!program.status) program.session->signal(plan_.signal->number);
}

// Waits for the first of `texts` from the menu, sending the signal when its
// time comes; nothing once the output has ended or the wait is too long.
std::optional<size_t> Run::wait_for(const std::vector<std::string> &texts) {
  Session &menu = *programs_.front().session;
  const Clock::time_point give_up = Clock::now() + patience_;
  for (;;) {
    // Wakes at the earliest of three times: the end of patience, the signal, or the next glance
    // while a first line is awaited. Patience is fixed on entry, so these wake-ups do not extend
    // it.
    Clock::time_point until = give_up;
    if (signal_at_ && !signalled_) until = std::min(until, *signal_at_);
    if (awaiting_start_) until = std::min(until, Clock::now() + kGlance);
    // Rounding up matters: with 0.4 ms left, rounding down would wait 0 ms and return before
    // `until`, which the test at the end of the loop takes for ended output.
    auto span = std::chrono::ceil<milliseconds>(until - Clock::now());
    std::optional<size_t> found = menu.expect_any(texts, std::max(span, milliseconds(0)));
    note_start();
    if (found) return found;
    if (signal_due()) {
      fire();
      continue;
    }
    // Finding nothing before `until` means the output has ended. Reaching `until` short of give_up
    // was just a wake-up, so the loop goes round again.
    if (Clock::now() < until || Clock::now() >= give_up) return std::nullopt;
  }
}

// Answers each menu with the next planned key and then quits with "4". It returns early when the
// menu stops answering, and go() then closes the input and waits for the end.
void Run::drive_menu() {
  Session &menu = *programs_.front().session;
  // The delay counts from the sending of the job's key, which for an erase is before its question
  // is answered.
  auto schedule = [this](size_t job) {
    if (plan_.signal && plan_.signal->after_job == job) {
      signal_at_ = Clock::now() + plan_.signal->delay;
    }
  };
  schedule_signal(0);
  if (plan_.closed_descriptors.count(0)) return;  // nothing can be typed
  if (plan_.closed_descriptors.count(1)) {
    // Nothing to read the menu from: every line typed ahead.
    for (const Job &job : plan_.jobs) {
      keys_.push_back(job.key);
      said_y_.push_back(job.key == '3' && job.confirm);
      std::string line(1, job.key);
      // A confirmed erase goes out as "3", a line break and "y", so the answer is already waiting
      // when the question comes.
      if (job.key == '3') line += std::string("\n") + (job.confirm ? "y" : "n");
      if (!menu.send_line(line)) return;
    }
    keys_.push_back('4');
    said_y_.push_back(false);
    menu.send_line("4");
    return;
  }
  // Waiting for the menu again after wait_for() has consumed it would sit out the whole patience,
  // as the program prints no second one until it gets a key.
  bool at_menu = false;  // its menu text already taken
  // Goes round once more than there are jobs: with two jobs, the third menu is answered with "4".
  for (size_t at = 0; at <= plan_.jobs.size(); ++at) {
    if (!at_menu && !wait_for({kMenu})) return;
    at_menu = false;
    said_y_.push_back(false);
    if (at == plan_.jobs.size()) {
      keys_.push_back('4');
      menu.send_line("4");
      return;
    }
    const Job &job = plan_.jobs[at];
    keys_.push_back(job.key);
    if (!menu.send_line(std::string(1, job.key))) return;
    schedule(at);
    if (job.key != '3') continue;
    std::optional<size_t> next = wait_for({kConfirm, kMenu});
    if (!next) return;
    // Index 1 is kMenu: the program went back to its menu without asking, so said_y_ keeps its
    // false.
    if (*next == 1) {
      at_menu = true;  // refused before the question
      continue;
    }
    said_y_.back() = job.confirm;
    if (!menu.send_line(job.confirm ? "y" : "n")) return;
  }
}

// Reads what every run prints until all have ended or the time is up,
// sending the signal when its time comes.
void Run::wait_for_ends(Clock::time_point give_up) {
  for (;;) {
    // Shortened as the signal comes near, and 0 once it is due. Each running program is waited for
    // in turn, so with two of them a round can take two glances.
    milliseconds glance = kGlance;
    if (signal_at_ && !signalled_) {
      glance = std::clamp(std::chrono::ceil<milliseconds>(*signal_at_ - Clock::now()),
                          milliseconds(0), kGlance);
    }
    bool running = false;
    for (ProgramSide &program : programs_) {
      // A program not launched yet has no session and does not count as running, so the wait
      // before the second launch ends early if the first run does.
      if (program.session && !program.status) {
        program.status = program.session->ends_within(glance);
        running = running || !program.status;
      }
    }
    note_start();
    if (signal_due()) fire();
    if (!running || Clock::now() >= give_up) return;
  }
}

SessionResult Run::go() {
  lay_out();
  for (ReaderSide &side : readers_) {
    side.reader = std::make_unique<Reader>(side.files, reader_options(side));
    testing::AssertionResult started = side.reader->started();
    if (!started) throw std::runtime_error(started.message());
  }
  target_ = std::make_unique<Target>(lane_, folder_ / "wine");
  testing::AssertionResult prepared = target_->prepare();
  if (!prepared) throw std::runtime_error(prepared.message());
  for (std::size_t at = 0; at < readers_.size(); ++at) {
    target_->wire(static_cast<int>(at + 1), readers_[at].reader->device());
  }
  // Taken after the target is prepared and before a program starts, so the differences found later
  // come from the runs and not from the setup.
  seen_.work_before = snapshot(work_);
  seen_.outside_before = snapshot(outside_);
  for (const fs::directory_entry &entry : fs::directory_iterator(folder_)) {
    seen_.beside_before.insert(entry.path().filename().string());
  }
  // launch() creates these files after this listing, so their names are entered ahead to keep them
  // from looking new.
  seen_.beside_before.insert({"program1.err", "program2.err"});

  switch (plan_.face) {
    case Face::menu:
      programs_.resize(1);
      launch(0, plan_.menu_options);
      drive_menu();
      programs_.front().session->close_input();
      break;
    case Face::photos: {
      programs_.resize(1);
      std::vector<std::string> words = {"photos", plan_.photos.save_name};
      if (plan_.photos.output) words.insert(words.end(), {"-o", *plan_.photos.output});
      words.insert(words.end(), {"--scale", std::to_string(plan_.photos.scale)});
      if (plan_.photos.deleted) words.push_back("--deleted");
      if (plan_.photos.green) words.insert(words.end(), {"--palette", "green"});
      launch(0, words);
      break;
    }
    case Face::command:
    case Face::twin:
      programs_.resize(plan_.commands.size());
      for (std::size_t at = 0; at < programs_.size(); ++at) {
        // Set for both runs before the first launch, because wait_for_ends() and launch() work on
        // programs_ and its elements must not move or lack their command.
        programs_[at].command = &plan_.commands[at];
      }
      launch(0, arguments(plan_.commands[0], 0));
      break;
  }
  if (plan_.face != Face::menu) {
    // Commands and photos are given no typed input, so a program that reads its input meets the
    // end at once.
    programs_.front().session->close_input();
    schedule_signal(0);
    if (programs_.size() > 1) {
      wait_for_ends(Clock::now() + plan_.second_start);
      launch(1, arguments(plan_.commands[1], 1));
      programs_[1].session->close_input();
      schedule_signal(1);
    }
  }
  wait_for_ends(Clock::now() + patience_);

  std::string endings;
  for (ProgramSide &program : programs_) {
    endings += (endings.empty() ? "" : ", ") + status_text(program.status);
    if (!program.status) {
      violation("hang", "the program did not end within " +
                            std::to_string(patience_.count() / 1000) +
                            " s of its last step, so it was killed");
    }
    RunSeen run;
    run.command = program.command;
    run.status = program.status;
    run.signal = program.signalled ? plan_.signal->number : 0;
    run.signalled_in_job = program.signalled_in_job;
    // The transcript must be taken before the session is destroyed, and the error file is read
    // after, when the program can no longer add to it.
    run.output = program.session->transcript();
    program.session.reset();  // kills it if it still runs
    run.errors = read_file(program.error_file);
    run.closed_descriptors = plan_.closed_descriptors;
    // The position in programs_ is also the reader's number, counted from 0: the second run is
    // paired with cartridge 1.
    run.cartridge = static_cast<std::size_t>(&program - programs_.data());
    seen_.runs.push_back(std::move(run));
  }
  // Filled by drive_menu() alone; for the other faces both lists are empty.
  seen_.runs.front().keys = keys_;
  seen_.runs.front().said_y = said_y_;
  seen_.plan = &plan_;
  result_.ending = endings;
  for (const RunSeen &run : seen_.runs) {
    if (seen_.runs.size() > 1) {
      result_.transcript += "[run " + std::to_string(run.cartridge + 1) + "]\n";
    }
    result_.transcript += human_text(seen_, run);
  }
  for (ReaderSide &side : readers_) {
    // The reader is stopped before its save and log are read, so both are final. The braces below
    // follow the field order of CartridgeSeen.
    testing::AssertionResult stopped = side.reader->stop();
    if (!stopped) violation("reader", stopped.message());
    seen_.cartridges.push_back({side.rom, side.ram_size, side.save_before,
                                read_file(side.files / "cartridge.sav"), side.reader->log()});
  }
  target_.reset();

  seen_.work = work_;
  seen_.outside_after = snapshot(outside_);
  for (const fs::directory_entry &entry : fs::directory_iterator(folder_)) {
    seen_.beside_after.insert(entry.path().filename().string());
  }
  // Judged while a full disk's tmpfs is still mounted, so the rules see the working folder as the
  // program left it.
  for (std::string &broken : broken_rules(seen_)) result_.violations.push_back(std::move(broken));
  return result_;
}

}  // namespace

SessionResult run_session(const SessionPlan &plan, Lane lane, const fs::path &folder) {
  // The result is copied out before the temporary Run is destroyed, and that destruction puts a
  // full disk's files back in the folder before the caller goes on.
  return Run(plan, lane, folder).go();
}
