#include "ravelquist/cli/shelf_command.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "host/files.h"
#include "host/host.h"
#include "host/host_clock.h"
#include "ravelquist/cli/console.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/cli/command_json.h"
#include "ravelquist/images/earlier_image.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/jobs/dump_image.h"
#include "ravelquist/jobs/exit_statuses.h"
#include "ravelquist/jobs/header_query.h"
#include "ravelquist/jobs/shelf.h"
#include "ravelquist/jobs/verify_images.h"
#include "ravelquist/jobs/write_refusal.h"
#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/cli/settings.h"
#include "ravelquist/cli/startup.h"
#include "rs232/rs232.h"

namespace {

using json = nlohmann::ordered_json;

// How often the loop looks for the reader going, coming back, and for q.
constexpr int LOOK_EVERY_MS = 200;
// A device that is back but cannot be opened yet (its permissions still
// being set) is tried again after this.
constexpr int AFTER_FAILED_OPEN_MS = 1000;

const char *const SWAP_PROMPT =
    "Unplug the reader, put in the next cartridge, plug it back in (or press q to stop)";

// "q" and Enter, typed at any time, or the end of the input, as in the menu.
// The input is read on a thread of its own, so that the loop watches the
// line meanwhile; the thread ends with the input or the program.
class StopKey {
 public:
  StopKey() : pressed_(std::make_shared<std::atomic<bool>>(false)) {
    std::thread([pressed = pressed_] {
      std::string typed;
      for (int byte = read_input_byte(); byte != EOF; byte = read_input_byte()) {
        if (byte != '\n') {
          if (byte != '\r' && byte != ' ') typed += static_cast<char>(byte);
          continue;
        }
        if (typed == "q" || typed == "Q") *pressed = true;
        typed.clear();
      }
      // An interrupt ends the read too, and the loop sees it for what it is.
      if (!interrupt_requested()) *pressed = true;
    }).detach();
  }
  bool pressed() const { return *pressed_; }

