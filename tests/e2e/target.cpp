#include "target.h"

#include <cstdlib>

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
  } else {
    setup.environment.insert(setup.environment.end(), ports_.begin(), ports_.end());
    command = {E2E_PROGRAM};
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  return std::make_unique<Child>(command, setup);
}
