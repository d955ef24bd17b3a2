/*
 * Turns a job's lines, progress and questions into console text, and a job's end into an exit
 * status. ConsoleEvents::line sends failure lines to standard error when so set up, or else prints
 * the text with the line feeds its kind calls for. It also records whether standard output still
 * stands in mid-line, which end_output_line reads and clears. JsonEvents stands in front of
 * another JobEvents and passes lines on to it. end_of_job comes after the job's own report and
 * speaks through the same events.
 */
#include "ravelquist/cli/console_events.h"

#include <cstdio>

#include "host/host.h"
#include "ravelquist/cli/console.h"
#include "ravelquist/link/rest_of_dump.h"

namespace {

bool is_error(LineKind kind) {
  return kind == LineKind::before_job || kind == LineKind::refusal ||
         kind == LineKind::reader_gone;
}

}  // namespace

void ConsoleEvents::line(const JobLine &line) {
  const char *text = line.text.c_str();
  if (errors_ == ErrorLines::to_error_stream && is_error(line.kind)) {
    // The output's own line ends first, so that the two do not run together on a terminal.
    end_output_line();
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    return;
  }
  switch (line.kind) {
    case LineKind::header:
    case LineKind::before_job: std::printf("%s\n", text); break;
    case LineKind::opening:
    case LineKind::finding:
    case LineKind::refusal:
    case LineKind::interrupted:
    case LineKind::report: std::printf("\n%s", text); break;
    case LineKind::answer: std::printf("%s", text); break;
    case LineKind::waiting:
    case LineKind::reader_gone: std::printf("\n%s\n", text); break;
  }
  // The first four kinds get their line feed from the formats above; the others end the line only
  // if their text does. So a finding "Done" leaves the line open, and "Done\n" closes it.
  const bool ends_its_line = line.kind == LineKind::header || line.kind == LineKind::before_job ||
                             line.kind == LineKind::waiting ||
                             line.kind == LineKind::reader_gone ||
                             (!line.text.empty() && line.text.back() == '\n');
  output_line_open_ = !ends_its_line;
  // Each line is on screen when it is said, however long the next step takes.
  std::fflush(stdout);
}

void ConsoleEvents::end_output_line() {
  if (output_line_open_) std::printf("\n");
  output_line_open_ = false;
}

void ConsoleEvents::transfer_started(std::optional<long long> total, const std::string &label) {
  progress_.emplace(total, label);
}

void ConsoleEvents::transfer_progress(int marked, long long counted) {
  // Progress that comes without a started transfer is dropped, as progress_ is empty outside one.
  if (progress_) progress_->block(marked, counted);
}

void ConsoleEvents::transfer_finished() {
  if (progress_) progress_->finish();
  progress_.reset();
}

Answer ConsoleEvents::confirm(const std::string &asking) {
  if (answer_yes_) return Answer::yes;
  std::printf("\n%s", asking.c_str());
  std::printf("\n%s", kEraseWarning);
  std::printf("\nPress y to continue or any other key to abort.");
  std::printf("\n>");
  const int key = read_one_letter();
  // Asked before the key is judged: an interrupt comes back as EOF, which the next line would take
  // for a plain no.
  if (interrupt_requested()) return Answer::interrupted;
  return (key & 0xFF) == 'y' ? Answer::yes : Answer::no;
}

void JsonEvents::line(const JobLine &line) {
  shown_.line(line);
  if (is_finding(line.kind)) findings_.push_back(line.text);
}

int end_of_job(JobEnd end, const ReaderLine &line, JobEvents &events) {
  if (end == JobEnd::reader_gone) {
    events.say(LineKind::reader_gone, reader_gone_line(line));
  } else if (end == JobEnd::interrupted) {
    // The wait may say lines of its own, so the closing line feed has to come after it.
    await_rest_of_dump(line, events);
    std::printf("\n");  // the report's line, or the wait's, is the last one
  }
  std::fflush(stdout);
  return exit_status(end);
}
