/*
 * Turns the command line into ServeOptions, DemoOptions or a HelpRequest. One table of rules
 * drives both the help text and the parser: each rule names an option, the mode it belongs to,
 * whether it takes a value, and a function that stores that value in a Draft. Limits on a single
 * value are mostly checked as it is stored; rules that span several options wait for finish_serve
 * or finish_demo, which run after the last argument, so options may come in any order. Bad input
 * leaves as a UsageError.
 */
#include "simulator/options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <vector>

namespace sim {

namespace {

constexpr unsigned long long kLargestCode = 255;
// The bound for byte counts and offsets, so that a number that passes fits a std::size_t.
constexpr unsigned long long kAnyCount = std::numeric_limits<std::size_t>::max();
// 24 hours in milliseconds, 86400000.
constexpr unsigned long long kLongestWait = 24ULL * 60 * 60 * 1000;
constexpr unsigned long long kLargestPacket = 4096;  // far beyond any USB adapter's

enum class Mode { serve, demo, help };

// What has been read so far. The optionals beside serve and demo hold settings that can be judged
// or merged only once the whole line is known; being optional, they tell an option given as 0 from
// one not given.
struct Draft {
  ServeOptions serve;
  DemoOptions demo;
  // Empty until the first option sets it; later options have to belong to the same mode.
  std::optional<Mode> mode;
  bool have_rom = false;
  std::optional<std::chrono::milliseconds> stall;
  std::optional<std::chrono::milliseconds> gap;
  std::optional<UsbDelivery> usb_preset;
  std::optional<std::size_t> usb_packets;
  std::optional<std::chrono::milliseconds> usb_latency;
};

// Parses a decimal number that must fill the whole text and not exceed `largest`. from_chars skips
// no spaces and takes no plus sign, and no minus for an unsigned type, so " 5", "+5" and "-5" all
// fail. "12x" fails because parsing stops before the end, and a number too big for the type comes
// back as an error instead of wrapping.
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

// Two hex digits a byte, either case.
Bytes hex_bytes(const std::string &option, const std::string &text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Bytes bytes;
  // Stops short of a last unpaired digit, so text[at + 1] stays within the text.
  for (std::size_t at = 0; at + 1 < text.size(); at += 2) {
    int high = digit(text[at]);
    int low = digit(text[at + 1]);
    if (high < 0 || low < 0) break;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  // Compares lengths to catch both an odd digit and a bad one. "0d0A" gives 2 bytes for 4
  // characters and passes; "0d0" gives 1 byte for 3, and "0dzz" stops after 1 byte for 4, so both
  // are refused.
  if (text.empty() || bytes.size() * 2 != text.size()) {
    throw UsageError(option + " takes bytes as pairs of hex digits, not \"" + text + "\"");
  }
  return bytes;
}

// One option. A null `value` does double duty: the help shows no placeholder, and the parser
// leaves the next argument alone and hands apply an empty string.
struct Rule {
  const char *name;
  Mode mode;
  const char *value;  // its name in the help, or null for a switch
  const char *help;
  std::function<void(Draft &, const std::string &)> apply;
};

std::chrono::milliseconds wait(const char *option, const std::string &text) {
  return std::chrono::milliseconds(number(option, text, kLongestWait));
}

int code(const char *option, const std::string &text, unsigned long long largest = kLargestCode) {
  // The cast loses nothing as long as `largest` fits an int, as 255 and kLargestRomCode do.
  return static_cast<int>(number(option, text, largest));
}

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. The help lists the options in this order. A new option needs only a row here, plus a
// check in finish_serve or finish_demo if it depends on others.
const std::vector<Rule> &rules() {
  static const std::vector<Rule> table = {
      {"--help", Mode::help, nullptr, "print this help", [](Draft &, const std::string &) {}},
      {"--rom", Mode::serve, "ROM.gb", "the cartridge's ROM image (required unless --camera)",
       [](Draft &d, const std::string &v) {
         // Giving the option again replaces the earlier file, as with the other options that store
         // one value.
         d.serve.rom = v;
         d.have_rom = true;
       }},
      {"--sav", Mode::serve, "SAVE.sav", "the cartridge's save RAM, kept there after an upload",
       [](Draft &d, const std::string &v) { d.serve.sav = v; }},
      {"--link", Mode::serve, "PATH", "a symlink to the pty, for as long as it serves",
       [](Draft &d, const std::string &v) { d.serve.link = v; }},
      {"--log", Mode::serve, "FILE", "append one line per event (commands, ends, faults)",
       [](Draft &d, const std::string &v) { d.serve.log = v; }},
      {"--next", Mode::serve, "ROM.gb[,SAVE.sav]",
       "on SIGUSR1 unplug, then come back on --link with this cartridge (repeatable, in order)",
       [](Draft &d, const std::string &v) {
         // Splits at the first comma, so a ROM name cannot contain one but a save name can.
         // "a.gb,b.sav" has its comma at 4 and yields "a.gb" and "b.sav". Without a comma find
         // returns npos, and substr then takes the whole text.
         const std::size_t comma = v.find(',');
         NextCartridge next{v.substr(0, comma), std::nullopt};
         if (comma != std::string::npos) next.sav = v.substr(comma + 1);
         // Refuses ",b.sav" and "a.gb,": an empty save name is a mistake, not the same as leaving
         // the save out.
         if (next.rom.empty() || (next.sav && next.sav->empty())) {
           throw UsageError("--next takes ROM.gb or ROM.gb,SAVE.sav, not \"" + v + "\"");
         }
         // Repeats add up in the order given instead of replacing each other.
         d.serve.next.push_back(next);
       }},
      {"--title", Mode::serve, "TEXT", "the title in the header reply instead of the ROM's",
       [](Draft &d, const std::string &v) { d.serve.title = v; }},
      {"--camera", Mode::serve, nullptr,
       "serve a Game Boy Camera instead of --rom's cartridge, its save full of generated "
       "photos unless the --sav file exists",
       [](Draft &d, const std::string &) { d.serve.camera = true; }},
      {"--paced", Mode::serve, nullptr, "send dumps at the line rate, not as fast as the pty takes",
       [](Draft &d, const std::string &) { d.serve.behaviour.paced = true; }},
      {"--silent", Mode::serve, nullptr, "log commands but never answer",
       [](Draft &d, const std::string &) { d.serve.behaviour.silent = true; }},
      {"--header-delay", Mode::serve, "MS", "hold the header reply back MS ms",
       [](Draft &d, const std::string &v) {
         // The option's name is repeated here because apply receives only the draft and the value,
         // and the error message needs it.
         d.serve.behaviour.header_delay = wait("--header-delay", v);
       }},
      {"--header-split", Mode::serve, nullptr,
       "send the header reply in three pieces 150 ms apart, cut inside CR LF",
       [](Draft &d, const std::string &) { d.serve.behaviour.header_split = true; }},
      {"--pad-title", Mode::serve, nullptr,
       "send the title NUL-padded to 16 bytes, as the header holds it",
       [](Draft &d, const std::string &) { d.serve.behaviour.pad_title = true; }},
      {"--header-reply-hex", Mode::serve, "HEX",
       "answer HEADER with these bytes (hex) instead of the header",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.header_reply = hex_bytes("--header-reply-hex", v);
       }},
      {"--type-code", Mode::serve, "N", "announce N as the cartridge type code",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.announced_type = code("--type-code", v);
       }},
      {"--rom-code", Mode::serve, "N", "announce N as the ROM size code; the ROM stays as it is",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.announced_rom_code = code("--rom-code", v);
       }},
      {"--ram-code", Mode::serve, "N", "announce N as the RAM size code; the RAM stays as it is",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.announced_ram_code = code("--ram-code", v);
       }},
      {"--stall-after", Mode::serve, "BYTES", "go quiet after BYTES of a dump (with --stall-ms)",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.stall_after = number("--stall-after", v, kAnyCount);
       }},
      {"--stall-ms", Mode::serve, "MS", "how long the quiet of --stall-after lasts",
       [](Draft &d, const std::string &v) { d.stall = wait("--stall-ms", v); }},
      {"--gap-every", Mode::serve, "BYTES",
       "send a dump in pieces of BYTES, quiet between them (with --gap-ms)",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.gap_every = number("--gap-every", v, kAnyCount);
         // This rule concerns one value alone, so it is checked at once and not in finish_serve.
         if (*d.serve.behaviour.gap_every == 0) throw UsageError("--gap-every takes at least 1");
       }},
      {"--gap-ms", Mode::serve, "MS", "how long the quiet between the pieces of --gap-every lasts",
       [](Draft &d, const std::string &v) { d.gap = wait("--gap-ms", v); }},
      {"--truncate", Mode::serve, "BYTES", "send at most BYTES of a dump",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.truncate = number("--truncate", v, kAnyCount);
       }},
      {"--corrupt", Mode::serve, "OFFSET", "send the ROM byte at OFFSET inverted",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.corrupt = number("--corrupt", v, kAnyCount);
       }},
      {"--corrupt-read", Mode::serve, "N",
       "invert --corrupt's byte only in the N-th dump (ROM or save RAM, counted from 1)",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.corrupt_read = number("--corrupt-read", v, kAnyCount);
         if (*d.serve.behaviour.corrupt_read == 0) throw UsageError("--corrupt-read counts from 1");
       }},
      {"--corrupt-stored", Mode::serve, "OFFSET",
       "keep the byte at OFFSET of an uploaded save inverted, as a failing RAM would",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.corrupt_stored = number("--corrupt-stored", v, kAnyCount);
       }},
      {"--request", Mode::serve, "TEXT", "ask for each upload block with TEXT (default \"R\")",
       [](Draft &d, const std::string &v) { d.serve.behaviour.request = v; }},
      {"--request-delay", Mode::serve, "MS",
       "wait MS ms before each upload request, and before the END after the last block",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.request_delay = wait("--request-delay", v);
       }},
      {"--end-first", Mode::serve, nullptr, "refuse every upload with an END at once",
       [](Draft &d, const std::string &) { d.serve.behaviour.end_first = true; }},
      {"--end-split", Mode::serve, nullptr,
       "end an upload with \"EN\" and, 30 ms later, \"D\"; log bytes that still come as "
       "\"after end N\"",
       [](Draft &d, const std::string &) { d.serve.behaviour.end_split = true; }},
      {"--usb", Mode::serve, "ADAPTER",
       "deliver in the packets of a USB adapter: ftdi (62 B, 16 ms), ch340 (32 B, 1 ms) or "
       "cdc (64 B, 1 ms)",
       [](Draft &d, const std::string &v) {
         // An unknown name gives an empty result. It has to be refused here, since finish_serve
         // takes an empty usb_preset to mean that --usb was not given.
         d.usb_preset = usb_preset(v);
         if (!d.usb_preset) throw UsageError("--usb knows ftdi, ch340 and cdc, not \"" + v + "\"");
       }},
      {"--usb-packets", Mode::serve, "N", "at most N bytes a USB packet (with --usb-latency)",
       [](Draft &d, const std::string &v) {
         // Kept in the draft and not written to the behaviour, so that it overrides the preset
         // whether it comes before or after --usb.
         d.usb_packets = number("--usb-packets", v, kLargestPacket);
         if (*d.usb_packets == 0) throw UsageError("--usb-packets takes at least 1");
       }},
      {"--usb-latency", Mode::serve, "MS",
       "a packet that is not full leaves MS ms after its first byte",
       [](Draft &d, const std::string &v) { d.usb_latency = wait("--usb-latency", v); }},
      {"--hang-up-after-bytes", Mode::serve, "N",
       "unplug after N bytes of a dump (all of a shorter one), once the program has read them",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.hang_up_after_bytes = number("--hang-up-after-bytes", v, kAnyCount);
       }},
      {"--hang-up-after-blocks", Mode::serve, "N",
       "unplug after N answered upload blocks (0: right after WRITERAM)",
       [](Draft &d, const std::string &v) {
         d.serve.behaviour.hang_up_after_blocks = number("--hang-up-after-blocks", v, kAnyCount);
       }},
      {"--hang-up-after-header", Mode::serve, nullptr,
       "unplug after the header reply, once the program has read it",
       [](Draft &d, const std::string &) { d.serve.behaviour.hang_up_after_header = true; }},
      {"--flaky-header", Mode::serve, nullptr,
       "flip the lowest bit of the title's bytes in every second header reply",
       [](Draft &d, const std::string &) { d.serve.behaviour.flaky_header = true; }},
      {"--flood", Mode::serve, nullptr,
       "send bytes at the line rate from the start, without end, and answer nothing",
       [](Draft &d, const std::string &) { d.serve.behaviour.flood = true; }},
      {"--make-demo", Mode::demo, "OUT.gb", "write a demo ROM instead of serving",
       [](Draft &d, const std::string &v) { d.demo.out = v; }},
      {"--demo-title", Mode::demo, "TEXT", "the demo ROM's title",
       [](Draft &d, const std::string &v) { d.demo.settings.title = v; }},
      {"--demo-type", Mode::demo, "N", "the demo ROM's cartridge type code",
       [](Draft &d, const std::string &v) { d.demo.settings.type = code("--demo-type", v); }},
      {"--demo-rom-code", Mode::demo, "N", "the demo ROM's ROM size code, which sets its size",
       [](Draft &d, const std::string &v) {
         // The tighter limit bounds the image that rom_size will ask for: code 8 gives 32768 << 8
         // = 8388608 bytes.
         d.demo.settings.rom_code = code("--demo-rom-code", v, kLargestRomCode);
       }},
      {"--demo-ram-code", Mode::demo, "N", "the demo ROM's RAM size code",
       [](Draft &d, const std::string &v) {
         d.demo.settings.ram_code = code("--demo-ram-code", v);
       }},
  };
  return table;
}

