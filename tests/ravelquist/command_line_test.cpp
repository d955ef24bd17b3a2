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

// A command word, its FILE and the options that go with the commands.
TEST(ParseCommandLine, TakesACommandWithItsFileAndOptions) {
  const struct {
    std::vector<std::string> arguments;
    const char *command;
    const char *file;  // nullptr: none
  } cases[] = {
      {{"info"}, "info", nullptr},
      {{"dump-rom"}, "dump-rom", nullptr},
      {{"dump-rom", "shelf/TETRIS.gb"}, "dump-rom", "shelf/TETRIS.gb"},
      {{"--port", "COM3", "dump-save", "a.sav", "--json"}, "dump-save", "a.sav"},
      {{"write-save", "info"}, "write-save", "info"},  // after the command, a FILE is a FILE
      {{"--yes", "erase-save"}, "erase-save", nullptr},
  };
  for (const auto &c : cases) {
    const ParsedCommandLine parsed = parse_command_line(c.arguments);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.error, "") << shown;
    EXPECT_EQ(parsed.options.command, std::optional<std::string>(c.command)) << shown;
    EXPECT_EQ(parsed.options.file,
              c.file != nullptr ? std::optional<std::string>(c.file) : std::nullopt)
        << shown;
  }
  const CommandLine all = parse_command_line({"-C", "shelf", "--yes", "--no-verify", "--no-backup",
                                              "--report", "--progress=none", "--backup",
                                              "write-save", "x.sav"})
                              .options;
  EXPECT_EQ(all.directory, std::optional<std::string>("shelf"));
  EXPECT_TRUE(all.yes && all.no_verify && all.no_backup && all.report && all.backup);
  EXPECT_EQ(all.progress, std::optional<std::string>("none"));
  EXPECT_EQ(parse_command_line({"--progress", "bar"}).options.progress,
            std::optional<std::string>("bar"));  // the menu takes it too
  EXPECT_EQ(parse_command_line({"--passes", "3"}).options.passes, std::optional<int>(3));
}

TEST(ParseCommandLine, RefusesCommandsItCanNotRun) {
  const struct {
    std::vector<std::string> arguments;
    const char *error;
  } cases[] = {
      {{"write-save"}, "write-save needs a FILE"},
      {{"info", "x.gb"}, "unexpected argument \"x.gb\""},
      {{"erase-save", "x.sav"}, "unexpected argument \"x.sav\""},
      {{"dump-rom", "a.gb", "b.gb"}, "unexpected argument \"b.gb\""},
      {{"dump-ram"}, "unexpected argument \"dump-ram\""},
      {{"--progress", "dots", "info"}, "--progress takes marks, bar or none, not \"dots\""},
      {{"--passes", "4", "dump-rom"}, "--passes takes 1, 2 or 3, not \"4\""},
      {{"--passes=0"}, "--passes takes 1, 2 or 3, not \"0\""},
      {{"--passes", "two"}, "--passes takes 1, 2 or 3, not \"two\""},
      {{"--json"}, "--json needs a command"},
      {{"-C"}, "-C/--directory needs a DIR"},
      {{"--rename", "dump-rom"}, "--rename goes only with verify"},
      {{"--missing", "Nintendo - Game Boy"}, "--missing goes only with verify"},
      {{"verify", "--missing"}, "--missing needs a SET"},
      {{"verify", "--rename", "--missing=Nintendo - Game Boy"},
       "--rename and --missing go with verify one at a time"},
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
                           "-V, --version", "--dat FILE", "--verify", "config.ini", "*.dat",
                           "-y, --yes", "--no-verify", "--no-backup", "--backup", "--json",
                           "--report", "--progress MODE", "--passes N", "-C, --directory DIR",
                           "info",
                           "dump-rom [FILE]", "dump-save [FILE]", "write-save FILE",
                           "erase-save", "--rename", "--missing SET", "verify [FILE|DIR]..."}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

// photos reads its own command line: as the first word it takes all the
// rest, options and all, and needs no reader; elsewhere it is no command.
TEST(ParseCommandLine, PhotosFirstTakesTheRestAsItsOwn) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> photos_arguments;
  } cases[] = {
      {{"photos"}, {}},
      {{"photos", "a.sav", "-o", "out", "--bogus", "--port=COM3"},
       {"a.sav", "-o", "out", "--bogus", "--port=COM3"}},
      {{"photos", "photos", "--"}, {"photos", "--"}},
  };
  for (const auto &c : cases) {
    const ParsedCommandLine parsed = parse_command_line(c.arguments);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.error, "") << shown;
    EXPECT_EQ(parsed.options.command, std::optional<std::string>("photos")) << shown;
    EXPECT_EQ(parsed.options.command_arguments, c.photos_arguments) << shown;
    EXPECT_FALSE(parsed.options.file) << shown;
    EXPECT_FALSE(needs_reader(parsed.options)) << shown;
  }
  EXPECT_EQ(parse_command_line({"--no-pause", "photos", "a.sav"}).error,
            "unexpected argument \"photos\"");
  const ParsedCommandLine saved_as = parse_command_line({"dump-save", "photos"});
  EXPECT_EQ(saved_as.options.file, std::optional<std::string>("photos"));
  EXPECT_TRUE(needs_reader(saved_as.options));
  EXPECT_TRUE(needs_reader(parse_command_line({}).options));
  EXPECT_NE(help_text().find("\n  photos FILE.sav [-o DIR] [--scale N] [--palette grey|green] "
                             "[--deleted]\n"),
            std::string::npos);
}

// verify works on files alone and takes any number of them, with its
// options anywhere.
TEST(ParseCommandLine, VerifyTakesEveryFileAndFolderGiven) {
  const ParsedCommandLine parsed = parse_command_line(
      {"--dat", "gb.dat", "verify", "a.gb", "--rename", "shelf", "-C", "work", "./-odd.gb"});
  EXPECT_EQ(parsed.error, "");
  const CommandLine &o = parsed.options;
  EXPECT_EQ(o.command, std::optional<std::string>("verify"));
  EXPECT_EQ(o.command_arguments, (std::vector<std::string>{"a.gb", "shelf", "./-odd.gb"}));
  EXPECT_TRUE(o.rename);
  EXPECT_EQ(o.directory, std::optional<std::string>("work"));
  EXPECT_EQ(o.dat_files, std::vector<std::string>{"gb.dat"});
  EXPECT_FALSE(needs_reader(o));
  const CommandLine missing =
      parse_command_line({"verify", "--json", "--missing", "Nintendo - Game Boy"}).options;
  EXPECT_EQ(missing.missing_set, std::optional<std::string>("Nintendo - Game Boy"));
  EXPECT_TRUE(missing.command_arguments.empty());
  EXPECT_TRUE(missing.json);
}
