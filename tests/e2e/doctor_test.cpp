// `ravelquist doctor` against the simulated reader, healthy and with a
// cartridge that sits loose, on both builds.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e_test.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

// Runs the doctor command to its end and judges it by exit status and output: 0 with a readable
// report for a healthy reader, 1 with a JSON object when the reader can't be used. The healthy
// case matches text in the transcript and checks the reader's log. The two failing cases parse the
// transcript as JSON and compare its verdict, checks and findings, one with differing header
// replies and one with a port that won't open.
class DoctorTest : public EndToEndTest {};

}  // namespace

TEST_F(DoctorTest, HealthyReaderCanBeUsed) {
  ASSERT_TRUE(run({"doctor"}, 0));
  const std::string out = program().transcript();
  EXPECT_THAT(out, HasSubstr(banner(1)));
  EXPECT_THAT(out, HasSubstr(kDemoHeader));
  EXPECT_THAT(out, HasSubstr("\nOK: The 3 header replies agree.\n"));
  EXPECT_THAT(out, HasSubstr("\nOK: No line errors (overrun, framing, parity) on COM1.\n"));
  EXPECT_THAT(out, Not(HasSubstr("Problem: ")));
  const std::string verdict = "\nThe reader on COM1 can be used.\n";
  // Equal positions mean that the verdict ends the transcript, with nothing printed after it.
  EXPECT_EQ(out.rfind(verdict), out.size() - verdict.size()) << out;
  // The header once, from the first of the three replies the reader was asked for.
  EXPECT_EQ(out.find("Game title... "), out.rfind("Game title... "));
  EXPECT_EQ(reader().log(), std::vector<std::string>(3, "HEADER"));
}

TEST_F(DoctorTest, LooseCartridgeCanNotBeUsedAndTheJsonSaysWhy) {
  ASSERT_TRUE(run({"--json", "doctor"}, 1, {"--flaky-header"}));
  // Parsing throws on any text around the object, so this also proves that standard output holds
  // JSON alone.
  const json got = json::parse(program().transcript());
  EXPECT_EQ(got["command"], "doctor");
  EXPECT_EQ(got["port"], "COM1");
  EXPECT_EQ(got["exit_status"], 1);
  EXPECT_EQ(got["usable"], false);
  EXPECT_EQ(got["verdict"], "The reader on COM1 can not be used yet: put right the problems above.");
  // Fatal on a wrong count, because indexing a const array past its end is undefined.
  ASSERT_EQ(got["replies"].size(), 3u);
  const std::vector<std::string> titles = {got["replies"][0]["lines"][0],
                                           got["replies"][1]["lines"][0],
                                           got["replies"][2]["lines"][0]};
  // Only the middle reply differs, so comparing just the first with the last would miss the fault.
  EXPECT_EQ(titles, (std::vector<std::string>{"RAVELQUIST DEMO", "S@WDMPTHRU!EDLN",
                                              "RAVELQUIST DEMO"}));
  EXPECT_TRUE(got["replies"][0]["first_bytes_ms"].is_number());
  // With no line errors counted, the problem has to come from comparing the replies.
  EXPECT_EQ(got["line_errors"], 0);
  bool differ_is_a_problem = false;
  for (const json &check : got["checks"]) {
    // Accumulates over the checks, so the matching one may stand anywhere in the list.
    differ_is_a_problem |= check["result"] == "problem" &&
                           check["text"].get<std::string>().find("header replies differ") !=
                               std::string::npos;
  }
  EXPECT_TRUE(differ_is_a_problem) << got["checks"].dump();
  // The object's findings are the lines shown on the error stream.
  EXPECT_EQ(got["findings"].get<std::vector<std::string>>(), shown_findings(program_errors()));
}

TEST_F(DoctorTest, PortThatDoesNotOpenCanNotBeUsed) {
  wire(1, unopenable_device());
  start_program_with({"--json", "doctor"});
  ASSERT_TRUE(program().exits_with(1));
  const json got = json::parse(program().transcript());
  EXPECT_EQ(got["usable"], false);
  // No header reply can exist without an open port.
  EXPECT_TRUE(got["replies"].empty());
  ASSERT_FALSE(got["checks"].empty());
  EXPECT_EQ(got["checks"][0]["result"], "problem");
  // The serial layer's line first, then the program's own.
  ASSERT_GE(got["findings"].size(), 2u);
  EXPECT_EQ(got["findings"][0], "unable to open comport");
  EXPECT_EQ(got["findings"][1], "Can not open comport");
  EXPECT_EQ(got["findings"].back(), got["verdict"]);
}
