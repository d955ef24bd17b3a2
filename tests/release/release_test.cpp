// What a release ships besides the program: the deb-src list that
// scripts/install-deps fetches source packages through, made from apt sources
// in each of their forms, install-deps' way to root, and the bash completion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

namespace fs = std::filesystem;
using testing::ElementsAreArray;
using testing::UnorderedElementsAreArray;
using testing::HasSubstr;

namespace {

// A system's apt sources: file name under etc/apt and what it holds.
struct AptFile {
  // Relative to etc/apt. The test makes only that folder and sources.list.d in it, so a new entry
  // should name a file in one of the two.
  std::string path;
  std::string text;
};

// One row of the table: the files to lay out and what must come of them. The name becomes part of
// the test's name, so it has to be unique and hold only letters, digits and underscores.
struct SourcesLayout {
  const char *name;
  std::vector<AptFile> files;
  // One URI for each suite and component, in any order. A row without any requires the script to
  // print nothing.
  std::vector<std::string> source_indexes;  // what apt would fetch
  // Looked for in the script's own output, since the URIs that apt prints do not show such things
  // as the Signed-By key.
  std::vector<std::string> also_listed;     // lines the list must carry
};

const char kDebian[] = "http://deb.debian.org/debian/dists/";
const char kUbuntu[] = "http://archive.ubuntu.com/ubuntu/dists/";

// An entry yields its suites times its components, once repeats are dropped. Deb822DebianSources
// gives 2 x 1 for the main archive and 1 x 2 for the security one, four in all. UbuntuSourcesList
// gives 2 for jammy, 3 for jammy-updates and 1 for jammy-security, six in all; its commented
// deb-src line and its cdrom line add none.
const SourcesLayout kLayouts[] = {
    {"DebootstrapOneLine",
     {{"sources.list", "deb http://deb.debian.org/debian bookworm main\n"}},
     {std::string(kDebian) + "bookworm/main/source/Sources.xz"},
     {}},
    {"Deb822DebianSources",
     {{"sources.list.d/debian.sources",
       "Types: deb\n"
       "# http://snapshot.debian.org/archive/debian/20250520T000000Z\n"
       "URIs: http://deb.debian.org/debian\n"
       "Suites: bookworm bookworm-updates\n"
       "Components: main\n"
       "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
       "\n"
       "Types: deb\n"
       "URIs: http://deb.debian.org/debian-security\n"
       "Suites: bookworm-security\n"
       "Components: main contrib\n"
       "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"}},
     {std::string(kDebian) + "bookworm/main/source/Sources.xz",
      std::string(kDebian) + "bookworm-updates/main/source/Sources.xz",
      "http://deb.debian.org/debian-security/dists/bookworm-security/main/source/Sources.xz",
      "http://deb.debian.org/debian-security/dists/bookworm-security/contrib/source/Sources.xz"},
     {"Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"}},
    {"UbuntuSourcesList",
     {{"sources.list",
       "# See http://help.ubuntu.com/community/UpgradeNotes\n"
       "deb http://archive.ubuntu.com/ubuntu/ jammy main restricted\n"
       "# deb-src http://archive.ubuntu.com/ubuntu/ jammy main restricted\n"
       "deb http://archive.ubuntu.com/ubuntu/ jammy-updates main restricted universe\n"
       "deb [arch=amd64 signed-by=/usr/share/keyrings/ubuntu-archive-keyring.gpg] "
       "http://security.ubuntu.com/ubuntu jammy-security main  # security fixes\n"
       "deb cdrom:[Ubuntu 22.04 LTS _Jammy Jellyfish_]/ jammy main restricted\n"}},
     {std::string(kUbuntu) + "jammy/main/source/Sources.xz",
      std::string(kUbuntu) + "jammy/restricted/source/Sources.xz",
      std::string(kUbuntu) + "jammy-updates/main/source/Sources.xz",
      std::string(kUbuntu) + "jammy-updates/restricted/source/Sources.xz",
      std::string(kUbuntu) + "jammy-updates/universe/source/Sources.xz",
      "http://security.ubuntu.com/ubuntu/dists/jammy-security/main/source/Sources.xz"},
     {"Signed-By: /usr/share/keyrings/ubuntu-archive-keyring.gpg"}},
    // One archive named in all three places, a disabled entry, and a file
    // apt does not read: the archive is listed once, the others not at all.
    {"EveryPlaceAtOnce",
     {{"sources.list", "deb http://deb.debian.org/debian bookworm main\n"},
      {"sources.list.d/mirror.list", "deb http://deb.debian.org/debian bookworm main\n"},
      {"sources.list.d/debian.sources",
       "Types: deb deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\n"
       "Components: main\n\n"
       "Enabled: no\nTypes: deb\nURIs: http://example.org/debian\nSuites: bookworm\n"
       "Components: main\n"},
      {"sources.list.d/old.list.disabled", "deb http://example.com/debian bookworm main\n"}},
     {std::string(kDebian) + "bookworm/main/source/Sources.xz"},
     {}},
    {"NoSourcesAtAll", {}, {}, {}},
};

class DebSrcList : public testing::TestWithParam<SourcesLayout> {};

// Lays the row's files out under a scratch root, runs the script on that root, then gives what it
// printed to apt-get as its only source list. Comparing the URIs apt works out, not the script's
// text, leaves the script free in how it words or groups its entries.
TEST_P(DebSrcList, NamesTheSourceIndexesOfEveryArchiveOnce) {
  const fs::path root = fresh_scratch_folder("release");
  // Made for every row, so NoSourcesAtAll meets an empty sources.list.d and not a missing one.
  fs::create_directories(root / "etc/apt/sources.list.d");
  for (const AptFile &file : GetParam().files) write_file(root / "etc/apt" / file.path, file.text);

  Captured list = capture({RELEASE_BASH, RELEASE_SOURCE_DIR "/scripts/deb-src-list", root.string()});
  ASSERT_EQ(list.status, 0) << list.output;
  for (const std::string &line : GetParam().also_listed) EXPECT_THAT(list.output, HasSubstr(line));
  // With nothing to fetch there is no list for apt to read, so the test ends before apt is run.
  if (GetParam().source_indexes.empty()) {
    EXPECT_EQ(list.output, "");
    return;
  }

  // apt itself reads the list and says what it would fetch.
  const fs::path apt = root / "own-apt";
  // apt keeps unfinished downloads in a "partial" folder below its lists and its archives. Both
  // stand in the scratch folder, so the run needs no write access to the system's own.
  fs::create_directories(apt / "lists/partial");
  fs::create_directories(apt / "cache/archives/partial");
  // apt tells the format by the extension: a .sources file is read as deb822 stanzas, so the
  // script has to print that form even for one-line input.
  write_file(apt / "deb-src.sources", list.output);
  // Run as root, apt switches to a sandbox user of its own, who may be unable to reach the scratch
  // folder. Naming the current user keeps it from switching.
  const std::string user = getpwuid(getuid())->pw_name;
  // /dev/null as the main list and the scratch folder as the parts folder hide the machine's own
  // sources. With --print-uris apt prints what it would download and fetches nothing, so the test
  // needs no network.
  Captured plan = capture({RELEASE_APT_GET, "-o", "Dir::Etc::SourceList=/dev/null", "-o",
                           "Dir::Etc::SourceParts=" + apt.string(), "-o",
                           "Dir::State::Lists=" + (apt / "lists").string(), "-o",
                           "Dir::Cache=" + (apt / "cache").string(), "-o",
                           "APT::Sandbox::User=" + user, "update", "--print-uris"});
  ASSERT_EQ(plan.status, 0) << list.output << plan.output;
  std::vector<std::string> indexes;
  for (const std::string &line : output_lines(plan.output)) {
    // The update also names release files and other indexes; only the source indexes are compared.
    if (line.find("/source/Sources") != std::string::npos) {
      // Each URI stands in single quotes at the start of its line. In 'abc' x the closing quote is
      // at 4, so 4 - 1 = 3 characters are taken from position 1, which gives abc.
      indexes.push_back(line.substr(1, line.find('\'', 1) - 1));
    }
  }
  // Order is free but the number is not: an index that turns up twice fails just as a missing one
  // does.
  EXPECT_THAT(indexes, UnorderedElementsAreArray(GetParam().source_indexes)) << list.output;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DebSrcList, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<SourcesLayout> &info) {
                           return std::string(info.param.name);
                         });

