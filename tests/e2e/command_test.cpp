// The one-shot commands as scripts run them: exit statuses, the JSON object,
// reports, the save kept before a write, dated copies and the progress bar.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crc_forgery.h"
#include "e2e_test.h"
#include "scratch.h"
#include "test_lists.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

std::vector<unsigned char> bytes_of(const std::string &text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

struct Hashes {
  std::string crc32, md5, sha1, sha256;
};

Hashes hashes_of(const std::string &image) {
  DumpHash hash;
  hash.add(reinterpret_cast<const unsigned char *>(image.data()), image.size());
  const DumpDigest digest = hash.finish();
  return {crc32_hex(digest.crc32), hex_digest(digest.md5.data(), digest.md5.size()),
          hex_digest(digest.sha1.data(), digest.sha1.size()),
          hex_digest(digest.sha256.data(), digest.sha256.size())};
}

// The files in `folder` whose names match `pattern`.
std::vector<std::string> files_like(const fs::path &folder, const std::string &pattern) {
  std::vector<std::string> found;
  const std::regex wanted(pattern);
  for (const auto &entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, wanted)) found.push_back(name);
  }
  return found;
}

const std::string kStamp = R"(\.\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)";
const std::string kDatedSave = "RAVELQUIST DEMO" + kStamp + R"(\.sav)";
const std::string kDatedRom = "RAVELQUIST DEMO" + kStamp + R"(\.gb)";

class CommandTest : public EndToEndTest {
 protected:
  // The JSON object of the last run: the whole of its standard output.
  json object() {
    const std::string out = program().transcript();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    return json::parse(out);
  }
};

// dump-rom and dump-save with --json and --report: the object's and the
// report's hashes are the image's, and the human lines went to stderr.
struct DumpCommand {
  const char *name;
  const char *command;
  const char *image;
  size_t size;
};

class DumpCommandTest : public CommandTest, public testing::WithParamInterface<DumpCommand> {};

