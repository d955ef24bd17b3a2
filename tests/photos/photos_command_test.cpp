// `ravelquist photos`: the pictures it writes, and the saves, folders and
// command lines it refuses without writing anything.
#include "ravelquist/cli/photos_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include "camera_fixture.h"
#include "fake_line.h"
#include "host/part_file.h"
#include "png_pixels.h"
#include "ravelquist/photos/camera_save.h"
#include "ravelquist/photos/photo_files.h"
#include "ravelquist/cli/photo_options.h"
#include "scratch.h"
#include "this_system.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The pictures are named after this file without its extension, so the names expected below start
// with GAMEBOYCAMERA.
const std::string kSave = "GAMEBOYCAMERA.sav";
// Follows the message on the same line, hence the leading semicolon.
const std::string kUsage =
    "; usage: ravelquist photos FILE.sav [-o DIR] [--scale N] [--palette grey|green] "
    "[--deleted]\n";
// Comes after the lines that name the damaged slots, when --deleted was not given.
const std::string kDamaged =
    "The list of photos in GAMEBOYCAMERA.sav is damaged, so nothing was written; with --deleted, "
    "the photos it places are written and the others by slot.\n";

// What one run of the command left behind. The status starts at -1, so a run that never set it
// matches none of the statuses expected here.
struct PhotosRun {
  int status = -1;
  std::string out, err;
};

