#include "target.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Wine gives a program started with a Unix descriptor closed a handle of its
// own there; a Windows program starts without one only when its parent
// gives none. This parent does, for the handles it is told.
std::filesystem::path parent_without_handles() {
  return std::filesystem::path(E2E_WINDOWS_EXE).parent_path() / "without_handles.exe";
}

// "in,err" for descriptors 0 and 2.
std::string handle_names(const std::vector<int> &descriptors) {
  static const char *const kNames[] = {"in", "out", "err"};
  std::string names;
  for (int number : descriptors) names += (names.empty() ? "" : ",") + std::string(kNames[number]);
  return names;
}

// The NUL-separated strings of a /proc file.
std::vector<std::string> proc_strings(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> strings;
  for (size_t from = 0; from < text.size();) {
    const size_t end = text.find('\0', from);
    strings.push_back(text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return strings;
}

// The process of ravelquist.exe whose environment holds `mark`: Wine starts
// a Windows program's child with a process of its own, with the same
// environment, that the launcher does not wait on as a Unix parent.
std::optional<pid_t> program_marked(const std::string &mark) {
  DIR *processes = opendir("/proc");
  if (processes == nullptr) return std::nullopt;
  std::optional<pid_t> found;
  while (const dirent *entry = readdir(processes)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string folder = "/proc/" + name;
    bool runs_program = false;
    for (const std::string &argument : proc_strings(folder + "/cmdline")) {
      const std::string end = "ravelquist.exe";
      runs_program = runs_program || (argument.size() >= end.size() &&
                                      argument.compare(argument.size() - end.size(), end.size(),
                                                       end) == 0);
    }
    if (!runs_program) continue;
    for (const std::string &variable : proc_strings(folder + "/environ")) {
      if (variable == mark) found = static_cast<pid_t>(std::stol(name));
    }
    if (found) break;
  }
  closedir(processes);
  return found;
}

}  // namespace

Lane current_lane() {
  const char *name = std::getenv("RAVELQUIST_E2E_TARGET");
  return name != nullptr && std::string(name) == "wine" ? Lane::wine : Lane::native;
}

const char *lane_name(Lane lane) { return lane == Lane::wine ? "wine" : "native"; }

Target::Target(Lane lane, const std::filesystem::path &folder) : lane_(lane) {
  if (lane_ == Lane::wine) prefix_.emplace(folder);
}

testing::AssertionResult Target::prepare() {
  const std::filesystem::path program = lane_ == Lane::wine ? E2E_WINDOWS_EXE : E2E_PROGRAM;
  if (program.empty() || !std::filesystem::is_regular_file(program)) {
    return testing::AssertionFailure()
           << "the " << lane_name(lane_) << " build " << program << " is missing; "
           << (lane_ == Lane::wine ? "build it with the windows preset" : "build the program");
  }
  if (lane_ == Lane::wine && !std::filesystem::is_regular_file(parent_without_handles())) {
    return testing::AssertionFailure() << parent_without_handles()
                                       << " is missing; build it with the windows preset";
  }
  return prefix_ ? prefix_->build() : testing::AssertionSuccess();
}

void Target::wire(int number, const std::string &device) {
  if (prefix_) {
    prefix_->set_port(number, device);
  } else {
    ports_.push_back("RAVELQUIST_COM" + std::to_string(number) + "=" + device);
  }
}

std::unique_ptr<Child> Target::launch(ChildSetup setup,
                                     const std::vector<std::string> &arguments) const {
  std::vector<std::string> command;
  if (prefix_) {
    std::vector<std::string> wine = prefix_->environment();
    setup.environment.insert(setup.environment.end(), wine.begin(), wine.end());
    command = {E2E_WINE, E2E_WINDOWS_EXE};
    if (!setup.closed_descriptors.empty()) {
      command = {E2E_WINE, parent_without_handles().string(),
                 handle_names(setup.closed_descriptors)};
      setup.closed_descriptors.clear();
      // Ctrl-C reaches every program on a console; under Wine a signal only
      // the process it is sent to, so it goes to the program, not the launcher.
      static int launched = 0;
      const std::string mark =
          "RAVELQUIST_E2E_LAUNCH=" + std::to_string(getpid()) + "-" + std::to_string(++launched);
      setup.environment.push_back(mark);
      setup.program_process = [mark] { return program_marked(mark); };
    }
  } else {
    setup.environment.insert(setup.environment.end(), ports_.begin(), ports_.end());
    command = {E2E_PROGRAM};
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  return std::make_unique<Child>(command, setup);
}

Captured Target::run_beside(const std::string &name) const {
  ChildSetup setup;
  if (!prefix_) {
    return capture({(std::filesystem::path(E2E_PROGRAM).parent_path() / name).string()}, setup);
  }
  setup.environment = prefix_->environment();
  const std::filesystem::path program =
      std::filesystem::path(E2E_WINDOWS_EXE).parent_path() / (name + ".exe");
  return capture({E2E_WINE, program.string()}, setup);
}
