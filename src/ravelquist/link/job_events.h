#pragma once
// The one way out of a job: what it has to say, how its transfers go, and
// the question before a write. Each face (the console, the JSON object)
// implements it; no job, nor the link under it, prints.
#include <optional>
#include <string>

// What a line is, which also says where the console puts it.
enum class LineKind {
  header,       // one of the header's labelled lines, ending its own line
  before_job,   // ends its own line before any job: no answer, a refusal before the port, a failed open
  opening,      // opens a transfer after a line end; its progress follows on the same line
  finding,      // after a line end: what a job found, decided or kept
  refusal,      // after a line end: why nothing was sent
  interrupted,  // after a line end: what an interrupt stopped
  report,       // after a line end: the report written, or why not
  answer,       // the reply to the question, as the face wrote it ("Aborted.")
  waiting,      // a line of its own amid a wait: the reader still sending, or never stopping
  reader_gone,  // a line of its own that ends the run
};

// The lines a script reads among a command's findings: all but the header's
// own and the openings of transfers.
inline bool is_finding(LineKind kind) {
  return kind != LineKind::header && kind != LineKind::opening;
}

struct JobLine {
  LineKind kind;
  std::string text;
};

enum class Answer { yes, no, interrupted };

// What every face shows with the question before a write to the cartridge.
inline constexpr const char *kEraseWarning =
    "*** This will erase the save game from your Gameboy Cartridge ***";

class JobEvents {
 public:
  virtual ~JobEvents() = default;
  virtual void line(const JobLine &line) = 0;
  // A transfer toward `total` bytes, when known; a `label` ("Pass 2 of 2")
  // tells passes apart.
  virtual void transfer_started(std::optional<long long> total, const std::string &label) = 0;
  // One block: `marked` bytes count for the marks, `counted` for the bar.
  virtual void transfer_progress(int marked, long long counted) = 0;
  virtual void transfer_finished() = 0;
  // Asks to go ahead with what `asking` says; an interrupt meanwhile answers.
  virtual Answer confirm(const std::string &asking) = 0;

  void say(LineKind kind, const std::string &text) { line(JobLine{kind, text}); }
};
