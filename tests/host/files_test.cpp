// The file seam, on both builds: what it reads and refuses, the files of a
// run's own (what another run still writes is never removed, what a run
// that was cut off left is), names that must not be taken from another file
// and are not, folders and names outside ASCII, and that it never writes
// through a link.
#include "host/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host_clock.h"
#include "host/part_file.h"
#include "scratch.h"
#include "this_system.h"
#include "unix_links.h"

namespace {

namespace fs = std::filesystem;

// Bytes that text mode would change on Windows: line ends, a Ctrl-Z (the
// end of a text file there) and a NUL.
const std::string kBinary("a\r\nb\nc\x1a" "d\0e", 10);

std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t at = 0; at < size; ++at) bytes[at] = static_cast<char>(at * 7 + at / 251);
  return bytes;
}

bool write_and_close(std::FILE *file, const std::string &bytes) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// A result as one line, so that a failure shows both its parts: "done",
// or the outcome and the reason ("failed: Permission denied").
std::string told(const FileResult &result) {
  static const char *const kOutcomes[] = {"done", "missing", "not a file", "too large",
                                          "held", "taken",   "failed"};
  const std::string outcome = kOutcomes[result.outcome];
  return result.reason.empty() ? outcome : outcome + ": " + result.reason;
}

bool ends_with(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(ReadRegularFile, ReadsAFileUpToItsLimit) {
  ScratchDir scratch;
  const struct {
    const char *what;
    std::string bytes;
    std::uint64_t limit;
    PastLimit past_limit;
    FileResult::Outcome outcome;
    std::string read;  // the bytes given, or the reason
  } cases[] = {
      {"empty", "", 10, PastLimit::refused, FileResult::done, ""},
      {"binary", kBinary, 10, PastLimit::refused, FileResult::done, kBinary},
      {"read in several pieces", pattern(200000), 1 << 20, PastLimit::refused, FileResult::done,
       pattern(200000)},
      {"one past the limit", kBinary + "f", 10, PastLimit::refused, FileResult::too_large,
       "it is larger than 10 bytes"},
      {"the start of a longer one", kBinary + "f", 10, PastLimit::start_read, FileResult::done,
       kBinary},
      {"past a limit in MiB", std::string((1 << 20) + 1, 'x'), 1 << 20, PastLimit::refused,
       FileResult::too_large, "it is larger than 1 MiB"},
  };
  for (const auto &c : cases) {
    write_file("file", c.bytes);
    const FileRead got = read_regular_file("file", c.limit, c.past_limit);
    EXPECT_EQ(got.outcome, c.outcome) << c.what;
    EXPECT_EQ(got.outcome == FileResult::done ? got.bytes : got.reason, c.read) << c.what;
    EXPECT_EQ(got.size, c.bytes.size()) << c.what;  // the whole file's, also past the limit
  }
}

TEST(ReadRegularFile, NamesWhatItDoesNotRead) {
  ScratchDir scratch;
  fs::create_directory("folder");
  const struct {
    const char *path;
    FileResult::Outcome outcome;
    const char *reason;
  } cases[] = {
      {"nothing", FileResult::missing, "No such file or directory"},
      {"no-folder/file", FileResult::missing, "No such file or directory"},
      {"folder", FileResult::not_a_file, "it is a folder"},
      {kNullDevice, FileResult::not_a_file, "it is a device"},
  };
  for (const auto &c : cases) {
    const FileRead got = read_regular_file(c.path, 100);
    EXPECT_EQ(got.outcome, c.outcome) << c.path;
    EXPECT_EQ(got.reason, c.reason) << c.path;
    EXPECT_EQ(got.bytes, "") << c.path;
  }
}

namespace {

const char *const kName = "GAME.gb.part";

// What stands at kName before the claim.
struct Standing {
  const char *what;
  std::function<void(std::optional<PartFile> &holder)> make;
  FileResult::Outcome outcome;
  bool leftover_removed;
  const char *reason;  // why nothing was made
};

class ClaimFile : public testing::TestWithParam<Standing> {
 protected:
  ScratchDir scratch_;
};

}  // namespace

TEST_P(ClaimFile, TakesOnlyWhatNoRunHolds) {
  std::optional<PartFile> holder;  // a run still writing there
  GetParam().make(holder);
  if (IsSkipped()) return;  // this system cannot make what stands there
  const FileClaim claim = claim_file(kName);
  EXPECT_EQ(claim.outcome, GetParam().outcome) << claim.reason;
  EXPECT_EQ(claim.removed_leftover, GetParam().leftover_removed);
  EXPECT_EQ(claim.reason, GetParam().reason);
  if (claim.outcome == FileResult::done) {
    EXPECT_TRUE(write_and_close(claim.file, kBinary));
    EXPECT_EQ(read_file(kName), kBinary);  // as bytes, not as text, and nothing before them
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kName)));
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_NE(fs::status(kName).permissions() & owner, fs::perms::none)
        << "readable and writable by its owner";
  }
  if (holder) {
    EXPECT_EQ(read_file(kName), "another run's");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClaimFile,
    testing::Values(
        Standing{"Nothing", [](auto &) {}, FileResult::done, false, ""},
        Standing{"HeldByAnotherRun",
                 [](std::optional<PartFile> &holder) {
                   holder.emplace("GAME.gb");
                   std::fputs("another run's", holder->stream());
                   holder->flush();
                 },
                 FileResult::held, false, ""},
        Standing{"ALeftover", [](auto &) { write_file(kName, "left by a run cut off"); },
                 FileResult::done, true, ""},
        // Made by another run that has not yet locked it.
        Standing{"AFileBeingMade",
                 [](auto &) {
                   if (!kKeepsPermissionBits) GTEST_SKIP() << kNotOnThisSystem;
                   write_file(kName, "");
                   fs::permissions(kName, fs::perms::none);
                 },
                 FileResult::held, false, ""},
        Standing{"AFifo",
                 [](auto &) {
                   if (!kMakesFifos) GTEST_SKIP() << kNotOnThisSystem;
                   make_fifo(kName);
                 },
                 FileResult::done, true, ""},
        Standing{"AFolder", [](auto &) { fs::create_directory(kName); }, FileResult::not_a_file,
                 false, "it is a folder"}),
    [](const testing::TestParamInfo<Standing> &info) { return std::string(info.param.what); });

