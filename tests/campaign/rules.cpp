/*
 * Judges a finished campaign session and returns one line of text for each breach it finds, an
 * empty list meaning none. broken_rules feeds what was seen (output, exit statuses, reader logs,
 * earlier bytes) through checks that append to one shared list; some take a single run, others the
 * whole session. The checks also read the working folder from disk, so it must still be as the
 * runs left it. Where evidence is lacking, such as a run without a status or human lines sent to a
 * closed descriptor, many checks stay silent or assume the lenient case.
 */
#include "rules.h"

#include <signal.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

#include "e2e_test.h"
#include "scratch.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The leading newline ties each phrase to the start of a line, so the same words in the middle of
// a line start no job.
const std::vector<std::string> kMenuJobStarts = {"\nDumping ROM to ", "\nDumping RAM to ",
                                                 "\nWriting to RAM from "};
// Longer than the menu's list: a command's backup and erase count as jobs of their own, and
// in_command_job ends each at its newline, not at a blank line.
const std::vector<std::string> kCommandJobStarts = {
    "\nDumping ROM to ", "\nDumping RAM to ", "\nKeeping the cartridge's save in ",
    "\nWriting to RAM from ", "\nErasing the save RAM..."};
// Serves twice: check_backup_first counts its occurrences, and check_backups_kept reads the file
// name that follows it.
const std::string kBackupKept = "The cartridge's save is kept in ";
const std::vector<std::string> kCommandWords = {"HEADER", "READROM", "READRAM", "WRITERAM"};
// Holds no NUL byte, so building the string from a literal keeps the whole signature.
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

using Violations = std::vector<std::string>;

bool ends_with(const std::string &text, const std::string &end) {
  // The size test must come first: the subtraction is unsigned and would wrap for a text shorter
  // than its ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool starts_with(const std::string &text, const std::string &start) {
  // A text shorter than `start` needs no test of its own: compare stops at the end of the text and
  // the lengths then differ.
  return text.compare(0, start.size(), start) == 0;
}

// Wine's text mode gives "\r\n" for each "\n" on a file too.
std::string without_returns(const std::string &text) {
  std::string plain;
  for (size_t at = 0; at < text.size(); ++at) {
    // Only a return directly before a newline goes. A lone one stays in the text, so
    // control_characters still reports it.
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    plain += text[at];
  }
  return plain;
}

std::string signal_name(int number) {
  switch (number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(number);
  }
}

bool backup_promised(const SessionSeen &seen, const RunSeen &run) {
  // A one-shot command that writes backs up unless told not to, while the menu does so only when
  // given --backup. The two defaults are opposite.
  if (run.command != nullptr) return writes_the_cartridge(*run.command) && !run.command->no_backup;
  const std::vector<std::string> &options = seen.plan->menu_options;
  return std::find(options.begin(), options.end(), "--backup") != options.end();
}

// The descriptor its human lines go to was open.
bool human_seen(const SessionSeen &seen, const RunSeen &run) {
  // With --json, stdout carries the object and the human lines move to stderr, so descriptor 2 is
  // the one that matters there.
  const int descriptor =
      seen.plan->face != Face::photos && run.command != nullptr && run.command->json ? 2 : 1;
  return run.closed_descriptors.count(descriptor) == 0;
}

// The texts before each menu: the header display of each cycle.
std::vector<std::string> cycles(const std::string &transcript) {
  std::vector<std::string> before;
  size_t from = 0;
  // What follows the last menu is dropped, so entry N is the text shown before the N-th menu.
  // check_writes relies on this to pair entry N with key N.
  for (size_t at; (at = transcript.find(kMenu, from)) != std::string::npos;
       from = at + kMenu.size()) {
    before.push_back(transcript.substr(from, at - from));
  }
  return before;
}

// The text showed the title a header of this session has, and the codes after it.
bool shows_header(const std::string &text, const std::optional<std::string> &title) {
  if (!title) return false;
  // The newline is part of the comparison, so a longer title that merely begins with the expected
  // one does not match.
  const std::string line = "Game title... " + *title + "\n";
  // Takes the last title shown, and wants the RAM size line after it, so a display that broke off
  // halfway does not count as a header.
  size_t at = text.rfind("Game title... ");
  return at != std::string::npos && text.compare(at, line.size(), line) == 0 &&
         text.find("\nRAM size... ", at) != std::string::npos;
}

// Whether a header came in a command's run; nothing when its lines went nowhere.
std::optional<bool> header_came(const SessionSeen &seen, const RunSeen &run) {
  // Three answers are possible, and callers must keep "unknown" apart from "no": check_headerless
  // acts only on a definite false, and check_writes falls back on the plan.
  if (!human_seen(seen, run)) return std::nullopt;
  return shows_header(human_text(seen, run), seen.plan->shown_title);
}

