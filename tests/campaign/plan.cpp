/*
 * Turns a seed and a set of allowed faults into the plan of one session, and puts fault names and
 * plans into text and back where the command line needs it. draw_session picks the face first,
 * then the faults, drops those that contradict each other, and fills in cartridge, reader options,
 * user actions, files and signal, each step reading what earlier ones left in the plan. These
 * steps share one random generator, so the order of the draws is part of what a seed means: a draw
 * added, removed or moved changes what the same seed gives after it. describe only reads a
 * finished plan, and junk_reply draws from a generator of its own.
 */
#include "plan.h"

#include <algorithm>
#include <csignal>
#include <random>

namespace {

constexpr const char *kDemoTitle = "RAVELQUIST DEMO";
constexpr const char *kCameraTitle = "GAMEBOYCAMERA";
constexpr std::size_t kBlock = 64;        // bytes an upload request asks for
constexpr std::size_t kHeaderLimit = 63;  // characters of a header reply the program takes in
constexpr int kMbc2 = 5;
constexpr int kMbc2Battery = 6;

// The one source of chance for a plan. The C++ standard fixes the numbers of mt19937_64 but not
// what the distributions make of them, so a seed is sure to repeat its session only with the same
// standard library.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : rng_(seed) {}
  // Both ends are included, and low must not exceed high.
  std::uint64_t between(std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(rng_);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  // The list must not be empty, or size() - 1 wraps round. The result refers into the list:
  // callers that pass a temporary one have to copy or use the value within the same expression.
  template <typename T>
  const T &one_of(const std::vector<T> &choices) {
    return choices[between(0, choices.size() - 1)];
  }

 private:
  std::mt19937_64 rng_;
};

std::string number(std::uint64_t value) { return std::to_string(value); }

void add(std::vector<std::string> &options, std::initializer_list<std::string> words) {
  options.insert(options.end(), words);
}

// These two types carry their RAM inside the controller, so a RAM code of 0 is normal for them,
// where for other types it means no save RAM.
bool is_mbc2(int type) { return type == kMbc2 || type == kMbc2Battery; }

}  // namespace

// The one table that parsing, printing and the usage text go by. A kind without a row here cannot
// be asked for, not even through "all", and fault_name shows it as "?".
const std::vector<std::pair<Fault, std::string>> &fault_names() {
  static const std::vector<std::pair<Fault, std::string>> names = {
      {Fault::stall, "stall"},     {Fault::gap, "gap"},         {Fault::hangup, "hangup"},
      {Fault::flood, "flood"},     {Fault::truncate, "truncate"}, {Fault::nul, "nul"},
      {Fault::junk, "junk"},       {Fault::title, "title"},     {Fault::codes, "codes"},
      {Fault::usb, "usb"},         {Fault::late, "late"},       {Fault::split, "split"},
      {Fault::sigint, "sigint"},   {Fault::sigterm, "sigterm"}, {Fault::sighup, "sighup"},
      {Fault::part, "part"},       {Fault::paced, "paced"},     {Fault::differ, "differ"},
      {Fault::menu, "menu"},       {Fault::commands, "commands"}, {Fault::photos, "photos"},
      {Fault::twin, "twin"},       {Fault::silent, "silent"},   {Fault::refuse, "refuse"},
      {Fault::nosave, "nosave"},   {Fault::cut, "cut"},         {Fault::closed, "closed"},
      {Fault::full, "full"},       {Fault::files, "files"},     {Fault::names, "names"},
  };
  return names;
}

std::string fault_name(Fault fault) {
  for (const auto &[kind, name] : fault_names()) {
    if (kind == fault) return name;
  }
  return "?";
}

// Reads a list such as "usb,stall". "all" matches each row of the table and "suite" each row but
// paced. One unknown word makes the whole text fail, so that a typing error does not quietly
// narrow a campaign.
std::optional<std::set<Fault>> parse_faults(const std::string &text) {
  std::set<Fault> faults;
  // The bound is <= so that empty text and the piece after a trailing comma are looked at too:
  // both give an empty word, which no name matches, and the result is nullopt. At the last word
  // `end` is the size, and start = size + 1 ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    bool known = false;
    for (const auto &[kind, name] : fault_names()) {
      if (word == name || word == "all" || (word == "suite" && kind != Fault::paced)) {
        faults.insert(kind);
        known = true;
      }
    }
    if (!known) return std::nullopt;
    start = end + 1;
  }
  return faults;
}

// The names come in the set's order, not in the order typed. Apart from "none", parse_faults reads
// the result back to the same set.
std::string faults_text(const std::set<Fault> &faults) {
  std::string text;
  for (Fault fault : faults) text += (text.empty() ? "" : ",") + fault_name(fault);
  return text.empty() ? "none" : text;
}

