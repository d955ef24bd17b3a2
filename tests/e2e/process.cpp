/*
 * Runs programs for the end-to-end tests on Linux, with pipes on their standard input and output.
 * Child forks and applies its ChildSetup between fork and exec; the parent then exchanges text,
 * sends signals and collects the exit status. A closed pipe end is held as -1, and status_ is
 * filled once the process has been reaped, after which no signal goes to its pid. run_to_end and
 * capture wrap this for commands that need no dialogue: they close the input at once and keep
 * draining the output, so a full pipe can't block the child.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace {

// An extra entry replaces the inherited one of the same name. The name is compared with its '='
// included, so an extra TERM=dumb drops TERM=xterm but keeps TERMINFO=/x.
std::vector<std::string> merged_environment(const std::vector<std::string> &extra) {
  std::vector<std::string> merged;
  for (char **entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string &wanted : extra) replaced = replaced || wanted.rfind(name, 0) == 0;
    if (!replaced) merged.push_back(text);
  }
  merged.insert(merged.end(), extra.begin(), extra.end());
  return merged;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until execve
// has used them. The null at the end is the terminator execve requires.
std::vector<char *> pointers(std::vector<std::string> &texts) {
  std::vector<char *> list;
  for (std::string &text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// Between fork and exec only async-signal-safe calls are allowed.
[[noreturn]] void child_fails(const char *step) {
  const char lead[] = "e2e child setup failed: ";
  (void)!write(STDERR_FILENO, lead, sizeof lead - 1);
  (void)!write(STDERR_FILENO, step, std::strlen(step));
  (void)!write(STDERR_FILENO, "\n", 1);
  // _exit skips the exit handlers and the stdio buffers copied from the parent, which exit would
  // run and flush a second time.
  _exit(127);
}

// A private mount namespace, so the folder is read-only for this child alone;
// permission bits would not stop root.
void mount_read_only(const char *folder) {
  if (unshare(CLONE_NEWNS) != 0) child_fails("unshare(CLONE_NEWNS)");
  // Mount changes under a shared / would spread back to the parent's namespace, so propagation is
  // cut before anything is mounted.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) child_fails("private /");
  if (mount(folder, folder, nullptr, MS_BIND, nullptr) != 0) child_fails("bind mount");
  // A plain bind mount ignores MS_RDONLY, so the folder is first bound onto itself and the flag is
  // set by this remount.
  if (mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    child_fails("read-only remount");
  }
}

// With close-on-exec, children started later don't inherit these ends. A stray copy of a write end
// would keep the reader from ever seeing end of file. The copies dup2 makes in the child lose the
// flag and survive the exec.
void make_pipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
}

}  // namespace

Child::Child(const std::vector<std::string> &command, const ChildSetup &setup) {
  // A child that has died must fail the test, not kill it on the next write.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments = command;
  // Strings and pointer lists are built before the fork, because allocating memory in the child is
  // not async-signal-safe.
  std::vector<std::string> environment = merged_environment(setup.environment);
  std::vector<char *> argv = pointers(arguments);
  std::vector<char *> envp = pointers(environment);
  const char *error_file = setup.error_file.empty() ? "/dev/null" : setup.error_file.c_str();
  rlimit file_size{};
  if (setup.file_size_limit) file_size.rlim_cur = file_size.rlim_max = *setup.file_size_limit;

  int input[2];
  int output[2];
  make_pipe(input);
  make_pipe(output);
  // Read before the fork so the child can compare: if the parent died before prctl took effect, no
  // death signal would come, but getppid() would already differ.
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::strerror(errno));
  if (pid_ == 0) {
    // Nothing outlives a test that crashed or was stopped by its timeout.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // Standard error is redirected first, so that messages from child_fails in the later steps
    // reach the error file.
    int error = open(error_file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (error < 0 || dup2(error, STDERR_FILENO) < 0) _exit(127);
    if (dup2(input[0], STDIN_FILENO) < 0 || dup2(output[1], STDOUT_FILENO) < 0) {
      child_fails("dup2");
    }
    if (!setup.input_file.empty()) {
      // This replaces the pipe on standard input, so write_input no longer reaches the program.
      // O_NOCTTY keeps a terminal opened here from becoming its controlling one.
      const int input_file = open(setup.input_file.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (input_file < 0 || dup2(input_file, STDIN_FILENO) < 0) child_fails("input file");
    }
    // Mounted before the chdir: a working folder entered first would stay the writable one.
    if (!setup.read_only_folder.empty()) mount_read_only(setup.read_only_folder.c_str());
    if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) child_fails("chdir");
    if (setup.file_size_limit && setrlimit(RLIMIT_FSIZE, &file_size) != 0) {
      child_fails("setrlimit");
    }
    // An ignored signal stays ignored across execve, so the default is restored for the program.
    std::signal(SIGPIPE, SIG_DFL);
    for (int descriptor : setup.closed_descriptors) close(descriptor);
    execve(argv[0], argv.data(), envp.data());
    child_fails("execve");
  }
  // The parent drops its copies of the child's ends; with output[1] still open here, reading would
  // never meet end of file.
  close(input[0]);
  close(output[1]);
  input_ = input[1];
  output_ = output[0];
  program_process_ = setup.program_process;
}

// A child not yet reaped is killed and then waited for, so that no zombie stays behind.
Child::~Child() {
  close_input();
  if (output_ >= 0) close(output_);
  if (!status_) {
    signal(SIGKILL);
    wait_exit(kPatience);
  }
}

// True means that reading may go on, even if the wait passed with nothing to read; false means the
// output has ended or failed. Text is appended, so into keeps what it held.
bool Child::read_output(std::string &into, std::chrono::milliseconds wait) {
  if (output_ < 0) return false;
  pollfd ready{output_, POLLIN, 0};
  int found = poll(&ready, 1, static_cast<int>(wait.count()));
  if (found < 0 && errno == EINTR) return true;
  if (found <= 0) return found == 0;
  char buffer[4096];
  ssize_t count = read(output_, buffer, sizeof buffer);
  if (count > 0) {
    into.append(buffer, static_cast<size_t>(count));
    return true;
  }
  if (count < 0 && errno == EINTR) return true;
  close(output_);
  output_ = -1;
  return false;
}

// A write may take part of the text, so the loop goes on from done. As SIGPIPE is ignored, a child
// that has gone shows up as a failed write and gives false.
bool Child::write_input(const std::string &text) {
  size_t done = 0;
  while (input_ >= 0 && done < text.size()) {
    ssize_t count = write(input_, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    done += static_cast<size_t>(count);
  }
  return input_ >= 0;
}

void Child::close_input() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void Child::close_output() {
  if (output_ >= 0) close(output_);
  output_ = -1;
}

std::optional<int> Child::wait_exit(std::chrono::milliseconds wait) {
  if (status_) return status_;
  // glibc declares pidfd_open for C only.
  int handle = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (handle >= 0) {
    pollfd ended{handle, POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      // Rounded up so that poll doesn't return early: 1.2 ms left becomes 2. The clamp to 0 below
      // matters because a negative timeout would make poll wait forever.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                              std::chrono::steady_clock::now());
      int found = poll(&ended, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (found >= 0 || errno != EINTR) break;
    }
    close(handle);
  }
  int raw = 0;
  // WNOHANG returns 0 while the child still runs, which becomes nullopt. Without a pidfd this is a
  // single check with no waiting.
  pid_t done = waitpid(pid_, &raw, WNOHANG);
  if (done != pid_) return std::nullopt;
  // Exit codes stay as they are and signals turn negative: exit 3 gives 3, death by SIGKILL gives
  // -9.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
  return status_;
}

// Once reaped, the pid may belong to another process, so nothing is sent.
void Child::signal(int number) {
  if (!status_) kill(pid_, number);
}

void Child::signal_program(int number) {
  if (!program_process_) {
    signal(number);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The zero wait also reaps a launcher that has ended, which stops the search before kPatience
  // runs out.
  while (!wait_exit(std::chrono::milliseconds(0)) && std::chrono::steady_clock::now() < deadline) {
    if (const std::optional<pid_t> program = program_process_()) {
      kill(*program, number);
      return;
    }
    // The launcher's child shows only in /proc: looking again is the only way to see it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Gives nullopt if the command outlasts kPatience; the destructor of child then kills it.
std::optional<int> run_to_end(const std::vector<std::string> &command, const ChildSetup &setup) {
  Child child(command, setup);
  child.close_input();
  std::string ignored;
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<int> status = child.wait_exit(std::chrono::milliseconds(0))) return status;
    ignored.clear();
    // Its output only matters as long as it might fill the pipe.
    if (!child.read_output(ignored, std::chrono::milliseconds(100))) break;
  }
  // Output can end before the process does, so the rest of the time goes to waiting for the exit;
  // it is clamped because the deadline may have passed.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return child.wait_exit(std::max(left, std::chrono::milliseconds(0)));
}

Captured capture(const std::vector<std::string> &command, const ChildSetup &setup) {
  Captured run;
  Child child(command, setup);
  child.close_input();
  // A wait without output returns true, so the loop runs until the output closes; kPatience limits
  // each read, not the whole run.
  while (child.read_output(run.output, kPatience)) {
  }
  run.status = child.wait_exit(kPatience);
  return run;
}

// Accepts both line endings and drops blank lines: "a\r\n\r\nb" gives "a" and "b".
std::vector<std::string> output_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}
