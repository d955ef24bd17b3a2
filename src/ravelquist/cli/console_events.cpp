#include "ravelquist/cli/console_events.h"

#include <cstdio>

#include "host/host.h"
#include "ravelquist/console.h"
#include "ravelquist/link/rest_of_dump.h"

void ConsoleEvents::line(const JobLine &line) {
  const char *text = line.text.c_str();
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
  // Each line is on screen when it is said, however long the next step takes.
  std::fflush(stdout);
}

void ConsoleEvents::transfer_started(std::optional<long long> total, const std::string &label) {
  progress_.emplace(total, label);
}

void ConsoleEvents::transfer_progress(int marked, long long counted) {
  if (progress_) progress_->block(marked, counted);
}

void ConsoleEvents::transfer_finished() {
  if (progress_) progress_->finish();
  progress_.reset();
}

Answer ConsoleEvents::confirm(const std::string &asking) {
  if (answer_yes_) return Answer::yes;
  std::printf("\n%s", asking.c_str());
  std::printf("\n*** This will erase the save game from your Gameboy Cartridge ***");
  std::printf("\nPress y to continue or any other key to abort.");
  std::printf("\n>");
  const int key = read_one_letter();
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
    await_rest_of_dump(line, events);
    std::printf("\n");  // the report's line, or the wait's, is the last one
  }
  std::fflush(stdout);
  return exit_status(end);
}