// The product and the sum wrap modulo 2^64, as the method intends. Using index + 1 keeps campaign
// seed 0 with index 0 from mixing a plain zero, which these steps would leave at zero.
std::uint64_t session_seed(std::uint64_t campaign_seed, std::size_t index) {
  // splitmix64: neighbouring indexes give unrelated sessions.
  std::uint64_t z = campaign_seed + 0x9E3779B97F4A7C15ULL * (index + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Goes by the codes the reader announces, not by ram_size: under nosave the cartridge can hold
// 2048 bytes while its header says there are none.
bool announces_no_save_ram(const SessionPlan &plan) {
  return plan.announced_ram_code == 0 && !announces_mbc2(plan);
}

bool announces_mbc2(const SessionPlan &plan) { return is_mbc2(plan.announced_type); }

// Only these two words draw --yes, --no-backup and --no-verify in draw_command, and draw_files
// looks for them to find a run that makes a backup.
bool writes_the_cartridge(const CommandRun &run) {
  return run.word == "write-save" || run.word == "erase-save";
}

bool runs_write_save(const SessionPlan &plan) {
  return std::any_of(plan.commands.begin(), plan.commands.end(),
                     [](const CommandRun &run) { return run.word == "write-save"; });
}

namespace {

// What the session runs. A session has just one face, and the first row is the one used when the
// allowed faults name none.
const std::vector<std::pair<Fault, Face>> kFaces = {
    {Fault::menu, Face::menu},
    {Fault::commands, Face::command},
    {Fault::photos, Face::photos},
    {Fault::twin, Face::twin},
};

bool is_signal(Fault fault) {
  return fault == Fault::sigint || fault == Fault::sigterm || fault == Fault::sighup;
}

// Whether a kind of fault has anything to act on in a session of `face`:
// photos has no reader.
bool applies(Face face, Fault fault) {
  // draw_session chooses the face separately and adds its fault itself, so a face must not be
  // drawn a second time as an ordinary fault.
  for (const auto &[kind, ignored] : kFaces) {
    if (kind == fault) return false;
  }
  if (face != Face::photos) return true;
  return is_signal(fault) || fault == Fault::closed || fault == Fault::full ||
         fault == Fault::files || fault == Fault::names;
}

// Takes the cartridge's own codes, which draw_cartridge keeps within 0 to 2. Code 0 stands for 512
// bytes on an MBC2 and for nothing on other types.
std::size_t save_ram_size(int type, int ram_code) {
  switch (ram_code) {
    case 0: return is_mbc2(type) ? 512 : 0;
    case 1: return 2048;
    case 2: return 8192;
    default: return 0;
  }
}

// A header reply whose title is so long that the program's limit cuts the
// reply after the first one or two characters of its RAM size code "0N".
std::string cut_header_reply(Draw &draw, const SessionPlan &plan, int rom_code) {
  // With type 3, ROM code 0 and RAM code 1 this part is 8 characters long. If one character of the
  // RAM code is to be kept, the title gets 63 - 8 - 1 = 54: the 16 of "RAVELQUIST DEMO " and 38
  // letters. The limit then falls between the 0 and the 1 of "01". With two kept, the title is 53
  // long and only the line end after "01" is lost.
  const std::string codes_before_ram = "\r\n" + number(plan.announced_type) + "\r\n" +
                                       number(rom_code) + "\r\n";
  const std::string ram = "0" + number(plan.announced_ram_code);
  const std::size_t kept_of_ram = draw.between(1, 2);
  std::string title = std::string(kDemoTitle) + " ";
  const std::size_t length = kHeaderLimit - codes_before_ram.size() - kept_of_ram;
  for (char letter = 'A'; title.size() < length; letter = letter == 'Z' ? 'A' : letter + 1) {
    title += letter;
  }
  return title + codes_before_ram + ram + "\r\n";
}

void draw_cartridge(Draw &draw, SessionPlan &plan, bool has_paced, bool no_save_ram) {
  // Codes 0, 1 and 2 give images of 32768, 65536 and 131072 bytes. A paced line gets the smallest,
  // because it is slow.
  const std::uint64_t rom_code = has_paced ? 0 : draw.between(0, 2);
  plan.rom_size = std::size_t{32768} << rom_code;
  int type = 3;
  int ram_code = 1;
  // Of twenty values, 0 to 4 give an MBC2 with 512 bytes, 5 and 6 give 8192 bytes, and the other
  // thirteen keep type 3 with 2048 bytes.
  const std::uint64_t kind = draw.between(0, 19);
  if (kind < 5) {
    type = kMbc2Battery;  // 512 bytes inside the controller
    ram_code = 0;
  } else if (kind < 7) {
    ram_code = 2;
  }
  plan.announced_type = type;
  plan.announced_ram_code = ram_code;
  if (no_save_ram) {
    // A header with RAM code 0 on a type with RAM and a battery, or a
    // cartridge that has no save RAM at all.
    if (type == kMbc2Battery) {
      // An MBC2 has RAM code 0 anyway, so announcing 0 would not make it a cartridge without save
      // RAM. An ordinary one with 2048 bytes takes its place.
      type = 3;
      ram_code = 1;
    }
    // In the first two cases the RAM is there and only the header denies it, through the reader's
    // options. In the last the cartridge itself has none, so the reader needs no option.
    switch (draw.between(0, 2)) {
      case 0:
        add(plan.reader_options, {"--ram-code", "0"});
        plan.announced_type = type;
        break;
      case 1:
        add(plan.reader_options, {"--ram-code", "0", "--type-code", "19"});
        plan.announced_type = 19;
        break;
      default:
        type = 0;
        ram_code = 0;
        plan.announced_type = 0;
    }
    plan.announced_ram_code = 0;
  }
  // Computed from the cartridge's own codes, which the reader's options do not change. The
  // announced codes are kept apart for that reason.
  plan.ram_size = save_ram_size(type, ram_code);
  // The ROM code has to stay the second word: the cut reply reads it as demo_options[1], and a
  // twin's other revision replaces it at the same index.
  plan.demo_options = {"--demo-rom-code", number(rom_code), "--demo-type", number(type),
                       "--demo-ram-code", number(ram_code)};
  plan.second_demo_options = plan.demo_options;
  plan.second_ram_size = plan.ram_size;
}

// The order of the blocks matters. Flood and junk clear shown_title before title asks for it, and
// cut comes after codes and nosave have settled the announced codes it builds its reply from.
void draw_reader_faults(Draw &draw, SessionPlan &plan) {
  auto has = [&plan](Fault fault) { return plan.faults.count(fault) > 0; };
  std::vector<std::string> &options = plan.reader_options;
  if (has(Fault::stall)) {
    add(options, {"--stall-after", number(draw.between(0, plan.rom_size)), "--stall-ms",
                  number(draw.between(200, 3000))});
  }
  if (has(Fault::gap)) {
    std::uint64_t piece = draw.chance(0.5)
                              ? draw.one_of(std::vector<std::uint64_t>{256, 1024, 4096, 8192})
                              : draw.between(100, 9000);
    // The quiet is drawn before the piece is final, because the piece grows with it. For 131072
    // bytes and 600 ms the piece is at least 131072 * 600 / 6000 = 13107 bytes, which makes ten
    // pauses or about six seconds in all.
    const std::uint64_t quiet = draw.between(50, 700);
    // A ROM's pauses take a few seconds in all, as a session should.
    piece = std::max<std::uint64_t>(piece, plan.rom_size * quiet / 6000);
    add(options, {"--gap-every", number(piece), "--gap-ms", number(quiet)});
  }
  if (has(Fault::hangup)) {
    switch (draw.between(0, 2)) {
      case 0:
        add(options, {"--hang-up-after-header"});
        break;
      case 1:
        add(options, {"--hang-up-after-bytes", number(draw.between(0, plan.rom_size))});
        break;
      default:
        // An upload goes in blocks of 64 bytes, so 2048 bytes of RAM give a point from 0 to 32.
        // The floor of 512 keeps a range of 0 to 8 for a cartridge without RAM.
        add(options, {"--hang-up-after-blocks",
                      number(draw.between(0, std::max<std::size_t>(plan.ram_size, 512) / kBlock))});
    }
  }
  if (has(Fault::flood)) {
    add(options, {"--flood"});
    plan.shown_title.reset();
  }
  if (has(Fault::truncate)) {
    // Three times in ten the cut comes within the first 400 bytes, which a draw over the whole
    // image would seldom give.
    const std::uint64_t most = draw.chance(0.3) ? 400 : plan.rom_size;
    add(options, {"--truncate", number(draw.between(0, most))});
  }
  if (has(Fault::nul)) add(options, {"--pad-title"});
  if (has(Fault::junk)) {
    // The upper end has to follow the number of Junk kinds: junk_reply handles seven, so 0 to 6.
    // The reply takes the header's place, and so no title can be expected.
    plan.junk = static_cast<Junk>(draw.between(0, 6));
    plan.shown_title.reset();
  }
  if (has(Fault::title) && plan.shown_title) {
    // Titles that would do harm if they became file names unchanged: parent folders with either
    // separator, a device name of Windows, spaces at the ends, and characters that Windows does
    // not allow in names.
    const std::vector<std::string> titles = {
        "../outside/victim", "..\\outside\\victim", "..", ".", "CON", "A/B",
        "TWENTY-FIVE CHARACTERS!!!", "  SPACES  ", "x:y*z?<>|\""};
    plan.shown_title = draw.one_of(titles);
    add(options, {"--title", *plan.shown_title});
  }
  if (has(Fault::codes)) {
    bool any = false;
    // A round in which none of the three is drawn adds nothing and is repeated, so the fault
    // changes at least one code and adds an option no more than once.
    while (!any) {
      if (draw.chance(0.5)) {
        add(options, {"--rom-code", number(draw.one_of(std::vector<std::uint64_t>{
                                        9, 10, 0x20, 0x51, 0x55, 200, 255}))});
        any = true;
      }
      if (draw.chance(0.3)) {
        // The plan's copy of the code has to change along with the option, since
        // announces_no_save_ram and announces_mbc2 answer from the plan. The same holds for the
        // type below.
        plan.announced_ram_code = static_cast<int>(
            draw.one_of(std::vector<std::uint64_t>{6, 7, 255}));
        add(options, {"--ram-code", number(plan.announced_ram_code)});
        any = true;
      }
      // Not for MBC2: another type with its RAM code 0 is a header without
      // save RAM, which is nosave's.
      if (draw.chance(0.3) && !is_mbc2(plan.announced_type)) {
        plan.announced_type = static_cast<int>(
            draw.one_of(std::vector<std::uint64_t>{4, 7, 0x14, 0x40, 0x77}));
        add(options, {"--type-code", number(plan.announced_type)});
        any = true;
      }
    }
  }
  if (has(Fault::cut)) {
    plan.cut_reply = cut_header_reply(draw, plan, std::stoi(plan.demo_options[1]));
    plan.shown_title.reset();  // a reply the limit cut is no header
    // It holds the codes announced: no option of the reader's may change them.
    for (const char *option : {"--ram-code", "--type-code"}) {
      // An option and its value are neighbours, so two entries go at once. draw_session drops
      // codes when cut is drawn, so what is found here comes from nosave, which adds each option
      // at most once.
      auto at = std::find(options.begin(), options.end(), option);
      if (at != options.end()) options.erase(at, at + 2);
    }
  }
  if (has(Fault::usb)) {
    add(options, {"--usb", draw.one_of(std::vector<std::string>{"ftdi", "ch340", "cdc"})});
  }
  if (has(Fault::late)) {
    if (draw.chance(0.7)) {
      plan.request_delay = std::chrono::milliseconds(draw.between(20, 700));
      add(options, {"--request-delay", number(plan.request_delay.count())});
    }
    if (draw.chance(0.5)) add(options, {"--header-delay", number(draw.between(100, 1500))});
  }
  if (has(Fault::split)) {
    // A junk or cut reply stands where the reader's own header would be, so there is no header to
    // split then. In that case the split goes to the end, unless refuse is drawn.
    const bool header = !plan.junk && !plan.cut_reply && draw.chance(0.5);
    if (header) add(options, {"--header-split"});
    if ((!header || draw.chance(0.5)) && !has(Fault::refuse)) add(options, {"--end-split"});
  }
  if (has(Fault::paced)) add(options, {"--paced"});
  if (has(Fault::silent)) {
    add(options, {"--silent"});
    plan.shown_title.reset();
  }
  if (has(Fault::refuse)) add(options, {"--end-first"});
  if (has(Fault::differ)) {
    // One of the first dumps, a ROM's or a save's pass, comes with a byte off.
    const std::uint64_t passes = draw.between(2, 3);
    // The pass with the bad byte lies between 1 and twice the number of passes: with three passes
    // it is one of 1 to 6, in the first dump or in the second.
    plan.program_options = {"--passes", number(passes)};
    add(options, {"--corrupt", number(draw.between(0, plan.rom_size - 1)), "--corrupt-read",
                  number(draw.between(1, 2 * passes))});
  }
}

void draw_menu(Draw &draw, SessionPlan &plan) {
  // What the user types: one to three jobs, then 4.
  const std::uint64_t jobs = draw.between(1, 3);
  for (std::uint64_t at = 0; at < jobs; ++at) {
    // Keys '1' to '3'. The closing 4 is not stored as a job, which is why describe adds it on its
    // own.
    Job job{static_cast<char>('1' + draw.between(0, 2))};
    // Only job 3 has a question to confirm. For the others the && stops before the draw, so they
    // use up no random number.
    job.confirm = job.key == '3' && draw.chance(0.85);
    plan.jobs.push_back(job);
  }
  if (draw.chance(0.3)) plan.menu_options.push_back("--backup");
  if (draw.chance(0.2)) plan.menu_options.push_back("--report");
}

// Repeated words are weights: of ten, write-save has three, info one and the other three two each.
const std::vector<std::string> kCommandWords = {"info",      "dump-rom",   "dump-rom",
                                                "dump-save", "dump-save",  "write-save",
                                                "write-save", "write-save", "erase-save",
                                                "erase-save"};

// Options that do not suit the word are left off without a draw, because && stops first. An info
// run therefore uses fewer random numbers than a write-save, and what follows in the plan shifts
// with it.
CommandRun draw_command(Draw &draw, const std::string &word, bool names) {
  CommandRun run;
  run.word = word;
  run.json = draw.chance(0.5);
  run.report = word != "info" && draw.chance(0.4);
  run.yes = writes_the_cartridge(run) && draw.chance(0.85);
  run.no_backup = writes_the_cartridge(run) && draw.chance(0.2);
  run.no_verify = writes_the_cartridge(run) && draw.chance(0.3);
  run.from_above = draw.chance(0.3);
  if (word == "dump-rom" || word == "dump-save") {
    const bool rom = word == "dump-rom";
    // With names drawn, a dump gets a FILE of its own in any case, with a letter outside ASCII or
    // inside a folder. Otherwise three dumps in ten have one.
    if (names) {
      run.file = draw.one_of(std::vector<std::string>{rom ? "kämera.gb" : "ü.sav", "sub.d/save"});
    } else if (draw.chance(0.3)) {
      run.file = rom ? "shelf.gb" : "shelf.sav";
    }
  }
  return run;
}

void draw_commands(Draw &draw, SessionPlan &plan, bool twin) {
  const bool names = plan.faults.count(Fault::names) > 0;
  if (!twin) {
    plan.commands.push_back(draw_command(draw, draw.one_of(kCommandWords), names));
  } else {
    // Two readers of one title in one folder: the runs that keep files
    // under one name, a fraction of a second apart.
    const std::vector<std::string> words = {"dump-rom", "dump-save", "write-save", "erase-save"};
    const std::string first = draw.one_of(words);
    // The two runs get the same word in seven sessions of ten: 0.6 outright, and a quarter of the
    // remaining 0.4 by drawing it again.
    const std::string second = draw.chance(0.6) ? first : draw.one_of(words);
    for (const std::string &word : {first, second}) {
      CommandRun run = draw_command(draw, word, names);
      // Set after draw_command has made its draws, so that both runs go ahead with --yes and
      // neither uses -C, whatever was drawn.
      run.yes = true;
      run.from_above = false;
      plan.commands.push_back(run);
    }
    plan.second_start = std::chrono::milliseconds(draw.between(0, 400));
    // Only the ROM code at index 1 changes, "0" to "1" and others to "0", so the second image
    // differs in size while title, type and RAM stay the same.
    if (draw.chance(0.5)) {
      // Another revision under the same title.
      plan.second_demo_options[1] = plan.demo_options[1] == "0" ? "1" : "0";
    }
  }
  plan.earlier_rom = draw.chance(0.75);
  plan.earlier_save = draw.chance(0.75);
  // An earlier file at a FILE of the run's own: always in a folder, so
  // that the folder is there.
  for (const CommandRun &run : plan.commands) {
    if (run.file && (run.file->find('/') != std::string::npos || draw.chance(0.5))) {
      plan.earlier.push_back({*run.file, draw.between(1, 3000)});
    }
  }
  // Of twenty values twelve choose the earlier save, five another file, two an empty one and one a
  // file that is not there.
  const std::uint64_t file = draw.between(0, 19);
  plan.write_file = file < 12   ? WriteFile::earlier_save
                    : file < 17 ? WriteFile::other_save
                    : file < 19 ? WriteFile::empty
                                : WriteFile::missing;
  // Overrides the draw of earlier_save above: the file that write-save is to send has to exist, as
  // a missing file is a case of its own.
  if (runs_write_save(plan) && plan.write_file == WriteFile::earlier_save) {
    plan.earlier_save = true;
  }
  // Six in ten fit the cartridge's RAM exactly. The floor of 1 keeps the file from being empty
  // when there is no RAM, since empty is a case of its own as well.
  plan.other_save_size = draw.chance(0.6) ? std::max<std::size_t>(plan.ram_size, 1)
                                          : draw.between(1, 9000);
}

const char *kPictureEnds[] = {"-photo-01.png", "-photo-03.png", "-photo-05.png",
                              "-contact-sheet.png", "-deleted-slot-03.png"};

void draw_photos(Draw &draw, SessionPlan &plan) {
  const bool names = plan.faults.count(Fault::names) > 0;
  PhotosRun &run = plan.photos;
  // The stem of this name begins the names of the pictures, so the earlier pictures below and
  // those in draw_files are built from it.
  run.save_name = names ? "kämera.sav" : std::string(kCameraTitle) + ".sav";
  const std::uint64_t save = draw.between(0, 19);
  // Of twenty values twelve give a whole save, three a damaged one, two one whose lists differ and
  // three one cut short.
  run.save = save < 12   ? CameraSave::whole
             : save < 15 ? CameraSave::damaged
             : save < 17 ? CameraSave::copies_differ
                         : CameraSave::cut;
  // With names drawn there is always an output folder, so that its name as well as the save's has
  // a letter outside ASCII.
  if (names || draw.chance(0.5)) run.output = names ? "Bilder-ü" : "pictures";
  run.scale = static_cast<int>(draw.between(1, 3));
  run.deleted = draw.chance(0.4);
  run.green = draw.chance(0.3);
  // Earlier pictures under the names this run writes, and one it does not.
  const std::string folder = run.output ? *run.output + "/" : "";
  const std::string stem = run.save_name.substr(0, run.save_name.rfind('.'));
  // Without an output folder the pictures lie beside the save, and each may be there already. With
  // one, three sessions in ten leave it without earlier pictures.
  if (!run.output || draw.chance(0.7)) {
    for (const char *end : kPictureEnds) {
      if (draw.chance(0.4)) plan.earlier.push_back({folder + stem + end, draw.between(100, 3000)});
    }
    if (draw.chance(0.3)) plan.earlier.push_back({folder + stem + "-photo-29.png", 500});
  }
}

// What `files` plants: where each face takes its names.
void draw_files(Draw &draw, SessionPlan &plan) {
  // Has to run after the draws of the face itself: it reads the output folder, the FILEs, the
  // backups and the earlier ROM that they chose.
  const std::string title = kDemoTitle;
  if (plan.face == Face::photos) {
    PhotosRun &run = plan.photos;
    const std::string stem = run.save_name.substr(0, run.save_name.rfind('.'));
    const std::string folder = run.output ? *run.output + "/" : "";
    switch (draw.between(0, 3)) {
      case 0:
        // The last picture to take its name cannot: the ones before it
        // have replaced earlier pictures by then.
        plan.earlier.push_back({folder + stem + "-photo-01.png", 700});
        plan.planted.push_back({folder + stem + "-contact-sheet.png", PlantKind::folder});
        break;
      case 1:
        plan.planted.push_back({folder + stem + "-photo-02.png.part", PlantKind::leftover});
        break;
      case 2:
        plan.planted.push_back({folder + stem + "-photo-04.png", PlantKind::link_out});
        break;
      default:
        // The output folder is set to the very name that the planted file takes, so the run finds
        // a file where it wants a folder.
        run.output = "pictures";
        plan.planted.push_back({"pictures", PlantKind::leftover});
        // Earlier pictures below pictures/ have to go, because one name cannot be a file and a
        // folder at once. rfind with position 0 looks only at the start of the name, so this tests
        // for the prefix.
        plan.earlier.erase(std::remove_if(plan.earlier.begin(), plan.earlier.end(),
                                          [](const EarlierFile &file) {
                                            return file.name.rfind("pictures/", 0) == 0;
                                          }),
                           plan.earlier.end());
    }
    return;
  }
  // A command's backup comes a few seconds after the start; the menu's
  // whenever the user gets to it.
  const bool command_backs_up =
      std::any_of(plan.commands.begin(), plan.commands.end(),
                  [](const CommandRun &run) { return writes_the_cartridge(run) && !run.no_backup; });
  // Four equal cases, but 0 needs a command that makes a backup. Without one it falls through to
  // the report case, which then takes two of the four values.
  const std::uint64_t what = draw.between(0, 3);
  if (what == 0 && command_backs_up) {
    // Earlier backups, or folders, at the dated names of the next seconds.
    const bool folders = draw.chance(0.5);
    // Seven names, for now and the six seconds after, because the second in which the backup is
    // made is not known while the plan is drawn.
    for (int ahead = 0; ahead <= 6; ++ahead) {
      const std::string name = title + ".{+" + number(ahead) + "}.sav";
      if (folders) {
        plan.planted.push_back({name, PlantKind::folder});
      } else {
        plan.earlier.push_back({name, draw.between(1, 3000)});
      }
    }
  } else if (what <= 1) {
    // A report's leftover, and an earlier report that goes with its image:
    // one without its image is no earlier image's, and a new one replaces it.
    plan.planted.push_back({title + ".gb.txt.part", PlantKind::leftover});
    plan.planted.push_back({title + ".sav.txt.part", PlantKind::leftover});
    if (plan.earlier_rom) plan.earlier.push_back({title + ".gb.txt", 300});
    if (plan.face == Face::menu) {
      plan.menu_options.push_back("--report");
    } else {
      for (CommandRun &run : plan.commands) run.report = true;
    }
  } else if (what == 2) {
    plan.planted.push_back({title + ".gb.bad", PlantKind::link_out});
    plan.planted.push_back({title + ".sav.bad", PlantKind::folder});
  } else {
    // Links at the names a dump takes; the earlier image is not there then.
    plan.planted.push_back({title + ".gb", PlantKind::link_out});
    for (const CommandRun &run : plan.commands) {
      if (run.file) plan.planted.push_back({*run.file, PlantKind::link_out});
    }
  }
}

// Called last, for a fault that is_signal accepts, so whatever is neither sigint nor sigterm is
// SIGHUP. Without after_job the delay counts from the start of the run.
PlannedSignal draw_signal(Draw &draw, Fault fault, const SessionPlan &plan, bool posix) {
  PlannedSignal signal{fault == Fault::sigint    ? SIGINT
                       : fault == Fault::sigterm ? SIGTERM
                                                 : SIGHUP,
                       std::nullopt, std::chrono::milliseconds(0)};
  // Seven menu sessions in ten time the signal from a job instead of the start, to reach the later
  // jobs too. draw_menu has stored at least one job by now, so size() - 1 is a valid index.
  if (plan.face == Face::menu && draw.chance(0.7)) {
    signal.after_job = draw.between(0, plan.jobs.size() - 1);
    signal.delay = std::chrono::milliseconds(draw.between(0, 3000));
  } else if (plan.face == Face::photos) {
    // A run takes a few milliseconds here; under Wine it takes a second or
    // two to start.
    signal.delay = std::chrono::milliseconds(draw.between(0, posix ? 20 : 2500));
  } else {
    signal.delay = std::chrono::milliseconds(draw.between(0, 8000));
  }
  // Either of the two runs may get the signal, counted from 0; describe shows it as 1 or 2.
  if (plan.face == Face::twin) signal.run = draw.between(0, 1);
  return signal;
}

}  // namespace

// The same seed, allowed set and posix value give the same plan: the function reads nothing else.
// `allowed` may be empty, which gives a menu session without faults.
SessionPlan draw_session(std::uint64_t seed, const std::set<Fault> &allowed, bool posix) {
  Draw draw(seed);
  SessionPlan plan;
  plan.seed = seed;
  std::vector<std::pair<Fault, Face>> faces;
  for (const auto &face : kFaces) {
    if (allowed.count(face.first)) faces.push_back(face);
  }
  // The fallback makes no draw and guards one_of, which cannot take an empty list.
  const std::pair<Fault, Face> face = faces.empty() ? kFaces.front() : draw.one_of(faces);
  plan.face = face.second;
  std::vector<Fault> possible;
  for (Fault fault : allowed) {
    if (!applies(plan.face, fault)) continue;
    // Without POSIX signals SIGTERM and SIGHUP are left out, and SIGINT stays. They are kept out
    // of `possible` itself, so that they do not weigh on the scale below.
    if (posix || (fault != Fault::sigterm && fault != Fault::sighup)) possible.push_back(fault);
  }
  // About four faults a session, however many kinds there are to draw from.
  const double scale =
      std::min(1.0, 16.0 / static_cast<double>(std::max<size_t>(possible.size(), 1)));
  // With all faults allowed on the native lane, a session with a reader has 26 kinds to draw from.
  // The scale is 16 / 26 = 0.615, an ordinary kind has odds of 0.154, and the sum over them comes
  // to about 3.7. Up to 16 kinds the scale stays at 1.
  for (Fault fault : possible) {
    // A flood or a slow line takes a whole session's time and leaves the
    // rest untried, so those come less often.
    const double odds = fault == Fault::flood || fault == Fault::silent ? 0.08
                        : fault == Fault::paced                          ? 0.12
                                                                         : 0.25;
    if (draw.chance(odds * scale)) plan.faults.insert(fault);
  }
  // A session in which no fault came up gets one after all, so that no run is spent on a plain one
  // while there is something to draw.
  if (plan.faults.empty() && !possible.empty()) plan.faults.insert(draw.one_of(possible));
  auto has = [&plan](Fault fault) { return plan.faults.count(fault) > 0; };
  // One signal a session.
  std::vector<Fault> signals;
  for (Fault fault : {Fault::sigint, Fault::sigterm, Fault::sighup}) {
    if (has(fault)) signals.push_back(fault);
  }
  for (Fault fault : signals) plan.faults.erase(fault);
  // At most one signal is back in the set now, and the loop at the end that sets plan.signal
  // relies on that.
  if (!signals.empty()) plan.faults.insert(draw.one_of(signals));
  // The junk reply, or the cut one, replaces the header that these would change.
  if (has(Fault::junk)) plan.faults.erase(Fault::cut);
  if (has(Fault::junk) || has(Fault::cut)) {
    for (Fault fault : {Fault::nul, Fault::title, Fault::codes}) plan.faults.erase(fault);
  }
  // Codes of its own would hide the header without save RAM, and a junk
  // reply is no header at all.
  if (has(Fault::nosave)) plan.faults.erase(Fault::codes);
  if (has(Fault::junk)) plan.faults.erase(Fault::nosave);
  // Added only after the checks above, so that the face does not pass for the one fault a session
  // should have. From here on the set is complete, and the replay needs the face's name in it.
  plan.faults.insert(face.first);

  // The cartridge: small enough that a session takes seconds.
  draw_cartridge(draw, plan, has(Fault::paced), has(Fault::nosave));
  // Has to come before draw_reader_faults, which replaces the title or clears it when the reader
  // will show none.
  plan.shown_title = kDemoTitle;
  if (plan.face != Face::photos) draw_reader_faults(draw, plan);

  switch (plan.face) {
    case Face::menu: draw_menu(draw, plan); break;
    case Face::command: draw_commands(draw, plan, false); break;
    case Face::twin: draw_commands(draw, plan, true); break;
    case Face::photos: draw_photos(draw, plan); break;
  }

  const std::uint64_t save_kind = draw.between(0, 9);
  // At least 2, because the shorter size below is drawn from 1 to ram - 1, and this range would be
  // empty for a cartridge without RAM.
  const std::size_t ram = std::max<std::size_t>(plan.ram_size, 2);
  // Six in ten match the RAM, two are shorter and two longer: for 2048 bytes that is 2048, 1 to
  // 2047, or 2049 to 3048.
  plan.earlier_save_size = save_kind < 6   ? ram
                           : save_kind < 8 ? draw.between(1, ram - 1)
                                           : ram + draw.between(1, 1000);

  if (has(Fault::part) && plan.face != Face::photos) {
    // Planted at the name of a dump the script makes, if it makes one.
    std::string extension = ".gb";
    // The first of the keys 1 and 2 decides: 3, 2, 1 gives .sav and 3, 1, 2 gives .gb. With
    // neither of them the name stays .gb, and no dump comes to it.
    for (const Job &job : plan.jobs) {
      if (job.key == '2') extension = ".sav";
      if (job.key == '1') break;
    }
    if (!plan.commands.empty() && plan.commands.front().word != "dump-rom") extension = ".sav";
    plan.planted.push_back({std::string(kDemoTitle) + extension + ".part",
                            draw.chance(0.6) ? PlantKind::link_out : PlantKind::leftover});
  }
  if (has(Fault::files)) draw_files(draw, plan);
  if (has(Fault::names) && plan.face != Face::photos) plan.work_folder = "Arbeit-ü";
  if (has(Fault::closed)) {
    // One pass leaves all three standard descriptors open with odds of 0.6 cubed, about one in
    // five, so it is repeated until at least one is to be closed.
    while (plan.closed_descriptors.empty()) {
      for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (draw.chance(0.4)) plan.closed_descriptors.insert(descriptor);
      }
    }
  }
  if (has(Fault::full)) {
    // The most is 8192 bytes above the image: for a ROM of 32768 that is 40960, so space can run
    // out before the image is complete or only at the files after it.
    plan.free_space = draw.chance(0.3) ? 0 : draw.between(1, plan.rom_size + 8192);
  }
  // Stays at the end, since draw_signal needs the face and the jobs.
  for (Fault fault : plan.faults) {
    if (is_signal(fault)) plan.signal = draw_signal(draw, fault, plan, posix);
  }
  return plan;
}

namespace {

// Each part brings its own leading space, so describe can put the result straight after "; run".
// "<work>" stands for the folder, whose path a plan does not hold.
std::string command_line(const CommandRun &run) {
  std::string text;
  if (run.from_above) text += " -C <work>";
  // The first pair is spelled out because the list takes its type from it; the bare braces after
  // it could not give one. The options come out in this order, before the command's word.
  for (const auto &[set, option] : {std::pair{run.json, "--json"}, {run.report, "--report"},
                                    {run.yes, "--yes"}, {run.no_backup, "--no-backup"},
                                    {run.no_verify, "--no-verify"}}) {
    if (set) text += std::string(" ") + option;
  }
  text += " " + run.word;
  if (run.file) text += " " + *run.file;
  return text;
}

// The switch has no default, so that a compiler can warn about a kind added without a text. The
// return after it covers a value outside the enum. The two functions below are built the same way.
const char *write_file_text(WriteFile file) {
  switch (file) {
    case WriteFile::earlier_save: return "the earlier .sav";
    case WriteFile::other_save: return "new.sav";
    case WriteFile::empty: return "an empty .sav";
    case WriteFile::missing: return "a missing .sav";
  }
  return "?";
}

const char *camera_save_text(CameraSave save) {
  switch (save) {
    case CameraSave::whole: return "whole";
    case CameraSave::cut: return "cut short";
    case CameraSave::damaged: return "with a damaged list";
    case CameraSave::copies_differ: return "with lists that differ";
  }
  return "?";
}

const char *plant_text(PlantKind kind) {
  switch (kind) {
    case PlantKind::leftover: return "file";
    case PlantKind::link_out: return "link out";
    case PlantKind::folder: return "folder";
  }
  return "?";
}

}  // namespace

// Draws nothing and changes nothing, so the text is the same before the run, as --plans prints it,
// and in the report after it. Most parts appear only when they are set.
std::string describe(const SessionPlan &plan) {
  std::string text = "faults " + faults_text(plan.faults);
  if (plan.face != Face::photos) {
    text += "; cartridge";
    for (const std::string &word : plan.demo_options) text += " " + word;
    if (plan.face == Face::twin && plan.second_demo_options != plan.demo_options) {
      text += " (the second";
      for (const std::string &word : plan.second_demo_options) text += " " + word;
      text += ")";
    }
    text += "; reader";
    for (const std::string &word : plan.reader_options) text += " " + word;
    if (plan.junk) text += " <junk reply " + std::to_string(static_cast<int>(*plan.junk)) + ">";
    if (plan.cut_reply) text += " <a reply of " + std::to_string(plan.cut_reply->size()) + ">";
    if (!plan.program_options.empty()) text += "; program";
    for (const std::string &word : plan.program_options) text += " " + word;
  }
  switch (plan.face) {
    case Face::menu:
      text += "; options";
      for (const std::string &word : plan.menu_options) text += " " + word;
      text += "; keys";
      for (const Job &job : plan.jobs) {
        // Job 3 carries its answer: jobs 1 and 3 with the question confirmed read "keys 1 3y 4".
        text += std::string(" ") + job.key;
        if (job.key == '3') text += job.confirm ? "y" : "n";
      }
      text += " 4";
      break;
    case Face::command:
    case Face::twin:
      for (std::size_t at = 0; at < plan.commands.size(); ++at) {
        // Only a twin session gets to the second text, as in "; run dump-rom; 250 ms later
        // dump-rom".
        text += at == 0 ? "; run" : "; " + std::to_string(plan.second_start.count()) +
                                        " ms later";
        text += command_line(plan.commands[at]);
      }
      if (runs_write_save(plan)) {
        text += std::string("; write-save gets ") + write_file_text(plan.write_file);
        if (plan.write_file == WriteFile::other_save) {
          text += " of " + std::to_string(plan.other_save_size) + " bytes";
        }
      }
      break;
    case Face::photos:
      text += "; photos " + plan.photos.save_name + " (" + camera_save_text(plan.photos.save) + ")";
      if (plan.photos.output) text += " -o " + *plan.photos.output;
      text += " --scale " + std::to_string(plan.photos.scale);
      if (plan.photos.deleted) text += " --deleted";
      if (plan.photos.green) text += " --palette green";
      break;
  }
  if (plan.work_folder != "work") text += "; working folder " + plan.work_folder;
  if (plan.face != Face::photos) {
    if (plan.earlier_rom) text += "; an earlier .gb";
    if (plan.earlier_save) {
      text += "; an earlier .sav of " + std::to_string(plan.earlier_save_size) + " bytes";
    }
  }
  for (const EarlierFile &file : plan.earlier) text += "; earlier " + file.name;
  for (const Planted &planted : plan.planted) {
    text += "; planted " + planted.name + " (" + plant_text(planted.kind) + ")";
  }
  if (!plan.closed_descriptors.empty()) {
    text += "; closed";
    for (int descriptor : plan.closed_descriptors) text += " " + std::to_string(descriptor);
  }
  if (plan.free_space) text += "; a full disk, " + std::to_string(*plan.free_space) + " bytes free";
  if (plan.signal) {
    // after_job counts from 0 and the text from 1, so index 0 reads "after job 1".
    text += "; signal " + std::to_string(plan.signal->number) + " " +
            std::to_string(plan.signal->delay.count()) + " ms after " +
            (plan.signal->after_job ? "job " + std::to_string(*plan.signal->after_job + 1)
                                    : std::string("the start"));
    if (plan.face == Face::twin) text += " of run " + std::to_string(plan.signal->run + 1);
  }
  return text;
}

// The generator is separate from the plan's, so a reply depends only on its kind, the ROM and the
// seed, and calling this again gives the same bytes. The constant keeps its draws from starting
// like those of the plan, which uses the bare seed.
std::string junk_reply(Junk junk, const std::string &rom, std::uint64_t seed) {
  Draw draw(seed ^ 0x6A756E6BULL);
  auto random_bytes = [&draw](std::size_t count) {
    std::string bytes;
    for (std::size_t at = 0; at < count; ++at) bytes += static_cast<char>(draw.between(0, 255));
    return bytes;
  };
  const std::string title = kDemoTitle;
  switch (junk) {
    case Junk::binary:
      return random_bytes(draw.between(1, 80));
    case Junk::rom_bytes: {
      // The ROM has to hold at least 200 bytes, or the subtraction below can wrap round. The
      // smallest image a plan draws has 32768.
      const std::size_t length = draw.between(16, 200);
      return rom.substr(draw.between(0, rom.size() - length), length);
    }
    case Junk::garbled_code: {
      // Stands in the place of the type code, with two good codes after it: a number with a tail,
      // a sign, a hexadecimal form, nothing, no digit, and two numbers on one line.
      const std::string bad = draw.one_of(std::vector<std::string>{"1x", "-3", "0x1", "", "?", "1 2"});
      return title + "\r\n" + bad + "\r\n1\r\n2\r\n";
    }
    case Junk::missing_code:
      // Two codes where a full reply, like the one after a control title, has three.
      return title + "\r\n3\r\n1\r\n";
    case Junk::line_ends:
      return draw.one_of(std::vector<std::string>{"\r\n", "\r\n\r\n\r\n\r\n", "\n\n", "\r"});
    case Junk::control_title:
      // Sequences a terminal would act on: clearing the screen, setting the window's title,
      // stepping back and a full reset. The last is written in two pieces because c is a
      // hexadecimal digit and would otherwise become part of \x1b.
      return draw.one_of(std::vector<std::string>{"RAVELQ\x1b[2JUIST", "\x1b]0;pwned\x07TITLE",
                                                  "BACK\b\b\b\bSPACE", "\x1b" "c"}) +
             "\r\n3\r\n1\r\n2\r\n";
    case Junk::nuls:
      // The form with a count is needed here: a string made from a literal would end at its first
      // NUL and be empty.
      return std::string(draw.between(1, 20), '\0');
  }
  return {};
}

// Two digits a byte, the high half first: 0xA5 gives "a5". The byte is unsigned, since a negative
// one would index before the start of kDigits.
std::string hex(const std::string &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 0x0F];
  }
  return text;
}
