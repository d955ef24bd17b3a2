// Names outside ASCII, and outside any one Windows code page, wherever a
// name reaches the program: the folder -C names, a dump's FILE, the dated
// copy of an earlier one and the reports, and both ends of photos with the
// earlier pictures it sets aside. The same on both builds; a device is no
// folder to work in.
#include <gmock/gmock.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_test.h"
#include "scratch.h"
#include "simulator/camera_save.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Spielstände ゲーム, Spielstand ü.sav
const std::string kFolder = "Spielst\xC3\xA4nde \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
const std::string kSaveFile = "Spielstand \xC3\xBC.sav";
const std::string kDatedSaveFile =
    R"(Spielstand \xC3\xBC\.\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.sav)";
const std::string kCameraFile = "k\xC3\xA4mera.sav";                        // kämera.sav
const std::string kPictures = "Bilder-\xC3\xBC \xE5\x86\x99\xE7\x9C\x9F";  // Bilder-ü 写真

std::set<std::string> names_in(const fs::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class NamesTest : public EndToEndTest {};

TEST_F(NamesTest, DumpKeepsTheEarlierFileAndItsReportUnderADatedName) {
  const fs::path folder = work() / kFolder;
  fs::create_directory(folder);
  write_file(folder / kSaveFile, "the earlier save");
  write_file(folder / (kSaveFile + ".txt"), "the earlier report");
  write_file(cartridge_save(), pattern_bytes(8192));
  ASSERT_TRUE(run({"-C", kFolder, "--report", "--json", "dump-save", kSaveFile}, 0));

  EXPECT_TRUE(same_bytes(read_file(folder / kSaveFile), pattern_bytes(8192)));
  const json got = json::parse(program().transcript());
  EXPECT_EQ(got["file"], kSaveFile);
  EXPECT_EQ(got["report"], kSaveFile + ".txt");
  const std::string kept = got["kept_earlier_as"].is_string() ? got["kept_earlier_as"] : "";
  EXPECT_TRUE(std::regex_match(kept, std::regex(kDatedSaveFile))) << kept;
  EXPECT_EQ(names_in(folder), (std::set<std::string>{kSaveFile, kSaveFile + ".txt", kept,
                                                     kept + ".txt"}));
  EXPECT_EQ(read_file(folder / kept), "the earlier save");
  EXPECT_EQ(read_file(folder / (kept + ".txt")), "the earlier report");
  EXPECT_THAT(read_file(folder / (kSaveFile + ".txt")), testing::HasSubstr("Trusted: yes"));
}

TEST_F(NamesTest, PhotosReadsTheSaveAndWritesIntoTheFolderByTheirNames) {
  const fs::path folder = work() / kFolder;
  fs::create_directory(folder);
  const sim::Bytes save = sim::make_camera_save();
  write_file(folder / kCameraFile, std::string(save.begin(), save.end()));
  const std::string pictures = kFolder + "/" + kPictures;
  start_program_with({"photos", kFolder + "/" + kCameraFile, "-o", pictures});
  ASSERT_TRUE(program().exits_with(0)) << program_errors();

  EXPECT_EQ(program().transcript(),
            "Wrote 5 photos and a contact sheet to " + pictures +
                ".\nThe save also holds 1 deleted photo: --deleted writes it too.\n");
  std::set<std::string> expected = {"k\xC3\xA4mera-contact-sheet.png"};
  for (int n = 1; n <= 5; ++n) {
    expected.insert("k\xC3\xA4mera-photo-0" + std::to_string(n) + ".png");
  }
  EXPECT_EQ(names_in(folder / kPictures), expected);
  EXPECT_EQ(names_in(folder), (std::set<std::string>{kCameraFile, kPictures}));
}

// The earlier pictures are set aside while the new ones take their names,
// and put back when the run fails: by their names, too.
TEST_F(NamesTest, PhotosPutTheEarlierPicturesBackWhenARunFails) {
  const fs::path folder = work() / kFolder;
  fs::create_directory(folder);
  const sim::Bytes save = sim::make_camera_save();
  write_file(folder / kCameraFile, std::string(save.begin(), save.end()));
  const std::vector<std::string> arguments = {"photos", kFolder + "/" + kCameraFile, "-o",
                                              kFolder + "/" + kPictures};
  start_program_with(arguments);
  ASSERT_TRUE(program().exits_with(0)) << program_errors();
  const fs::path pictures = folder / kPictures;
  const std::set<std::string> written = names_in(pictures);
  const fs::path photo = pictures / "k\xC3\xA4mera-photo-01.png";
  write_file(photo, "an earlier picture");

  // A folder where the contact sheet goes: the run fails once the photos
  // took their names.
  const fs::path sheet = pictures / "k\xC3\xA4mera-contact-sheet.png";
  fs::remove(sheet);
  fs::create_directory(sheet);
  start_program_with(arguments);
  ASSERT_TRUE(program().exits_with(2));
  EXPECT_THAT(program_errors(1), testing::HasSubstr("Nothing was written."));
  EXPECT_EQ(names_in(pictures), written);
  EXPECT_EQ(read_file(photo), "an earlier picture");

  fs::remove(sheet);
  start_program_with(arguments);
  ASSERT_TRUE(program().exits_with(0)) << program_errors(2);
  EXPECT_EQ(names_in(pictures), written);
  EXPECT_NE(read_file(photo), "an earlier picture");
}

TEST_F(NamesTest, AFolderThatIsNotThereEndsWithStatus2) {
  ASSERT_TRUE(start_reader());
  wire(1, reader().device());
  start_program_with({"-C", kFolder, "dump-save"});
  ASSERT_TRUE(program().exits_with(2));
  EXPECT_THAT(program_errors(), testing::StartsWith("ravelquist: can not work in " + kFolder +
                                                    ": "));
  EXPECT_FALSE(reader().logged("HEADER"));
}

// On Windows these name devices in every folder, and the system makes one
// the working folder without a word: every dump then failed.
class WineDeviceFolderTest : public NamesTest,
                             public testing::WithParamInterface<const char *> {};

TEST_P(WineDeviceFolderTest, IsRefusedWithStatus2BeforeThePortOpens) {
  ASSERT_TRUE(start_reader());
  wire(1, reader().device());
  start_program_with({"-C", GetParam(), "dump-save"});
  ASSERT_TRUE(program().exits_with(2));
  EXPECT_EQ(output_lines(program_errors()),
            std::vector<std::string>{"ravelquist: can not work in " + std::string(GetParam()) +
                                     ": it is a device"});
  EXPECT_FALSE(reader().logged("HEADER"));
}

INSTANTIATE_TEST_SUITE_P(WineDevices, WineDeviceFolderTest,
                         testing::Values("NUL", "COM1", "AUX", "nul.txt", "sub\\CON"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           std::string name;
                           for (const char *c = info.param; *c != '\0'; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

}  // namespace