TEST(ClaimFile, MakesNothingInAFolderThatIsMissing) {
  ScratchDir scratch;
  const FileClaim claim = claim_file("no-folder/new");
  EXPECT_EQ(claim.outcome, FileResult::failed);
  EXPECT_EQ(claim.file, nullptr);
  EXPECT_NE(claim.reason, "");
  EXPECT_FALSE(stands_at("no-folder"));
}

TEST(RenameFile, NeverReplacingLeavesWhatStandsThere) {
  ScratchDir scratch;
  write_file("from", "moving");
  write_file("file", "standing");
  fs::create_directory("folder");
  for (const char *taken : {"file", "folder"}) {
    EXPECT_EQ(rename_file("from", taken, Replacing::never).outcome, FileResult::taken) << taken;
  }
  EXPECT_EQ(read_file("file"), "standing");
  EXPECT_EQ(read_file("from"), "moving");
  EXPECT_EQ(rename_file("from", "free", Replacing::never).outcome, FileResult::done);
  EXPECT_EQ(read_file("free"), "moving");
  EXPECT_FALSE(file_exists("from"));
  EXPECT_EQ(rename_file("free", "file", Replacing::allowed).outcome, FileResult::done);
  EXPECT_EQ(read_file("file"), "moving");
  const FileResult missing = rename_file("free", "again", Replacing::never);
  EXPECT_EQ(missing.outcome, FileResult::failed);
  EXPECT_EQ(missing.reason, kNothingToRenameReason);
}

