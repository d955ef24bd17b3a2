// The file seam, on both builds: what it reads and refuses, what it creates,
// and that it never writes through a link.
#include "host/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace

TEST(ReadRegularFile, ReadsAFileUpToItsLimit) {
  ScratchDir scratch;
  const struct {
    const char *what;
    std::string bytes;
    std::uint64_t limit;
    PastLimit past_limit;
    FileRead::Outcome outcome;
    std::string read;  // the bytes given, or the reason
  } cases[] = {
      {"empty", "", 10, PastLimit::refused, FileRead::read, ""},
      {"binary", kBinary, 10, PastLimit::refused, FileRead::read, kBinary},
      {"read in several pieces", pattern(200000), 1 << 20, PastLimit::refused, FileRead::read,
       pattern(200000)},
      {"one past the limit", kBinary + "f", 10, PastLimit::refused, FileRead::too_large,
       "it is larger than 10 bytes"},
      {"the start of a longer one", kBinary + "f", 10, PastLimit::start_read, FileRead::read,
       kBinary},
      {"past a limit in MiB", std::string((1 << 20) + 1, 'x'), 1 << 20, PastLimit::refused,
       FileRead::too_large, "it is larger than 1 MiB"},
  };
  for (const auto &c : cases) {
    write_file("file", c.bytes);
    const FileRead got = read_regular_file("file", c.limit, c.past_limit);
    EXPECT_EQ(got.outcome, c.outcome) << c.what;
    EXPECT_EQ(got.outcome == FileRead::read ? got.bytes : got.reason, c.read) << c.what;
  }
}

TEST(ReadRegularFile, NamesWhatItDoesNotRead) {
  ScratchDir scratch;
  fs::create_directory("folder");
  const struct {
    const char *path;
    FileRead::Outcome outcome;
    const char *reason;
  } cases[] = {
      {"nothing", FileRead::missing, "No such file or directory"},
      {"no-folder/file", FileRead::missing, "No such file or directory"},
      {"folder", FileRead::not_a_file, "it is a folder"},
      {kNullDevice, FileRead::not_a_file, "it is a device"},
  };
  for (const auto &c : cases) {
    const FileRead got = read_regular_file(c.path, 100);
    EXPECT_EQ(got.outcome, c.outcome) << c.path;
    EXPECT_EQ(got.reason, c.reason) << c.path;
    EXPECT_EQ(got.bytes, "") << c.path;
  }
}

// Names are UTF-8 on both builds.
TEST(FileSeam, TakesNamesOutsideAscii) {
  ScratchDir scratch;
  const std::string name = "Pok\xC3\xA9mon \xE2\x80\x93 \xE3\x83\x9D.sav";
  std::string reason;
  std::FILE *file = create_new_file(name, reason);
  ASSERT_NE(file, nullptr) << reason;
  EXPECT_TRUE(write_and_close(file, kBinary));
  EXPECT_TRUE(fs::is_regular_file(fs::u8path(name)));
  EXPECT_TRUE(is_plain_file(name));
  EXPECT_EQ(read_regular_file(name, 100).bytes, kBinary);
}

TEST(CreateNewFile, CreatesOnlyWhereNothingStands) {
  ScratchDir scratch;
  std::string reason;
  std::FILE *file = create_new_file("new", reason);
  ASSERT_NE(file, nullptr) << reason;
  EXPECT_TRUE(write_and_close(file, kBinary));
  EXPECT_EQ(read_file("new"), kBinary);  // written as bytes, not as text

  fs::create_directory("folder");
  write_file("folder/inside", "kept");
  for (const char *taken : {"new", "folder", "no-folder/new"}) {
    reason.clear();
    EXPECT_EQ(create_new_file(taken, reason), nullptr) << taken;
    EXPECT_NE(reason, "") << taken;
  }
  EXPECT_EQ(read_file("new"), kBinary);
  EXPECT_EQ(read_file("folder/inside"), "kept");
}

TEST(CreateOwnFile, ReplacesALeftoverFileButNeverAFolder) {
  ScratchDir scratch;
  write_file("left", "left behind by a run that was cut off, and longer than the new one");
  for (const char *name : {"left", "new"}) {
    std::string reason;
    std::FILE *file = create_own_file(name, reason);
    ASSERT_NE(file, nullptr) << name << ": " << reason;
    EXPECT_TRUE(write_and_close(file, kBinary));
    EXPECT_EQ(read_file(name), kBinary) << name;
  }

  fs::create_directory("folder");
  write_file("folder/inside", "kept");
  std::string reason;
  EXPECT_EQ(create_own_file("folder", reason), nullptr);
  EXPECT_EQ(reason, "it is a folder");
  EXPECT_EQ(read_file("folder/inside"), "kept");
}

TEST(IsPlainFile, OnlyForAFileStandingAtTheName) {
  ScratchDir scratch;
  write_file("file", "x");
  fs::create_directory("folder");
  EXPECT_TRUE(is_plain_file("file"));
  for (const char *name : {"folder", "nothing", kNullDevice}) EXPECT_FALSE(is_plain_file(name));
}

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

TEST_F(AtALink, ReadsWhatTheLinkLeadsToButNoPlainFile) {
  const struct {
    const char *link;
    FileRead::Outcome outcome;
    std::string read;  // the bytes, or the reason
  } cases[] = {
      {kLinkToFile, FileRead::read, kBehindLinksText},
      {kLinkToFolder, FileRead::not_a_file, "it is a folder"},
      {kLinkToDevice, FileRead::not_a_file, "it is a device"},
  };
  for (const auto &c : cases) {
    const FileRead got = read_regular_file(c.link, 100);
    EXPECT_EQ(got.outcome, c.outcome) << c.link;
    EXPECT_EQ(got.outcome == FileRead::read ? got.bytes : got.reason, c.read) << c.link;
  }
  // Wine sees nothing at a link that leads nowhere; a Unix build names it.
  EXPECT_NE(read_regular_file(kDanglingLink, 100).outcome, FileRead::read);
  for (const char *link : kLinks) EXPECT_FALSE(is_plain_file(link)) << link;
}

TEST_F(AtALink, CreatesNoFileThroughIt) {
  for (const char *link : kLinks) {
    std::string reason;
    EXPECT_EQ(create_new_file(link, reason), nullptr) << link;
    EXPECT_NE(reason, "") << link;
    expect_untouched(link);
  }
}

// A Unix build removes the link and creates the file in its place. Wine
// cannot remove a Unix link without what it leads to, and refuses.
TEST_F(AtALink, ReplacesItOrRefusesButNeverWritesThroughIt) {
  for (const char *link : kLinks) {
    std::string reason;
    std::FILE *file = create_own_file(link, reason);
    if (kMakesLinks) {
      ASSERT_NE(file, nullptr) << link << ": " << reason;
      EXPECT_TRUE(write_and_close(file, kBinary));
      EXPECT_TRUE(is_plain_file(link)) << link;
      EXPECT_EQ(read_file(link), kBinary) << link;
    } else {
      EXPECT_EQ(file, nullptr) << link;
      EXPECT_NE(reason, "") << link;
    }
    expect_untouched(link);
  }
}