TEST_P(DumpCommandTest, JsonAndReportHoldTheImagesHashes) {
  const DumpCommand &c = GetParam();
  write_file(cartridge_save(), pattern_bytes(8192));
  ASSERT_TRUE(run({"--json", "--report", c.command}, 0));

  const std::string image = read_file(work() / c.image);
  ASSERT_EQ(image.size(), c.size);
  const Hashes expected = hashes_of(image);
  const json got = object();
  EXPECT_EQ(got["command"], c.command);
  EXPECT_EQ(got["port"], "COM1");
  EXPECT_EQ(got["exit_status"], 0);
  EXPECT_EQ(got["header"]["title"], "RAVELQUIST DEMO");
  EXPECT_EQ(got["header"]["cartridge_type"], 3);
  EXPECT_EQ(got["header"]["cartridge_type_text"], "MBC1+RAM+BATTERY");
  EXPECT_EQ(got["header"]["ram_size_text"], "8 KBytes");
  EXPECT_EQ(got["file"], c.image);
  EXPECT_EQ(got["bytes"], c.size);
  EXPECT_EQ(got["expected_bytes"], c.size);
  EXPECT_EQ(got["crc32"], expected.crc32);
  EXPECT_EQ(got["md5"], expected.md5);
  EXPECT_EQ(got["sha1"], expected.sha1);
  EXPECT_EQ(got["sha256"], expected.sha256);
  EXPECT_EQ(got["trusted"], true);
  const bool save = std::string(c.command) == "dump-save";
  // A save is read twice, a ROM once.
  EXPECT_EQ(got["passes"], save ? 2 : 1);
  EXPECT_EQ(got["passes_agree"], save ? json(true) : json(nullptr));
  EXPECT_EQ(got["blank"], save ? json(false) : json(nullptr));
  // The dump's last line says what was written.
  EXPECT_EQ(got["findings"],
            json::array({"Report: " + std::string(c.image) + ".txt.",
                         "Wrote " + std::string(c.image) + ": " + std::to_string(c.size) +
                             " bytes, trusted by its header" +
                             (save ? " and 2 reads that agree." : ".")}));
  EXPECT_EQ(got["known_good"]["verdict"], "none");
  EXPECT_TRUE(got["kept_earlier_as"].is_null());
  EXPECT_TRUE(got["save_backup"].is_null());
  EXPECT_TRUE(got["read_back"].is_null());
  EXPECT_EQ(got["report"], std::string(c.image) + ".txt");
  EXPECT_THAT(program_errors(), HasSubstr("Game title... RAVELQUIST DEMO"));

  std::istringstream report(read_file(work() / (std::string(c.image) + ".txt")));
  std::map<std::string, std::string> fields;
  for (std::string line; std::getline(report, line);) {
    const size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    fields.emplace(line.substr(0, colon), line.substr(colon + 2));
  }
  EXPECT_EQ(fields["CRC32"], expected.crc32);
  EXPECT_EQ(fields["MD5"], expected.md5);
  EXPECT_EQ(fields["SHA-1"], expected.sha1);
  EXPECT_EQ(fields["SHA-256"], expected.sha256);
  EXPECT_EQ(fields["Size"], std::to_string(c.size) + " bytes");
  EXPECT_EQ(fields["Port"], "COM1");
  EXPECT_EQ(fields["Trusted"], "yes");
  EXPECT_EQ(fields["Passes"], save ? "2, they agree" : "1");
  EXPECT_TRUE(std::regex_match(fields["Date"],
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << fields["Date"];
  EXPECT_THAT(fields["Program"], testing::StartsWith("Ravelquist "));
  EXPECT_EQ(fields.count("Transfer rate"), 1u);
  if (std::string(c.command) == "dump-rom") {
    EXPECT_EQ(fields["ROM title"], "RAVELQUIST DEMO");
    EXPECT_EQ(fields["ROM cartridge type"], "0x03");
    EXPECT_EQ(fields["Logo"], "valid");
    EXPECT_TRUE(std::regex_match(fields["ROM header checksum"],
                                 std::regex("stored (0x[0-9A-F]{2}), computed \\1")))
        << fields["ROM header checksum"];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DumpCommandTest,
    testing::Values(DumpCommand{"rom", "dump-rom", "RAVELQUIST DEMO.gb", 65536},
                    DumpCommand{"save", "dump-save", "RAVELQUIST DEMO.sav", 8192}),
    [](const testing::TestParamInfo<DumpCommand> &info) { return info.param.name; });

// Each exit status a script can meet, with what the JSON says of it and
// what the reader was asked.
struct Outcome {
  const char *name;
  std::vector<std::string> reader;
  std::vector<std::string> arguments;
  int status;
  const char *heard;  // the commands the reader got, in order
  const char *field;  // a field of the JSON object, and its value
  json value;
};

class ExitStatusTest : public CommandTest, public testing::WithParamInterface<Outcome> {};

TEST_P(ExitStatusTest, TellsTheScriptHowItWent) {
  const Outcome &c = GetParam();
  write_file(cartridge_save(), pattern_bytes(8192));
  write_file(work() / "new.sav", pattern_bytes(8000));
  std::vector<std::string> arguments = {"--json"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  ASSERT_TRUE(run(arguments, c.status, c.reader));

  const json got = object();
  EXPECT_EQ(got["exit_status"], c.status);
  EXPECT_EQ(got[c.field], c.value) << got.dump();
  std::string heard;
  for (const std::string &line : reader().log()) {
    if (line == "HEADER" || line == "READROM" || line == "READRAM" || line == "WRITERAM") {
      heard += (heard.empty() ? "" : " ") + line;
    }
  }
  EXPECT_EQ(heard, c.heard);
  EXPECT_THAT(program_errors(), Not(HasSubstr(" KiB")));  // no bar where nobody watches
  if (std::string(c.heard).find("WRITERAM") == std::string::npos) {
    EXPECT_TRUE(same_bytes(read_file(cartridge_save()), pattern_bytes(8192)));
  }
  EXPECT_THAT(files_like(work(), R"(\..*)"), testing::IsEmpty());  // no image named after nothing
}

// The header's RAM code 0 cuts off a reply that went on "01".
const std::string kCutReplyHex = [] {
  std::string hex;
  for (unsigned char c : std::string(54, 'T') + "\r\n3\r\n0\r\n01\r\n") {
    const char digits[] = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatusTest,
    testing::Values(
        Outcome{"info", {}, {"info"}, 0, "HEADER", "file", nullptr},
        Outcome{"info_silent_reader", {"--silent"}, {"info"}, 1, "HEADER", "header", nullptr},
        // Beside the display's texts, the full names, null for codes no cartridge uses.
        Outcome{"info_names_beyond_the_display",
                {"--type-code", "252", "--ram-code", "4"},
                {"info"},
                0,
                "HEADER",
                "header",
                {{"title", "RAVELQUIST DEMO"},
                 {"cartridge_type", 252},
                 {"cartridge_type_text", "Not found"},
                 {"cartridge_type_name", "POCKET CAMERA"},
                 {"rom_code", 1},
                 {"rom_size_text", "64KByte (4 banks)"},
                 {"rom_size_name", "64KByte (4 banks)"},
                 {"ram_code", 4},
                 {"ram_size_text", "Not found"},
                 {"ram_size_name", "128 KBytes (16 banks of 8Kbytes)"}}},
        Outcome{"info_codes_no_cartridge_uses",
                {"--type-code", "33", "--rom-code", "9", "--ram-code", "7"},
                {"info"},
                0,
                "HEADER",
                "header",
                {{"title", "RAVELQUIST DEMO"},
                 {"cartridge_type", 33},
                 {"cartridge_type_text", "Not found"},
                 {"cartridge_type_name", nullptr},
                 {"rom_code", 9},
                 {"rom_size_text", "Not found"},
                 {"rom_size_name", nullptr},
                 {"ram_code", 7},
                 {"ram_size_text", "Not found"},
                 {"ram_size_name", nullptr}}},
        Outcome{"short_dump", {"--truncate", "20000"}, {"dump-rom"}, 3, "HEADER READROM", "trusted",
                false},
        Outcome{"given_name", {}, {"dump-rom", "shelf.gb"}, 0, "HEADER READROM", "file",
                "shelf.gb"},
        Outcome{"dump_rom_silent_reader", {"--silent"}, {"dump-rom"}, 1, "HEADER", "file",
                nullptr},
        Outcome{"dump_save_no_header", {"--header-reply-hex", "4a554e4b0d0a"}, {"dump-save"}, 1,
                "HEADER", "bytes", nullptr},
        Outcome{"write_unconfirmed", {}, {"write-save", "new.sav"}, 2, "", "bytes", nullptr},
        Outcome{"erase_unconfirmed", {}, {"erase-save"}, 2, "", "bytes", nullptr},
        Outcome{"write_missing_file", {}, {"--yes", "write-save", "gone.sav"}, 2, "", "findings",
                json::array({"Can not read gone.sav: No such file or directory. Nothing was "
                             "sent; the save in the cartridge is untouched."})},
        Outcome{"write_no_header", {"--silent"}, {"--yes", "write-save", "new.sav"}, 1, "HEADER",
                "header", nullptr},
        Outcome{"write_after_a_cut_reply", {"--header-reply-hex", kCutReplyHex},
                {"--yes", "write-save", "new.sav"}, 1, "HEADER", "header", nullptr},
        Outcome{"write_no_save_ram",
                {"--type-code", "19", "--ram-code", "0"},
                {"--yes", "write-save", "new.sav"},
                2,
                "HEADER",
                "findings",
                json::array({"The cartridge announces no save RAM, so there is nothing to write "
                             "the save into. Nothing was sent."})},
        Outcome{"write_read_back_differs",
                {"--corrupt-stored", "5000"},
                {"--yes", "write-save", "new.sav"},
                4,
                "HEADER READRAM READRAM WRITERAM READRAM",
                "read_back",
                {{"equal", false}, {"first_difference", 5000}, {"differing", 1}}},
        // The cartridge still holds its own save, which differs past the file's 8000 bytes.
        Outcome{"write_taken_by_no_reader",
                {"--end-first"},
                {"--yes", "write-save", "new.sav"},
                4,
                "HEADER READRAM READRAM WRITERAM READRAM",
                "read_back",
                {{"equal", false}, {"first_difference", 8000}, {"differing", 192}}},
        Outcome{"write_taken_by_no_reader_unverified", {"--end-first"},
                {"--yes", "--no-verify", "write-save", "new.sav"}, 4,
                "HEADER READRAM READRAM WRITERAM", "bytes", 0},
        Outcome{"write_backup_short",
                {"--truncate", "1000"},
                {"--yes", "write-save", "new.sav"},
                3,
                "HEADER READRAM READRAM",
                "bytes",
                nullptr},
        Outcome{"write_padded", {}, {"--yes", "write-save", "new.sav"}, 0,
                "HEADER READRAM READRAM WRITERAM READRAM", "bytes", 8192},
        // The logo is not in the header checksum: only its own check sees this byte.
        Outcome{"logo_off", {"--corrupt", "272"}, {"dump-rom"}, 3, "HEADER READROM", "trusted",
                false},
        Outcome{"passes_differ",
                {"--corrupt", "20000", "--corrupt-read", "2"},
                {"--passes", "2", "dump-rom"},
                3,
                "HEADER READROM READROM",
                "findings",
                {"The reads differ from byte 20000 on (1 bytes differ): a loose contact or a "
                 "dirty cartridge. Clean the contacts and dump again."}},
        Outcome{"save_passes_differ",
                {"--corrupt", "700", "--corrupt-read", "1"},
                {"dump-save"},
                3,
                "HEADER READRAM READRAM",
                "passes_agree",
                false},
        // The backup's own lines are UntrustedBackupTest's.
        Outcome{"backup_passes_differ",
                {"--corrupt", "700", "--corrupt-read", "2"},
                {"--yes", "write-save", "new.sav"},
                3,
                "HEADER READRAM READRAM",
                "bytes",
                nullptr}),
    [](const testing::TestParamInfo<Outcome> &info) { return info.param.name; });

struct JobEnding {
  const char *name;
  std::vector<std::string> reader;
  std::vector<std::string> arguments;
  int status;
  size_t at_least;  // findings: none may be missing where the console showed many
};

class FindingsTest : public CommandTest, public testing::WithParamInterface<JobEnding> {};

TEST_P(FindingsTest, HoldEveryLineTheConsoleShowed) {
  const JobEnding &c = GetParam();
  write_file(work() / "new.sav", pattern_bytes(8192));
  std::vector<std::string> arguments = c.arguments;
  arguments.insert(arguments.begin(), "--json");
  ASSERT_TRUE(run(arguments, c.status, c.reader));
  const std::vector<std::string> findings = object()["findings"];
  EXPECT_EQ(findings, shown_findings(program_errors())) << program_errors();
  EXPECT_GE(findings.size(), c.at_least) << program_errors();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, FindingsTest,
    testing::Values(
        JobEnding{"clean_dump", {}, {"--report", "dump-rom"}, 0, 1},
        JobEnding{"short_dump", {"--truncate", "20000"}, {"dump-rom"}, 3, 1},
        JobEnding{"stall", {"--stall-after", "20000", "--stall-ms", "2500"}, {"dump-rom"}, 3, 1},
        JobEnding{"hang_up_mid_dump", {"--hang-up-after-bytes", "20000"}, {"dump-rom"}, 1, 2},
        JobEnding{"hang_up_mid_upload", {"--hang-up-after-blocks", "5"},
                  {"--yes", "--report", "write-save", "new.sav"}, 1, 4},
        JobEnding{"refusal", {"--type-code", "19", "--ram-code", "0"},
                  {"--yes", "write-save", "new.sav"}, 2, 1},
        JobEnding{"read_back_differs", {"--corrupt-stored", "5000"},
                  {"--yes", "write-save", "new.sav"}, 4, 2}),
    [](const testing::TestParamInfo<JobEnding> &info) { return info.param.name; });

TEST_F(CommandTest, FindingsHoldEveryLineOfAFailedOpen) {
  wire(1, unopenable_device());
  start_program_with({"--json", "info"});
  ASSERT_TRUE(program().exits_with(1));
  const std::vector<std::string> findings = json::parse(program().transcript())["findings"];
  EXPECT_EQ(findings, shown_findings(program_errors())) << program_errors();
  ASSERT_FALSE(findings.empty());
  // The serial layer's own line is among them, and the advice ends them.
  EXPECT_EQ(findings.front(), "unable to open comport");
  EXPECT_EQ(findings.back() + "\n", choose_port(lane()));
}

// The report of the save kept before a write is the command's report.
TEST_F(CommandTest, AWritesReportIsTheOneOfTheSaveKeptFirst) {
  write_file(work() / "new.sav", pattern_bytes(8192));
  ASSERT_TRUE(run({"--json", "--yes", "--report", "write-save", "new.sav"}, 0));
  const json got = object();
  ASSERT_TRUE(got["save_backup"]["file"].is_string());
  EXPECT_EQ(got["report"], got["save_backup"]["file"].get<std::string>() + ".txt");
  EXPECT_TRUE(fs::exists(work() / got["report"].get<std::string>()));
}

TEST_F(CommandTest, RefusedCommandLineAndUnopenablePortGiveTheirStatuses) {
  wire(1, unopenable_device());
  start_program_with({"--json", "dump-rom", "a.gb", "b.gb"});
  EXPECT_TRUE(program().exits_with(2));
  EXPECT_THAT(program_errors(0), HasSubstr("unexpected argument \"b.gb\""));
  EXPECT_EQ(program().transcript(), "");  // nothing to report on: the line was not understood
  start_program_with({"--json", "info"});
  EXPECT_TRUE(program().exits_with(1));
  const json got = json::parse(program().transcript());
  EXPECT_EQ(got["exit_status"], 1);
  EXPECT_TRUE(got["header"].is_null());
}

// A cartridge without save RAM has no save to back up, and that is no fault;
// no empty file passes for its save.
TEST_F(CommandTest, SaveDumpOfACartridgeWithoutSaveRamIsDoneAndWritesNothing) {
  ASSERT_TRUE(make_rom({"--demo-type", "1", "--demo-ram-code", "0"}));
  ASSERT_TRUE(run({"--json", "dump-save"}, 0));
  const json got = object();
  EXPECT_EQ(got["expected_bytes"], 0);
  EXPECT_TRUE(got["file"].is_null());
  EXPECT_EQ(got["findings"],
            json::array({"Nothing was received: the cartridge announces no save RAM."}));
  EXPECT_FALSE(fs::exists(work() / kSave));
  EXPECT_TRUE(files_like(work(), R"(.*\.part)").empty());
}

// A save of one byte over and over is what the cartridge holds: it is kept,
// with one line.
class BlankSaveTest : public CommandTest, public testing::WithParamInterface<char> {};

TEST_P(BlankSaveTest, IsKeptWithOneLine) {
  const std::string blank(8192, GetParam());
  write_file(cartridge_save(), blank);
  ASSERT_TRUE(run({"--json", "dump-save"}, 0));
  const json got = object();
  EXPECT_EQ(got["blank"], true);
  EXPECT_EQ(got["trusted"], true);
  EXPECT_EQ(got["findings"],
            json::array({std::string("The save RAM holds only ") +
                             (GetParam() == '\0' ? "0x00" : "0xFF") +
                             " bytes: the save is empty, or the cartridge's battery has run out.",
                         "Wrote " + kSave +
                             ": 8192 bytes, trusted by its header and 2 reads that agree."}));
  EXPECT_EQ(read_file(work() / kSave), blank);
}

INSTANTIATE_TEST_SUITE_P(Bytes, BlankSaveTest, testing::Values('\xFF', '\0'),
                         [](const testing::TestParamInfo<char> &info) {
                           return info.param == '\0' ? "zeros" : "ones";
                         });

// Saves as emulators and flash carts keep them: the clock data after a timer
// cartridge's save RAM is left out, a .srm is a .sav, and a packed MBC2
// save is refused before anything is sent.
struct EmulatorSave {
  const char *name;
  std::vector<std::string> cartridge;  // reader_sim --make-demo options
  const char *file;
  size_t size;
  int status;
  size_t written;     // bytes of the file the cartridge holds afterwards; 0: untouched
  const char *line;   // among the findings
};

class EmulatorSaveTest : public CommandTest, public testing::WithParamInterface<EmulatorSave> {};

TEST_P(EmulatorSaveTest, GoesIntoTheCartridgeAsItsSaveRam) {
  const EmulatorSave &c = GetParam();
  ASSERT_TRUE(make_rom(c.cartridge));
  const std::string held = pattern_bytes(c.written != 0 ? c.written : 512);
  write_file(cartridge_save(), held);
  std::string file = pattern_bytes(c.size);
  std::reverse(file.begin(), file.end());
  write_file(work() / c.file, file);
  ASSERT_TRUE(run({"--json", "--yes", "write-save", c.file}, c.status));

  const std::vector<std::string> findings = object()["findings"];
  EXPECT_THAT(findings, testing::Contains(std::string(c.line)));
  EXPECT_EQ(reader().logged("WRITERAM"), c.written != 0);
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()),
                         c.written != 0 ? file.substr(0, c.written) : held));
}

INSTANTIATE_TEST_SUITE_P(
    Saves, EmulatorSaveTest,
    testing::Values(
        EmulatorSave{"timer_48", {"--demo-type", "16", "--demo-ram-code", "1"}, "GAME.sav",
                     2048 + 48, 0, 2048,
                     "The last 48 bytes of GAME.sav are the clock data that emulators append: "
                     "only its 2048 bytes of save RAM were sent, since the reader cannot set the "
                     "cartridge's clock."},
        EmulatorSave{"timer_44", {"--demo-type", "16", "--demo-ram-code", "1"}, "GAME.sav",
                     2048 + 44, 0, 2048,
                     "The last 44 bytes of GAME.sav are the clock data that emulators append: "
                     "only its 2048 bytes of save RAM were sent, since the reader cannot set the "
                     "cartridge's clock."},
        EmulatorSave{"no_timer_48", {"--demo-type", "19", "--demo-ram-code", "1"}, "GAME.sav",
                     2048 + 48, 0, 2048,
                     "The save file holds 2096 bytes, but the reader took only 2048."},
        EmulatorSave{"srm", {"--demo-type", "3", "--demo-ram-code", "1"}, "GAME.srm", 2048, 0,
                     2048, "Read back: the cartridge holds the save byte for byte."},
        EmulatorSave{"mbc2_packed", {"--demo-type", "6", "--demo-ram-code", "0"}, "GAME.sav", 256,
                     2, 0,
                     "GAME.sav holds 256 bytes, the packed form of an MBC2 save that one emulator "
                     "writes; the cartridge takes the form of 512 bytes, one half-byte in each. "
                     "Nothing was sent; the save in the cartridge is untouched."}),
    [](const testing::TestParamInfo<EmulatorSave> &info) { return info.param.name; });

// A list that calls the dump bad gives 4; one that knows it gives 0.
TEST_F(CommandTest, KnownGoodVerdictReachesTheStatusAndTheJson) {
  ASSERT_TRUE(make_rom({}));
  const DumpDigest demo = digest_of(bytes_of(read_file(rom())));
  write_file(work() / "gb.dat",
             "clrmamepro (\n\tname \"Nintendo - Game Boy\"\n)\n\ngame (\n\tname \"Demo\"\n\trom ( "
             "name \"x.gb\" size " + std::to_string(demo.size) + " crc " + crc_hex(demo) +
                 " sha1 " + sha1_hex(demo) + " flags baddump )\n)\n");
  ASSERT_TRUE(run({"--json", "dump-rom"}, 4));
  const json got = object();
  EXPECT_EQ(got["known_good"],
            json({{"verdict", "bad_dump"}, {"game", "Demo"}, {"list", "gb.dat"}}));
  EXPECT_EQ(got["trusted"], true);
}

// Before a write the cartridge's save is read into a dated file, which holds
// what the cartridge held; --no-backup leaves it out.
TEST_F(CommandTest, SaveKeptBeforeAWriteHoldsWhatTheCartridgeHeld) {
  const std::string held = pattern_bytes(8192);
  const std::string written = std::string(held.rbegin(), held.rend());
  write_file(cartridge_save(), held);
  write_file(work() / "new.sav", written);
  ASSERT_TRUE(run({"--json", "--yes", "write-save", "new.sav"}, 0));

  const std::vector<std::string> kept = files_like(work(), kDatedSave);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(same_bytes(read_file(work() / kept[0]), held));
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), written));
  const json got = object();
  EXPECT_EQ(got["save_backup"], json({{"file", kept[0]},
                                      {"bytes", 8192},
                                      {"trusted", true},
                                      {"passes", 2},
                                      {"passes_agree", true}}));
  EXPECT_EQ(got["read_back"]["equal"], true);
  EXPECT_THAT(program_errors(), HasSubstr("\nThe cartridge's save is kept in " + kept[0] + "."));
}

