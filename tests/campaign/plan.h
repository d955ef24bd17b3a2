#pragma once
// One session of the fault campaign, drawn from its seed: the cartridge, the
// reader's faults, what the user types, and what is planted in the folder.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

enum class Fault {
  stall,     // a dump goes quiet once for a while
  gap,       // a dump comes in pieces with quiets between them
  hangup,    // the reader is unplugged after the header, mid-dump or mid-upload
  flood,     // the reader sends without end
  truncate,  // dumps end early
  nul,       // the title comes NUL-padded
  junk,      // the header reply is no header
  title,     // a title that is no safe file name
  codes,     // type, ROM or RAM codes the tables do not know
  usb,       // USB adapter packets
  late,      // late header replies and upload requests
  split,     // a split header reply or END
  sigint,
  sigterm,   // POSIX only
  sighup,    // POSIX only
  part,      // a leftover .part, or one that is a link out of the folder
  paced,     // dumps at the line rate
  differ,    // the program reads each dump twice or thrice, and one read comes corrupted
};

// Every kind, by the name --faults takes.
const std::vector<std::pair<Fault, std::string>> &fault_names();
std::string fault_name(Fault fault);
// "stall,gap,..." or "all"; empty when a name is unknown.
std::optional<std::set<Fault>> parse_faults(const std::string &text);
std::string faults_text(const std::set<Fault> &faults);

// What the junk reply holds; its bytes are made once the ROM exists.
enum class Junk { binary, rom_bytes, garbled_code, missing_code, line_ends, control_title, nuls };

struct Job {
  char key;              // '1', '2' or '3'
  bool confirm = false;  // for '3': answers "y" to the erase question, else "n"
};

struct PlannedSignal {
  int number;
  std::optional<std::size_t> after_job;  // counted from this job's key; else from the start
  std::chrono::milliseconds delay;
};

struct Planted {
  std::string name;  // in the working folder
  bool link;         // to a file outside the folder; else a leftover file
};

struct SessionPlan {
  std::uint64_t seed;
  std::set<Fault> faults;
  std::vector<std::string> demo_options;    // reader_sim --make-demo
  std::vector<std::string> reader_options;  // besides --rom and --sav
  std::vector<std::string> program_options;
  std::optional<Junk> junk;                 // adds --header-reply-hex
  std::size_t rom_size;
  std::size_t ram_size;
  std::size_t earlier_save_size;
  std::chrono::milliseconds request_delay{0};  // before each upload request
  std::vector<Job> jobs;
  std::optional<PlannedSignal> signal;
  std::optional<Planted> planted;
  // The title a header of this session shows; only when the reader answers
  // HEADER with a header at all.
  std::optional<std::string> shown_title;
};

// The seed of session `index` of the campaign `campaign_seed`.
std::uint64_t session_seed(std::uint64_t campaign_seed, std::size_t index);

// `posix`: the signals that only POSIX has may be drawn.
SessionPlan draw_session(std::uint64_t seed, const std::set<Fault> &allowed, bool posix);

// One line: the faults, the options and the script.
std::string describe(const SessionPlan &plan);

// The bytes of a junk reply of this kind.
std::string junk_reply(Junk junk, const std::string &rom, std::uint64_t seed);
std::string hex(const std::string &bytes);
