/*
 * Carries out one command from start to exit status. run_command sends photos, verify, doctor and
 * shelf to functions of their own; the rest go through run, which checks that the write can be
 * confirmed, starts up, queries the header once and hands a Job to run_job. The jobs fill the
 * CommandRecord as they go, also when they end early, and run_command turns it into the JSON
 * object once run has returned. Whatever opens the port through run is closed there too.
 */
#include "ravelquist/cli/one_shot.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/host_clock.h"
#include "ravelquist/cli/console.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/cli/command_json.h"
#include "ravelquist/cli/doctor_command.h"
#include "ravelquist/cli/photos_command.h"
#include "ravelquist/cli/shelf_command.h"
#include "ravelquist/cli/verify_command.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/jobs/dump_image.h"
#include "ravelquist/jobs/header_query.h"
#include "ravelquist/jobs/write_save_job.h"
#include "ravelquist/link/upload.h"
#include "ravelquist/cli/startup.h"
#include "rs232/rs232.h"

namespace {

// What every job of a command works with.
struct Job {
  // The references point to objects held by run and its callers, so a Job must not outlive the
  // call to run that makes it.
  const CommandLine &options;
  const Checks &checks;
  CommandRecord &record;
  const std::vector<unsigned char> &save;  // write-save's FILE, read before the port was opened
  ReaderLine &line;
  JobEvents &events;
  // Empty until the header query has succeeded; run fills it and the title before run_job.
  CartridgeHeader header;
  std::string game_title;
  bool line_open = true;  // the last line printed waits for its line feed
};

// A job that ended early: the line that says so ends the output.
int ended(Job &job, JobEnd end) {
  // end_of_job prints the last line feed itself, past ConsoleEvents' own record of the line.
  // Without this, run would call end_output_line as well and could add an empty line.
  job.line_open = false;
  return end_of_job(end, job.line, job.events);
}

int run_dump(Job &job, ImageKind kind) {
  const bool rom = kind == ImageKind::rom;
  // A FILE on the command line wins; otherwise the title gives the name, with .gb for a ROM and
  // .sav for a save.
  const std::string file =
      job.options.file.value_or(image_file_name(job.game_title, rom ? ".gb" : ".sav"));
  DumpJob dumped = dump_image(job.line, job.events, job.header, job.game_title,
                              DumpRequest{kind, file, true}, job.checks);
  CommandRecord &record = job.record;
  // Recorded before the end is looked at, so that an interrupted dump still reports the bytes it
  // got.
  if (dumped.dump) {
    const DumpOutcome &outcome = *dumped.dump;
    if (!outcome.file.empty()) record.file = outcome.file;
    record.bytes = outcome.bytes;
    record.expected_bytes = outcome.expected_bytes;
    // The move comes last because `outcome` refers to the object moved from; from here on the dump
    // is read through the record.
    record.dump = std::move(dumped.dump);
  }
  record.report = dumped.report;
  if (dumped.end != JobEnd::done) return ended(job, dumped.end);
  if (dumped.exit_status == 0 && record.dump) {
    // A script's log ends with what was written, after the report and notes.
    if (const auto written = written_line(*record.dump)) job.events.say(LineKind::finding, *written);
  }
  return dumped.exit_status;
}

int run_write(Job &job, bool erase) {
  SaveWriteRequest request;
  // An erase takes neither a file name nor bytes, so these are set for a write alone. Backup,
  // read-back and passes apply to both.
  request.write = erase ? SaveWrite::erase : SaveWrite::from_file;
  if (!erase) {
    request.file_name = *job.options.file;
    request.file_bytes = job.save;
  }
  request.back_up = !job.options.no_backup;
  request.read_back = job.checks.read_back_saves;
  request.save_passes = job.checks.save_passes;
  request.report = job.checks.report_images;
  request.declined_line = "Aborted.";
  // Without --yes the input is a terminal here: the refusal came before the port was opened.
  SaveWriteJob written = write_save_job(job.line, job.events, job.header, job.game_title, request);
  CommandRecord &record = job.record;
  // The file and the expected size are recorded only once the job was prepared, so a refusal
  // before that does not report them. The file stays out for an erase, which has none.
  if (written.prepared) {
    if (!erase) record.file = request.file_name;
    record.expected_bytes = written.cartridge_bytes;
  }
  if (written.bytes_sent) record.bytes = written.bytes_sent;
  record.backup = std::move(written.backup);
  record.read_back = written.read_back;
  record.report = written.report;
  // This follows the record's fields, so that a write that broke off still tells of its backup and
  // the bytes sent.
  if (written.end != JobEnd::done) return ended(job, written.end);
  return written.exit_status;
}

int run_job(Job &job) {
  switch (*job.options.command) {
    case Command::info: {
      // The query in run has already done the work of info, so all that is left is to end the job
      // and judge the reply: a header that was not answered gives the status of a reader that is
      // gone.
      const JobEnd end = end_job(JobEnd::done);
      if (end != JobEnd::done) return ended(job, end);
      return job.header.answered() ? 0 : exit_status(JobEnd::reader_gone);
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
    case Command::doctor:
      break;  // run_command runs its queries and checks on their own
    case Command::shelf:
      break;  // not one job: run_command runs them
  }
  // Reached only by the commands that run_command handles elsewhere, which break out of the
  // switch.
  return STATUS_REFUSED;
}

int run(const ParsedCommandLine &command, CommandRecord &record, ReaderLine &line,
        JobEvents &events, ConsoleEvents &console) {
  const CommandLine &options = command.options;
  const CommandWord &word = command_word(*options.command);
  // Refused before start_up, so no port is opened. With piped input and no --yes, a write or an
  // erase stops here; with --yes it goes on, and the question is answered without reading the
  // input.
  if (word.writes_cartridge && !options.yes && !is_terminal(ConsoleStream::input)) {
    events.say(LineKind::before_job,
               std::string(word.name) +
                   " changes the save in the cartridge, and the input is not a terminal to "
                   "confirm it on: give --yes. Nothing was sent.");
    return STATUS_REFUSED;
  }
  // FILE is read before the port is opened: a save that cannot be written
  // asks nothing of the reader.
  std::vector<unsigned char> save;
  // Given to start_up to run before the opening. Nothing returned lets it go on, a status ends the
  // run; `save` outlives the call because the job sends these same bytes later.
  const auto load_file = [&]() -> std::optional<int> {
    if (*options.command != Command::write_save) return std::nullopt;
    const std::optional<std::string> refused = load_save(*options.file, save);
    if (!refused) return std::nullopt;
    events.say(LineKind::before_job, *refused);
    return STATUS_REFUSED;
  };
  Checks checks;
  std::optional<int> status = start_up(command, checks, line, events, load_file);
  // An end in start_up leaves no port to close, so this return passes over the closing below.
  if (status) return *status;
  // A command's write is read back unless --no-verify says otherwise.
  checks.read_back_saves = !options.no_verify;

  Job job{options, checks, record, save, line, events, {}, ""};
  std::fflush(stdout);
  const HeaderQuery query = query_header(line, events);
  int result;
  if (query.end != JobEnd::done) {
    result = ended(job, query.end);
  } else {
    job.header = query.header;
    if (job.header.title) job.game_title = *job.header.title;
    // Without a received header the record keeps neither title nor codes. With one, the title may
    // still be empty, when the reply had no printable title.
    if (job.header.codes.received) {
      record.title = job.game_title;
      record.header = job.header.codes;
    }
    result = run_job(job);
    // end_output_line belongs to ConsoleEvents and not to JobEvents, which is why run takes both.
    // `console` must be the one behind `events`, or its record of the open line would not be that
    // of the lines shown.
    if (job.line_open) console.end_output_line();
  }
  std::fflush(stdout);
  // Early ends come through here as well, so the port is closed whether the query failed, the job
  // broke off or all went well.
  RS232_CloseComport(line.port);
  return result;
}

}  // namespace

int run_command(const ParsedCommandLine &command) {
  if (*command.options.command == Command::photos) {
    // photos comes before the checks for help, version and list, since it reads its own arguments.
    // The folder is changed first, so that relative paths among them are taken from there.
    if (const std::optional<int> status = enter_working_folder(command.options)) return *status;
    return run_photos_command(command.options.command_arguments);
  }
  const CommandLine &options = command.options;
  // With help, version or list, verify and doctor are not run on their own but go on to run, and
  // so to start_up, like the other commands.
  if (*options.command == Command::verify && !options.help && !options.version && !options.list) {
    return run_verify_command(options);
  }
  if (*options.command == Command::doctor && !options.help && !options.version && !options.list) {
    return run_doctor_command(command);
  }
  if (*options.command == Command::shelf) return run_shelf_command(command);
  std::FILE *json_output = nullptr;
  // When standard output can not be kept, the command stops before touching the port, and no
  // object is written.
  if (command.options.json && (json_output = output_kept_for("the JSON object")) == nullptr) {
    return STATUS_REFUSED;
  }
  // The console shows each line and `json` in front of it keeps the findings, so run speaks to
  // `json` while the console still ends the output line.
  ConsoleEvents console(command.options.yes, ErrorLines::to_error_stream);
  JsonEvents json(console);
  ReaderLine line;
  CommandRecord record;
  record.command = command_word(*command.options.command).name;
  record.exit_status = run(command, record, line, json, console);
  std::fflush(stdout);
  if (json_output != nullptr) {
    // Port and findings are taken after run, as they are filled while it works. The object is also
    // written for a refusal inside run, with that exit status in it.
    record.port = line.name;
    record.findings = json.findings();
    std::fputs(command_json(record).c_str(), json_output);
    std::fclose(json_output);
  }
  return record.exit_status;
}
