#pragma once
// One session of the fault campaign, drawn from its seed: the face of the
// program it drives, the cartridge, the reader's faults, what the user types
// or which command runs, and what is planted in the folder.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The kinds a session is drawn from: the faces of the program, and the faults.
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
  menu,      // the face: the menu (the face when no face is among the kinds)
  commands,  // the face: one one-shot command
  photos,    // the face: ravelquist photos on a camera's save, no reader
  twin,      // the face: two commands at once, two readers, one title, one folder
  silent,    // the reader never answers
  refuse,    // the reader ends every upload at once
  nosave,    // a header that announces no save RAM, or a cartridge without any
  cut,       // a header reply longer than the program takes in
  closed,    // standard input, output or error closed at the start
  full,      // a full disk: a small tmpfs where one can be mounted, else a file size limit
  files,     // folders, files and links planted at the names a run takes
  names,     // folder and file names outside ASCII, a dotted folder, a FILE with no extension
};

// Every kind, by the name --faults takes.
const std::vector<std::pair<Fault, std::string>> &fault_names();
std::string fault_name(Fault fault);
// "stall,gap,...", "all", or "suite" (every kind but a reader paced at the
// line rate, whose sessions take half a minute each); empty when a name is
// unknown.
std::optional<std::set<Fault>> parse_faults(const std::string &text);
std::string faults_text(const std::set<Fault> &faults);

// What the junk reply holds; its bytes are made once the ROM exists.
enum class Junk { binary, rom_bytes, garbled_code, missing_code, line_ends, control_title, nuls };

enum class Face { menu, command, photos, twin };

struct Job {
  char key;              // '1', '2' or '3'
  bool confirm = false;  // for '3': answers "y" to the erase question, else "n"
};

// One run of a one-shot command.
struct CommandRun {
  std::string word;                 // info, dump-rom, dump-save, write-save or erase-save
  std::optional<std::string> file;  // its FILE, as given
  bool json = false;
  bool report = false;
  bool yes = false;
  bool no_backup = false;
  bool no_verify = false;
  bool from_above = false;  // started in the session's folder with -C and the working folder
};

// What write-save is given, when it is not the earlier save.
enum class WriteFile { earlier_save, other_save, empty, missing };

// The camera's save that photos reads.
enum class CameraSave { whole, cut, damaged, copies_differ };

struct PhotosRun {
  std::string save_name;              // in the working folder
  CameraSave save = CameraSave::whole;
  std::optional<std::string> output;  // -o DIR
  int scale = 1;
  bool deleted = false;
  bool green = false;
};

struct PlannedSignal {
  int number;
  // Menu: counted from this job's key; else from the start.
  std::optional<std::size_t> after_job;
  std::chrono::milliseconds delay;
  std::size_t run = 0;  // which of two runs at once gets it
};

enum class PlantKind {
  leftover,  // a file that a dead run could have left
  link_out,  // a link to a file outside the working folder
  folder,    // an empty folder
};

// Names of planted and earlier files are under the working folder; "{+N}" in
// one stands for the date and time N seconds after the folder is laid out,
// as a dated name holds it.
struct Planted {
  std::string name;
  PlantKind kind;
};

// A file that is there before the run, with bytes of its own.
struct EarlierFile {
  std::string name;
  std::size_t size;
};

struct SessionPlan {
  std::uint64_t seed;
  std::set<Fault> faults;  // the face among them
  Face face = Face::menu;
  std::vector<std::string> demo_options;         // reader_sim --make-demo
  std::vector<std::string> second_demo_options;  // the second reader's, with two runs
  std::vector<std::string> reader_options;       // besides --rom and --sav
  std::vector<std::string> program_options;      // every run's, before its own
  std::optional<Junk> junk;                      // adds --header-reply-hex
  std::optional<std::string> cut_reply;          // the header reply, longer than taken in
  std::size_t rom_size;
  std::size_t ram_size;  // what the cartridge holds
  std::size_t second_ram_size;
  // What the header announces: the RAM size code and the cartridge type.
  int announced_ram_code;
  int announced_type;
  std::chrono::milliseconds request_delay{0};  // before each upload request
  std::string work_folder = "work";           // under the session's folder

  // The menu: its options and what is typed.
  std::vector<std::string> menu_options;
  std::vector<Job> jobs;
  // The commands: one, or two at once.
  std::vector<CommandRun> commands;
  std::chrono::milliseconds second_start{0};  // after the first
  WriteFile write_file = WriteFile::earlier_save;
  std::size_t other_save_size = 0;
  PhotosRun photos;

  // The title's .gb and .sav are there before the run.
  bool earlier_rom = true;
  bool earlier_save = true;
  std::size_t earlier_save_size;
  std::vector<EarlierFile> earlier;  // besides the title's .gb and .sav
  std::optional<PlannedSignal> signal;
  std::vector<Planted> planted;
  std::set<int> closed_descriptors;  // of 0, 1 and 2
  std::optional<std::size_t> free_space;  // bytes left on a full disk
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

// The announced header says there is no save RAM (MBC2 keeps its own).
bool announces_no_save_ram(const SessionPlan &plan);
// The announced header is an MBC2's, whose save is 512 half-bytes.
bool announces_mbc2(const SessionPlan &plan);
// write-save and erase-save.
bool writes_the_cartridge(const CommandRun &run);
// One of the session's commands is write-save.
bool runs_write_save(const SessionPlan &plan);