// Matches the whole name exactly, so neither an abbreviation nor "--rom=a.gb" is found. The
// reference points into the lasting table.
const Rule &rule_for(const std::string &name) {
  for (const Rule &rule : rules()) {
    if (name == rule.name) return rule;
  }
  throw UsageError("unknown option " + name);
}

// Checks the rules between serve options and moves the values held back in the draft into the
// behaviour. It must run after the last option, because either half of a pair may come first.
ServeOptions finish_serve(Draft &draft) {
  Behaviour &behaviour = draft.serve.behaviour;
  // One of the two is enough; giving both passes this check.
  if (!draft.have_rom && !draft.serve.camera) throw UsageError("--rom is required");
  // The comparison differs exactly when one of the pair is present and the other is not. A value
  // of 0 counts as present.
  if (behaviour.stall_after.has_value() != draft.stall.has_value()) {
    throw UsageError("--stall-after and --stall-ms go together");
  }
  if (draft.stall) behaviour.stall = *draft.stall;
  if (behaviour.gap_every.has_value() != draft.gap.has_value()) {
    throw UsageError("--gap-every and --gap-ms go together");
  }
  if (draft.gap) behaviour.gap = *draft.gap;
  // Collects whatever would alter the normal header reply. The title is tested for presence, so
  // even an empty --title counts.
  const bool header_changed = draft.serve.title || behaviour.pad_title || behaviour.header_split ||
                              behaviour.announced_type || behaviour.announced_rom_code ||
                              behaviour.announced_ram_code || behaviour.flaky_header;
  if (behaviour.header_reply && header_changed) {
    throw UsageError("--header-reply-hex replaces the whole reply: no --title, --pad-title, "
                     "--header-split, --flaky-header or code option goes with it");
  }
  if (!draft.serve.next.empty() && !draft.serve.link) {
    throw UsageError("--next needs --link, the name the reader comes back on");
  }
  if (behaviour.corrupt_read && !behaviour.corrupt) {
    throw UsageError("--corrupt-read needs --corrupt");
  }
  // Looks for END anywhere in the text, so "SEND" is refused as well: END is what closes an
  // upload, and a request must not be mistaken for it.
  if (behaviour.request.empty() || behaviour.request.find("END") != std::string::npos) {
    throw UsageError("--request must be some text without \"END\" in it");
  }
  if (behaviour.end_first && behaviour.end_split) {
    throw UsageError("--end-first and --end-split exclude each other");
  }
  // Without a preset the two must come together, as neither has a base to complete it. With a
  // preset either may stand alone and override just its own part.
  if (!draft.usb_preset && draft.usb_packets.has_value() != draft.usb_latency.has_value()) {
    throw UsageError("--usb-packets and --usb-latency go together, unless --usb is given");
  }
  if (draft.usb_preset || draft.usb_packets) {
    // When there is no preset, the check above has made sure that both fields of this default are
    // overwritten below. With "--usb ftdi --usb-latency 5" the packet size stays the preset's and
    // only the latency becomes 5 ms.
    UsbDelivery usb = draft.usb_preset.value_or(UsbDelivery{});
    if (draft.usb_packets) usb.packet_size = *draft.usb_packets;
    if (draft.usb_latency) usb.latency = *draft.usb_latency;
    // Set only when some USB option was given; otherwise the behaviour keeps its own default.
    behaviour.usb = usb;
  }
  return draft.serve;
}