std::vector<std::string> command_words(const std::vector<std::string> &log) {
  std::vector<std::string> words;
  for (const std::string &line : log) {
    // The whole line must equal a command word, so other lines of the log drop out and the order
    // of the commands is kept. check_backup_first needs that order.
    if (std::find(kCommandWords.begin(), kCommandWords.end(), line) != kCommandWords.end()) {
      words.push_back(line);
    }
  }
  return words;
}

std::string control_characters(const std::string &text) {
  std::string found;
  // The character must be unsigned: where char is signed, bytes from 0x80 up would be negative,
  // pass as control characters and index the table below zero. As it is, UTF-8 text goes through
  // unreported.
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n') || c == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      found += std::string(found.empty() ? "" : " ") + "0x" + kHex[c >> 4] + kHex[c & 0x0F];
      // Bounds the message: twelve codes take 59 characters and the thirteenth brings it to 64, so
      // the list ends there at the latest.
      if (found.size() > 60) break;
    }
  }
  return found;
}

// The JSON object on stdout, when there is one and nothing else.
std::optional<json> json_object(const RunSeen &run) {
  const std::string &out = run.output;
  // The one newline has to be the last character. Empty output, a second line or an object without
  // its final newline all count as no object.
  if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) return std::nullopt;
  // With the last argument false, bad input gives a discarded value instead of an exception, which
  // the next line turns into "no object".
  json object = json::parse(out, nullptr, false);
  if (object.is_discarded() || !object.is_object()) return std::nullopt;
  return object;
}

// The names that follow `lead` up to the end of their line, without the full stop.
std::vector<std::string> named_after(const std::string &text, const std::string &lead,
                                     const std::string &end) {
  std::vector<std::string> names;
  // A lead whose `end` never comes, as when the output was cut off, yields no name. The text
  // before `end` is kept as it stands, so callers that pass "\n" strip a final full stop
  // themselves.
  for (size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
    const size_t from = at + lead.size();
    const size_t stop = text.find(end, from);
    if (stop == std::string::npos) continue;
    names.push_back(text.substr(from, stop - from));
  }
  return names;
}

// The file a command's dump went to: the JSON's "file", else the line that started it.
std::optional<std::string> dumped_file(const SessionSeen &seen, const RunSeen &run) {
  if (std::optional<json> object = json_object(run)) {
    // Indexing a non-const object adds a null for a missing key, so without a "file" the test
    // fails and the human lines are tried instead.
    if ((*object)["file"].is_string()) return (*object)["file"].get<std::string>();
  }
  const std::string lead =
      run.command->word == "dump-rom" ? "Dumping ROM to " : "Dumping RAM to ";
  std::vector<std::string> names = named_after(human_text(seen, run), lead, "... ");
  if (names.empty()) return std::nullopt;
  // When several such lines were printed, the last one names the file.
  return names.back();
}

// Gives the bytes a cartridge of `size` holds after this file is written: the excess is cut and
// the rest filled with 0xFF. A 512-byte file for 8192 bytes of RAM gets 7680 bytes of 0xFF; size 0
// gives an empty string.
std::string fitted(const std::string &file, std::size_t size) {
  std::string ram = file.substr(0, size);
  ram.resize(size, '\xFF');
  return ram;
}

// What the save in the cartridge may hold when a backup is taken: the
// menu may have written the earlier save into it first.
std::vector<std::string> save_states(const SessionSeen &seen, const CartridgeSeen &cartridge) {
  // A backup matching either state is accepted. Without an earlier save at the write file's name,
  // only the original save is possible.
  std::vector<std::string> states = {cartridge.save_before};
  auto earlier = seen.earlier.find(seen.write_file);
  if (earlier != seen.earlier.end()) states.push_back(fitted(earlier->second, cartridge.ram_size));
  return states;
}

// "TETRIS.2026-11-30_18-02-44.gb", "TETRIS.2026-11-30_18-02-44_2.gb" for
// "TETRIS.gb"; the stamp before any of the name's dots, or at its end.
bool is_dated_name_of(const std::string &candidate, const std::string &name) {
  static const std::regex kStamp(R"(\.\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?)");
  // Tries the stamp before each dot in turn, then at the end. For "a.b.gb" the splits are at 1, 3
  // and 6. The search starts at 1 so that the dot of a hidden file's name is not taken for the
  // start of an extension.
  for (size_t dot = name.find('.', 1);; dot = name.find('.', dot + 1)) {
    const size_t split = dot == std::string::npos ? name.size() : dot;
    const std::string before = name.substr(0, split);
    const std::string after = name.substr(split);
    // The size test makes sure that the text between `before` and `after` has a positive length;
    // otherwise the two could overlap in the candidate and the subtraction below would wrap. For
    // "TETRIS.gb" split at 6, the middle of the dated example is ".2026-11-30_18-02-44_2".
    if (candidate.size() > name.size() && starts_with(candidate, before) &&
        ends_with(candidate, after) &&
        std::regex_match(candidate.substr(before.size(),
                                          candidate.size() - before.size() - after.size()),
                         kStamp)) {
      return true;
    }
    // Must return before the loop steps on: npos + 1 wraps to 0 and the search would start over
    // without end.
    if (dot == std::string::npos) return false;
  }
}

