/*
 * Carries one command from its start to its exit status. run_command hands photos and verify to
 * their own code; for the rest, run refuses what it can before the port is in use, asks for the
 * header once and gives a Job to run_job. The Job is passed by reference through the steps, so
 * they add their lines and results to one CommandRecord, which becomes the JSON object at the end.
 * A status comes either from how the line ended (JobEnd) or, when that was done, from the verdict
 * on the data.
 */
#include "ravelquist/commands/one_shot.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/host_clock.h"
#include "ravelquist/commands/command_json.h"
#include "ravelquist/commands/image_report.h"
#include "ravelquist/commands/photos_command.h"
#include "ravelquist/commands/save_backup.h"
#include "ravelquist/commands/verify_command.h"
#include "ravelquist/commands/write_refusal.h"
#include "ravelquist/console.h"
#include "ravelquist/images/dump.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/images/save_to_write.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/reader_line.h"
#include "ravelquist/link/save_read_back.h"
#include "ravelquist/link/upload.h"
#include "ravelquist/photos/camera_note.h"
#include "ravelquist/settings.h"
#include "ravelquist/startup.h"
#include "rs232/rs232.h"

namespace {

// What every job of a command works with.
struct Job {
  // References to what run holds or was given, so a Job is valid only within that call.
  const CommandLine &options;
  const Checks &checks;
  CommandRecord &record;
  const std::vector<unsigned char> &save;  // write-save's FILE, read before the port was opened
  CollectedReply header_reply;
  std::string game_title;
  HeaderCodes header;
  // Takes cport_nr as it stands when the Job is made, so the Job has to be made after start_up.
  ReaderLine line{cport_nr};
  bool line_open = true;  // the last line printed waits for its line feed
};

// Prints one line after what came before and keeps it among the findings.
void say(Job &job, const std::string &line) {
  std::printf("\n%s", line.c_str());
  job.record.findings.push_back(line);
}

// A job that ended early: the line that says so ends the output.
int ended(Job &job, JobEnd end) {
  // Keeps run from printing its closing line feed as well.
  job.line_open = false;
  return end_of_job(end);
}

// The order decides between two failures: a dump that is untrusted and also called bad by a list
// gives 3, not 4.
int dump_status(ImageKind kind, const DumpOutcome &outcome) {
  // A cartridge without save RAM has no save to back up: nothing is wrong.
  const bool no_save_ram = kind == ImageKind::save_ram && outcome.expected_bytes == 0LL;
  // When 0 bytes were expected but some arrived, the checks below still apply.
  if (no_save_ram && outcome.bytes == 0) return 0;
  if (!outcome.trusted) return STATUS_UNTRUSTED;
  // Other verdicts, and a dump that was compared with no list, leave the status at 0.
  if (outcome.known_good && (outcome.known_good->verdict == KnownGoodVerdict::bad_dump ||
                             outcome.known_good->verdict == KnownGoodVerdict::sha1_mismatch)) {
    return STATUS_FAILED_CHECK;
  }
  return 0;
}

// A job on the cartridge: none without a header in this run, which would
// leave an image named after no title.
std::optional<int> refuse_without_header(Job &job) {
  const std::optional<std::string> line = missing_header_line(job.header);
  if (!line) return std::nullopt;
  say(job, *line);
  // The same status that run_write gives for a missing header.
  return exit_status(JobEnd::reader_gone);
}

// The record is filled before the end is looked at, so a dump that broke off still shows its byte
// counts and findings in the JSON object.
int run_dump(Job &job, ImageKind kind) {
  if (const auto refused = refuse_without_header(job)) return *refused;
  const bool rom = kind == ImageKind::rom;
  // The extension is chosen only for the name made from the title; a FILE argument is taken as it
  // was given.
  const std::string file =
      job.options.file.value_or(image_file_name(job.game_title, rom ? ".gb" : ".sav"));
  std::printf(rom ? "\nDumping ROM to %s... " : "\nDumping RAM to %s... ", file.c_str());
  DumpOutcome outcome;
  const char *command = rom ? protocol::READ_ROM : protocol::READ_RAM;
  const int passes = rom ? job.checks.rom_passes : job.checks.save_passes;
  const JobEnd end = end_job(write_to_file(job.line, file, command, kind, job.header,
                                           job.checks.known_good, &outcome, passes));
  CommandRecord &record = job.record;
  // The name comes from the outcome and not from `file`, since the image may have been kept under
  // another name.
  if (!outcome.file.empty()) record.file = outcome.file;
  record.bytes = outcome.bytes;
  record.expected_bytes = outcome.expected_bytes;
  record.findings.insert(record.findings.end(), outcome.findings.begin(), outcome.findings.end());
  if (job.checks.report_images) {
    record.report = report_image(kind, outcome, job.header_reply.text);
  }
  // Moved only now, as the report above still reads outcome; from here on the data is reached
  // through record.dump.
  record.dump = std::move(outcome);
  if (end != JobEnd::done) return ended(job, end);
  // The note tells of this dump only when the file holds it.
  if (!rom && record.dump->file == file) {
    const auto photos = camera_save_note(job.game_title, job.header, file);
    if (photos) std::printf("\n%s", photos->c_str());
  }
  return dump_status(kind, *record.dump);
}

// Asks as the menu does; true for "y".
bool confirmed(const std::string &what) {
  std::printf("\n%s", what.c_str());
  std::printf("\n*** This will erase the save game from your Gameboy Cartridge ***");
  std::printf("\nPress y to continue or any other key to abort.");
  std::printf("\n>");
  // The end of input becomes 0xFF under the mask and so counts as no, as do an empty line and a
  // capital Y.
  return (read_one_letter() & 0xFF) == 'y';
}

// The backup (unless --no-backup), the upload and its read-back. A save the
// reader took only in part, or that reads back otherwise, fails.
JobEnd back_up_and_write(Job &job, const SaveToWrite &save, const std::string &what,
                         int &status) {
  // status is set for failures that leave the end at done; run_write reads it only in that case.
  CommandRecord &record = job.record;
  if (!job.options.no_backup) {
    SaveBackup backup;
    const JobEnd end =
        back_up_save(job.line, job.game_title, job.header, job.checks.save_passes, backup);
    if (job.checks.report_images) {
      report_image(ImageKind::save_ram, backup.outcome, job.header_reply.text);
    }
    // This refers into backup, so the lines have to be copied before backup is moved into the
    // record.
    const std::vector<std::string> &lines = backup.outcome.findings;
    record.findings.insert(record.findings.end(), lines.begin(), lines.end());
    record.backup = std::move(backup);
    if (end != JobEnd::done) return end;
    // Stops before WRITE_RAM is sent. The end is still done here, so only status tells the caller
    // that nothing was written.
    if (!record.backup->trusted) {
      status = STATUS_UNTRUSTED;
      return end;
    }
  }
  std::printf("\n%s ", what.c_str());
  const Upload upload = write_save(job.line, save.bytes, protocol::WRITE_RAM, save.cartridge_bytes);
  // Counts what was sent, not what the save holds, so a transfer that broke off stays below
  // expected_bytes.
  record.bytes = static_cast<long long>(upload.sent.size());
  record.findings.insert(record.findings.end(), upload.lines.begin(), upload.lines.end());
  JobEnd end = upload.end;
  if (const auto note = note_after(save, upload)) say(job, *note);
  if (job.checks.read_back_saves && can_read_back(upload)) {
    std::optional<ReadBackComparison> compared;
    // The measure is upload.should_hold, not the bytes of the save handed in. The end of the
    // read-back replaces that of the upload.
    end = read_save_back(job.line, upload.should_hold, &compared, &record.findings);
    record.read_back = compared;
  }
  // A short upload fails even when the read-back finds no difference.
  if (upload.fell_short || (record.read_back && record.read_back->first_difference)) {
    status = STATUS_FAILED_CHECK;
  }
  return end;
}

// Header, save and confirmation are settled first; the reader's line is not used until
// back_up_and_write, so a refusal up to there leaves the cartridge as it was.
int run_write(Job &job, bool erase) {
  const auto refused = refuse_write(job.header, erase ? SaveWrite::erase : SaveWrite::from_file);
  if (refused) {
    say(job, refused->line);
    // No header at all counts as a lost reader; a header that rules the write out counts as a
    // refusal, 2.
    return refused->no_header ? exit_status(JobEnd::reader_gone) : STATUS_REFUSED;
  }
  SaveToWrite save;
  std::string asking, writing;
  if (erase) {
    save = erased_save(job.header);
    asking = "Going to fill the save RAM with " + std::to_string(save.bytes.size()) +
             " bytes of 0xFF...";
    writing = "Erasing the save RAM...";
  } else {
    const std::string &file = *job.options.file;
    save = save_to_write(file, job.save, job.header);
    job.record.file = file;
    asking = "Going to write to RAM from " + file + "...";
    writing = "Writing to RAM from " + file + "...";
  }
  // Set before the refusal below, so the record tells the cartridge's size even when the save is
  // turned down.
  job.record.expected_bytes = save.cartridge_bytes;
  if (save.refusal) {
    say(job, *save.refusal);
    return STATUS_REFUSED;
  }
  // Without --yes the input is a terminal here: the refusal came before the port was opened.
  if (!job.options.yes) {
    const bool yes = confirmed(asking);
    // Looked at before the answer: an interrupt during the question must end as interrupted,
    // whatever read_one_letter returned.
    if (interrupt_requested()) {
      say(job, nothing_sent_line());
      return ended(job, JobEnd::interrupted);
    }
    if (!yes) {
      std::printf("Aborted.");
      return STATUS_REFUSED;
    }
  }

  int status = 0;
  // status counts only when the end is done; otherwise the status of the end wins.
  const JobEnd end = end_job(back_up_and_write(job, save, writing, status));
  if (end != JobEnd::done) return ended(job, end);
  return status;
}

int run_job(Job &job) {
  switch (*job.options.command) {
    case Command::info: {
      // run has already asked for the header and shown it, so what remains is how the job ends and
      // whether the reply had lines.
      const JobEnd end = end_job(JobEnd::done);
      if (end != JobEnd::done) return ended(job, end);
      return reply_has_lines(job.header_reply.text) ? 0 : exit_status(JobEnd::reader_gone);
    }
    case Command::dump_rom:
      return run_dump(job, ImageKind::rom);
    case Command::dump_save:
      return run_dump(job, ImageKind::save_ram);
    case Command::write_save:
      return run_write(job, false);
    case Command::erase_save:
      return run_write(job, true);
    case Command::photos:
    case Command::verify:
      break;  // no job on the reader: run_command runs them before any
  }
  return STATUS_REFUSED;
}

int run(const ParsedCommandLine &command, CommandRecord &record) {
  const CommandLine &options = command.options;
  const CommandWord &word = command_word(*options.command);
  // Refused before start_up, so a script gets status 2 at once and not a question that nobody can
  // answer.
  if (word.writes_cartridge && !options.yes && !is_terminal(ConsoleStream::input)) {
    const std::string line = std::string(word.name) +
                             " changes the save in the cartridge, and the input is not a terminal "
                             "to confirm it on: give --yes. Nothing was sent.";
    std::printf("%s\n", line.c_str());
    record.findings.push_back(line);
    return STATUS_REFUSED;
  }
  // FILE is read before the port is opened: a save that cannot be written
  // asks nothing of the reader.
  std::vector<unsigned char> save;
  // A closure, so that start_up picks the moment to read FILE. nullopt means go on, a status ends
  // the command; the bytes land in save, which the Job refers to later.
  const auto load_file = [&]() -> std::optional<int> {
    if (*options.command != Command::write_save) return std::nullopt;
    const std::optional<std::string> refused = load_save(*options.file, save);
    if (!refused) return std::nullopt;
    std::printf("%s\n", refused->c_str());
    record.findings.push_back(*refused);
    return STATUS_REFUSED;
  };
  Checks checks;
  std::optional<int> status = start_up(command, checks, load_file);
  // A status means that the command is already over, so no header query follows.
  if (status) return *status;
  // A command's write is read back unless --no-verify says otherwise.
  checks.read_back_saves = !options.no_verify;

  // Filled by position: a field moved or inserted in Job has to be moved or inserted here too.
  // line and line_open keep their defaults.
  Job job{options, checks, record, save, {}, "", {}};
  std::fflush(stdout);
  const JobEnd end = request_header(job.line, job.header_reply);
  int result;
  if (end != JobEnd::done) {
    if (end == JobEnd::interrupted) say(job, header_interrupted_line());
    result = ended(job, end);
  } else {
    // A reply without lines does not end the run here. Dumps and writes refuse by the missing
    // header, and info gives its status by the missing lines.
    if (!reply_has_lines(job.header_reply.text)) {
      std::printf("%s\n", no_answer_line().c_str());
      record.findings.push_back(no_answer_line());
    }
    job.header = show_header(job.header_reply, job.game_title);
    if (job.header.received) {
      record.title = job.game_title;
      record.header = job.header;
    }
    result = run_job(job);
    // Ends the line a job left open; after ended() it is closed already, and info leaves none
    // open.
    if (*options.command != Command::info && job.line_open) std::printf("\n");
  }
  std::fflush(stdout);
  // Both branches above come through here, so the port is closed after a failed header query too.
  RS232_CloseComport(cport_nr);
  return result;
}

}  // namespace

int run_command(const ParsedCommandLine &command) {
  if (*command.options.command == Command::photos) {
    if (const std::optional<int> status = enter_working_folder(command.options)) return *status;
    return run_photos_command(command.options.command_arguments);
  }
  const CommandLine &options = command.options;
  // With --help, --version or --list, verify goes on to run like other commands and no image is
  // checked.
  if (*options.command == Command::verify && !options.help && !options.version && !options.list) {
    return run_verify_command(options);
  }
  std::FILE *json_output = nullptr;
  if (command.options.json) {
    // Done before run prints anything, so that standard output carries the JSON object alone.
    json_output = divert_output_to_errors();
    if (json_output == nullptr) {
      std::fprintf(stderr, "ravelquist: standard output could not be kept for the JSON object.\n");
      return STATUS_REFUSED;
    }
  }
  CommandRecord record;
  record.command = command_word(*command.options.command).name;
  record.exit_status = run(command, record);
  std::fflush(stdout);
  // The object is written for refused and failed commands as well, with their exit status in it.
  if (json_output != nullptr) {
    record.port = port_name;
    std::fputs(command_json(record).c_str(), json_output);
    std::fclose(json_output);
  }
  return record.exit_status;
}