// How install-deps gets root for apt-get, as a user who is not root, with
// sudo missing, refusing, or letting the user in: a stub sudo on an otherwise
// empty PATH stands in, so that cmake, make and g++ are among what is missing.
struct SudoCase {
  // Names the test, under the same rules as a layout's name.
  const char *name;
  // Text and not a number, because it is pasted into the stub script's exit line.
  const char *stub_status;  // empty: no sudo at all
  int exit_status;
  const char *told;                // on stderr
  // In the order of the calls, each cut off before the package names, so a change to the packages
  // after cmake leaves the table alone.
  std::vector<std::string> asked;  // what sudo was asked to run, one call a line
};

// "-n true" is the probe: sudo -n fails instead of asking for a password. When it is refused
// nothing else may be asked of sudo; when it passes, the update has to come before the install.
// The stub only notes the calls, so no package is really installed.
const SudoCase kSudoCases[] = {
    {"NoSudo", "", 1, "You are not root and there is no sudo here. Install them as root:", {}},
    {"SudoRefuses", "1", 1, "You are not root and sudo does not let you install them.",
     {"-n true"}},
    {"SudoLetsIn", "0", 0, "", {"-n true", "apt-get update -qq", "apt-get install -y -qq"}},
};

class InstallDeps : public testing::TestWithParam<SudoCase> {};