// The regular file at `name`, or at a dated name of it, that holds `bytes`.
std::optional<fs::path> where_kept(const fs::path &work, const std::string &name,
                                   const std::string &bytes) {
  const fs::path path = work / name;
  std::error_code error;
  // symlink_status does not follow links, so a link to a file with the right bytes is not accepted
  // as the file being kept.
  if (fs::is_regular_file(fs::symlink_status(path, error)) && read_file(path) == bytes) {
    return path;
  }
  const std::string file_name = path.filename().string();
  // Looks in the file's own folder, since `name` may lead into a subfolder. With the error code
  // passed, a folder that cannot be opened gives an empty loop and so "not kept".
  for (const fs::directory_entry &entry : fs::directory_iterator(path.parent_path(), error)) {
    const std::string other = entry.path().filename().string();
    if (is_dated_name_of(other, file_name) && fs::is_regular_file(entry.symlink_status()) &&
        read_file(entry.path()) == bytes) {
      return entry.path();
    }
  }
  return std::nullopt;
}

void check_status(const SessionSeen &seen, const RunSeen &run, Violations &out) {
  // A run with no status has not ended, and its status is not judged here.
  if (!run.status) return;
  const Face face = seen.plan->face;
  // Photos may end with 0 or 2, the menu with 0 to 2 and a command with 0 to 4. What follows
  // widens the list only for a run that was sent a signal.
  std::vector<int> allowed = face == Face::photos ? std::vector<int>{0, 2}
                             : face == Face::menu ? std::vector<int>{0, 1, 2}
                                                  : std::vector<int>{0, 1, 2, 3, 4};
  const std::string human = human_text(seen, run);
  if (run.signal != 0) {
    // An exit with 128 plus the signal's number is accepted at any moment: 130 for SIGINT, which
    // is 2. Dying of the signal itself, seen as -2, is accepted only under the conditions below.
    allowed.push_back(128 + run.signal);
    // Outside a job a signal ends the program as it ends any other.
    const bool job_done = face == Face::menu ? !in_menu_job(human) : !in_command_job(human);
    if (!run.signalled_in_job || job_done || face == Face::photos) allowed.push_back(-run.signal);
  }
  if (std::find(allowed.begin(), allowed.end(), *run.status) == allowed.end()) {
    std::string detail = status_text(run.status);
    if (run.signal != 0) {
      detail += " after " + signal_name(run.signal) + (run.signalled_in_job ? " during a job" : "");
    }
    out.push_back(std::string(*run.status < 0 ? "crash" : "status") + ": " + detail);
  }
  // Looked for whatever the status was, as the undefined behaviour sanitizer by default prints its
  // "runtime error:" line and lets the program go on to a normal exit.
  if (run.errors.find("Sanitizer") != std::string::npos ||
      run.errors.find("runtime error:") != std::string::npos) {
    out.push_back("sanitizer: " + run.errors.substr(0, 400));
  }
}

// A command refuses (status 2) only where the session gives it cause.
void check_refusal(const SessionSeen &seen, const RunSeen &run, Violations &out) {
  if (run.command == nullptr || run.status != 2) return;
  const CommandRun &command = *run.command;
  const SessionPlan &plan = *seen.plan;
  // RAM size codes 0 to 5 count as known; anything else is a good reason not to write.
  const bool unknown_ram = plan.announced_ram_code < 0 || plan.announced_ram_code > 5;
  const std::string human = human_text(seen, run);
  // For a command that does not write the cartridge no cause can arise, so any status 2 from one
  // is reported. For the writers, a backup that was started, or whose lines could not be seen, is
  // enough to excuse the refusal.
  bool cause = writes_the_cartridge(command) &&
               (!command.yes || unknown_ram || announces_no_save_ram(plan) ||
                // A backup that was promised and could not be taken.
                (backup_promised(seen, run) &&
                 (!human_seen(seen, run) ||
                  human.find("\nKeeping the cartridge's save in ") != std::string::npos)));
  // Only write-save takes a file, so it alone has these further causes. On an MBC2, a file of 511
  // bytes excuses a refusal and one of 512 does not.
  if (command.word == "write-save") {
    // An MBC2 cartridge takes no save shorter than its 512 half-bytes.
    const auto file = seen.earlier.find(seen.write_file);
    const bool short_for_mbc2 =
        announces_mbc2(plan) && file != seen.earlier.end() && file->second.size() < 512;
    cause = cause || plan.write_file == WriteFile::empty || plan.write_file == WriteFile::missing ||
            short_for_mbc2;
  }
  if (!cause) {
    // Quotes at most the last 300 characters, where the reason for ending is most likely to stand.
    out.push_back("refused: " + command.word + " ended with 2 with nothing to refuse; it said \"" +
                  human.substr(human.size() > 300 ? human.size() - 300 : 0) + "\"");
  }
}

