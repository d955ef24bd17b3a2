/*
 * Checks how argument lists become options, a command or an error text, and that the usage line,
 * the help text and the command table agree with each other. Most tests are tables of cases: a
 * loop parses each argument list and prints it beside a failed expectation. Accepted cases must
 * leave the error empty, while refused ones are compared with the full message, so rewording a
 * message means changing the tables too. The tests share no state, and each parse starts from its
 * arguments alone.
 */
#include "ravelquist/cli/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One string lets a single EXPECT_EQ compare seven fields and show both sides when they differ.
// The command, its file and options such as json are not in it; the tests that set those compare
// them directly.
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
  // Each expected value starts from the defaults and changes only what its arguments should set,
  // so a case also fails when an option disturbs another field that describe shows.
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
    // Checked apart from the options, so that a refusal shows its reason and not just a set of
    // unexpected defaults.
    EXPECT_EQ(parsed.error, "") << shown;
    EXPECT_EQ(describe(parsed.options), describe(c.expected)) << shown;
  }
}

TEST(ParseCommandLine, RefusesUnknownOptionsMissingValuesAndExtraArguments) {
  // The message names an option by its full label however it was typed, so "--port", "-p" and
  // "--port=" share one text, and an empty value counts as a missing one. Letters after a short
  // option are its value, not further options: "-lh" is -l with the value "h", which -l refuses,
  // just as "-pCOM3" is -p with "COM3".
  const struct {
    std::vector<std::string> arguments;
    const char *error;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"-x"}, "unknown option \"-x\""},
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
      {{"--", "--"}, "unexpected argument \"--\""},  // only the first ends the options
      {{"--", "--list"}, "unexpected argument \"--list\""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(parse_command_line(c.arguments).error, c.error)
        << testing::PrintToString(c.arguments);
  }
}

// A command word, its FILE and the options that go with the commands.
TEST(ParseCommandLine, TakesACommandWithItsFileAndOptions) {
  // Options are accepted on both sides of the command word. The word is recognised once, so a
  // later "info" is an operand, and "--" ends the options without ending the search for a command.
  const struct {
    std::vector<std::string> arguments;
    Command command;
    const char *file;  // nullptr: none
  } cases[] = {
      {{"info"}, Command::info, nullptr},
      {{"dump-rom"}, Command::dump_rom, nullptr},
      {{"dump-rom", "shelf/TETRIS.gb"}, Command::dump_rom, "shelf/TETRIS.gb"},
      {{"--port", "COM3", "dump-save", "a.sav", "--json"}, Command::dump_save, "a.sav"},
      {{"write-save", "info"}, Command::write_save, "info"},  // after the command, a FILE is a FILE
      {{"--yes", "erase-save"}, Command::erase_save, nullptr},
      // After "--", a FILE that begins with '-', and the command word too.
      {{"--yes", "write-save", "--", "-old.sav"}, Command::write_save, "-old.sav"},
      {{"--", "dump-rom", "--json"}, Command::dump_rom, "--json"},
      {{"-C", "shelf", "--", "info"}, Command::info, nullptr},
      {{"shelf"}, Command::shelf, nullptr},
      {{"--json", "shelf", "backups/gb"}, Command::shelf, "backups/gb"},
  };
  for (const auto &c : cases) {
    const ParsedCommandLine parsed = parse_command_line(c.arguments);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.error, "") << shown;
    EXPECT_EQ(parsed.options.command, std::optional<Command>(c.command)) << shown;
    // nullptr has to become nullopt here, because a std::string can't be built from a null
    // pointer. Comparing optionals also keeps "no file" distinct from an empty name.
    EXPECT_EQ(parsed.options.file,
              c.file != nullptr ? std::optional<std::string>(c.file) : std::nullopt)
        << shown;
  }
  // Opposite switches are recorded separately: --backup after --no-backup doesn't clear it, and
  // both flags must come out true.
  const CommandLine all = parse_command_line({"-C", "shelf", "--yes", "--no-verify", "--no-backup",
                                              "--report", "--progress=none", "--backup",
                                              "write-save", "x.sav"})
                              .options;
  EXPECT_EQ(all.directory, std::optional<std::string>("shelf"));
  EXPECT_TRUE(all.yes && all.no_verify && all.no_backup && all.report && all.backup);
  EXPECT_EQ(all.progress, std::optional<std::string>("none"));
  EXPECT_EQ(parse_command_line({"--progress", "bar"}).options.progress,
            std::optional<std::string>("bar"));  // the menu takes it too
  // The value arrives as an int, whereas progress keeps its text.
  EXPECT_EQ(parse_command_line({"--passes", "3"}).options.passes, std::optional<int>(3));
}

