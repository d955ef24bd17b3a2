// Files of a run's own: what another run still writes is never removed,
// what a run that was cut off left is, and names that must not be taken
// from another file are not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "host/files.h"
#include "host/part_file.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

const char *const kName = "GAME.gb.part";

// What stands at kName before the claim.
struct Standing {
  const char *what;
  // `target` is a file outside the folder.
  std::function<void(std::optional<PartFile> &holder, const std::string &target)> make;
  FileClaim::Outcome outcome;
  bool leftover_removed;
};

class ClaimFile : public testing::TestWithParam<Standing> {
 protected:
  ScratchDir scratch_;
  ScratchDir outside_;  // what a link leads to, which must stay as it was
};

TEST_P(ClaimFile, TakesOnlyWhatNoRunHolds) {
  fs::current_path(scratch_.path());
  const std::string target = outside_.path() + "/target";
  write_file(target, "behind the link");
  std::optional<PartFile> holder;  // a run still writing there
  GetParam().make(holder, target);
  const FileClaim claim = claim_file(kName);
  EXPECT_EQ(claim.outcome, GetParam().outcome) << claim.reason;
  EXPECT_EQ(claim.removed_leftover, GetParam().leftover_removed);
  if (claim.outcome == FileClaim::made) {
    EXPECT_GE(std::fputs("mine", claim.file), 0);
    std::fclose(claim.file);
    EXPECT_EQ(read_file(kName), "mine");
    struct stat made {};
    ASSERT_EQ(lstat(kName, &made), 0);
    EXPECT_TRUE(S_ISREG(made.st_mode));
    EXPECT_NE(made.st_mode & 0600, 0u) << "readable and writable by its owner";
  }
  EXPECT_EQ(read_file(target), "behind the link");
  if (holder) {
    EXPECT_EQ(read_file(kName), "another run's");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClaimFile,
    testing::Values(
        Standing{"Nothing", [](auto &, auto &) {}, FileClaim::made, false},
        Standing{"HeldByAnotherRun",
                 [](std::optional<PartFile> &holder, auto &) {
                   holder.emplace("GAME.gb");
                   std::fputs("another run's", holder->stream());
                   holder->flush();
                 },
                 FileClaim::held, false},
        Standing{"ALeftover", [](auto &, auto &) { write_file(kName, "left by a run cut off"); },
                 FileClaim::made, true},
        // Made by another run that has not yet locked it.
        Standing{"AFileBeingMade",
                 [](auto &, auto &) {
                   write_file(kName, "");
                   chmod(kName, 0);
                 },
                 FileClaim::held, false},
        Standing{"ALinkToAFileElsewhere",
                 [](auto &, const std::string &target) { fs::create_symlink(target, kName); },
                 FileClaim::made, true},
        Standing{"ADanglingLink", [](auto &, auto &) { fs::create_symlink("nowhere", kName); },
                 FileClaim::made, true},
        Standing{"AFifo", [](auto &, auto &) { mkfifo(kName, 0600); }, FileClaim::made, true},
        Standing{"AFolder", [](auto &, auto &) { fs::create_directory(kName); }, FileClaim::refused,
                 false}),
    [](const testing::TestParamInfo<Standing> &info) { return std::string(info.param.what); });

TEST(RenameFile, NeverReplacingLeavesWhatStandsThere) {
  ScratchDir scratch;
  write_file("from", "moving");
  write_file("file", "standing");
  fs::create_directory("folder");
  for (const char *taken : {"file", "folder"}) {
    EXPECT_EQ(rename_file("from", taken, Replacing::never).outcome, FileChange::taken) << taken;
  }
  EXPECT_EQ(read_file("file"), "standing");
  EXPECT_EQ(read_file("from"), "moving");
  EXPECT_EQ(rename_file("from", "free", Replacing::never).outcome, FileChange::done);
  EXPECT_EQ(read_file("free"), "moving");
  EXPECT_FALSE(file_exists("from"));
  EXPECT_EQ(rename_file("free", "file", Replacing::allowed).outcome, FileChange::done);
  EXPECT_EQ(read_file("file"), "moving");
  const FileChange missing = rename_file("free", "again", Replacing::never);
  EXPECT_EQ(missing.outcome, FileChange::failed);
  EXPECT_EQ(missing.reason, "No such file or directory");
}

TEST(PartFile, EachRunHasANameOfItsOwnAndTakesItBackUnlessKept) {
  ScratchDir scratch;
  std::optional<PartFile> first;
  first.emplace("GAME.gb");
  ASSERT_NE(first->stream(), nullptr) << first->reason();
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

  // Moved, it is still held: nothing takes its new name from it.
  std::fputs("first", first->stream());
  ASSERT_EQ(first->flush(), "");
  ASSERT_EQ(first->move_to("GAME.gb", Replacing::never).outcome, FileChange::done);
  EXPECT_EQ(first->name(), "GAME.gb");
  EXPECT_EQ(claim_file("GAME.gb").outcome, FileClaim::held);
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
  EXPECT_EQ(part.reason(), "it is a folder");
  EXPECT_EQ(read_file("GAME.gb.part/inside"), "kept");
  EXPECT_EQ(leftover_removed_line("GAME.gb.part"),
            "Removed the leftover GAME.gb.part: no running program held it.");
}

}  // namespace