// Runs the command in this process and keeps the two streams apart, since the tests check that
// refusals go to stderr and leave stdout empty. GoogleTest allows one stderr capture at a time, so
// the capture is closed here before the next run can open another.
PhotosRun photos(const std::vector<std::string> &arguments) {
  PhotosRun run;
  testing::internal::CaptureStderr();
  run.out = output_of([&] { run.status = run_photos_command(arguments); });
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

// Every name under `folder`, recursively, relative to it.
std::set<std::string> files_under(const fs::path &folder) {
  // Folders are listed as well as files, so a folder left behind shows up in a comparison.
  // Contents are not compared; tests that care about them read the files themselves.
  std::set<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

// The names an album of up to nine photos gives: the "0" is fixed, so 5 gives photo-01 to
// photo-05, while 10 would give photo-010. `prefix` goes in front as it is, so a folder needs its
// separator at the end.
std::set<std::string> album_files(const std::string &prefix, int photos) {
  std::set<std::string> names;
  for (int n = 1; n <= photos; ++n) {
    names.insert(prefix + "GAMEBOYCAMERA-photo-0" + std::to_string(n) + ".png");
  }
  names.insert(prefix + "GAMEBOYCAMERA-contact-sheet.png");
  return names;
}

// A file that cannot be read returns its own failure, so the message tells that apart from wrong
// pixels. The default palette and scale are those the command uses when no option is given.
testing::AssertionResult shows(const std::string &file, const sim::PhotoImage &photo,
                               const std::array<Colour, 4> &palette = kGrey, int scale = 1) {
  PngPixels png;
  testing::AssertionResult read = read_png(file, png);
  if (!read) return read;
  return same_pixels(png, photo_as_drawn(photo, palette, scale)) << " in " << file;
}

class PhotosCommandTest : public testing::Test {
 protected:
  // Tests compare the full listing of the current folder, so each one has to start in an empty
  // one. Nothing uses the member by name; it is there for what its construction and destruction
  // do.
  ScratchDir scratch_;
};

// Without -o the pictures go beside the save in the current folder, and the message gives that
// folder's full path.
TEST_F(PhotosCommandTest, WritesTheAlbumInItsOrderAndAContactSheet) {
  write_file(kSave, CameraSaveBytes::simulators().text());
  const PhotosRun run = photos({kSave});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Wrote 5 photos and a contact sheet to " + fs::current_path().string() +
                         ".\nThe save also holds 1 deleted photo: --deleted writes it too.\n");
  EXPECT_EQ(run.err, "");
  std::set<std::string> expected = album_files("", 5);
  // The save lies in the same folder, so it belongs to the listing.
  expected.insert(kSave);
  EXPECT_EQ(files_under("."), expected);

  const std::vector<sim::CameraShot> &shots = sim::camera_shots();
  for (int n = 1; n <= 5; ++n) {
    EXPECT_TRUE(shows("GAMEBOYCAMERA-photo-0" + std::to_string(n) + ".png", shots[n - 1].image));
  }
  PngPixels sheet;
  ASSERT_TRUE(read_png("GAMEBOYCAMERA-contact-sheet.png", sheet));
  // Five photos make one row: 4 pixels around and between them.
  EXPECT_EQ(sheet.width, 5 * 132 + 4);
  // One row of 112 pixels with a gap of 4 above and below: 120.
  EXPECT_EQ(sheet.height, 112 + 8);
  for (int n = 0; n < 5; ++n) {
    EXPECT_TRUE(same_pixels(sheet_cell(sheet, n, 0), photo_as_drawn(shots[n].image, kGrey)))
        << "photo " << n + 1;
  }
  // The gaps are of a colour no photo has.
  const Colour gap = sheet.pixels[0];
  EXPECT_THAT(kGrey, testing::Not(testing::Contains(gap)));
  // Each step is a photo of 128 and a gap of 4. Column x + 2 lies inside a gap, from 2 and 134 up
  // to 662 in a sheet 664 wide, and is checked from top to bottom.
  for (int x = 0; x < sheet.width; x += 132) {
    for (int y = 0; y < sheet.height; ++y) EXPECT_EQ(sheet.pixels[y * sheet.width + x + 2], gap);
  }
}

TEST_F(PhotosCommandTest, ASheetOfThirtyIsSixAcrossAndFiveDown) {
  CameraSaveBytes save;
  // The numbers run against the slots: slot 1 is marked 29 and becomes photo 30, slot 30 is marked
  // 0 and becomes photo 1. A sheet or a file name that followed slot order would fail. No slot is
  // left over, so the output has no line about deleted photos.
  for (int slot = 1; slot <= 30; ++slot) save.mark(slot, 30 - slot).image(slot, test_photo(slot));
  write_file(kSave, save.text());
  const PhotosRun run = photos({kSave, "-o", "out"});

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Wrote 30 photos and a contact sheet to out.\n");
  EXPECT_TRUE(shows("out/GAMEBOYCAMERA-photo-30.png", test_photo(1)));
  PngPixels sheet;
  ASSERT_TRUE(read_png("out/GAMEBOYCAMERA-contact-sheet.png", sheet));
  EXPECT_EQ(sheet.width, 6 * 132 + 4);
  // Five rows of 112 pixels, each with a gap of 4, and one more gap: 584.
  EXPECT_EQ(sheet.height, 5 * 116 + 4);
  for (int n = 0; n < 30; ++n) {
    // Cells fill row by row. For n = 7 the cell is column 1, row 1, and the photo comes from slot
    // 23.
    EXPECT_TRUE(same_pixels(sheet_cell(sheet, n % 6, n / 6), photo_as_drawn(test_photo(30 - n), kGrey)))
        << "photo " << n + 1;
  }
}

// Options and the look they must give. The palette is held by pointer, so it has to name an array
// that outlives the test.
struct Look {
  const char *name;
  std::vector<std::string> options;
  int scale;
  const std::array<Colour, 4> *palette;
};

class PhotosLookTest : public PhotosCommandTest, public testing::WithParamInterface<Look> {};

TEST_P(PhotosLookTest, ScalesByWholePixelsInThePaletteAsked) {
  write_file(kSave, CameraSaveBytes::simulators().text());
  std::vector<std::string> arguments = {kSave, "-o", "out"};
  // The options under test go after the file and the folder, as a user may type them.
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  const PhotosRun run = photos(arguments);
  ASSERT_EQ(run.status, 0) << run.err;

  const int scale = GetParam().scale;
  const sim::CameraShot &last = sim::camera_shots()[4];
  EXPECT_TRUE(shows("out/GAMEBOYCAMERA-photo-05.png", last.image, *GetParam().palette, scale));
  PngPixels sheet;
  ASSERT_TRUE(read_png("out/GAMEBOYCAMERA-contact-sheet.png", sheet));
  // The gaps grow with the photos: at scale 3 the sheet is 664 * 3 = 1992 pixels wide.
  EXPECT_EQ(sheet.width, (5 * 132 + 4) * scale);
  EXPECT_TRUE(same_pixels(sheet_cell(sheet, 4, 0, scale),
                          photo_as_drawn(last.image, *GetParam().palette, scale)));
}

// Between them the rows use both ways to give a value, after a space and after "=", and the
// largest scale, 8.
INSTANTIATE_TEST_SUITE_P(Looks, PhotosLookTest,
                         testing::Values(Look{"Grey", {"--palette", "grey"}, 1, &kGrey},
                                         Look{"GreenThreeTimes", {"--palette=green", "--scale", "3"}, 3, &kGreen},
                                         Look{"EightTimes", {"--scale=8"}, 8, &kGrey}),
                         [](const testing::TestParamInfo<Look> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(PhotosCommandTest, DeletedSlotsComeOutOnlyWhenAsked) {
  write_file(kSave, CameraSaveBytes::simulators().text());
  // "-oout" is the short option with its value attached, so the folder is "out".
  const PhotosRun run = photos({kSave, "--deleted", "-oout"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Wrote 5 photos, a contact sheet and 1 deleted photo to out.\n");
  std::set<std::string> expected = album_files("", 5);
  // A deleted photo has no album number, so its name carries the slot, 3.
  expected.insert("GAMEBOYCAMERA-deleted-slot-03.png");
  EXPECT_EQ(files_under("out"), expected);
  EXPECT_TRUE(shows("out/GAMEBOYCAMERA-deleted-slot-03.png", shot_in_slot(3).image));
  PngPixels sheet;
  ASSERT_TRUE(read_png("out/GAMEBOYCAMERA-contact-sheet.png", sheet));
  EXPECT_EQ(sheet.width, 5 * 132 + 4) << "a deleted photo is not in the album's sheet";
}

// With --deleted a damaged list is no failure: the problem is printed on stdout and the status is
// 0. The same kind of damage without the option ends with status 2 and its lines on stderr.
TEST_F(PhotosCommandTest, DeletedRecoversADamagedList) {
  // Slot 5 takes slot 2's number: the album keeps three photos.
  write_file(kSave, CameraSaveBytes::simulators().mark(5, 0).text());
  const PhotosRun run = photos({kSave, "--deleted", "-o", "out"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Slots 2 and 5 are both marked as photo 1 of the album.\n"
            "Wrote 3 photos, a contact sheet, 1 deleted photo and 2 photos by slot to out.\n");
  // The remaining photos are numbered by their place among themselves, not by their marks: slot 1
  // is marked 2 and would be photo 3, but with slots 2 and 5 out it becomes photo 1.
  EXPECT_TRUE(shows("out/GAMEBOYCAMERA-photo-01.png", shot_in_slot(1).image));
  EXPECT_TRUE(shows("out/GAMEBOYCAMERA-photo-02.png", shot_in_slot(9).image));
  EXPECT_TRUE(shows("out/GAMEBOYCAMERA-photo-03.png", shot_in_slot(6).image));
  // Neither of the two slots with the same number is preferred, so both are written under their
  // slot numbers.
  EXPECT_TRUE(shows("out/GAMEBOYCAMERA-slot-02.png", shot_in_slot(2).image));
  EXPECT_TRUE(shows("out/GAMEBOYCAMERA-slot-05.png", shot_in_slot(5).image));
  EXPECT_TRUE(shows("out/GAMEBOYCAMERA-deleted-slot-03.png", shot_in_slot(3).image));
  EXPECT_FALSE(file_exists("out/GAMEBOYCAMERA-photo-04.png"));
}

TEST_F(PhotosCommandTest, CopiesOfTheListThatDifferAreANote) {
  // The second copy now calls slot 1 unused. If it were followed, the album would have four photos
  // and slot 1 would count as deleted.
  write_file(kSave, CameraSaveBytes::simulators().mark_copy(1, 0xFF).text());
  const PhotosRun run = photos({kSave, "-o", "out"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, testing::StartsWith("The two copies of the list of photos in "
                                           "GAMEBOYCAMERA.sav differ; the first one is used.\n"
                                           "Wrote 5 photos"));
  EXPECT_TRUE(shows("out/GAMEBOYCAMERA-photo-03.png", shot_in_slot(1).image));
}

TEST_F(PhotosCommandTest, MakesTheFolderAndReplacesEarlierPictures) {
  write_file(kSave, CameraSaveBytes::simulators().text());
  // Neither folder exists yet, so both levels have to be made. The message repeats the folder as
  // typed, with its trailing slash.
  const PhotosRun run = photos({kSave, "--output=new/deeper/"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Wrote 5 photos and a contact sheet to new/deeper/.\n"
                     "The save also holds 1 deleted photo: --deleted writes it too.\n");
  EXPECT_EQ(files_under("new/deeper"), album_files("", 5));

  fs::create_directory("earlier");
  // Not a PNG, so the check below can pass only if the file was replaced.
  write_file("earlier/GAMEBOYCAMERA-photo-01.png", "an earlier picture");
  const PhotosRun again = photos({kSave, "--output", "earlier"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(shows("earlier/GAMEBOYCAMERA-photo-01.png", sim::camera_shots()[0].image));
}

// Nothing to write is not an error, even with --deleted: the status is 0, and the folder asked for
// is not made either.
TEST_F(PhotosCommandTest, AnEmptyAlbumWritesNothing) {
  write_file("empty.sav", CameraSaveBytes().text());
  const PhotosRun run = photos({"empty.sav", "--deleted", "-o", "out"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "empty.sav holds no photos, nor any deleted one; nothing was written.\n");
  EXPECT_FALSE(file_exists("out"));
}

// Bad input: one clear line (or a few), status 2, and the folder as it was.
struct BadSave {
  const char *name;
  std::function<void()> make;  // puts GAMEBOYCAMERA.sav, or something in its place, here
  std::string errors;
};

// The files are made in the test body, once the scratch folder is in place, not when the list of
// cases is built.
class BadSaveTest : public PhotosCommandTest, public testing::WithParamInterface<BadSave> {};

TEST_P(BadSaveTest, IsRefusedAndNothingIsWritten) {
  GetParam().make();
  // GTEST_SKIP inside `make` returns from that function alone, so without this check the test
  // would go on without its file.
  if (IsSkipped()) return;  // this system cannot make that file
  // Listed after `make`, so the bad save itself counts as part of the folder that must not change.
  const std::set<std::string> before = files_under(".");
  const PhotosRun run = photos({kSave});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, GetParam().errors);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(files_under("."), before);
}

// The line for a save of the wrong length. The size is the one found, so each case states its own:
// an empty file 0, one byte too many 131073.
std::string sized(size_t size) {
  return "GAMEBOYCAMERA.sav holds " + std::to_string(size) +
         " bytes, but a Game Boy Camera save holds 131072: it is another cartridge's save, or "
         "not all of one. Nothing was written.\n";
}

// The length must match exactly: one byte less or more is refused. The last two cases have the
// right length and a damaged list. 0x1E is 30, one past the highest album number, 0x1D; and mark 2
// on slot 6 repeats slot 1's, which the message counts from 1 as photo 3.
INSTANTIATE_TEST_SUITE_P(
    Saves, BadSaveTest,
    testing::Values(
        BadSave{"Empty", [] { write_file(kSave, ""); }, sized(0)},
        BadSave{"OneByteShort",
                [] { write_file(kSave, CameraSaveBytes::simulators().text().substr(1)); },
                sized(131071)},
        BadSave{"OneByteLong",
                [] { write_file(kSave, CameraSaveBytes::simulators().text() + "x"); },
                sized(131073)},
        BadSave{"AnotherCartridgesSave", [] { write_file(kSave, std::string(8192, '\xFF')); },
                sized(8192)},
        BadSave{"Missing", [] {},
                "Can not read GAMEBOYCAMERA.sav: No such file or directory. Nothing was "
                "written.\n"},
        BadSave{"AFolder", [] { fs::create_directory(kSave); },
                "Can not read GAMEBOYCAMERA.sav: it is not a file. Nothing was written.\n"},
        // Opening a pipe would wait for a writer that never comes.
        BadSave{"APipe",
                [] {
                  // Asked first, since not each system the tests run on can make a pipe.
                  if (!kMakesFifos) GTEST_SKIP() << kNotOnThisSystem;
                  make_fifo(kSave);
                },
                "Can not read GAMEBOYCAMERA.sav: it is not a file. Nothing was written.\n"},
        BadSave{"ANumberOutOfRange",
                [] { write_file(kSave, CameraSaveBytes::simulators().mark(4, 0x1E).text()); },
                "Slot 4 is marked 0x1E, which is neither an album number (0x00 to 0x1D) nor 0xFF "
                "(unused).\n" +
                    kDamaged},
        BadSave{"ANumberTwice",
                [] { write_file(kSave, CameraSaveBytes::simulators().mark(6, 2).text()); },
                "Slots 1 and 6 are both marked as photo 3 of the album.\n" + kDamaged}),
    [](const testing::TestParamInfo<BadSave> &info) { return std::string(info.param.name); });

// A folder that cannot take the pictures: status 2, and every file this run
// made is gone again.
struct BadFolder {
  // A folder given to -o, what is made there beforehand, and the line expected on stderr.
  const char *name;
  std::function<void()> make;
  std::string folder;
  std::string errors;
};

class BadFolderTest : public PhotosCommandTest, public testing::WithParamInterface<BadFolder> {};

TEST_P(BadFolderTest, TakesBackWhatTheRunWrote) {
  write_file(kSave, CameraSaveBytes::simulators().text());
  GetParam().make();
  // Taken after `make`, so the obstacle must still be there afterwards and nothing may have joined
  // it. The listing holds names alone, so the save's bytes are compared separately.
  const std::set<std::string> before = files_under(".");
  const std::string sav_before = read_file(kSave);
  const PhotosRun run = photos({kSave, "-o", GetParam().folder});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, GetParam().errors);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(files_under("."), before);
  EXPECT_EQ(read_file(kSave), sav_before);
}

// The first two cases fail on the folder itself, the last two on a name inside it. Texts that
// differ between systems, the separator and some of the reasons, come from constants, so the same
// cases hold on each of them.
INSTANTIATE_TEST_SUITE_P(
    Folders, BadFolderTest,
    testing::Values(
        BadFolder{"AFile", [] { write_file("taken", "a file"); }, "taken",
                  "Can not write into the folder taken: it is not a folder. Nothing was "
                  "written.\n"},
        BadFolder{"UnderAFile", [] { write_file("taken", "a file"); }, "taken/pictures",
                  "Can not write into the folder taken/pictures: " +
                      std::string(kFolderUnderAFileReason) + ". Nothing was written.\n"},
        // The first two are in place when the third cannot be: both go again.
        BadFolder{"APictureNameTakenByAFolder",
                  [] { fs::create_directories("out/GAMEBOYCAMERA-photo-03.png"); }, "out",
                  "Could not write out" + kSeparator + "GAMEBOYCAMERA-photo-03.png: " +
                      kFolderAtTheNameReason + ". Nothing was written.\n"},
        // A folder at the name of the one being written is never removed.
        BadFolder{"APartNameTakenByAFolder",
                  [] { fs::create_directories("out/GAMEBOYCAMERA-contact-sheet.png.part"); },
                  "out",
                  "Could not write out" + kSeparator +
                      "GAMEBOYCAMERA-contact-sheet.png.part: it is a folder. Nothing was "
                      "written.\n"}),
    [](const testing::TestParamInfo<BadFolder> &info) { return std::string(info.param.name); });

// The photos fit under the limit, the contact sheet does not: the disk is
// full halfway through, and the photos' parts go again.
TEST_F(PhotosCommandTest, AWriteThatFailsHalfwayTakesBackWhatWasWritten) {
  if (!kLimitsFileSizes) GTEST_SKIP() << kNotOnThisSystem;
  write_file(kSave, CameraSaveBytes::simulators().text());
  fs::create_directory("out");
  // Declared outside the block so that the result outlives the limit, which covers the run alone
  // and not the checks after it.
  PhotosRun run;
  {
    const FileSizeLimit limit(2000);
    run = photos({kSave, "-o", "out"});
  }

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Could not write out/GAMEBOYCAMERA-contact-sheet.png.part: File too large. "
                     "Nothing was written.\n");
  // The folder was there before the run, so it stays, but empty.
  EXPECT_TRUE(fs::is_empty("out"));
}

// Another run's picture in the making is left as it is; what a run that was
// cut off left is removed, with a line.
TEST_F(PhotosCommandTest, APartThatARunHoldsIsLeftAndALeftoverRemoved) {
  write_file(kSave, CameraSaveBytes::simulators().text());
  // Stays open until the end of the test, so the run meets a part that a program still holds.
  PartFile other("GAMEBOYCAMERA-photo-01.png");
  std::fputs("another run's", other.stream());
  // Without the flush the text could still sit in the stream's buffer when the file is read back
  // below.
  ASSERT_TRUE(other.flush().ok());
  // The same kind of name with nobody holding it: this one has to go.
  write_file("GAMEBOYCAMERA-photo-02.png.part", "left by a run that was cut off");
  const PhotosRun run = photos({kSave});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, testing::StartsWith("Removed the leftover GAMEBOYCAMERA-photo-02.png.part: "
                                           "no running program held it.\nWrote 5 photos"));
  EXPECT_EQ(read_file("GAMEBOYCAMERA-photo-01.png.part"), "another run's");
  std::set<std::string> expected = album_files("", 5);
  // The held part stays next to the finished pictures, while photo 2's leftover is missing from
  // the list.
  expected.insert({kSave, "GAMEBOYCAMERA-photo-01.png.part"});
  EXPECT_EQ(files_under("."), expected);
  // Photo 1 is still written in full, although the usual name for its part was taken.
  EXPECT_TRUE(shows("GAMEBOYCAMERA-photo-01.png", sim::camera_shots()[0].image));
}

// A run that fails after some pictures took their names puts every earlier
// picture back as it was.
TEST_F(PhotosCommandTest, AFailedRunLeavesTheEarlierPicturesAsTheyWere) {
  write_file(kSave, CameraSaveBytes::simulators().text());
  fs::create_directory("out");
  write_file("out/GAMEBOYCAMERA-photo-01.png", "an earlier first picture");
  write_file("out/GAMEBOYCAMERA-photo-02.png", "an earlier second picture");
  write_file("out/GAMEBOYCAMERA-contact-sheet.png", "an earlier sheet");
  // A folder at photo 4's name stops the run after photos 1 to 3 had their turn. Photos 1 and 2
  // then have an earlier picture to get back, and photo 3 has none and must vanish.
  fs::create_directory("out/GAMEBOYCAMERA-photo-04.png");
  const std::set<std::string> before = files_under("out");
  const PhotosRun run = photos({kSave, "-o", "out"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Could not write out" + kSeparator + "GAMEBOYCAMERA-photo-04.png: " +
                         kFolderAtTheNameReason + ". Nothing was written.\n");
  EXPECT_EQ(files_under("out"), before);
  // The listing would look the same with new pictures under the old names, so the contents are
  // read as well.
  EXPECT_EQ(read_file("out/GAMEBOYCAMERA-photo-01.png"), "an earlier first picture");
  EXPECT_EQ(read_file("out/GAMEBOYCAMERA-photo-02.png"), "an earlier second picture");
  EXPECT_EQ(read_file("out/GAMEBOYCAMERA-contact-sheet.png"), "an earlier sheet");
}

// Ctrl-C, SIGTERM or SIGHUP: the run undoes itself and ends as the signal says.
TEST_F(PhotosCommandTest, AnInterruptedRunLeavesNothingOfItself) {
  write_file(kSave, CameraSaveBytes::simulators().text());
  fs::create_directory("out");
  write_file("out/GAMEBOYCAMERA-photo-01.png", "an earlier picture");
  const std::set<std::string> before = files_under(".");
  // The fake keeps its state between tests: it is cleared before the interruption is set and again
  // after the run, so that later tests are not interrupted.
  fake::reset();
  fake::interrupt_at(0, SIGTERM);
  const PhotosRun run = photos({kSave, "-o", "out"});
  fake::reset();
  // 128 plus the signal's number is how a shell reports a program that a signal ended; SIGTERM is
  // 15, so 143.
  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_EQ(run.out, "Interrupted: nothing was written.\n");
  EXPECT_EQ(files_under("."), before);
  EXPECT_EQ(read_file("out/GAMEBOYCAMERA-photo-01.png"), "an earlier picture");
}

// However far the run got when it was stopped, nothing of it is left, and
// the folder it made goes again.
TEST_F(PhotosCommandTest, WritingStoppedAtAnyPictureTakesItselfBack) {
  const CameraAlbum album = read_camera_album(CameraSaveBytes::simulators().bytes());
  // Deleted photos are left out, which makes six files: five photos and the contact sheet.
  const PhotoFilePlan plan = plan_photo_files(album, "CAM", false);
  ASSERT_EQ(plan.files.size(), 6u);
  write_file("CAM-photo-02.png", "an earlier picture");
  // The callback says stop once, after that many answers of no. With 0 the first question stops
  // the run; with 6 the seventh does, so the writer must ask at least seven times for six files
  // and still undo them when it is told to stop that late.
  for (int asked_before_stop : {0, 1, 3, 6}) {
    int asked = 0;
    const PhotoWrite write = write_photo_files("", plan, 1, PhotoPalette::grey,
                                               [&] { return asked++ == asked_before_stop; });
    EXPECT_TRUE(write.stopped) << asked_before_stop;
    // Being stopped is not a failure: the two are reported apart.
    EXPECT_FALSE(write.failure) << asked_before_stop;
    // Checked in each round, so the next one starts from the same folder.
    EXPECT_EQ(files_under("."), std::set<std::string>{"CAM-photo-02.png"}) << asked_before_stop;
    EXPECT_EQ(read_file("CAM-photo-02.png"), "an earlier picture") << asked_before_stop;
  }
  const PhotoWrite write =
      write_photo_files("new", plan, 1, PhotoPalette::grey, [] { return true; });
  EXPECT_TRUE(write.stopped);
  EXPECT_FALSE(file_exists("new"));
}

// `error` is the middle of the line: the program's name goes before it and the usage after it.
struct BadCommandLine {
  const char *name;
  std::vector<std::string> arguments;
  std::string error;
};

class PhotosCommandLineTest : public PhotosCommandTest,
                              public testing::WithParamInterface<BadCommandLine> {};

TEST_P(PhotosCommandLineTest, GetsAUsageLineAndWritesNothing) {
  // A valid save, so a refusal can come only from the arguments.
  write_file("a.sav", CameraSaveBytes::simulators().text());
  const PhotosRun run = photos(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ravelquist photos: " + GetParam().error + kUsage);
  EXPECT_EQ(files_under("."), std::set<std::string>{"a.sav"});
}

// The second file, b.sav, does not exist, and the message still speaks of the command line, so the
// arguments are judged before a file is opened. "2x" is refused rather than read as 2, and
// "--scale=" counts as a missing value.
INSTANTIATE_TEST_SUITE_P(
    Lines, PhotosCommandLineTest,
    testing::Values(
        BadCommandLine{"NoFile", {}, "which save file?"},
        BadCommandLine{"TwoFiles", {"a.sav", "b.sav"}, "one save file at a time, not also \"b.sav\""},
        BadCommandLine{"ScaleZero", {"a.sav", "--scale", "0"}, "--scale takes 1 to 8, not \"0\""},
        BadCommandLine{"ScaleNine", {"a.sav", "--scale=9"}, "--scale takes 1 to 8, not \"9\""},
        BadCommandLine{"ScaleNotANumber", {"a.sav", "--scale", "2x"},
                       "--scale takes 1 to 8, not \"2x\""},
        BadCommandLine{"ScaleEmpty", {"a.sav", "--scale="}, "--scale needs a value"},
        BadCommandLine{"PaletteUnknown", {"a.sav", "--palette", "blue"},
                       "--palette takes grey or green, not \"blue\""},
        BadCommandLine{"UnknownOption", {"a.sav", "--colour"}, "unknown option \"--colour\""},
        BadCommandLine{"NearOption", {"a.sav", "--scael", "2"},
                       "unknown option \"--scael\" (did you mean --scale?)"},
        BadCommandLine{"OutputWithoutFolder", {"a.sav", "-o"}, "-o/--output needs a value"},
        BadCommandLine{"SwitchWithValue", {"a.sav", "--deleted=yes"}, "--deleted takes no value"}),
    [](const testing::TestParamInfo<BadCommandLine> &info) { return std::string(info.param.name); });

// Here "-odd.sav" after "--" is the save file, which makes "--palette" a second one. Read as an
// option, it would mean -o with the folder "dd.sav".
TEST(PhotoOptions, TakesEachFormAndAFileAfterDoubleDash) {
  const ParsedPhotoOptions parsed =
      parse_photo_options({"--scale=2", "--", "-odd.sav", "--palette", "green"});
  // After "--" nothing is an option.
  EXPECT_EQ(parsed.error, "one save file at a time, not also \"--palette\"");

  const ParsedPhotoOptions fine =
      parse_photo_options({"--deleted", "-opictures", "--", "-odd.sav"});
  // An empty error means that the line was accepted.
  EXPECT_EQ(fine.error, "");
  EXPECT_EQ(fine.options.save_file, "-odd.sav");
  EXPECT_EQ(fine.options.output_folder, "pictures");
  EXPECT_TRUE(fine.options.deleted);
  // Neither was given, so these are the defaults.
  EXPECT_EQ(fine.options.scale, 1);
  EXPECT_EQ(fine.options.palette, PhotoPalette::grey);
}

// No save is named, yet this is not the "which save file?" error: the help goes to stdout with
// status 0. It touches no files, so the test does without the scratch folder.
TEST(PhotoOptions, HelpNeedsNoFile) {
  const PhotosRun run = photos({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, HasSubstr("--palette grey|green"));
  EXPECT_EQ(run.err, "");
}

}  // namespace
