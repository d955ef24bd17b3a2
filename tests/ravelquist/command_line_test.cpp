#include "ravelquist/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string describe(const CommandLine &o) {
  return "port=" + o.port.value_or("(none)") + " list=" + std::to_string(o.list) +
         " help=" + std::to_string(o.help) + " version=" + std::to_string(o.version) +
         " no_pause=" + std::to_string(o.no_pause) + " dat=" + testing::PrintToString(o.dat_files) +
         " verify=" + std::to_string(o.verify);
}

CommandLine with_port(const char *port) {
  CommandLine options;
  options.port = port;
  return options;
}

}  // namespace

TEST(ParseCommandLine, AcceptsEveryConventionalForm) {
  CommandLine list, help, version, no_pause, all, lists, verify;
  list.list = true;
  help.help = true;
  version.version = true;
  no_pause.no_pause = true;
  all = with_port("/dev/ttyACM0");
  all.list = all.no_pause = true;
  lists.dat_files = {"a.dat", "../b c.dat", "a.dat"};  // in order, repeats and all
  verify.verify = true;
  const struct {
    std::vector<std::string> arguments;
    CommandLine expected;
  } cases[] = {
      {{}, CommandLine{}},
      {{"--port", "COM3"}, with_port("COM3")},
      {{"--port=COM3"}, with_port("COM3")},
      {{"-p", "COM3"}, with_port("COM3")},
      {{"-pCOM3"}, with_port("COM3")},
      {{"--port", "/dev/cu.usbserial-1410"}, with_port("/dev/cu.usbserial-1410")},
      {{"--port=a=b"}, with_port("a=b")},  // only the first '=' splits
      {{"-p", "COM1", "-p", "COM2"}, with_port("COM2")},  // the last one counts
      {{"--list"}, list},
      {{"-l"}, list},
      {{"--help"}, help},
      {{"-h"}, help},
      {{"--version"}, version},
      {{"-V"}, version},
      {{"--no-pause"}, no_pause},
      {{"--no-pause", "-l", "--port", "/dev/ttyACM0"}, all},
      {{"--dat", "a.dat", "--dat=../b c.dat", "--dat", "a.dat"}, lists},
      {{"--verify"}, verify},
  };
  for (const auto &c : cases) {
    ParsedCommandLine parsed = parse_command_line(c.arguments);
    std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.error, "") << shown;
    EXPECT_EQ(describe(parsed.options), describe(c.expected)) << shown;
  }
}

TEST(ParseCommandLine, RefusesUnknownOptionsMissingValuesAndExtraArguments) {
  const struct {
    std::vector<std::string> arguments;
    const char *error;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"--Port", "COM3"}, "unknown option \"--Port\""},
      {{"--port"}, "-p/--port needs a PORT"},
      {{"-p"}, "-p/--port needs a PORT"},
      {{"--port="}, "-p/--port needs a PORT"},
      {{"--list=yes"}, "-l/--list takes no value"},
      {{"-lh"}, "-l/--list takes no value"},
      {{"--no-pause=1"}, "--no-pause takes no value"},
      {{"--dat"}, "--dat needs a FILE"},
      {{"--dat="}, "--dat needs a FILE"},
      {{"--verify=yes"}, "--verify takes no value"},
      {{"COM3"}, "unexpected argument \"COM3\""},
      {{"--list", "extra"}, "unexpected argument \"extra\""},
      {{"-"}, "unexpected argument \"-\""},
      {{"--"}, "unexpected argument \"--\""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(parse_command_line(c.arguments).error, c.error)
        << testing::PrintToString(c.arguments);
  }
}

TEST(UsageLine, IsOneLineWithTheReasonAndTheOptions) {
  std::string line = usage_line("unknown option \"--bogus\"");
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.rfind("ravelquist: unknown option \"--bogus\"; usage: ravelquist ", 0), 0u)
      << line;
}

TEST(HelpText, NamesEveryOptionInBothSpellings) {
  std::string help = help_text();
  for (const char *name : {"-p, --port PORT", "-l, --list", "--no-pause", "-h, --help",
                           "-V, --version", "--dat FILE", "--verify", "config.ini", "*.dat"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}