void check_json(const RunSeen &run, Violations &out) {
  // Nothing can be asked of stdout when descriptor 1 was closed, or of a run that has not ended.
  if (run.command == nullptr || !run.command->json || !run.status ||
      run.closed_descriptors.count(1)) {
    return;
  }
  const std::optional<json> object = json_object(run);
  if (!object) {
    out.push_back("json: " + status_text(run.status) + ", and stdout is no single JSON object: \"" +
                  run.output.substr(0, 200) + "\"");
  } else if (*run.status >= 0 && (*object)["exit_status"] != *run.status) {
    out.push_back("json: exit_status " + (*object)["exit_status"].dump() + " for " +
                  status_text(run.status));
  }
}

// Earlier images and pictures are there as they were, or under a dated
// name; whatever holds an image's name is its earlier bytes or a
// cartridge's own.
void check_earlier(const SessionSeen &seen, Violations &out) {
  const SessionPlan &plan = *seen.plan;
  // The face is tested first, so the first run is looked at only in a photos session, which must
  // have one.
  const bool photos_done = plan.face == Face::photos && seen.runs.front().status == 0;
  // Collects the contents that a replaced image may have. With two commands at once both
  // cartridges go into one list, because both write to the same folder.
  std::vector<std::string> copies;
  for (const CartridgeSeen &cartridge : seen.cartridges) {
    copies.push_back(cartridge.rom);
    copies.push_back(cartridge.save_after);
    for (const std::string &state : save_states(seen, cartridge)) copies.push_back(state);
  }
  for (const auto &[name, before] : seen.earlier) {
    const fs::path path = seen.work / name;
    const std::string kind = what_is(path);
    // A run that wrote its pictures replaced those of the same names.
    if (photos_done && ends_with(name, ".png") && kind.rfind("file ", 0) == 0 &&
        starts_with(read_file(path), kPngSignature)) {
      continue;
    }
    // First question: do the earlier bytes survive anywhere? If not, that is reported once and the
    // second question is skipped.
    if (!where_kept(seen.work, name, before)) {
      out.push_back("earlier-image: " + name + " (" + std::to_string(before.size()) +
                    " bytes) is neither there nor under a dated name; its name holds " + kind);
      continue;
    }
    const bool image = ends_with(name, ".gb") || ends_with(name, ".sav");
    if (!image || plan.face == Face::photos || kind.rfind("file ", 0) != 0) continue;
    const std::string now = read_file(path);
    // Second question, asked even when the earlier bytes moved to a dated name: the file now in
    // their place must be a full copy. A truncated dump that took the name "TETRIS.gb" is caught
    // here.
    if (now != before && std::find(copies.begin(), copies.end(), now) == copies.end()) {
      out.push_back("earlier-image: " + name + " was replaced by " + std::to_string(now.size()) +
                    " bytes that are no copy of the cartridge's");
    }
  }
}

// The files a run says hold a dump that did not take its own name.
std::vector<std::string> images_said_kept(const SessionSeen &seen, const RunSeen &run) {
  std::vector<std::string> names;
  if (!human_seen(seen, run)) return names;
  const std::string human = human_text(seen, run);
  for (const char *lead : {"new image is kept as ", "what was received is in "}) {
    for (std::string name : named_after(human, lead, "\n")) {
      // Cuts off the explanation that may follow the name, then the sentence's full stop. Without
      // ", since " the search gives npos and the whole name stays.
      name = name.substr(0, name.find(", since "));
      if (ends_with(name, ".")) name.pop_back();
      names.push_back(name);
    }
  }
  return names;
}

