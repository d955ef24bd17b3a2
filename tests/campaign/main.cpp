// The fault campaign: sessions of the real program against a reader whose
// faults are drawn from a seed, each checked against the rules that hold
// whatever the reader, the user or the system does.
//
//   campaign --lane native|wine --seed S [--from K] [--count N] [--faults a,b,...]
//   campaign --lane native|wine --session SEED [--faults a,b,...]   (one session again)
//   ... --plans: only print what each session would do
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plan.h"
#include "session_run.h"

namespace {

// When `session` is set, main runs that one seed and leaves seed, from and count unread. `faults`
// still counts then, since draw_session draws from that set.
struct Settings {
  Lane lane = Lane::native;
  std::uint64_t seed = 1;
  std::size_t from = 0;
  std::size_t count = 1;
  std::optional<std::uint64_t> session;
  std::set<Fault> faults = *parse_faults("all");
  bool keep = false;
  bool plans_only = false;
};

// Exits with 2, so that a bad command line can be told from a campaign with failed sessions, which
// ends with 1. As it does not return, callers go straight on after it: parse dereferences `faults`
// right after the check.
[[noreturn]] void usage(const std::string &problem) {
  std::string kinds;
  for (const auto &[kind, name] : fault_names()) kinds += " " + name;
  std::fprintf(stderr,
               "campaign: %s\nusage: campaign --lane native|wine (--seed S [--from K] [--count N]"
               " | --session SEED) [--faults KIND,...] [--keep] [--plans]\nkinds:%s\n",
               problem.c_str(), kinds.c_str());
  std::exit(2);
}

// Base 0 lets the text choose its base, so the 0x form that seed_text prints can be given back as
// it stands: "0x10" is 16, "16" is 16 and "010" is 8.
std::uint64_t whole_number(const std::string &option, const std::string &text) {
  char *end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  // strtoull reports only overflow through errno and does not clear it, hence the reset above. It
  // takes "-1" as a huge number and empty text as 0, so both are tested for here.
  if (text.empty() || *end != '\0' || errno != 0 || text[0] == '-') {
    usage(option + " takes a whole number, not \"" + text + "\"");
  }
  return value;
}

// An option given twice keeps its last value. The two flags are handled first, because whatever
// gets past them is taken to have a value after it.
Settings parse(int argc, char **argv) {
  Settings settings;
  for (int at = 1; at < argc; ++at) {
    const std::string option = argv[at];
    if (option == "--keep" || option == "--plans") {
      (option == "--keep" ? settings.keep : settings.plans_only) = true;
      continue;
    }
    // Tested before `++at`, which would otherwise step past the last argument.
    if (at + 1 == argc) usage(option + " needs a value");
    const std::string value = argv[++at];
    if (option == "--lane") {
      if (value != "native" && value != "wine") usage("--lane is native or wine");
      settings.lane = value == "wine" ? Lane::wine : Lane::native;
    } else if (option == "--seed") {
      settings.seed = whole_number(option, value);
    } else if (option == "--from") {
      settings.from = whole_number(option, value);
    } else if (option == "--count") {
      settings.count = whole_number(option, value);
    } else if (option == "--session") {
      settings.session = whole_number(option, value);
    } else if (option == "--faults") {
      std::optional<std::set<Fault>> faults = parse_faults(value);
      if (!faults) usage("--faults does not know all of \"" + value + "\"");
      settings.faults = *faults;
    } else {
      usage("unknown option " + option);
    }
  }
  return settings;
}

// The replay line needs the same set as the first run: with another set the same seed draws
// another session.
std::string faults_option(const std::set<Fault> &faults) {
  return faults == *parse_faults("all") ? "all" : faults_text(faults);
}

// What the program printed, with the control characters it should not have
// printed shown as \xNN, so that they cannot act on this terminal either.
std::string escaped(const std::string &text) {
  std::string shown;
  for (unsigned char c : text) {
    // The byte is unsigned so that 0x80 and above do not compare as negative: UTF-8 text passes
    // unchanged, while an escape character becomes \x1B.
    if ((c < 0x20 && c != '\n') || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      shown += code;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// Sixteen digits with leading zeros, so 1 gives 0x0000000000000001. It also names the session's
// folder.
std::string seed_text(std::uint64_t seed) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(seed));
  return text;
}

// One session; true when every rule held.
bool run_one(const Settings &settings, std::uint64_t seed, const std::string &label) {
  // The lane takes part in the draw as well, so a seed gives the same plan again only with the
  // same lane and the same faults.
  const SessionPlan plan = draw_session(seed, settings.faults, settings.lane == Lane::native);
  if (settings.plans_only) {
    std::printf("plan %s seed %s: %s\n", label.c_str(), seed_text(seed).c_str(),
                describe(plan).c_str());
    return true;
  }
  const std::filesystem::path folder = std::filesystem::path(CAMPAIGN_SCRATCH_ROOT) /
                                       lane_name(settings.lane) / seed_text(seed);
  const auto began = std::chrono::steady_clock::now();
  SessionResult result;
  // An exception counts as a violation of this session, so that the campaign goes on with the next
  // one and the failure is still reported with its seed.
  try {
    result = run_session(plan, settings.lane, folder);
  } catch (const std::exception &error) {
    result.violations.push_back(std::string("setup: ") + error.what());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began)
                             .count();
  const std::string head = std::string(lane_name(settings.lane)) + " session " + label +
                           " seed " + seed_text(seed);
  if (result.violations.empty()) {
    std::printf("ok   %s (%.1f s, %s): %s\n", head.c_str(), seconds, result.ending.c_str(),
                describe(plan).c_str());
    // A failed session does not get here: its folder stays, with or without --keep, because the
    // report below points to it.
    if (!settings.keep) std::filesystem::remove_all(folder);
    std::fflush(stdout);
    return true;
  }
  std::printf("FAIL %s (%.1f s, %s): %s\n", head.c_str(), seconds, result.ending.c_str(),
              describe(plan).c_str());
  for (const std::string &violation : result.violations) {
    std::printf("  - %s\n", violation.c_str());
  }
  // At most the last 1500 bytes: a transcript of 2000 is shown from byte 500, a shorter one from
  // its start.
  const std::string tail = escaped(result.transcript.substr(
      result.transcript.size() > 1500 ? result.transcript.size() - 1500 : 0));
  std::printf("  the program printed, at its end:\n%s\n", tail.c_str());
  std::printf("  kept in %s\n  replay: scripts/fault-campaign --lane %s --session %s --faults %s\n",
              folder.string().c_str(), lane_name(settings.lane), seed_text(seed).c_str(),
              faults_option(settings.faults).c_str());
  std::fflush(stdout);
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  const Settings settings = parse(argc, argv);
  if (settings.session) return run_one(settings, *settings.session, "replayed") ? 0 : 1;
  std::printf("campaign seed %s, sessions %zu to %zu, faults %s\n",
              seed_text(settings.seed).c_str(), settings.from,
              settings.from + settings.count - 1, faults_text(settings.faults).c_str());
  std::size_t failed = 0;
  // A session's seed depends only on the campaign seed and the index, so --from 5 --count 1 runs
  // the very session that a longer campaign reaches at index 5.
  for (std::size_t index = settings.from; index < settings.from + settings.count; ++index) {
    const std::string label = seed_text(settings.seed) + ":" + std::to_string(index);
    if (!run_one(settings, session_seed(settings.seed, index), label)) ++failed;
  }
  std::printf("%zu of %zu sessions failed\n", failed, settings.count);
  return failed == 0 ? 0 : 1;
}