TEST(PartFile, EachRunHasANameOfItsOwnAndTakesItBackUnlessKept) {
  ScratchDir scratch;
  std::optional<PartFile> first;
  first.emplace("GAME.gb");
  ASSERT_NE(first->stream(), nullptr) << first->made().reason;
  EXPECT_EQ(first->name(), "GAME.gb.part");
  {
    PartFile second("GAME.gb");
    EXPECT_EQ(second.name(), "GAME.gb.2.part");
    EXPECT_TRUE(second.leftovers_removed().empty());
    PartFile third("GAME.gb");
    EXPECT_EQ(third.name(), "GAME.gb.3.part");
    third.keep();
  }
  EXPECT_FALSE(file_exists("GAME.gb.2.part"));
  EXPECT_TRUE(file_exists("GAME.gb.3.part"));

  // Moved, it is still held: nothing takes its new name from it. It moves
  // over an earlier file only where that is allowed.
  std::fputs("first", first->stream());
  ASSERT_TRUE(first->flush().ok());
  write_file("GAME.gb", "earlier");
  EXPECT_EQ(first->move_to("GAME.gb", Replacing::never).outcome, FileResult::taken);
  EXPECT_EQ(read_file("GAME.gb"), "earlier");
  ASSERT_EQ(first->move_to("GAME.gb", Replacing::allowed).outcome, FileResult::done);
  EXPECT_EQ(first->name(), "GAME.gb");
  EXPECT_EQ(claim_file("GAME.gb").outcome, FileResult::held);
  first.reset();
  EXPECT_EQ(read_file("GAME.gb"), "first");

  // The one kept is a leftover once nothing holds it.
  PartFile again("GAME.gb");
  EXPECT_EQ(again.name(), "GAME.gb.part");
  PartFile after("GAME.gb");
  EXPECT_EQ(after.name(), "GAME.gb.2.part");
  PartFile last("GAME.gb");
  EXPECT_EQ(last.name(), "GAME.gb.3.part");
  EXPECT_EQ(last.leftovers_removed(), std::vector<std::string>{"GAME.gb.3.part"});
}

TEST(PartFile, NamesWhatStopsIt) {
  ScratchDir scratch;
  fs::create_directory("GAME.gb.part");
  write_file("GAME.gb.part/inside", "kept");
  PartFile part("GAME.gb");
  EXPECT_EQ(part.stream(), nullptr);
  EXPECT_EQ(part.name(), "GAME.gb.part");
  EXPECT_EQ(part.made().reason, "it is a folder");
  EXPECT_EQ(read_file("GAME.gb.part/inside"), "kept");
  EXPECT_EQ(leftover_removed_line("GAME.gb.part"),
            "Removed the leftover GAME.gb.part: no running program held it.");
}

TEST(IsPlainFile, OnlyForAFileStandingAtTheName) {
  ScratchDir scratch;
  write_file("file", "x");
  fs::create_directory("folder");
  EXPECT_TRUE(is_plain_file("file"));
  for (const char *name : {"folder", "nothing", kNullDevice}) EXPECT_FALSE(is_plain_file(name));
}

// Names are UTF-8 on both builds, to the system and back.
TEST(FileSeam, TakesNamesOutsideAscii) {
  ScratchDir scratch;
  const std::string name = "Pok\xC3\xA9mon \xE2\x80\x93 \xE3\x83\x9D.sav";
  const FileClaim claim = claim_file(name);
  ASSERT_EQ(claim.outcome, FileResult::done) << claim.reason;
  EXPECT_TRUE(write_and_close(claim.file, kBinary));
  EXPECT_TRUE(fs::is_regular_file(fs::u8path(name)));
  EXPECT_TRUE(is_plain_file(name));
  EXPECT_EQ(read_regular_file(name, 100).bytes, kBinary);
}