TEST(ParseCommandLine, RefusesCommandsItCanNotRun) {
  // The cases cover each side of the operand limits: write-save fails without a FILE, info and
  // erase-save take none, and dump-rom and shelf take at most one, with the first word too many
  // named in the message. An unknown command word such as "dump-ram" is reported as an unexpected
  // argument. Options tied to a command are refused when it is absent or a different one.
  const struct {
    std::vector<std::string> arguments;
    const char *error;
  } cases[] = {
      {{"write-save"}, "write-save needs a FILE"},
      {{"info", "x.gb"}, "unexpected argument \"x.gb\""},
      {{"erase-save", "x.sav"}, "unexpected argument \"x.sav\""},
      {{"dump-rom", "a.gb", "b.gb"}, "unexpected argument \"b.gb\""},
      {{"dump-ram"}, "unexpected argument \"dump-ram\""},
      {{"shelf", "a", "b"}, "unexpected argument \"b\""},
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
  // rfind with position 0 can match only at the start, which makes this a prefix test; the option
  // list after it is left open.
  EXPECT_EQ(line.rfind("ravelquist: unknown option \"--bogus\"; usage: ravelquist ", 0), 0u)
      << line;
}

// Each word is the command it names, and the two that change the cartridge
// are the two that ask first.
TEST(CommandWords, EachWordIsItsCommand) {
  // Names are collected in table order, so the comparisons after the loop fix the order as well as
  // the members.
  std::vector<std::string> writing, without_reader;
  for (const CommandWord &word : command_words()) {
    // Looking the command up by its enum value must lead back to the same row, which fails if two
    // rows share a value.
    EXPECT_EQ(command_word(word.command).name, std::string(word.name));
    std::vector<std::string> arguments = {word.name};
    // Words whose operand is required would be refused on their own, so they get a file name; the
    // others must parse alone.
    if (word.operands == Operands::file) arguments.push_back("a.sav");
    const ParsedCommandLine parsed = parse_command_line(arguments);
    EXPECT_EQ(parsed.error, "") << word.name;
    EXPECT_EQ(parsed.options.command, std::optional<Command>(word.command)) << word.name;
    // The answer worked out from parsed options has to match the flag in the table.
    EXPECT_EQ(needs_reader(parsed.options), word.needs_reader) << word.name;
    if (word.writes_cartridge) writing.push_back(word.name);
    if (!word.needs_reader) without_reader.push_back(word.name);
  }
  // The count and the two lists are written out by hand, so a new command fails here until someone
  // decides whether it writes to the cartridge and needs a reader.
  EXPECT_EQ(command_words().size(), 9u);
  EXPECT_EQ(writing, (std::vector<std::string>{"write-save", "erase-save"}));
  EXPECT_EQ(without_reader, (std::vector<std::string>{"photos", "verify"}));
}

// The usage line names what help names: every option with its value, and
// every command with what follows it.
TEST(UsageLine, AgreesWithHelp) {
  const std::string usage = usage_line("x");
  const std::string help = help_text();
  const size_t commands_at = help.find("\nCommands");
  // Must stop the test: with npos, substr would return the entire help text and the command
  // section would be searched for options as well.
  ASSERT_NE(commands_at, std::string::npos);
  std::istringstream options(help.substr(0, commands_at));
  // Matches a two-space indent, then a short form with its comma or four blanks of the same width,
  // and captures the long name with its value: "  -p, --port PORT" yields "--port PORT". Just one
  // space may come before the value, so a description set further off is not captured.
  const std::regex option_names("^  (-[a-zA-Z], |    )(--[a-z-]+( [A-Z]+)?)");
  int options_seen = 0;
  for (std::string line; std::getline(options, line);) {
    std::smatch names;
    // Headings and continuation lines don't fit the pattern and are passed over.
    if (!std::regex_search(line, names, option_names)) continue;
    ++options_seen;
    // The brackets make this a match of the full entry: a value shown in the help but absent from
    // the usage line fails.
    EXPECT_NE(usage.find(" [" + names[2].str() + "]"), std::string::npos) << names[2];
  }
  // Guards the loop above: if the help layout changed and no line matched, its checks would pass
  // without testing anything. A new option has to raise the number.
  EXPECT_EQ(options_seen, 18);
  for (const CommandWord &word : command_words()) {
    const std::string synopsis = command_synopsis(word);
    // A command without operands stands alone, with no trailing space that the searches below
    // would then demand.
    const std::string shown = synopsis.empty() ? word.name : word.name + (" " + synopsis);
    // Its help follows on the line, or on the next one for a long synopsis.
    const size_t in_help = help.find("\n  " + shown);
    // The position is used as an index next, so a miss has to end the test.
    ASSERT_NE(in_help, std::string::npos) << shown;
    // The 3 skips the newline and the two spaces, landing on the character just after the
    // synopsis. It must be a space or a newline, otherwise the text found is only the start of
    // something longer.
    EXPECT_NE(std::string(" \n").find(help[in_help + 3 + shown.size()]), std::string::npos)
        << shown;
    // The commands form one bracketed list split by bars. The first word is looked for as " [word
    // |" and each later one as " | word".
    const bool first = word.command == command_words().front().command;
    EXPECT_NE(usage.find((first ? " [" : " | ") + shown + (first ? " |" : "")),
              std::string::npos)
        << shown;
  }
  // That list must also close the line, with nothing after its bracket.
  EXPECT_EQ(usage.back(), ']');
}

// An unknown option is refused with the nearest known one, when one is
// near: the refusal begins as it always did.
TEST(ParseCommandLine, SuggestsTheNearestOption) {
  // The slips allowed depend on the length of the name: two letters left out of the nine in
  // --directory still find it, but two changes in a three-letter name don't turn --dir into --dat.
  // A swap of neighbouring letters is near enough even in a short name such as --json.
  const struct {
    std::vector<std::string> arguments;
    const char *nearest;  // nullptr: none
  } cases[] = {
      {{"--jsno", "info"}, "--json"},      // two letters swapped
      {{"--jsno=1"}, "--json"},            // the value aside
      {{"--Port", "COM3"}, "--port"},      // case aside
      {{"--JSON", "info"}, "--json"},
      {{"-json", "info"}, "--json"},       // one dash
      {{"--verfy"}, "--verify"},           // one left out
      {{"--no-veriffy"}, "--no-verify"},   // one put in
      {{"--no-backpu"}, "--no-backup"},
      {{"--pases", "2"}, "--passes"},
      {{"--ys"}, "--yes"},
      {{"--drectry", "cam"}, "--directory"},  // two slips in a long name
      {{"-v"}, "-V"},                      // a letter in the other case
      {{"-c", "cam"}, "-C"},
      {{"-x"}, nullptr},
      {{"--bogus"}, nullptr},
      {{"--verbose"}, nullptr},            // three from --verify: not near
      {{"--dir", "cam"}, nullptr},         // two from --dat, in three letters
      {{"--x"}, nullptr},
  };
  for (const auto &c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    // The unknown option comes first in each case and is quoted as typed, value included:
    // "--jsno=1" appears whole in the message, though the suggestion is plain --json.
    const std::string unknown = c.arguments[0];
    const std::string refused = "unknown option \"" + unknown + "\"";
    EXPECT_EQ(parse_command_line(c.arguments).error,
              c.nearest != nullptr ? refused + " (did you mean " + c.nearest + "?)" : refused)
        << shown;
  }
  // The suggestion has to pass through usage_line unchanged, ahead of the usage part.
  EXPECT_EQ(usage_line(parse_command_line({"--jsno"}).error)
                .rfind("ravelquist: unknown option \"--jsno\" (did you mean --json?); usage: ", 0),
            0u);
}

TEST(HelpText, NamesEveryOptionInBothSpellings) {
  std::string help = help_text();
  // These are plain substring searches, so order and layout don't matter. "config.ini" and "*.dat"
  // are not options, but the help must mention them too.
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

// photos reads its own command line: it takes all the words after it,
// options and all, and needs no reader. Before it, only the options that go
// with it: the working folder, and the pause it never makes.
TEST(ParseCommandLine, PhotosTakesTheWordsAfterItAsItsOwn) {
  // Parsing stops at the command word: an unknown option, a --port or a "--" after it is passed on
  // unread, and a second -C doesn't replace the folder given before. An option's value is taken
  // first, so in "-C photos photos" only the second one is the command.
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> photos_arguments;
    const char *directory;  // nullptr: none
  } cases[] = {
      {{"photos"}, {}, nullptr},
      {{"photos", "a.sav", "-o", "out", "--bogus", "--port=COM3"},
       {"a.sav", "-o", "out", "--bogus", "--port=COM3"}, nullptr},
      {{"photos", "photos", "--"}, {"photos", "--"}, nullptr},
      {{"-C", "cam", "photos", "GAMEBOYCAMERA.sav"}, {"GAMEBOYCAMERA.sav"}, "cam"},
      {{"--directory=cam", "--no-pause", "photos", "-C", "x"}, {"-C", "x"}, "cam"},
      {{"-C", "photos", "photos", "a.sav"}, {"a.sav"}, "photos"},  // the folder's name
      {{"-Ccam", "--", "photos", "--deleted"}, {"--deleted"}, "cam"},
  };
  for (const auto &c : cases) {
    const ParsedCommandLine parsed = parse_command_line(c.arguments);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.error, "") << shown;
    EXPECT_EQ(parsed.options.command, std::optional<Command>(Command::photos)) << shown;
    EXPECT_EQ(parsed.options.command_arguments, c.photos_arguments) << shown;
    EXPECT_EQ(parsed.options.directory,
              c.directory != nullptr ? std::optional<std::string>(c.directory) : std::nullopt)
        << shown;
    // The .sav name stays among the command's own arguments and is not copied into file.
    EXPECT_FALSE(parsed.options.file) << shown;
    EXPECT_FALSE(needs_reader(parsed.options)) << shown;
  }
  // An option that is known but doesn't fit is named in its long spelling, so "-p" is reported as
  // --port. An unknown one keeps its usual message, even with photos after it.
  const struct {
    std::vector<std::string> arguments;
    const char *error;
  } refused[] = {
      {{"--json", "photos", "a.sav"}, "--json does not go with photos"},
      {{"-p", "COM3", "photos", "a.sav"}, "--port does not go with photos"},
      {{"-C", "cam", "--help", "photos"}, "--help does not go with photos"},
      {{"-C", "cam", "--bogus", "photos"}, "unknown option \"--bogus\""},
  };
  for (const auto &c : refused) {
    EXPECT_EQ(parse_command_line(c.arguments).error, c.error)
        << testing::PrintToString(c.arguments);
  }
  // After another command, photos is just a file name, and the reader is needed again.
  const ParsedCommandLine saved_as = parse_command_line({"dump-save", "photos"});
  EXPECT_EQ(saved_as.options.file, std::optional<std::string>("photos"));
  EXPECT_TRUE(needs_reader(saved_as.options));
  // With no command at all a reader is needed too.
  EXPECT_TRUE(needs_reader(parse_command_line({}).options));
  // The newlines at both ends pin the complete line, so a description added on it would fail.
  EXPECT_NE(help_text().find("\n  photos FILE.sav [-o DIR] [--scale N] [--palette grey|green] "
                             "[--deleted]\n"),
            std::string::npos);
}

