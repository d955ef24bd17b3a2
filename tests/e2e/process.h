#pragma once
// A child process for the end-to-end tests: its stdin and stdout are pipes
// held by the test, its stderr goes to a file.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Everything an end-to-end run may ask of a child besides its command line.
struct ChildSetup {
  std::string directory;                 // where it starts; empty: here
  std::vector<std::string> environment;  // "NAME=value", added to or replacing ours
  std::string error_file;                // its stderr; empty: /dev/null
  std::string input_file;  // its stdin, a terminal for one; empty: a pipe held by the test
  std::optional<unsigned long> file_size_limit;  // RLIMIT_FSIZE in bytes
  std::string read_only_folder;  // mounted read-only for this child and its children alone
  std::vector<int> closed_descriptors;  // of 0, 1 and 2: the child starts with them closed
  // A child that only starts the program, as a launcher does: the program's
  // process, once there is one. Empty: the child is the program.
  std::function<std::optional<pid_t>()> program_process;
};

// How long any wait on a child may take before the test fails. Long, because
// a loaded machine is slow; no test passes or fails on speed.
constexpr std::chrono::seconds kPatience{60};

class Child {
 public:
  // Starts `command` (an absolute path and its arguments).
  Child(const std::vector<std::string> &command, const ChildSetup &setup);
  ~Child();  // a child still running is killed
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;

  pid_t pid() const { return pid_; }

  // Appends whatever stdout has for us, waiting up to `wait` for the first of
  // it; false once stdout has ended.
  bool read_output(std::string &into, std::chrono::milliseconds wait);
  // False when the child no longer reads.
  bool write_input(const std::string &text);
  void close_input();
  // What the child prints from now on goes into a closed pipe.
  void close_output();

  // The exit status, or minus the signal that ended it; empty when it is
  // still running after `wait`.
  std::optional<int> wait_exit(std::chrono::milliseconds wait);
  void signal(int number);
  // Sends `number` to the program, as a console would: to the child, or to
  // the program that a launcher started, once it runs.
  void signal_program(int number);

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::optional<int> status_;
  std::function<std::optional<pid_t>()> program_process_;
};

// Runs `command` to its end; its exit status as wait_exit gives it, empty
// when it did not end in time.
std::optional<int> run_to_end(const std::vector<std::string> &command, const ChildSetup &setup);

// What a child printed on stdout, and how it ended (as wait_exit gives it).
struct Captured {
  std::optional<int> status;
  std::string output;
};

// Runs `command` to its end with no input, keeping what it prints.
Captured capture(const std::vector<std::string> &command, const ChildSetup &setup = {});

// The lines of `text` that hold something, without a "\r" at their end.
std::vector<std::string> output_lines(const std::string &text);