// Folders outside ASCII are made, entered, told and taken away again, and
// the files in them found, moved and removed by their names.
TEST(FileSeam, KeepsFoldersOutsideAscii) {
  ScratchDir scratch;
  // Spielstände ゲーム/Bilder-ü/kämera.sav
  const std::string folder = "Spielst\xC3\xA4nde \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
  const std::string inner = folder + "/Bilder-\xC3\xBC";
  const std::string file = "k\xC3\xA4mera.sav";
  const std::string path = path_in(inner, file);
  EXPECT_EQ(path, inner + kSeparator + file);
  EXPECT_EQ(file_name_of(path), file);

  std::vector<std::string> made;
  EXPECT_EQ(told(make_folders(inner, made)), "done");
  EXPECT_EQ(made, (std::vector<std::string>{folder, inner}));
  EXPECT_EQ(told(make_folders(inner, made)), "done");  // there already
  EXPECT_EQ(made.size(), 2u);
  {
    PartFile part(path);
    EXPECT_EQ(part.name(), path_in(inner, file + ".part"));
    ASSERT_NE(part.stream(), nullptr) << part.made().reason;
    EXPECT_EQ(part.move_to(path, Replacing::never).outcome, FileResult::done);
  }
  EXPECT_TRUE(same_file(path, folder + kSeparator + ".." + kSeparator + inner + "/" + file));
  EXPECT_TRUE(file_changed_at(path).has_value());

  ASSERT_EQ(told(enter_folder(inner)), "done");
  EXPECT_TRUE(ends_with(working_folder(), kSeparator + "Bilder-\xC3\xBC")) << working_folder();
  EXPECT_EQ(regular_files_here(), std::vector<std::string>{file});
  const FileClaim other = claim_file("other.sav");
  ASSERT_EQ(other.outcome, FileResult::done) << other.reason;
  std::fclose(other.file);
  EXPECT_EQ(rename_file(file, "other.sav", Replacing::never).outcome, FileResult::taken);
  EXPECT_EQ(rename_file(file, "other.sav", Replacing::allowed).outcome, FileResult::done);
  EXPECT_EQ(told(remove_file("other.sav")), "done");
  EXPECT_FALSE(stands_at(file));
  EXPECT_FALSE(stands_at("other.sav"));
  ASSERT_EQ(told(enter_folder(".." + kSeparator + "..")), "done");
  for (auto at = made.rbegin(); at != made.rend(); ++at) remove_empty_folder(*at);
  EXPECT_FALSE(stands_at(folder));
}

