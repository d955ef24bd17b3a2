// Writing a save image back to the cartridge, paced by the reader.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e_test.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

class UploadTest : public EndToEndTest {
 protected:
  // From the first menu: option 3, "y", the upload, and out. `printed` gets
  // what the upload prints after its opening line, up to the blank line
  // that ends it. The reader is stopped, so its files are complete.
  testing::AssertionResult upload(const std::string &title, std::string &printed) {
    testing::AssertionResult step = program().send_line("3");
    if (step) step = program().expect(kConfirm);
    if (step) step = program().send_line("y");
    if (step) step = program().expect("\nWriting to RAM from " + title + ".sav... ");
    if (step) step = program().expect("\n\n", &printed);
    if (step) step = program().expect(kMenu);
    if (step) step = program().send_line("4");
    if (step) step = program().exits_with(0);
    if (step) step = reader().stop();
    return step;
  }
};

class CleanUploadTest : public UploadTest,
                        public testing::WithParamInterface<std::vector<std::string>> {};

// One request per 64-byte block: 128 of them, each one byte, so 128 marks
// and no "K", which counts received bytes. A USB adapter brings each request
// a little late, well inside the time the program allows.
TEST_P(CleanUploadTest, WholeSaveGoesOutBlockByBlock) {
  const std::string save = pattern_bytes(8192);
  write_file(work() / kSave, save);
  ASSERT_TRUE(start_at_menu(GetParam()));
  std::string printed;
  ASSERT_TRUE(upload("RAVELQUIST DEMO", printed));

  EXPECT_EQ(printed, std::string(128, '#'));
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), save));
  EXPECT_TRUE(reader().logged("upload 8192"));
}

INSTANTIATE_TEST_SUITE_P(Lines, CleanUploadTest,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--usb", "ch340"},
                                         kSlowReaderOnFtdi),
                         line_name);

TEST_F(UploadTest, ShortSaveIsPaddedWithFFAndReported) {
  const std::string save = pattern_bytes(1000);
  write_file(work() / kSave, save);
  ASSERT_TRUE(start_at_menu());
  std::string printed;
  ASSERT_TRUE(upload("RAVELQUIST DEMO", printed));

  EXPECT_THAT(printed, StartsWith(std::string(128, '#') + "\n"));
  EXPECT_THAT(printed, HasSubstr("1000"));
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), save + std::string(8192 - 1000, '\xFF')));
}

// "EN" and "D" come in polls of their own: together they are the end, and
// nothing more goes to a reader that has finished.
TEST_F(UploadTest, SplitEndEndsTheUpload) {
  const std::string save = pattern_bytes(8192);
  write_file(work() / kSave, save);
  ASSERT_TRUE(start_at_menu({"--end-split"}));
  std::string printed;
  ASSERT_TRUE(upload("RAVELQUIST DEMO", printed));

  EXPECT_EQ(printed, std::string(128, '#'));
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), save));
  EXPECT_TRUE(reader().logged("upload 8192"));
  const std::vector<std::string> log = reader().log();
  EXPECT_TRUE(std::none_of(log.begin(), log.end(),
                           [](const std::string &entry) { return entry.rfind("after end", 0) == 0; }))
      << testing::PrintToString(log);
}

struct Refusing {
  const char *name;
  const char *option;
  const char *title;
};

class RefusingReaderTest : public UploadTest, public testing::WithParamInterface<Refusing> {};

TEST_P(RefusingReaderTest, GetsNothing) {
  write_file(work() / (std::string(GetParam().title) + ".sav"), pattern_bytes(8192));
  ASSERT_TRUE(start_at_menu({GetParam().option}));
  std::string printed;
  ASSERT_TRUE(upload(GetParam().title, printed));

  EXPECT_EQ(printed.find('#'), std::string::npos) << printed;
  EXPECT_TRUE(reader().logged("WRITERAM"));
  EXPECT_FALSE(fs::exists(cartridge_save()));
}

INSTANTIATE_TEST_SUITE_P(Readers, RefusingReaderTest,
                         testing::Values(Refusing{"end_at_once", "--end-first", "RAVELQUIST DEMO"}),
                         [](const testing::TestParamInfo<Refusing> &info) { return info.param.name; });