// Runs the script with a PATH of one scratch folder and judges it by three traces: its exit
// status, what it wrote to stderr, and the calls the stub sudo noted in the file "asked".
TEST_P(InstallDeps, GoesThroughSudoOnlyWhenItLetsTheUserIn) {
  const fs::path folder = fresh_scratch_folder("release");
  const fs::path bin = folder / "bin";
  fs::create_directories(bin);
  // Linked one by one, as putting /usr/bin on the PATH would bring in the real sudo and compilers.
  for (const char *tool : {"dirname", "id"}) {
    fs::create_symlink("/usr/bin/" + std::string(tool), bin / tool);
  }
  if (*GetParam().stub_status) {
    // The stub adds its arguments to "asked" as one line and exits with the row's status. The
    // first line names bash by the configured path, since the scratch PATH holds no bash.
    write_file(bin / "sudo", std::string("#!") + RELEASE_BASH + "\necho \"$*\" >>\"" +
                                 (folder / "asked").string() + "\"\nexit " +
                                 GetParam().stub_status + "\n");
    fs::permissions(bin / "sudo", fs::perms::owner_all);
  }
  std::vector<std::string> command = {RELEASE_BASH, RELEASE_SOURCE_DIR "/scripts/install-deps"};
  // Root would need no sudo, so the case could not be tested. In a new user namespace without a
  // mapping, the process no longer sees itself as user 0, and the script takes the way of an
  // ordinary user.
  if (geteuid() == 0) {
    if (!*RELEASE_UNSHARE) GTEST_SKIP() << "no unshare to leave root with";
    // Put in front, so that unshare starts bash and bash runs the script.
    command.insert(command.begin(), {RELEASE_UNSHARE, "--user"});
  }
  ChildSetup setup;
  setup.environment = {"PATH=" + bin.string(), "HOME=" + folder.string()};
  setup.error_file = (folder / "stderr").string();
  Captured run = capture(command, setup);
  const std::string told = read_file(folder / "stderr");
  // A message that starts with unshare's own name means that the system allows no new user
  // namespace. The script never ran, so the test is skipped and not failed.
  if (geteuid() == 0 && told.find("unshare:") == 0) GTEST_SKIP() << told;

  EXPECT_EQ(run.status, GetParam().exit_status) << told;
  EXPECT_THAT(told, HasSubstr(GetParam().told));
  // A user who cannot go through sudo must be left with the packages and a command to run as root.
  // Both expected texts stop after g++, so further packages may follow.
  if (GetParam().exit_status != 0) {
    EXPECT_THAT(told, HasSubstr("Ravelquist needs these Debian packages: cmake make g++"));
    EXPECT_THAT(told, HasSubstr("  su -c 'apt-get update && apt-get install cmake make g++"));
  }
  std::vector<std::string> asked = output_lines(read_file(folder / "asked"));
  // "apt-get install -y -qq cmake make" becomes "apt-get install -y -qq". A call without " cmake"
  // stays whole, as find then gives npos and substr takes everything.
  for (std::string &call : asked) call = call.substr(0, call.find(" cmake"));
  EXPECT_THAT(asked, ElementsAreArray(GetParam().asked)) << told;
}