 private:
  std::shared_ptr<std::atomic<bool>> pressed_;
};

struct Shelf {
  const Checks &checks;
  ReaderLine &line;
  JobEvents &events;
  ShelfFile file;
  ShelfTally tally;
  std::FILE *json_output = nullptr;  // with --json: one object a cartridge
};

// How one cartridge, or a wait between two, ended.
enum class Step {
  done,         // the cartridge is on the shelf, or was passed over with a line that says why
  reader_gone,  // before the cartridge was done
  reader_back,  // plugged in again, and open
  stopped,      // q
  ended,        // an interrupt, or a reader that never stops sending
};

struct StepEnd {
  Step step;
  JobEnd end = JobEnd::done;  // for Step::ended: what ended the run
};

StepEnd from_job(JobEnd end) {
  if (end == JobEnd::done) return {Step::done};
  if (end == JobEnd::reader_gone) return {Step::reader_gone};
  return {Step::ended, end};
}

std::string time_text(const LocalTime &t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

std::string sha1_text(const DumpOutcome &dump) {
  return dump.digest ? hex_digest(dump.digest->sha1.data(), dump.digest->sha1.size()) : "";
}

std::string verdict_words(const std::string &verdict) {
  if (verdict == "verified") return "verified";
  if (verdict == "bad_dump") return "a bad dump in the lists";
  if (verdict == "sha1_mismatch") return "its SHA-1 differs from the lists'";
  if (verdict == "not_listed") return "not in the lists";
  return "not checked against a list";
}

// Where a trusted ROM image stays: on the shelf already under that name, or
// under its list name when a list verifies it, or where it was dumped.
std::string place_image(Shelf &shelf, const DumpOutcome &image) {
  const std::string sha1 = sha1_text(image);
  if (const std::optional<std::string> earlier = shelf.file.image_with(sha1)) {
    if (*earlier == image.file || same_contents(*earlier, image.file)) {
      shelf.events.say(LineKind::finding, "This cartridge is already on the shelf as " +
                                              *earlier + ".");
      if (*earlier != image.file) {
        remove_file(image.file);
        remove_file(image.file + ".txt");  // the report of the copy, not of the earlier image
      }
      return *earlier;
    }
  }
  if (!image.known_good || image.known_good->verdict != KnownGoodVerdict::verified) {
    return image.file;
  }
  std::vector<CheckedImage> renamed(1);
  renamed[0].file = image.file;
  renamed[0].digest = image.digest;
  renamed[0].match = *image.known_good;
  rename_to_list_names(renamed);
  for (const std::string &said : renamed[0].rename_lines) {
    shelf.events.say(LineKind::finding, said);
  }
  return renamed[0].renamed_to.value_or(image.file);
}

void tell_row(Shelf &shelf, const ShelfRow &row, const std::string &game) {
  std::string summary = "On the shelf: " + row.title + " as " + row.image_file + ", " +
                        verdict_words(row.verdict);
  summary += row.save_file.empty() ? ", no save" : ", save " + row.save_file;
  summary += row.trusted ? "." : "; not to be trusted: back it up again.";
  shelf.events.say(LineKind::finding, summary);
  if (shelf.json_output == nullptr) return;
  const auto or_null = [](const std::string &text) { return text.empty() ? json() : json(text); };
  const json object = {{"date_time", row.when},        {"title", row.title},
                       {"image_file", row.image_file}, {"size", row.size},
                       {"sha1", or_null(row.sha1)},    {"verdict", row.verdict},
                       {"game", or_null(game)},        {"save_file", or_null(row.save_file)},
                       {"save_sha1", or_null(row.save_sha1)}, {"trusted", row.trusted}};
  std::fputs((object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n").c_str(),
             shelf.json_output);
  std::fflush(shelf.json_output);
}

StepEnd back_up_cartridge(Shelf &shelf) {
  const HeaderQuery query = query_header(shelf.line, shelf.events);
  if (query.end != JobEnd::done) return from_job(query.end);
  const CartridgeHeader &header = query.header;
  const std::string title = header.title.value_or("");
  const std::string rom_file = image_file_name(title, ".gb");
  const DumpJob rom = dump_image(shelf.line, shelf.events, header, title,
                                 DumpRequest{ImageKind::rom, rom_file, true}, shelf.checks);
  if (rom.end != JobEnd::done) return from_job(rom.end);
  if (!rom.dump) return {Step::done};  // no header: the line said why
  const DumpOutcome &image = *rom.dump;
  ShelfRow row;
  row.when = time_text(local_now());
  row.title = title;
  row.size = image.bytes;
  row.sha1 = sha1_text(image);
  row.verdict = image.known_good ? verdict_name(image.known_good->verdict) : "none";
  row.image_file = image.trusted ? place_image(shelf, image) : image.file;
  int status = rom.exit_status;
  bool trusted = image.trusted;
  // The save goes beside the image, by its name; an untrusted image's by the title's.
  const std::string stem = without_extension(image.trusted ? row.image_file : rom_file);
  if (!refuse_write(header.codes, SaveWrite::from_file)) {
    const DumpJob save = dump_image(shelf.line, shelf.events, header, title,
                                    DumpRequest{ImageKind::save_ram, stem + ".sav", true},
                                    shelf.checks);
    if (save.end != JobEnd::done) return from_job(save.end);
    if (save.dump) {
      row.save_file = save.dump->file;
      row.save_sha1 = sha1_text(*save.dump);
      trusted = trusted && save.dump->trusted;
    }
    status = std::max(status, save.exit_status);
  }
  row.trusted = trusted;
  const FileResult added = shelf.file.add(row);
  if (!added.ok()) {
    shelf.events.say(LineKind::finding, "Could not add its row to shelf.csv: " + added.reason +
                                            ".");
    status = std::max(status, 1);
  }
  shelf.tally.count(row, status);
  tell_row(shelf, row, image.known_good ? image.known_good->game : "");
  return {Step::done};
}

// Until the reader is found gone (unless it is already), then until its
// device is back and opens.
StepEnd wait_for_swap(Shelf &shelf, const StopKey &key, bool gone) {
  ReaderLine &line = shelf.line;
  const auto stops = [&]() -> std::optional<StepEnd> {
    if (interrupt_requested()) {
      shelf.events.say(LineKind::interrupted,
                       "Interrupted while waiting for the reader: the shelf holds every "
                       "cartridge before it.");
      return StepEnd{Step::ended, JobEnd::interrupted};
    }
    if (key.pressed()) return StepEnd{Step::stopped};
    return std::nullopt;
  };
  unsigned char ignored[RS232_POLL_LIMIT];
  while (!gone) {
    if (const std::optional<StepEnd> stop = stops()) return *stop;
    RS232_PollComport(line.port, ignored, sizeof ignored);
    gone = RS232_IsGone(line.port) != 0;
    if (!gone) delay_ms(LOOK_EVERY_MS);
  }
  RS232_CloseComport(line.port);
  std::printf("The reader is unplugged: waiting for it on %s.\n\n", line.name.c_str());
  std::fflush(stdout);
  for (;;) {
    if (const std::optional<StepEnd> stop = stops()) return *stop;
    if (RS232_DeviceIsThere(line.port)) {
      if (RS232_OpenComport(line.port, bdrate) == 0) {
        line.settling = false;
        return {Step::reader_back};
      }
      delay_ms(AFTER_FAILED_OPEN_MS);
    }
    delay_ms(LOOK_EVERY_MS);
  }
}

// The folder the shelf goes into: made where it is missing, and entered.
std::optional<std::string> enter_shelf(const std::optional<std::string> &folder) {
  if (!folder) return std::nullopt;
  std::vector<std::string> made;
  FileResult entered = make_folders(*folder, made);
  if (entered.ok()) entered = enter_folder(*folder);
  if (entered.ok()) return std::nullopt;
  return "Can not put the shelf in " + *folder + ": " + entered.reason + ". No port was opened.";
}

int run_shelf(const ParsedCommandLine &command, Shelf &shelf, Checks &checks) {
  const auto before_opening = [&]() -> std::optional<int> {
    std::optional<std::string> refused = enter_shelf(command.options.file);
    if (!refused) refused = shelf.file.open();
    if (!refused) return std::nullopt;
    shelf.events.say(LineKind::before_job, *refused);
    return STATUS_REFUSED;
  };
  if (const std::optional<int> status =
          start_up(command, checks, shelf.line, shelf.events, before_opening)) {
    return *status;
  }
  checks.report_images = true;
  const StopKey key;
  StepEnd step{Step::done};
  for (;;) {
    step = back_up_cartridge(shelf);
    if (step.step == Step::ended) break;
    if (step.step == Step::reader_gone) {
      shelf.events.say(LineKind::waiting,
                       "The reader went away before this cartridge was done: it is not on the "
                       "shelf.");
    }
    std::printf(step.step == Step::reader_gone ? "\n%s\n" : "\n\n%s\n", SWAP_PROMPT);
    std::fflush(stdout);
    step = wait_for_swap(shelf, key, step.step == Step::reader_gone);
    if (step.step != Step::reader_back) break;
  }
  int status = shelf.tally.exit_status;
  if (step.step == Step::ended) status = end_of_job(step.end, shelf.line, shelf.events);
  std::printf("\n%s", tally_table(shelf.tally).c_str());
  std::fflush(stdout);
  RS232_CloseComport(shelf.line.port);
  return status;
}

}  // namespace

int run_shelf_command(const ParsedCommandLine &command) {
  std::FILE *json_output = nullptr;
  if (command.options.json && (json_output = output_kept_for("the JSON lines")) == nullptr) {
    return STATUS_REFUSED;
  }
  ConsoleEvents console;
  ReaderLine line;
  Checks checks;
  Shelf shelf{checks, line, console, {}, {}, json_output};
  const int status = run_shelf(command, shelf, checks);
  if (json_output != nullptr) std::fclose(json_output);
  return status;
}