// Folders the same way on both systems: what stands in the way is named,
// the system's refusals are in its own words, and nothing there already is
// no failure.
TEST(MakeFolders, NamesWhatStandsInTheWay) {
  ScratchDir scratch;
  write_file("taken", "a file");
  const struct {
    const char *folder;
    std::string told;
  } cases[] = {
      {"taken", "not a file: it is not a folder"},
      {"taken/new", std::string("failed: ") + kFolderUnderAFileReason},
      {".", "done"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> made;
    EXPECT_EQ(told(make_folders(c.folder, made)), c.told) << c.folder;
    EXPECT_TRUE(made.empty()) << c.folder;
  }
  EXPECT_EQ(told(remove_file("nothing-here")), "done");
}

// A write that fails says why in the system's words, whether the stream
// gave up at once or only when it was flushed.
TEST(PartFile, NamesWhyAWriteFailed) {
  if (!kLimitsFileSizes) GTEST_SKIP() << kNotOnThisSystem;
  ScratchDir scratch;
  PartFile part("GAME.gb");
  ASSERT_NE(part.stream(), nullptr) << part.made().reason;
  EXPECT_EQ(told(part.made()), "done");
  FileSizeLimit limit(1000);
  EXPECT_EQ(told(part.write(std::string(100, 'x'))), "done");  // still in the buffer
  FileResult result = part.write(pattern(200000));
  if (result.ok()) result = part.flush();
  EXPECT_EQ(told(result), "failed: File too large");
}

// Windows makes a device the working folder without a word, and every file
// after it fails.
TEST(EnterFolder, TakesNoDeviceForAFolder) {
  ScratchDir scratch;
  const std::string before = working_folder();
  for (const std::string &device : kDeviceNames) {
    EXPECT_EQ(told(enter_folder(device)), std::string("failed: ") + kDeviceAsFolderReason)
        << device;
  }
  EXPECT_EQ(working_folder(), before);
}

namespace {

// The links of unix_links.h: under Wine they are Unix links that the system
// follows unasked, and that it cannot remove without what they lead to.
class AtALink : public testing::Test {
 protected:
  void SetUp() override {
    if (kMakesLinks) {
      make_unix_links(scratch.path().c_str());
    } else if (const char *made = std::getenv(kUnixLinksVariable)) {
      fs::current_path(fs::u8path(made));
    } else {
      GTEST_SKIP() << kNotOnThisSystem << ", and " << kUnixLinksVariable << " names none";
    }
  }

  // What the links lead to is as it was: nothing was written through them.
  void expect_untouched(const char *link) {
    EXPECT_EQ(read_file(kBehindLinks), kBehindLinksText) << link;
    EXPECT_TRUE(fs::is_empty(kLinkedFolder)) << link;
    EXPECT_FALSE(fs::exists(kNowhere)) << link;
  }
  ScratchDir scratch;
};

}  // namespace

TEST_F(AtALink, ReadsWhatTheLinkLeadsToButNoPlainFile) {
  const struct {
    const char *link;
    FileResult::Outcome outcome;
    std::string read;  // the bytes, or the reason
  } cases[] = {
      {kLinkToFile, FileResult::done, kBehindLinksText},
      {kLinkToFolder, FileResult::not_a_file, "it is a folder"},
      {kLinkToDevice, FileResult::not_a_file, "it is a device"},
  };
  for (const auto &c : cases) {
    const FileRead got = read_regular_file(c.link, 100);
    EXPECT_EQ(got.outcome, c.outcome) << c.link;
    EXPECT_EQ(got.outcome == FileResult::done ? got.bytes : got.reason, c.read) << c.link;
  }
  // Wine sees nothing at a link that leads nowhere; a Unix build names it.
  EXPECT_NE(read_regular_file(kDanglingLink, 100).outcome, FileResult::done);
  for (const char *link : kLinks) EXPECT_FALSE(is_plain_file(link)) << link;
}

TEST_F(AtALink, RenamesNothingOntoItWhereNothingIsReplaced) {
  for (const char *link : kLinks) {
    // Wine sees nothing at a link that leads nowhere, and renames onto it.
    if (!kMakesLinks && std::string(link) == kDanglingLink) continue;
    write_file("moving", "moving");
    EXPECT_EQ(rename_file("moving", link, Replacing::never).outcome, FileResult::taken) << link;
    EXPECT_EQ(read_file("moving"), "moving") << link;
    expect_untouched(link);
  }
  EXPECT_EQ(told(remove_file("moving")), "done");
}

// A Unix build removes the link, as a leftover, and makes the file in its
// place. Wine cannot remove a Unix link without what it leads to, and sees
// nothing at one that leads nowhere: it makes no file there.
TEST_F(AtALink, ClaimsItsNameButNeverWritesThroughIt) {
  for (const char *link : kLinks) {
    const FileClaim claim = claim_file(link);
    if (kMakesLinks) {
      ASSERT_EQ(claim.outcome, FileResult::done) << link << ": " << claim.reason;
      EXPECT_TRUE(claim.removed_leftover) << link;
      EXPECT_TRUE(write_and_close(claim.file, kBinary));
      EXPECT_TRUE(is_plain_file(link)) << link;
      EXPECT_EQ(read_file(link), kBinary) << link;
    } else {
      EXPECT_NE(claim.outcome, FileResult::done) << link;
      EXPECT_FALSE(claim.removed_leftover) << link;
    }
    expect_untouched(link);
  }
}