// verify works on files alone and takes any number of them, with its
// options anywhere.
TEST(ParseCommandLine, VerifyTakesEveryFileAndFolderGiven) {
  // Unlike photos, verify leaves option parsing on: --rename and -C are picked out from between
  // the files, and the remaining words are kept in the order given. Only "--" lets "-odd.gb"
  // through as a file.
  const ParsedCommandLine parsed = parse_command_line(
      {"--dat", "gb.dat", "verify", "a.gb", "--rename", "shelf", "-C", "work", "--", "-odd.gb"});
  EXPECT_EQ(parsed.error, "");
  const CommandLine &o = parsed.options;
  EXPECT_EQ(o.command, Command::verify);
  EXPECT_EQ(o.command_arguments, (std::vector<std::string>{"a.gb", "shelf", "-odd.gb"}));
  EXPECT_TRUE(o.rename);
  EXPECT_EQ(o.directory, std::optional<std::string>("work"));
  EXPECT_EQ(o.dat_files, std::vector<std::string>{"gb.dat"});
  EXPECT_FALSE(needs_reader(o));
  // The set name is one argument despite its spaces, and --missing works without a file or folder,
  // so the argument list stays empty.
  const CommandLine missing =
      parse_command_line({"verify", "--json", "--missing", "Nintendo - Game Boy"}).options;
  EXPECT_EQ(missing.missing_set, std::optional<std::string>("Nintendo - Game Boy"));
  EXPECT_TRUE(missing.command_arguments.empty());
  EXPECT_TRUE(missing.json);
}
