// Started with standard input, output or error closed (on Windows: without
// that standard handle), the program never takes the port for one of them:
// the reader's bytes are no keys, and its lines do not go down the line.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e_test.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

// Lines the reader did not take for a command: what reached it unasked.
std::vector<std::string> unknown_lines(const std::vector<std::string> &log) {
  std::vector<std::string> unknown;
  for (const std::string &line : log) {
    if (line.rfind("unknown", 0) == 0) unknown.push_back(line);
  }
  return unknown;
}

class StandardStreamsTest : public EndToEndTest {
 protected:
  // Runs the program with the descriptors `closed` and `arguments` to its
  // end with `status`, typing `input` unless standard input is closed.
  testing::AssertionResult run(const std::vector<int> &closed,
                               const std::vector<std::string> &arguments, const std::string &input,
                               int status) {
    testing::AssertionResult step = start_reader();
    if (!step) return step;
    wire(1, reader().device());
    ChildSetup setup;
    setup.closed_descriptors = closed;
    start_program(setup, arguments);
    if (!input.empty()) step = program().send_line(input);
    program().close_input();
    if (step) step = program().exits_with(status);
    if (step) step = reader().stop();
    if (!step) step << "\nstderr:\n" << program_errors();
    return step;
  }
};

// Needs what only the Linux build has: the program's descriptors in /proc.
using NativeStandardStreamsTest = StandardStreamsTest;

// The port opens on a number of its own, so the menu never reads the
// reader's bytes as keys. Looked at while the program waits for a reader
// that floods the line to go quiet, which takes it ten seconds.
TEST_F(NativeStandardStreamsTest, ClosedInputIsTheNullDeviceNotThePort) {
  ASSERT_TRUE(start_reader({"--flood"}));
  wire(1, reader().device());
  ChildSetup setup;
  setup.closed_descriptors = {0};
  start_program(setup);
  ASSERT_TRUE(program().expect("The reader is still sending; waiting for it to go quiet...\n"));
  const fs::path input = "/proc/" + std::to_string(program().pid()) + "/fd/0";
  EXPECT_EQ(fs::read_symlink(input), "/dev/null");
}

struct ClosedOutput {
  const char *name;
  std::vector<int> closed;
  std::vector<std::string> arguments;
  std::string input;
};

class ClosedOutputTest : public StandardStreamsTest,
                         public testing::WithParamInterface<ClosedOutput> {};

// The save is dumped as with every stream open, and the reader hears only
// commands.
TEST_P(ClosedOutputTest, LinesGoNowhereAndTheDumpIsWhole) {
  const ClosedOutput &c = GetParam();
  write_file(cartridge_save(), pattern_bytes(8192));
  ASSERT_TRUE(run(c.closed, c.arguments, c.input, 0));
  EXPECT_THAT(unknown_lines(reader().log()), testing::IsEmpty());
  EXPECT_TRUE(same_bytes(read_file(work() / kSave), pattern_bytes(8192)));
  const bool has_output = std::find(c.closed.begin(), c.closed.end(), 1) == c.closed.end();
  if (has_output && c.arguments.size() > 0 && c.arguments[0] == "--json") {
    const nlohmann::json got = nlohmann::json::parse(program().transcript());
    EXPECT_EQ(got["file"], kSave);
    EXPECT_EQ(got["exit_status"], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ClosedOutputTest,
    testing::Values(ClosedOutput{"menu_without_output", {1}, {}, "2\n4"},
                    ClosedOutput{"json_without_errors", {2}, {"--json", "dump-save"}, ""},
                    ClosedOutput{"json_without_output", {1}, {"--json", "dump-save"}, ""},
                    ClosedOutput{"json_without_any", {0, 1, 2}, {"--json", "dump-save"}, ""}),
    [](const testing::TestParamInfo<ClosedOutput> &info) { return info.param.name; });

}  // namespace