// A backup that cannot be trusted is no backup: it is kept as ".bad", never
// under the dated name a good one takes, and nothing is written. A read cut
// short is one, and so are two reads that differ.
struct UntrustedBackup {
  const char *name;
  std::vector<std::string> reader;  // reader_sim options
  size_t received;                  // bytes of the cartridge's save in the ".bad"
  bool passes_agree;
  const char *finding;  // why the backup is not trusted
};

class UntrustedBackupTest : public CommandTest,
                            public testing::WithParamInterface<UntrustedBackup> {};

TEST_P(UntrustedBackupTest, IsKeptAsBadAndNothingIsWritten) {
  const UntrustedBackup &c = GetParam();
  write_file(cartridge_save(), pattern_bytes(8192));
  write_file(work() / "new.sav", std::string(8192, 'x'));
  ASSERT_TRUE(run({"--json", "--yes", "write-save", "new.sav"}, 3, c.reader));

  EXPECT_TRUE(files_like(work(), kDatedSave).empty());
  const std::vector<std::string> bad = files_like(work(), kDatedSave + R"(\.bad)");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_TRUE(same_bytes(read_file(work() / bad[0]), pattern_bytes(8192).substr(0, c.received)));
  EXPECT_FALSE(reader().logged("WRITERAM"));
  const json got = object();
  EXPECT_EQ(got["save_backup"], json({{"file", bad[0]},
                                      {"bytes", c.received},
                                      {"trusted", false},
                                      {"passes", 2},
                                      {"passes_agree", c.passes_agree}}));
  EXPECT_EQ(got["findings"],
            json::array({c.finding,
                         "This dump can not be trusted; what was received is in " + bad[0] + ".",
                         "The cartridge's save could not be read in full, so nothing was written "
                         "to it."}));
  EXPECT_THAT(program_errors(),
              HasSubstr("\nThis dump can not be trusted; what was received is in " + bad[0] + "."));
  EXPECT_THAT(program_errors(), HasSubstr("\nThe cartridge's save could not be read in full, so "
                                          "nothing was written to it."));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, UntrustedBackupTest,
    testing::Values(
        UntrustedBackup{"short", {"--truncate", "1000"}, 1000, true,
                        "Short dump: expected 8192 bytes, received 1000."},
        UntrustedBackup{"passes_differ", {"--corrupt", "700", "--corrupt-read", "2"}, 8192, false,
                        "The reads differ from byte 700 on (1 bytes differ): a loose contact or a "
                        "dirty cartridge. Clean the contacts and dump again."}),
    [](const testing::TestParamInfo<UntrustedBackup> &info) { return info.param.name; });