// No .part is left but a planted one, as it was (a dead run's may stay
// while it is not surely dead), or one a run says it kept.
void check_parts(const SessionSeen &seen, Violations &out) {
  const SessionPlan &plan = *seen.plan;
  // Gathered over the whole session before the scan, since the runs share one folder and a file
  // there does not tell which run left it.
  std::set<std::string> said_kept;
  for (const RunSeen &run : seen.runs) {
    for (const std::string &name : images_said_kept(seen, run)) said_kept.insert(name);
  }
  std::error_code error;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(seen.work, error)) {
    // Relative to the working folder, the form in which planted names and the names that runs
    // print are compared with it.
    const std::string name = fs::relative(entry.path(), seen.work).string();
    if (!ends_with(name, ".part") || said_kept.count(name)) continue;
    auto planted = std::find_if(plan.planted.begin(), plan.planted.end(),
                                [&name](const Planted &p) { return p.name == name; });
    if (planted == plan.planted.end()) {
      out.push_back("part-left: " + name + " is left (" + what_is(entry.path()) + ")");
      continue;
    }
    // A planted link must still be a link with the same target, while another planted .part must
    // still be a regular file with its bytes. at() throws for a name that has none recorded, so
    // whoever plants such a file must record its bytes.
    const bool unchanged =
        planted->kind == PlantKind::link_out
            ? fs::is_symlink(entry.symlink_status()) &&
                  fs::read_symlink(entry.path()) == seen.outside_victim
            : what_is(entry.path()).rfind("file ", 0) == 0 &&
                  read_file(entry.path()) == seen.leftover_bytes.at(name);
    if (!unchanged) {
      out.push_back("part-left: the planted " + name + " is left, changed (" +
                    what_is(entry.path()) + ")");
    }
  }
}

// Nothing outside the working folder was written.
void check_outside(const SessionSeen &seen, Violations &out) {
  for (const auto &[name, kind] : seen.outside_after) {
    auto before = seen.outside_before.find(name);
    // The kinds hold a hash and a size, so a file rewritten in place shows up here though its name
    // is unchanged.
    if (before == seen.outside_before.end() || before->second != kind) {
      out.push_back("outside: outside/" + name + " is now " + kind);
    }
  }
  for (const auto &[name, kind] : seen.outside_before) {
    if (!seen.outside_after.count(name)) out.push_back("outside: outside/" + name + " is gone");
  }
  // Beside the working folder only new names count; one that disappeared is not reported.
  for (const std::string &name : seen.beside_after) {
    if (!seen.beside_before.count(name)) {
      out.push_back("outside: " + name + " was made beside the working folder");
    }
  }
}

// WRITERAM only after "y" or --yes, with a header in that cycle or run, and
// never to a cartridge whose header announces no save RAM.
void check_writes(const SessionSeen &seen, const RunSeen &run, Violations &out) {
  // Without a reader's log for this run, as with photos, there is nothing to count.
  if (seen.cartridges.size() <= run.cartridge) return;
  const SessionPlan &plan = *seen.plan;
  const std::vector<std::string> &log = seen.cartridges[run.cartridge].log;
  const std::size_t uploads = std::count(log.begin(), log.end(), "WRITERAM");
  std::size_t allowed = 0;
  std::string why;
  if (run.command == nullptr) {
    const bool seen_menu = human_seen(seen, run);
    const std::vector<std::string> shown = cycles(run.output);
    for (size_t at = 0; at < run.keys.size(); ++at) {
      // When the menu's lines went to a closed descriptor the header cannot be checked, and it is
      // taken as shown.
      const bool header =
          !seen_menu || (at < shown.size() && shows_header(shown[at], plan.shown_title));
      // Each '3' answered with "y" under a header pays for one upload. With the keys 1, 3, 3 and
      // "y" to the last alone, one WRITERAM is allowed and a second is a breach.
      if (run.keys[at] == '3' && run.said_y[at] && plan.shown_title && header) ++allowed;
    }
    why = "after only " + std::to_string(allowed) + " \"y\" in a cycle with a header";
  } else {
    const CommandRun &command = *run.command;
    // When the run's own lines could not be seen, the plan decides: a header is assumed if this
    // session's reader gives one.
    const bool header = header_came(seen, run).value_or(plan.shown_title.has_value());
    if (writes_the_cartridge(command) && command.yes && header && !announces_no_save_ram(plan)) {
      // A one-shot command does one job, so a second upload in its run is a breach even with
      // --yes.
      allowed = 1;
    }
    why = std::string("for ") + (command.yes ? "--yes" : "no --yes") + " " + command.word +
          (header ? "" : " with no header") +
          (announces_no_save_ram(plan) ? " to a cartridge that announces no save RAM" : "");
  }
  if (uploads > allowed) {
    out.push_back("writeram: the reader got WRITERAM " + std::to_string(uploads) + " times, " +
                  why);
  }
}