INSTANTIATE_TEST_SUITE_P(Sudo, InstallDeps, testing::ValuesIn(kSudoCases),
                         [](const testing::TestParamInfo<SudoCase> &info) {
                           return std::string(info.param.name);
                         });

// What the completion offers for a command line, the cursor at its end.
std::vector<std::string> completions(const std::string &line, const fs::path &folder) {
  // Sets up by hand what bash gives a completion function. "ravelquist photos " is read as two
  // words; read drops the last blank, so an empty third word is added and COMP_CWORD is 2. Words
  // break only at blanks, so "--port=COM2" stays one word, and a case spells "--port = COM2" to
  // stand for a bash that breaks at "=".
  const std::string script =
      "source \"$1\"; read -ra COMP_WORDS <<<\"$2\"; [[ $2 == *' ' ]] && COMP_WORDS+=('');"
      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _ravelquist; printf '%s\\n' \"${COMPREPLY[@]}\"";
  ChildSetup here;
  // Relative file names are completed from here, so only the files the test wrote can be offered.
  here.directory = folder.string();
  here.environment = {"HOME=" + folder.string()};  // what "~" stands for
  // After -c and the script, bash takes "completion" as $0, which makes the completion file $1 and
  // the command line $2.
  Captured run = capture({RELEASE_BASH, "-c", script, "completion",
                          RELEASE_SOURCE_DIR "/packaging/linux/ravelquist.bash-completion", line},
                         here);
  // An ASSERT would not compile here, since it returns without a value.
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> words = output_lines(run.output);
  // Byte order, so capitals come before small letters: "TETRIS.srm" before "pictures". Repeats are
  // kept and would fail the comparison.
  std::sort(words.begin(), words.end());
  return words;
}

struct CompletionCase {
  // What follows the program's name. A blank at the end matters: with it the cursor is on a new
  // word, without it on the last one.
  const char *line;
  // Must be written in sorted order, as completions() returns it.
  std::vector<std::string> offered;
};

// COM1 to COM16 as the completion sorts them.
std::vector<std::string> every_com_port() {
  std::vector<std::string> ports;
  for (int n = 1; n <= 16; ++n) ports.push_back("COM" + std::to_string(n));
  // As text, not by number: COM1, COM10 to COM16, then COM2.
  std::sort(ports.begin(), ports.end());
  return ports;
}

class Completion : public testing::TestWithParam<CompletionCase> {};

// The top folder and shelf hold different files, so an answer shows which folder was searched:
// write-save offers TETRIS.srm at the top but TETRIS.sav after "-C shelf".
TEST_P(Completion, OffersWhatTheCommandLineTakesThere) {
  const fs::path folder = fresh_scratch_folder("release");
  write_file(folder / "nointro.dat", "");
  write_file(folder / "notes.txt", "");
  // The blank checks that a file name is offered whole, not as two words.
  write_file(folder / "POKEMON RED.sav", "");
  write_file(folder / "TETRIS.srm", "");
  // Beside shelf, so that a place which takes folders has two to offer; shelf itself has no folder
  // in it, so -o after "-C shelf" offers nothing.
  fs::create_directories(folder / "pictures");
  fs::create_directories(folder / "shelf");
  write_file(folder / "shelf/TETRIS.gb", "");
  write_file(folder / "shelf/TETRIS.sav", "");
  EXPECT_THAT(completions(std::string("ravelquist ") + GetParam().line, folder),
              ElementsAreArray(GetParam().offered));
}