// The save kept first is read twice, as dump-save reads it.
TEST_F(CommandTest, EraseFillsTheSaveWithFFAfterKeepingIt) {
  write_file(cartridge_save(), pattern_bytes(8192));
  ASSERT_TRUE(run({"--yes", "--no-verify", "erase-save"}, 0));
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), std::string(8192, '\xFF')));
  ASSERT_EQ(files_like(work(), kDatedSave).size(), 1u);
  const std::vector<std::string> log = reader().log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "READRAM"), 2) << testing::PrintToString(log);
}

TEST_F(CommandTest, NoBackupWritesStraightAway) {
  write_file(cartridge_save(), pattern_bytes(8192));
  write_file(work() / "new.sav", std::string(8192, 'x'));
  ASSERT_TRUE(run({"--yes", "--no-backup", "--no-verify", "write-save", "new.sav"}, 0));
  EXPECT_TRUE(files_like(work(), kDatedSave).empty());
  EXPECT_FALSE(reader().logged("READRAM"));
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), std::string(8192, 'x')));
}

// An earlier image is kept under the date of its last change exactly when
// the new dump holds other bytes.
struct Earlier {
  const char *name;
  bool exists;
  bool same;
};

class EarlierImageTest : public CommandTest, public testing::WithParamInterface<Earlier> {};

