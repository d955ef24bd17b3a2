#include "target.h"

#include <cstdlib>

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
    }
  } else {
    setup.environment.insert(setup.environment.end(), ports_.begin(), ports_.end());
    command = {E2E_PROGRAM};
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  return std::make_unique<Child>(command, setup);
}