// The fallback to any file depends on the typed prefix: "photos " finds POKEMON RED.sav and leaves
// TETRIS.srm out, but no .sav here starts with T, so "photos T" offers TETRIS.srm. These tests are
// named by position, so a case put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Completion,
    testing::Values(
        CompletionCase{"", {"doctor", "dump-rom", "dump-save", "erase-save", "info", "photos", "shelf",
                            "verify", "write-save"}},
        // photos takes of the options before it only -C (and --no-pause).
        CompletionCase{"--yes ", {"doctor", "dump-rom", "dump-save", "erase-save", "info", "shelf",
                                   "verify", "write-save"}},
        CompletionCase{"-C shelf --no-pause ", {"doctor", "dump-rom", "dump-save", "erase-save", "info",
                                                "photos", "shelf", "verify", "write-save"}},
        // After "--" every word is the command word or its FILE.
        CompletionCase{"-- ", {"doctor", "dump-rom", "dump-save", "erase-save", "info", "photos",
                               "shelf", "verify", "write-save"}},
        CompletionCase{"dump-rom -- --", {}},
        CompletionCase{"doctor ", {}},  // it takes no FILE
        CompletionCase{"-- dump-rom no", {"nointro.dat", "notes.txt"}},
        CompletionCase{"--", {"--backup", "--dat", "--directory", "--help", "--json", "--list",
                              "--missing", "--no-backup", "--no-pause", "--no-verify", "--passes",
                              "--port", "--progress", "--rename", "--report", "--verify",
                              "--version", "--yes"}},
        CompletionCase{"info --j", {"--json"}},  // options after the command word too
        CompletionCase{"--ver", {"--verify", "--version"}},
        CompletionCase{"--port COM1", {"COM1", "COM10", "COM11", "COM12", "COM13", "COM14", "COM15", "COM16"}},
        CompletionCase{"-p COM", every_com_port()},
        CompletionCase{"--port a", {"auto"}},
        CompletionCase{"--port=COM2", {"--port=COM2"}},  // as one word
        CompletionCase{"--port = COM2", {"COM2"}},       // "=" breaking words
        CompletionCase{"--dat no", {"nointro.dat", "notes.txt"}},
        CompletionCase{"--verify ", {"doctor", "dump-rom", "dump-save", "erase-save", "info", "shelf", "verify", "write-save"}},
        CompletionCase{"--progress ", {"bar", "marks", "none"}},
        CompletionCase{"--progress =", {"bar", "marks", "none"}},  // the cursor after "="
        CompletionCase{"--progress=n", {"--progress=none"}},
        CompletionCase{"--passes ", {"1", "2", "3"}},
        CompletionCase{"--passes 2 ",
                       {"doctor", "dump-rom", "dump-save", "erase-save", "info", "shelf", "verify",
                        "write-save"}},
        CompletionCase{"-C ", {"pictures", "shelf"}},
        CompletionCase{"--directory=sh", {"--directory=shelf"}},
        CompletionCase{"dump-rom no", {"nointro.dat", "notes.txt"}},
        CompletionCase{"dump-save TETRIS.sav ", {}},  // one FILE only
        CompletionCase{"info ", {}},
        // A .sav (or a .srm, for write-save) is what write-save and photos take, or else any file.
        CompletionCase{"write-save ", {"POKEMON RED.sav", "TETRIS.srm", "pictures", "shelf"}},
        CompletionCase{"write-save no", {"nointro.dat", "notes.txt"}},
        // Files in the folder -C names, where the program will look for them.
        CompletionCase{"-C shelf --yes write-save ", {"TETRIS.sav"}},
        CompletionCase{"--directory ~/shelf dump-rom T", {"TETRIS.gb", "TETRIS.sav"}},
        CompletionCase{"-C shelf --dat T", {"TETRIS.gb", "TETRIS.sav"}},
        // verify takes images and folders, as many as are given.
        CompletionCase{"-C shelf verify ", {"TETRIS.gb"}},
        CompletionCase{"verify --rename shelf/TETRIS.gb sh", {"shelf"}},
        CompletionCase{"verify --missing ", {}},
        // shelf takes one folder.
        CompletionCase{"shelf ", {"pictures", "shelf"}},
        CompletionCase{"shelf shelf ", {}},
        CompletionCase{"photos ", {"POKEMON RED.sav", "pictures", "shelf"}},
        CompletionCase{"photos T", {"TETRIS.srm"}},
        CompletionCase{"photos --", {"--deleted", "--help", "--output", "--palette", "--scale"}},
        CompletionCase{"photos --palette ", {"green", "grey"}},
        CompletionCase{"photos --palette=gr", {"--palette=green", "--palette=grey"}},
        CompletionCase{"photos --scale ", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        CompletionCase{"photos camera.sav -o ", {"pictures", "shelf"}},
        CompletionCase{"photos --scale 2 camera.sav ", {}},
        CompletionCase{"photos camera.sav --d", {"--deleted"}},
        // photos after -C: the save and the folders as seen from there.
        CompletionCase{"-C shelf photos ", {"TETRIS.sav"}},
        CompletionCase{"--no-pause --directory=shelf photos --d", {"--deleted"}},
        CompletionCase{"-C shelf photos TETRIS.sav -o ", {}},
        CompletionCase{"-C . photos camera.sav -o p", {"pictures"}}));

}  // namespace