TEST_P(EarlierImageTest, IsKeptExactlyWhenTheBytesDiffer) {
  ASSERT_TRUE(make_rom({}));
  const std::string earlier = GetParam().same ? read_file(rom()) : "another revision";
  if (GetParam().exists) write_file(work() / kRomImage, earlier);
  ASSERT_TRUE(run({"--json", "dump-rom"}, 0));

  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
  const std::vector<std::string> kept = files_like(work(), kDatedRom);
  const json got = object();
  const std::string written = "Wrote " + kRomImage + ": " +
                              std::to_string(read_file(rom()).size()) +
                              " bytes, trusted by its header.";
  if (GetParam().exists && !GetParam().same) {
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(work() / kept[0]), earlier);
    EXPECT_EQ(got["kept_earlier_as"], kept[0]);
    EXPECT_EQ(got["findings"], json::array({"The earlier " + kRomImage +
                                                " holds other bytes, so it is kept as " +
                                                kept[0] + ".",
                                            written}));
  } else {
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(got["kept_earlier_as"].is_null());
    EXPECT_EQ(got["findings"], json::array({written}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlierImageTest,
                         testing::Values(Earlier{"none", false, false},
                                         Earlier{"same_bytes", true, true},
                                         Earlier{"other_bytes", true, false}),
                         [](const testing::TestParamInfo<Earlier> &info) {
                           return info.param.name;
                         });

// The dated name takes the stamp before the file's own extension, or at its
// end when it has none, not inside the name of a folder on its path.
TEST_F(CommandTest, EarlierFileWithoutAnExtensionInAFolderWithADotIsKept) {
  write_file(cartridge_save(), pattern_bytes(8192));
  fs::create_directory(work() / "sub.d");
  write_file(work() / "sub.d" / "save", "an earlier save");
  ASSERT_TRUE(run({"--json", "dump-save", "sub.d/save"}, 0));

  const std::vector<std::string> kept = files_like(work() / "sub.d", "save" + kStamp);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_file(work() / "sub.d" / kept[0]), "an earlier save");
  EXPECT_TRUE(same_bytes(read_file(work() / "sub.d" / "save"), read_file(cartridge_save())));
  EXPECT_EQ(object()["kept_earlier_as"], "sub.d/" + kept[0]);
}

// -C: config.ini, the lists and the images are those of the folder named.
TEST_F(CommandTest, DirectoryOptionWorksInThatFolder) {
  const fs::path shelf = work() / "shelf";
  fs::create_directory(shelf);
  write_file(shelf / "config.ini", "1");  // COM2
  ASSERT_TRUE(start_reader());
  wire(2, reader().device());
  start_program_with({"-C", "shelf", "--json", "dump-rom"});
  ASSERT_TRUE(program().exits_with(0));
  EXPECT_EQ(json::parse(program().transcript())["port"], "COM2");
  EXPECT_TRUE(fs::exists(shelf / kRomImage));
  EXPECT_FALSE(fs::exists(work() / kRomImage));
}

// The bar on the error stream: redrawn in place, and one line at the end
// with the total, the time and the rate. The same on both builds.
TEST_F(CommandTest, ProgressBarDrawsOnTheErrorStream) {
  ASSERT_TRUE(run({"--progress", "bar", "dump-rom"}, 0));
  const std::string errors = program_errors();
  EXPECT_THAT(errors, HasSubstr("\r  64 KiB / 64 KiB   100%   "));
  EXPECT_TRUE(
      std::regex_search(errors, std::regex(R"(\r  64 KiB in \d+:\d\d, \d+\.\d KiB/s *\r?\n)")))
      << testing::PrintToString(errors);
  EXPECT_THAT(program().transcript(), Not(HasSubstr("#32K")));  // no marks beside it
}

// Run from a terminal, a command ends without waiting for Enter: the
// terminal stays open after it. Under Wine the terminal is a console with the
// program alone on it, which must not pass for a window of its own.
TEST_F(CommandTest, FromATerminalEndsWithoutWaitingForEnter) {
  int controller = -1;
  int terminal = -1;
  char name[256];
  ASSERT_EQ(openpty(&controller, &terminal, name, nullptr, nullptr), 0);
  ChildSetup setup;
  setup.input_file = name;
  const testing::AssertionResult ended = run({"info"}, 0, {}, setup);
  close(terminal);
  close(controller);
  ASSERT_TRUE(ended);
  EXPECT_THAT(program().transcript(), Not(HasSubstr("Press Enter")));
}

// A pty as the error stream is something only the Linux build can be given.
class NativeCommandTest : public CommandTest {};

// Without --progress a command draws the bar where someone watches.
TEST_F(NativeCommandTest, BarIsTheDefaultOnATerminal) {
  int controller = -1;
  int terminal = -1;
  char name[256];
  ASSERT_EQ(openpty(&controller, &terminal, name, nullptr, nullptr), 0);
  ChildSetup setup;
  setup.error_file = name;
  ASSERT_TRUE(run({"dump-rom"}, 0, {}, setup));
  close(terminal);
  std::string drawn;
  char chunk[4096];
  for (pollfd ready{controller, POLLIN, 0}; poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);) {
    const ssize_t count = read(controller, chunk, sizeof chunk);
    if (count <= 0) break;
    drawn.append(chunk, static_cast<size_t>(count));
  }
  close(controller);
  EXPECT_THAT(drawn, HasSubstr("64 KiB / 64 KiB   100%"));
  EXPECT_THAT(drawn, HasSubstr("  64 KiB in "));
}

}  // namespace

