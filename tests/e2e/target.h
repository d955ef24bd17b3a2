#pragma once
// The program under test on one lane: the Linux build run directly, or the
// Windows build run under Wine. The lane comes from RAVELQUIST_E2E_TARGET.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "wine_prefix.h"

enum class Lane { native, wine };

Lane current_lane();
const char *lane_name(Lane lane);

class Target {
 public:
  // Wine keeps its prefix in `folder`.
  Target(Lane lane, const std::filesystem::path &folder);

  // Fails when the build under test is missing: a lane is never skipped.
  testing::AssertionResult prepare();

  // Makes COM`number` lead to `device`.
  void wire(int number, const std::string &device);

  // A closed descriptor of `setup` is, for the Windows build, a standard
  // handle it is started without.
  std::unique_ptr<Child> launch(ChildSetup setup,
                                const std::vector<std::string> &arguments = {}) const;

  // Runs `name`, a program built beside the one under test (beside the
  // Windows build, under Wine), to its end, keeping what it prints.
  Captured run_beside(const std::string &name) const;

  // Wine's console turns every "\n" the program prints into "\r\n".
  bool text_mode_output() const { return lane_ == Lane::wine; }

 private:
  Lane lane_;
  std::vector<std::string> ports_;  // native: RAVELQUIST_COMn=device
  std::optional<WinePrefix> prefix_;
};