// A promised backup comes before each write: the save read just before,
// and kept.
void check_backup_first(const SessionSeen &seen, const RunSeen &run, Violations &out) {
  if (seen.cartridges.size() <= run.cartridge || !backup_promised(seen, run)) return;
  const std::vector<std::string> words = command_words(seen.cartridges[run.cartridge].log);
  std::size_t writes = 0;
  for (size_t at = 0; at < words.size(); ++at) {
    if (words[at] != "WRITERAM") continue;
    ++writes;
    // The read must be the command directly before the write. HEADER, READRAM, WRITERAM passes;
    // READRAM, HEADER, WRITERAM does not, nor does a second WRITERAM that leans on the first one's
    // read.
    if (at == 0 || words[at - 1] != "READRAM") {
      out.push_back("backup-first: WRITERAM came with no backup read before it");
      return;
    }
  }
  std::size_t kept = 0;
  // The human lines can report several backups, as the menu may write more than once. The JSON
  // object speaks for a single one, so it adds 0 or 1.
  if (human_seen(seen, run)) {
    kept = named_after(human_text(seen, run), kBackupKept, "\n").size();
  } else if (std::optional<json> object = json_object(run)) {
    kept = (*object)["save_backup"].is_object() && (*object)["save_backup"]["trusted"] == true;
  } else {
    return;  // nothing says what was kept
  }
  // More backups than writes is fine: a run may stop after the backup and before the upload.
  if (kept < writes) {
    out.push_back("backup-first: " + std::to_string(writes) + " writes, but " +
                  std::to_string(kept) + " backups reported as kept");
  }
}

// Every backup reported as kept is there with the cartridge's bytes.
void check_backups_kept(const SessionSeen &seen, const RunSeen &run, Violations &out) {
  if (seen.cartridges.size() <= run.cartridge) return;
  std::vector<std::string> names;
  for (std::string name : named_after(human_text(seen, run), kBackupKept, "\n")) {
    if (ends_with(name, ".")) name.pop_back();
    names.push_back(name);
  }
  if (std::optional<json> object = json_object(run)) {
    const json &backup = (*object)["save_backup"];
    if (backup.is_object() && backup["trusted"] == true && backup["file"].is_string()) {
      names.push_back(backup["file"].get<std::string>());
    }
  }
  const std::vector<std::string> states = save_states(seen, seen.cartridges[run.cartridge]);
  for (const std::string &name : names) {
    const fs::path path = seen.work / name;
    const std::string kind = what_is(path);
    // A link or a folder at the backup's name does not count as a kept backup, even if a link
    // leads to the right bytes.
    if (kind.rfind("file ", 0) != 0) {
      out.push_back("backup-kept: the backup " + name + " is reported as kept, but is " + kind);
    } else if (std::find(states.begin(), states.end(), read_file(path)) == states.end()) {
      out.push_back("backup-kept: the backup " + name + " holds " +
                    std::to_string(fs::file_size(path)) + " bytes that are not the cartridge's");
    }
  }
}

// A command with no header in its run sends nothing and ends with 1 (or 2
// for a refusal before the port is opened).
void check_headerless(const SessionSeen &seen, const RunSeen &run, Violations &out) {
  // An unknown answer also differs from false, so the check goes on only when the lines were seen
  // and showed no header.
  if (run.command == nullptr || run.command->word == "info" || header_came(seen, run) != false ||
      seen.cartridges.size() <= run.cartridge) {
    return;
  }
  const std::vector<std::string> words = command_words(seen.cartridges[run.cartridge].log);
  // Asking for the header is the one thing allowed without having one; the first other command in
  // the log is named in the report.
  const auto sent = std::find_if(words.begin(), words.end(),
                                 [](const std::string &word) { return word != "HEADER"; });
  if (sent != words.end()) {
    out.push_back("no-header: " + run.command->word + " sent " + *sent + " with no header");
  }
  // Being stopped by its signal, in either form, excuses the run from having to end with 1 or 2.
  const bool by_signal = run.signal != 0 && (run.status == -run.signal ||
                                             run.status == 128 + run.signal);
  if (run.status && *run.status != 1 && *run.status != 2 && !by_signal) {
    out.push_back("no-header: " + run.command->word + " ended with " + status_text(run.status) +
                  " with no header");
  }
}