// The codes were limited as they were parsed, so only the title's length is left to check. The
// default title has exactly 15 characters; a 16th would land on the CGB flag byte at 0x143.
DemoOptions finish_demo(const Draft &draft) {
  if (draft.demo.settings.title.size() > kLongestDemoTitle) {
    throw UsageError("--demo-title holds at most " + std::to_string(kLongestDemoTitle) +
                     " characters");
  }
  return draft.demo;
}

}  // namespace

std::string help_text() {
  std::string text =
      "usage: reader_sim --rom ROM.gb [options]   plays the cartridge reader on a new pty\n"
      "       reader_sim --make-demo OUT.gb [--demo-...]\n";
  for (const Rule &rule : rules()) {
    std::string left = std::string("  ") + rule.name;
    if (rule.value != nullptr) left += std::string(" ") + rule.value;
    // Pads the left column to 30 characters, or to two spaces past a longer entry, so nothing is
    // ever cut. "  --rom ROM.gb" is 14 long and gets 16 spaces.
    left.resize(std::max<std::size_t>(left.size() + 2, 30), ' ');
    text += left + rule.help + "\n";
  }
  return text;
}

// Walks the arguments once, applying each rule as it comes, so the first mistake in order is the
// one reported. Checks between options follow after the loop.
std::variant<ServeOptions, DemoOptions, HelpRequest> parse_command_line(int argc,
                                                                        const char *const *argv) {
  Draft draft;
  for (int at = 1; at < argc; ++at) {
    const std::string name = argv[at];
    const Rule &rule = rule_for(name);
    // Returns at once, so whatever follows --help is not looked at, while a mistake before it has
    // already thrown.
    if (rule.mode == Mode::help) return HelpRequest{};
    // "--rom a.gb --demo-type 3" fails here: the first option set the mode to serve and the second
    // belongs to demo.
    if (draft.mode && *draft.mode != rule.mode) {
      throw UsageError(name + " does not go with the options before it");
    }
    draft.mode = rule.mode;
    std::string value;
    if (rule.value != nullptr) {
      // Must come before the read below, which would otherwise step past the last argument.
      if (at + 1 == argc) throw UsageError(name + " needs a value");
      // Takes the next argument whatever it looks like, so a title may begin with dashes and
      // "--title --help" sets a title. Advancing `at` keeps the loop from reading the value as an
      // option.
      value = argv[++at];
    }
    rule.apply(draft, value);
  }
  // Reached without a mode only when there were no arguments at all.
  if (!draft.mode) throw UsageError("nothing to do");
  if (*draft.mode == Mode::demo) {
    // Covers both an empty name and demo settings given without --make-demo.
    if (draft.demo.out.empty()) throw UsageError("--make-demo needs a file name");
    return finish_demo(draft);
  }
  return finish_serve(draft);
}

}  // namespace sim
