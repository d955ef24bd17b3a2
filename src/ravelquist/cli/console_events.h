#pragma once
// The faces of a job on the console: the program's texts where they have
// always gone, the progress in the style chosen at start (marks, bar or
// none), and the question before a write; and the JSON face, which shows
// the same and keeps every finding for the command's object.
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"
#include "ravelquist/cli/progress_bar.h"

// Where the lines that say something failed or was refused go: the failed
// open, the refusals, the reader gone. The menu keeps them among its other
// output; a command sends them to standard error, where scripts look.
enum class ErrorLines { with_output, to_error_stream };

class ConsoleEvents : public JobEvents {
 public:
  // `answer_yes`: the question is answered yes without asking (--yes).
  explicit ConsoleEvents(bool answer_yes = false, ErrorLines errors = ErrorLines::with_output)
      : answer_yes_(answer_yes), errors_(errors) {}

  void line(const JobLine &line) override;
  void transfer_started(std::optional<long long> total, const std::string &label) override;
  void transfer_progress(int marked, long long counted) override;
  void transfer_finished() override;
  Answer confirm(const std::string &asking) override;

  // Ends the last line on standard output, unless it has ended already.
  void end_output_line();

 private:
  bool answer_yes_;
  ErrorLines errors_;
  bool output_line_open_ = false;  // the last line on standard output waits for its line feed
  std::optional<TransferProgress> progress_;
};

// Shows everything through `shown` and keeps the text of every finding, in
// order, so that the object holds each line the console showed.
class JsonEvents : public JobEvents {
 public:
  explicit JsonEvents(JobEvents &shown) : shown_(shown) {}

  void line(const JobLine &line) override;
  void transfer_started(std::optional<long long> total, const std::string &label) override {
    shown_.transfer_started(total, label);
  }
  void transfer_progress(int marked, long long counted) override {
    shown_.transfer_progress(marked, counted);
  }
  void transfer_finished() override { shown_.transfer_finished(); }
  Answer confirm(const std::string &asking) override { return shown_.confirm(asking); }

  const std::vector<std::string> &findings() const { return findings_; }

 private:
  JobEvents &shown_;
  std::vector<std::string> findings_;
};

// After the job's own report: one line when the reader on `line` is gone,
// then the exit status for the job's end. For the menu and the commands
// alike.
int end_of_job(JobEnd end, const ReaderLine &line, JobEvents &events);