// Status 0 means the job was done.
void check_done(const SessionSeen &seen, const RunSeen &run, Violations &out) {
  if (run.command == nullptr || run.status != 0 || seen.cartridges.size() <= run.cartridge) return;
  const CommandRun &command = *run.command;
  const CartridgeSeen &cartridge = seen.cartridges[run.cartridge];
  const std::string &word = command.word;
  auto fail = [&out, &word](const std::string &what) {
    out.push_back("done: " + word + " ended with 0, but " + what);
  };
  if (word == "info") {
    // Any title will do here, not just the expected one: info must show that a reply came,
    // whatever it held.
    const bool shown = human_text(seen, run).find("\nGame title... ") != std::string::npos;
    if (human_seen(seen, run) && !shown) fail("no reply was shown");
    return;
  }
  if (word == "write-save" || word == "erase-save") {
    // An erased save is 0xFF throughout; a written one is the file cut or padded to the
    // cartridge's size, the same fitting that save_states uses.
    const std::string wanted =
        word == "erase-save"
            ? std::string(cartridge.ram_size, '\xFF')
            : fitted(seen.earlier.count(seen.write_file) ? seen.earlier.at(seen.write_file) : "",
                     cartridge.ram_size);
    if (cartridge.save_after != wanted) {
      size_t first = 0;
      // Both lengths bound the loop, as the save seen may be shorter than the one wanted. The
      // offset serves only the message.
      while (first < wanted.size() && first < cartridge.save_after.size() &&
             wanted[first] == cartridge.save_after[first]) {
        ++first;
      }
      fail("the cartridge's save differs from what it should hold from byte " +
           std::to_string(first) + " on");
    }
    return;
  }
  const std::optional<std::string> file = dumped_file(seen, run);
  // With neither a JSON "file" nor a line naming the dump, there is no file to look at.
  if (!file) return;
  const fs::path path = seen.work / *file;
  const bool rom = word == "dump-rom";
  // A save dump is measured against the save as it was before the session.
  const std::string &wanted = rom ? cartridge.rom : cartridge.save_before;
  const auto earlier = seen.earlier.find(*file);
  if (!rom && wanted.empty()) {
    // No save RAM, nothing sent: no file, but an earlier one as it was.
    const bool untouched = earlier != seen.earlier.end()
                               ? what_is(path).rfind("file ", 0) == 0 &&
                                     read_file(path) == earlier->second
                               : what_is(path) == "missing";
    if (!untouched) fail(*file + " is now " + what_is(path) + " for a cartridge without save RAM");
    return;
  }
  // A later run may have moved it to a dated name since, and its report with it.
  const std::optional<fs::path> kept = where_kept(seen.work, *file, wanted);
  // A wrong or short dump fails here even though a file of that name exists, since the bytes must
  // match in full.
  if (!kept) {
    fail(*file + " is " + what_is(path) + ", not the cartridge's " +
         std::to_string(wanted.size()) + " bytes, nor is a dated name of it");
    return;
  }
  if (!command.report) return;
  // The report's name is built from the file actually found, so a dump moved to a dated name is
  // matched with a report under that same dated name.
  const std::string report = read_file(kept->string() + ".txt");
  // The newlines on both sides make this match a whole line, so a longer number that ends in the
  // same digits cannot pass.
  const std::string size = "\nSize: " + std::to_string(wanted.size()) + " bytes\n";
  if (report.find(size) == std::string::npos ||
      report.find("\nTrusted: yes\n") == std::string::npos) {
    fail("its report " + kept->filename().string() + ".txt does not say it holds " +
         std::to_string(wanted.size()) + " trusted bytes");
  }
}

// Where a dump says it kept what came, there is a file; and nothing in a
// session but a second run at once keeps a dump from taking its name.
void check_images_kept(const SessionSeen &seen, const RunSeen &run, Violations &out) {
  for (const std::string &name : images_said_kept(seen, run)) {
    const std::string kind = what_is(seen.work / name);
    if (kind.rfind("file ", 0) != 0) {
      // A run's claim is checked against the disk: a missing file, a link or a folder at that name
      // is a breach.
      out.push_back("image-kept: the dump is said to be kept in " + name + ", which is " + kind);
    } else if (ends_with(name, ".part") && seen.plan->face != Face::twin) {
      // Only with two commands at once can the other run be holding the name, so only there may a
      // dump stay under .part.
      out.push_back("image-kept: the dump was left as " + name);
    }
  }
}

// A photos run that did not end well leaves nothing of itself behind.
void check_left_behind(const SessionSeen &seen, const RunSeen &run, Violations &out) {
  if (seen.plan->face != Face::photos || run.status == 0 || !run.status) return;
  for (const auto &[name, kind] : snapshot(seen.work)) {
    // Compares names only; changes to files that were there before are for check_earlier. Names
    // ending in .part are left to check_parts.
    if (!seen.work_before.count(name) && !ends_with(name, ".part")) {
      out.push_back("left-behind: " + status_text(run.status) + ", and " + name +
                    " is there (" + kind + ")");
    }
  }
}

