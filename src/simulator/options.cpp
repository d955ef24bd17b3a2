#include "simulator/options.h"

#include <charconv>
#include <functional>
#include <limits>
#include <vector>

namespace sim {

const char kUsage[] =
    "usage: reader_sim --rom ROM.gb [--sav SAVE.sav] [--link PATH] [--log FILE] [--paced]\n"
    "                  [--title TEXT] [--silent] [--header-delay MS] [--header-split]\n"
    "                  [--stall-after BYTES --stall-ms MS] [--truncate BYTES] [--corrupt OFFSET]\n"
    "                  [--request TEXT] [--end-first] [--end-split]\n"
    "       reader_sim --make-demo OUT.gb [--demo-title TEXT] [--demo-type N]\n"
    "                  [--demo-rom-code N] [--demo-ram-code N]\n";

namespace {

constexpr unsigned long long kLargestCode = 255;
constexpr unsigned long long kAnyCount = std::numeric_limits<std::size_t>::max();
constexpr unsigned long long kLongestWait = 24ULL * 60 * 60 * 1000;

enum class Mode { serve, demo };

struct Draft {
  ServeOptions serve;
  DemoOptions demo;
  std::optional<Mode> mode;
  bool have_rom = false;
  std::optional<std::chrono::milliseconds> stall;
};

unsigned long long number(const std::string &option, const std::string &text,
                          unsigned long long largest) {
  unsigned long long value = 0;
  const char *end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value > largest) {
    throw UsageError(option + " takes a whole number up to " + std::to_string(largest) +
                     ", not \"" + text + "\"");
  }
  return value;
}

struct Rule {
  const char *name;
  Mode mode;
  bool takes_value;
  std::function<void(Draft &, const std::string &)> apply;
};

std::chrono::milliseconds wait(const char *option, const std::string &text) {
  return std::chrono::milliseconds(number(option, text, kLongestWait));
}

int code(const char *option, const std::string &text, unsigned long long largest = kLargestCode) {
  return static_cast<int>(number(option, text, largest));
}

const std::vector<Rule> &rules() {
  static const std::vector<Rule> table = {
      {"--rom", Mode::serve, true,
       [](Draft &d, const std::string &v) {
         d.serve.rom = v;
         d.have_rom = true;
       }},
      {"--sav", Mode::serve, true, [](Draft &d, const std::string &v) { d.serve.sav = v; }},
      {"--link", Mode::serve, true, [](Draft &d, const std::string &v) { d.serve.link = v; }},
      {"--log", Mode::serve, true, [](Draft &d, const std::string &v) { d.serve.log = v; }},
      {"--title", Mode::serve, true, [](Draft &d, const std::string &v) { d.serve.title = v; }},
      {"--paced", Mode::serve, false,
       [](Draft &d, const std::string &) { d.serve.behaviour.paced = true; }},
      {"--silent", Mode::serve, false,
       [](Draft &d, const std::string &) { d.serve.behaviour.silent = true; }},
      {"--header-delay", Mode::serve, true,
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.header_delay = wait("--header-delay", v);
       }},
      {"--header-split", Mode::serve, false,
       [](Draft &d, const std::string &) { d.serve.behaviour.header_split = true; }},
      {"--stall-after", Mode::serve, true,
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.stall_after = number("--stall-after", v, kAnyCount);
       }},
      {"--stall-ms", Mode::serve, true,
       [](Draft &d, const std::string &v) { d.stall = wait("--stall-ms", v); }},
      {"--truncate", Mode::serve, true,
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.truncate = number("--truncate", v, kAnyCount);
       }},
      {"--corrupt", Mode::serve, true,
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.corrupt = number("--corrupt", v, kAnyCount);
       }},
      {"--request", Mode::serve, true,
       [](Draft &d, const std::string &v) { d.serve.behaviour.request = v; }},
      {"--end-first", Mode::serve, false,
       [](Draft &d, const std::string &) { d.serve.behaviour.end_first = true; }},
      {"--end-split", Mode::serve, false,
       [](Draft &d, const std::string &) { d.serve.behaviour.end_split = true; }},
      {"--make-demo", Mode::demo, true, [](Draft &d, const std::string &v) { d.demo.out = v; }},
      {"--demo-title", Mode::demo, true,
       [](Draft &d, const std::string &v) { d.demo.settings.title = v; }},
      {"--demo-type", Mode::demo, true,
       [](Draft &d, const std::string &v) { d.demo.settings.type = code("--demo-type", v); }},
      {"--demo-rom-code", Mode::demo, true,
       [](Draft &d, const std::string &v) {
         d.demo.settings.rom_code = code("--demo-rom-code", v, kLargestRomCode);
       }},
      {"--demo-ram-code", Mode::demo, true,
       [](Draft &d, const std::string &v) {
         d.demo.settings.ram_code = code("--demo-ram-code", v);
       }},
  };
  return table;
}

const Rule &rule_for(const std::string &name) {
  for (const Rule &rule : rules()) {
    if (name == rule.name) return rule;
  }
  throw UsageError("unknown option " + name);
}

ServeOptions finish_serve(Draft &draft) {
  Behaviour &behaviour = draft.serve.behaviour;
  if (!draft.have_rom) throw UsageError("--rom is required");
  if (behaviour.stall_after.has_value() != draft.stall.has_value()) {
    throw UsageError("--stall-after and --stall-ms go together");
  }
  if (draft.stall) behaviour.stall = *draft.stall;
  if (behaviour.request.empty() || behaviour.request.find("END") != std::string::npos) {
    throw UsageError("--request must be some text without \"END\" in it");
  }
  if (behaviour.end_first && behaviour.end_split) {
    throw UsageError("--end-first and --end-split exclude each other");
  }
  return draft.serve;
}

DemoOptions finish_demo(const Draft &draft) {
  if (draft.demo.settings.title.size() > kLongestDemoTitle) {
    throw UsageError("--demo-title holds at most " + std::to_string(kLongestDemoTitle) +
                     " characters");
  }
  return draft.demo;
}

}  // namespace

std::variant<ServeOptions, DemoOptions> parse_command_line(int argc, const char *const *argv) {
  Draft draft;
  for (int at = 1; at < argc; ++at) {
    const std::string name = argv[at];
    const Rule &rule = rule_for(name);
    if (draft.mode && *draft.mode != rule.mode) {
      throw UsageError(name + " does not go with the options before it");
    }
    draft.mode = rule.mode;
    std::string value;
    if (rule.takes_value) {
      if (at + 1 == argc) throw UsageError(name + " needs a value");
      value = argv[++at];
    }
    rule.apply(draft, value);
  }
  if (!draft.mode) throw UsageError("nothing to do");
  if (*draft.mode == Mode::demo) {
    if (draft.demo.out.empty()) throw UsageError("--make-demo needs a file name");
    return finish_demo(draft);
  }
  return finish_serve(draft);
}

}  // namespace sim