// Without --json, a command's errors go to standard error, each line whole,
// and its output keeps the rest; a clean dump's output ends with what was
// written.
struct StreamCase {
  const char *name;
  std::vector<std::string> reader_options;  // {"unopenable"}: COM1 cannot be opened
  std::vector<std::string> arguments;
  int status;
  std::string error;        // on the error stream, never on the output; "": no error
  std::string output_ends;  // how the output ends
  // Instead, a pattern for its last line: under load a pty that hangs up
  // may drop bytes the program had not read yet, so a count can vary.
  std::string last_line = "";
};

class CommandStreamsTest : public CommandTest, public testing::WithParamInterface<StreamCase> {};

TEST_P(CommandStreamsTest, ErrorsGoToTheErrorStreamAndTheRestToTheOutput) {
  const StreamCase &c = GetParam();
  write_file(work() / "new.sav", pattern_bytes(8192));
  if (c.reader_options == std::vector<std::string>{"unopenable"}) {
    wire(1, unopenable_device());
    start_program_with(c.arguments);
    ASSERT_TRUE(program().exits_with(c.status));
  } else {
    ASSERT_TRUE(run(c.arguments, c.status, c.reader_options));
  }
  const std::string out = program().transcript();
  const std::string errors = program_error_lines();
  if (c.error.empty()) {
    EXPECT_THAT(errors, Not(HasSubstr("Wrote ")));  // Wine may put its own noise there
  } else {
    EXPECT_THAT(errors, HasSubstr(c.error));
    EXPECT_THAT(out, Not(HasSubstr(c.error)));
  }
  if (c.last_line.empty()) {
    EXPECT_THAT(out, testing::EndsWith(c.output_ends)) << out;
  } else {
    EXPECT_THAT(out, testing::ContainsRegex("\n" + c.last_line + "\n$")) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandStreamsTest,
    testing::Values(
        StreamCase{"failed_open", {"unopenable"}, {"info"}, 1,
                   "unable to open comport\nCan not open comport", banner(1)},
        StreamCase{"refusal", {"--type-code", "19", "--ram-code", "0"},
                   {"--yes", "write-save", "new.sav"}, 2,
                   "The cartridge announces no save RAM, so there is nothing to write the save "
                   "into. Nothing was sent.",
                   "RAM size... None\n"},  // and no empty line after it
        StreamCase{"reader_gone", {"--hang-up-after-bytes", "20000"}, {"dump-rom"}, 1,
                   "The reader is gone (", "",
                   "Short dump: expected 65536 bytes, received [0-9]+\\."},
        StreamCase{"clean_dump", {}, {"--progress", "none", "dump-rom"}, 0, "",
                   "\nWrote RAVELQUIST DEMO.gb: 65536 bytes, trusted by its header.\n"}),
    [](const testing::TestParamInfo<StreamCase> &info) { return info.param.name; });