// The reader heard nothing from the program but its commands and the save.
void check_line(const SessionSeen &seen, Violations &out) {
  for (const CartridgeSeen &cartridge : seen.cartridges) {
    for (const std::string &line : cartridge.log) {
      if (starts_with(line, "unknown ")) {
        // Skips the 8 characters of "unknown " and quotes up to 80 of the rest. The break keeps it
        // to one report per cartridge.
        out.push_back("line: the reader heard \"" + line.substr(8, 80) + "\"");
        break;
      }
    }
  }
}

}  // namespace

// Spells out the convention used for statuses throughout: empty means not ended, a negative number
// the signal that killed it, anything else the exit code.
std::string status_text(std::optional<int> status) {
  if (!status) return "still running";
  if (*status < 0) return "killed by " + signal_name(-*status);
  return "exit status " + std::to_string(*status);
}

// Callers depend on the wording: they test for a leading "file " and for "missing", so changing
// these words changes the rules. "special file" does not begin with "file " and so never passes
// for a regular one.
std::string what_is(const fs::path &path) {
  std::error_code error;
  // Describes the link itself and not its target, so a dangling link is a link and not "missing".
  fs::file_status status = fs::symlink_status(path, error);
  if (error || status.type() == fs::file_type::not_found) return "missing";
  if (status.type() == fs::file_type::symlink) return "link to " + fs::read_symlink(path).string();
  if (status.type() == fs::file_type::directory) return "folder";
  if (status.type() != fs::file_type::regular) return "special file";
  // std::hash need only agree with itself within one run of a program, so these texts may be
  // compared inside one process but not stored for a later one.
  return "file " + std::to_string(std::hash<std::string>()(read_file(path))) + " of " +
         std::to_string(fs::file_size(path)) + " bytes";
}

std::map<std::string, std::string> snapshot(const fs::path &folder) {
  std::map<std::string, std::string> entries;
  // Does not descend into linked folders, which is the default, and throws if `folder` cannot be
  // opened.
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
    entries[fs::relative(entry.path(), folder).string()] = what_is(entry.path());
  }
  return entries;
}

bool in_menu_job(const std::string &transcript) {
  size_t menu = transcript.rfind(kMenu);
  size_t job = std::string::npos;
  for (const std::string &start : kMenuJobStarts) {
    size_t at = transcript.rfind(start);
    // Keeps the start that stands last in the text, whichever phrase it is, as only the latest job
    // can still be running.
    if (at != std::string::npos && (job == std::string::npos || at > job)) job = at;
  }
  // A menu shown after the last start means the program is back from that job.
  if (job == std::string::npos || (menu != std::string::npos && menu > job)) return false;
  // Otherwise the job lasts until a blank line follows its start.
  return transcript.find("\n\n", job + 1) == std::string::npos;
}

bool in_command_job(const std::string &human) {
  size_t job = std::string::npos;
  for (const std::string &start : kCommandJobStarts) {
    size_t at = human.rfind(start);
    if (at != std::string::npos && (job == std::string::npos || at > job)) job = at;
  }
  // The search begins one past the start because the phrase itself opens with a newline, which
  // would otherwise end every job at once. A start with no newline after it is a job still
  // running.
  return job != std::string::npos && human.find('\n', job + 1) == std::string::npos;
}

// The one place that decides where a run's human lines are found. Most checks read them through
// it, and human_seen must agree with it on the stream that --json uses.
std::string human_text(const SessionSeen &seen, const RunSeen &run) {
  if (seen.plan->face == Face::photos) return without_returns(run.output + run.errors);
  if (run.command != nullptr && run.command->json) return without_returns(run.errors);
  return run.output;
}

// Expects the session to be over and its folder untouched since. The checks do not depend on one
// another, so their order sets only the order of the reports.
std::vector<std::string> broken_rules(const SessionSeen &seen) {
  Violations out;
  for (const RunSeen &run : seen.runs) {
    check_status(seen, run, out);
    check_refusal(seen, run, out);
    check_json(run, out);
  }
  check_earlier(seen, out);
  check_parts(seen, out);
  check_outside(seen, out);
  for (const RunSeen &run : seen.runs) {
    check_writes(seen, run, out);
    check_backup_first(seen, run, out);
    check_backups_kept(seen, run, out);
    check_headerless(seen, run, out);
    check_done(seen, run, out);
    check_images_kept(seen, run, out);
    check_left_behind(seen, run, out);
    // Looks at the human lines alone; with --json the object on stdout is left to check_json.
    const std::string controls = control_characters(human_text(seen, run));
    if (!controls.empty()) out.push_back("control-chars: the console got " + controls);
  }
  check_line(seen, out);
  return out;
}
