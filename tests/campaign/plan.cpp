#include "plan.h"

#include <algorithm>
#include <csignal>
#include <random>

namespace {

constexpr const char *kDemoTitle = "RAVELQUIST DEMO";
constexpr std::size_t kBlock = 64;  // bytes an upload request asks for

class Draw {
 public:
  explicit Draw(std::uint64_t seed) : rng_(seed) {}
  std::uint64_t between(std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(rng_);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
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

}  // namespace

const std::vector<std::pair<Fault, std::string>> &fault_names() {
  static const std::vector<std::pair<Fault, std::string>> names = {
      {Fault::stall, "stall"},     {Fault::gap, "gap"},         {Fault::hangup, "hangup"},
      {Fault::flood, "flood"},     {Fault::truncate, "truncate"}, {Fault::nul, "nul"},
      {Fault::junk, "junk"},       {Fault::title, "title"},     {Fault::codes, "codes"},
      {Fault::usb, "usb"},         {Fault::late, "late"},       {Fault::split, "split"},
      {Fault::sigint, "sigint"},   {Fault::sigterm, "sigterm"}, {Fault::sighup, "sighup"},
      {Fault::part, "part"},       {Fault::paced, "paced"},     {Fault::differ, "differ"},
  };
  return names;
}

std::string fault_name(Fault fault) {
  for (const auto &[kind, name] : fault_names()) {
    if (kind == fault) return name;
  }
  return "?";
}

std::optional<std::set<Fault>> parse_faults(const std::string &text) {
  std::set<Fault> faults;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    bool known = false;
    for (const auto &[kind, name] : fault_names()) {
      if (word == name || word == "all") {
        faults.insert(kind);
        known = true;
      }
    }
    if (!known) return std::nullopt;
    start = end + 1;
  }
  return faults;
}

std::string faults_text(const std::set<Fault> &faults) {
  std::string text;
  for (Fault fault : faults) text += (text.empty() ? "" : ",") + fault_name(fault);
  return text.empty() ? "none" : text;
}

std::uint64_t session_seed(std::uint64_t campaign_seed, std::size_t index) {
  // splitmix64: neighbouring indexes give unrelated sessions.
  std::uint64_t z = campaign_seed + 0x9E3779B97F4A7C15ULL * (index + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

SessionPlan draw_session(std::uint64_t seed, const std::set<Fault> &allowed, bool posix) {
  Draw draw(seed);
  SessionPlan plan;
  plan.seed = seed;
  std::vector<Fault> possible;
  for (Fault fault : allowed) {
    if (posix || (fault != Fault::sigterm && fault != Fault::sighup)) possible.push_back(fault);
  }
  for (Fault fault : possible) {
    // A flood or a slow line takes a whole session's time and leaves the
    // rest untried, so those come less often.
    const double odds = fault == Fault::flood ? 0.08 : fault == Fault::paced ? 0.12 : 0.25;
    if (draw.chance(odds)) plan.faults.insert(fault);
  }
  if (plan.faults.empty() && !possible.empty()) plan.faults.insert(draw.one_of(possible));
  auto has = [&plan](Fault fault) { return plan.faults.count(fault) > 0; };
  // One signal a session.
  std::vector<Fault> signals;
  for (Fault fault : {Fault::sigint, Fault::sigterm, Fault::sighup}) {
    if (has(fault)) signals.push_back(fault);
  }
  for (Fault fault : signals) plan.faults.erase(fault);
  if (!signals.empty()) plan.faults.insert(draw.one_of(signals));
  // The junk reply replaces the header that these would change.
  if (has(Fault::junk)) {
    for (Fault fault : {Fault::nul, Fault::title, Fault::codes}) plan.faults.erase(fault);
  }

  // The cartridge: small enough that a session takes seconds.
  const std::uint64_t rom_code = has(Fault::paced) ? 0 : draw.between(0, 2);
  plan.rom_size = std::size_t{32768} << rom_code;
  int type = 3;
  int ram_code = 1;
  const std::uint64_t kind = draw.between(0, 19);
  if (kind < 5) {
    type = 6;  // MBC2: 512 bytes inside the controller
    ram_code = 0;
  } else if (kind < 7) {
    ram_code = 2;
  }
  plan.ram_size = type == 6 ? 512 : ram_code == 1 ? 2048 : 8192;
  plan.demo_options = {"--demo-rom-code", number(rom_code), "--demo-type", number(type),
                       "--demo-ram-code", number(ram_code)};
  plan.shown_title = kDemoTitle;

  std::vector<std::string> &options = plan.reader_options;
  if (has(Fault::stall)) {
    add(options, {"--stall-after", number(draw.between(0, plan.rom_size)), "--stall-ms",
                  number(draw.between(200, 3000))});
  }
  if (has(Fault::gap)) {
    std::uint64_t piece = draw.chance(0.5)
                              ? draw.one_of(std::vector<std::uint64_t>{256, 1024, 4096, 8192})
                              : draw.between(100, 9000);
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
        add(options, {"--hang-up-after-blocks", number(draw.between(0, plan.ram_size / kBlock))});
    }
  }
  if (has(Fault::flood)) {
    add(options, {"--flood"});
    plan.shown_title.reset();
  }
  if (has(Fault::truncate)) {
    const std::uint64_t most = draw.chance(0.3) ? 400 : plan.rom_size;
    add(options, {"--truncate", number(draw.between(0, most))});
  }
  if (has(Fault::nul)) add(options, {"--pad-title"});
  if (has(Fault::junk)) {
    plan.junk = static_cast<Junk>(draw.between(0, 6));
    plan.shown_title.reset();
  }
  if (has(Fault::title) && plan.shown_title) {
    const std::vector<std::string> titles = {
        "../outside/victim", "..\\outside\\victim", "..", ".", "CON", "A/B",
        "TWENTY-FIVE CHARACTERS!!!", "  SPACES  ", "x:y*z?<>|\""};
    plan.shown_title = draw.one_of(titles);
    add(options, {"--title", *plan.shown_title});
  }
  if (has(Fault::codes)) {
    bool any = false;
    while (!any) {
      if (draw.chance(0.5)) {
        add(options, {"--rom-code", number(draw.one_of(std::vector<std::uint64_t>{
                                        9, 10, 0x20, 0x51, 0x55, 200, 255}))});
        any = true;
      }
      if (draw.chance(0.3)) {
        add(options, {"--ram-code", number(draw.one_of(std::vector<std::uint64_t>{6, 7, 255}))});
        any = true;
      }
      if (draw.chance(0.3)) {
        add(options, {"--type-code", number(draw.one_of(std::vector<std::uint64_t>{
                                         4, 7, 0x14, 0x40, 0x77}))});
        any = true;
      }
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
    const bool header = !plan.junk && draw.chance(0.5);
    if (header) add(options, {"--header-split"});
    if (!header || draw.chance(0.5)) add(options, {"--end-split"});
  }
  if (has(Fault::paced)) add(options, {"--paced"});
  if (has(Fault::differ)) {
    // One of the first dumps, a ROM's or a save's pass, comes with a byte off.
    const std::uint64_t passes = draw.between(2, 3);
    plan.program_options = {"--passes", number(passes)};
    add(options, {"--corrupt", number(draw.between(0, plan.rom_size - 1)), "--corrupt-read",
                  number(draw.between(1, 2 * passes))});
  }

  // What the user types: one to three jobs, then 4.
  const std::uint64_t jobs = draw.between(1, 3);
  for (std::uint64_t at = 0; at < jobs; ++at) {
    Job job{static_cast<char>('1' + draw.between(0, 2))};
    job.confirm = job.key == '3' && draw.chance(0.85);
    plan.jobs.push_back(job);
  }

  const std::uint64_t save_kind = draw.between(0, 9);
  plan.earlier_save_size = save_kind < 6   ? plan.ram_size
                           : save_kind < 8 ? draw.between(1, plan.ram_size - 1)
                                           : plan.ram_size + draw.between(1, 1000);

  if (has(Fault::part)) {
    // Planted at the name of a dump the script makes, if it makes one.
    std::string extension = ".gb";
    for (const Job &job : plan.jobs) {
      if (job.key == '2') extension = ".sav";
      if (job.key == '1') break;
    }
    plan.planted = Planted{std::string(kDemoTitle) + extension + ".part", draw.chance(0.6)};
  }
  for (Fault fault : plan.faults) {
    if (fault != Fault::sigint && fault != Fault::sigterm && fault != Fault::sighup) continue;
    PlannedSignal signal{fault == Fault::sigint    ? SIGINT
                         : fault == Fault::sigterm ? SIGTERM
                                                   : SIGHUP,
                         std::nullopt, std::chrono::milliseconds(0)};
    if (draw.chance(0.7)) {
      signal.after_job = draw.between(0, plan.jobs.size() - 1);
      signal.delay = std::chrono::milliseconds(draw.between(0, 3000));
    } else {
      signal.delay = std::chrono::milliseconds(draw.between(0, 8000));
    }
    plan.signal = signal;
  }
  return plan;
}

std::string describe(const SessionPlan &plan) {
  std::string text = "faults " + faults_text(plan.faults) + "; cartridge";
  for (const std::string &word : plan.demo_options) text += " " + word;
  text += "; reader";
  for (const std::string &word : plan.reader_options) text += " " + word;
  if (!plan.program_options.empty()) text += "; program";
  for (const std::string &word : plan.program_options) text += " " + word;
  if (plan.junk) text += " <junk reply " + std::to_string(static_cast<int>(*plan.junk)) + ">";
  text += "; keys";
  for (const Job &job : plan.jobs) {
    text += std::string(" ") + job.key;
    if (job.key == '3') text += job.confirm ? "y" : "n";
  }
  text += " 4; earlier .sav of " + std::to_string(plan.earlier_save_size) + " bytes";
  if (plan.planted) {
    text += "; planted " + plan.planted->name + (plan.planted->link ? " (link out)" : " (file)");
  }
  if (plan.signal) {
    text += "; signal " + std::to_string(plan.signal->number) + " " +
            std::to_string(plan.signal->delay.count()) + " ms after " +
            (plan.signal->after_job ? "job " + std::to_string(*plan.signal->after_job + 1)
                                    : std::string("the start"));
  }
  return text;
}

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
      const std::size_t length = draw.between(16, 200);
      return rom.substr(draw.between(0, rom.size() - length), length);
    }
    case Junk::garbled_code: {
      const std::string bad = draw.one_of(std::vector<std::string>{"1x", "-3", "0x1", "", "?", "1 2"});
      return title + "\r\n" + bad + "\r\n1\r\n2\r\n";
    }
    case Junk::missing_code:
      return title + "\r\n3\r\n1\r\n";
    case Junk::line_ends:
      return draw.one_of(std::vector<std::string>{"\r\n", "\r\n\r\n\r\n\r\n", "\n\n", "\r"});
    case Junk::control_title:
      return draw.one_of(std::vector<std::string>{"RAVELQ\x1b[2JUIST", "\x1b]0;pwned\x07TITLE",
                                                  "BACK\b\b\b\bSPACE", "\x1b" "c"}) +
             "\r\n3\r\n1\r\n2\r\n";
    case Junk::nuls:
      return std::string(draw.between(1, 20), '\0');
  }
  return {};
}

std::string hex(const std::string &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 0x0F];
  }
  return text;
}