struct Refusal {
  const char *name;
  const char *option;  // of the reader, if any
  const char *save;    // the save file that is there, if any
  size_t save_size;
  const char *printed;
};

class RefusedUploadTest : public UploadTest, public testing::WithParamInterface<Refusal> {};

// Nobody is asked to confirm an erase that cannot happen, and the reader
// hears nothing.
TEST_P(RefusedUploadTest, IsRefusedBeforeTheConfirmation) {
  const Refusal &refusal = GetParam();
  if (refusal.save != nullptr) write_file(work() / refusal.save, pattern_bytes(refusal.save_size));
  std::vector<std::string> options;
  if (refusal.option != nullptr) options.push_back(refusal.option);
  ASSERT_TRUE(start_at_menu(options));
  ASSERT_TRUE(program().send_line("3"));
  ASSERT_TRUE(program().expect(std::string(refusal.printed) + "\n\n"));
  ASSERT_TRUE(program().expect(kMenu));
  ASSERT_TRUE(program().send_line("4"));
  ASSERT_TRUE(program().exits_with(0));
  ASSERT_TRUE(reader().stop());

  EXPECT_EQ(program().transcript().find(kConfirm), std::string::npos) << program().transcript();
  EXPECT_FALSE(reader().logged("WRITERAM"));
  EXPECT_FALSE(fs::exists(cartridge_save()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedUploadTest,
    testing::Values(Refusal{"missing_save", nullptr, nullptr, 0,
                            "\nCan not read RAVELQUIST DEMO.sav: No such file or directory. Nothing "
                            "was sent; the save in the cartridge is untouched."},
                    Refusal{"empty_save", nullptr, "RAVELQUIST DEMO.sav", 0,
                            "\nCan not read RAVELQUIST DEMO.sav: the file is empty. Nothing was "
                            "sent; the save in the cartridge is untouched."},
                    Refusal{"oversized_save", nullptr, "RAVELQUIST DEMO.sav", (8 << 20) + 1,
                            "\nCan not read RAVELQUIST DEMO.sav: it is larger than 8 MiB, more "
                            "than any cartridge holds. Nothing was sent; the save in the "
                            "cartridge is untouched."},
                    Refusal{"no_header", "--silent", ".sav", 8192,
                            "\nNo header came from the reader, so it is not clear which cartridge "
                            "is in it. Nothing was sent."}),
    [](const testing::TestParamInfo<Refusal> &info) { return info.param.name; });

}  // namespace

namespace {

// With --backup the menu keeps the cartridge's save under a dated name
// before it writes; the copy holds what the cartridge held.
TEST_F(UploadTest, BackupOptionKeepsTheCartridgesSaveFirst) {
  const std::string held = pattern_bytes(8192);
  const std::string written(8192, 'w');
  write_file(cartridge_save(), held);
  write_file(work() / kSave, written);
  ASSERT_TRUE(start_at_menu({}, {}, {"--backup"}));
  ASSERT_TRUE(program().send_line("3"));
  ASSERT_TRUE(program().expect(kConfirm));
  ASSERT_TRUE(program().send_line("y"));
  std::string backup;
  ASSERT_TRUE(program().expect("\nWriting to RAM from RAVELQUIST DEMO.sav... ", &backup));
  ASSERT_TRUE(program().expect(kMenu));
  ASSERT_TRUE(program().send_line("4"));
  ASSERT_TRUE(program().exits_with(0));
  ASSERT_TRUE(reader().stop());

  std::smatch named;
  ASSERT_TRUE(std::regex_match(
      backup, named,
      std::regex(R"(\nKeeping the cartridge's save in (RAVELQUIST DEMO\.\d{4}-\d\d-\d\d_\d\d-\d\d-)"
                 R"(\d\d\.sav)\.\.\. ###\nThe cartridge's save is kept in \1\.)")))
      << backup;
  EXPECT_TRUE(same_bytes(read_file(work() / named[1].str()), held));
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), written));
}

}  // namespace
