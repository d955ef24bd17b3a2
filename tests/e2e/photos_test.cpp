// A Game Boy Camera from the reader to its pictures: the save dumped in the
// menu, then `ravelquist photos` on it, read back pixel by pixel.
#include <gmock/gmock.h>

#include <filesystem>
#include <set>

#include "e2e_test.h"
#include "png_pixels.h"
#include "scratch.h"
#include "simulator/camera_save.h"

namespace {

namespace fs = std::filesystem;

// The dump writes the save under this name, and the picture names start with its stem. photo_name
// and the tests spell that stem out themselves, so a change here has to be made there as well.
const std::string kCameraSave = "GAMEBOYCAMERA.sav";

// Looks at the top level alone, and a folder inside counts as a name just like a file. The set
// makes comparisons independent of the order in which the directory is listed.
std::set<std::string> names_in(const fs::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The zero is fixed text, so this fits one-digit numbers: 2 gives GAMEBOYCAMERA-photo-02.png,
// while 10 would give 010.
std::string photo_name(int number) {
  return "GAMEBOYCAMERA-photo-0" + std::to_string(number) + ".png";
}

// A file that can't be read returns its own failure before any pixels are compared; a mismatch
// gets the file name added, since the tests call this in loops.
testing::AssertionResult shows(const fs::path &file, const sim::PhotoImage &photo) {
  PngPixels png;
  testing::AssertionResult read = read_png(file.string(), png);
  if (!read) return read;
  return same_pixels(png, photo_as_drawn(photo, kGrey)) << " in " << file;
}

class PhotosTest : public EndToEndTest {
 protected:
  // Each step runs only if the one before it succeeded, so the result returned is the first
  // failure. The steps are chained by hand because gtest's ASSERT macros need a function returning
  // void.
  testing::AssertionResult dump_camera_save() {
    testing::AssertionResult step = start_at_menu({"--camera"});
    if (step) step = program().send_line("2");
    if (step) step = program().expect("\nDumping RAM to " + kCameraSave + "... ");
    // The blank line ends the capture: the progress bar and the note are parted by a single
    // newline, so both land in dumped_.
    if (step) step = program().expect("\n\n", &dumped_);
    if (step) step = program().expect(kMenu);
    if (step) step = program().send_line("4");
    if (step) step = program().exits_with(0);
    return step;
  }

  std::string dumped_;  // what the dump printed
};

TEST_F(PhotosTest, TheCamerasSaveComesOutAsItsPhotosInAlbumOrder) {
  ASSERT_TRUE(dump_camera_save());
  EXPECT_EQ(dumped_,
            "#########32K########64K########96K########128K\n"
            "The save holds 5 photos and 1 deleted one: ravelquist photos GAMEBOYCAMERA.sav "
            "turns them into PNG files, with --deleted the deleted one too.");
  const sim::Bytes save = sim::make_camera_save();
  // The dump must equal the simulator's save byte for byte before the pictures are judged, as the
  // expected images come from the simulator and not from the dumped file.
  ASSERT_TRUE(same_bytes(read_file(work() / kCameraSave), std::string(save.begin(), save.end())));

  start_program_with({"photos", kCameraSave, "-o", "pictures"});
  ASSERT_TRUE(program().expect("Wrote 5 photos and a contact sheet to pictures.\n"
                               "The save also holds 1 deleted photo: --deleted writes it too.\n"));
  ASSERT_TRUE(program().exits_with(0));

  const std::vector<sim::CameraShot> &shots = sim::camera_shots();
  std::set<std::string> expected = {"GAMEBOYCAMERA-contact-sheet.png"};
  // Album numbers count from 1 and the list from 0, so photo 3 is compared with shots[2]. The
  // check on album_number proves that the list really is in album order.
  for (int n = 1; n <= 5; ++n) {
    expected.insert(photo_name(n));
    EXPECT_EQ(shots[n - 1].album_number, n);
    EXPECT_TRUE(shows(work() / "pictures" / photo_name(n), shots[n - 1].image));
  }
  // Comparing the whole set also catches files too many, such as the deleted photo written without
  // being asked for.
  EXPECT_EQ(names_in(work() / "pictures"), expected);
  PngPixels sheet;
  ASSERT_TRUE(read_png((work() / "pictures" / "GAMEBOYCAMERA-contact-sheet.png").string(), sheet));
  for (int n = 0; n < 5; ++n) {
    EXPECT_TRUE(same_pixels(sheet_cell(sheet, n, 0), photo_as_drawn(shots[n].image, kGrey)))
        << "photo " << n + 1 << " of the sheet";
  }

  // The photo deleted on the camera is still in the save.
  start_program_with({"photos", "--deleted", kCameraSave, "-o", "everything"});
  ASSERT_TRUE(program().expect("Wrote 5 photos, a contact sheet and 1 deleted photo to "
                               "everything.\n"));
  ASSERT_TRUE(program().exits_with(0));
  const sim::CameraShot &deleted = shots.back();
  // Album number 0 marks a shot that is no longer in the album, which is why its file is named
  // after its slot instead.
  ASSERT_EQ(deleted.album_number, 0);
  expected.insert("GAMEBOYCAMERA-deleted-slot-0" + std::to_string(deleted.slot) + ".png");
  // The second run writes to a folder of its own, so this set can't be met by pictures left from
  // the first run.
  EXPECT_EQ(names_in(work() / "everything"), expected);
  EXPECT_TRUE(shows(work() / "everything" /
                        ("GAMEBOYCAMERA-deleted-slot-0" + std::to_string(deleted.slot) + ".png"),
                    deleted.image));
}

// The files part of each build: what a run that was cut off left is
// removed, with a line; a picture is renamed over an earlier one; a run
// that fails leaves the earlier pictures as they were.
TEST_F(PhotosTest, ARunAgainReplacesThePicturesButAFailedOneLeavesThem) {
  // Not const, unlike in the other tests: its bytes are changed further down to give the later
  // runs different pictures.
  sim::Bytes save = sim::make_camera_save();
  write_file(work() / kCameraSave, std::string(save.begin(), save.end()));
  start_program_with({"photos", kCameraSave, "-o", "pics"});
  ASSERT_TRUE(program().exits_with(0));

  write_file(work() / "pics" / "GAMEBOYCAMERA-photo-02.png.part", "left by a run cut off");
  start_program_with({"photos", kCameraSave, "-o", "pics"});
  // The program prints the path with the separator of the platform it is built for, and under Wine
  // that is a backslash.
  const std::string separator = lane() == Lane::wine ? "\\" : "/";
  ASSERT_TRUE(program().expect("Removed the leftover pics" + separator +
                               "GAMEBOYCAMERA-photo-02.png.part: no running program held it.\n"
                               "Wrote 5 photos"));
  ASSERT_TRUE(program().exits_with(0));
  const std::vector<sim::CameraShot> &shots = sim::camera_shots();
  EXPECT_TRUE(shows(work() / "pics" / photo_name(2), shots[1].image));
  const std::set<std::string> pictures = names_in(work() / "pics");
  // Five photos and the contact sheet; a seventh name would mean that the .part file was still
  // there.
  EXPECT_EQ(pictures.size(), 6u);

  // The first two photos of the album change places.
  std::swap(save[0x11B2 + shots[0].slot - 1], save[0x11B2 + shots[1].slot - 1]);
  // Slots count from 1, hence the - 1: slot 1 is the byte at the base address itself. The same
  // exchange is made at both addresses, so the two places keep agreeing.
  std::swap(save[0x11D7 + shots[0].slot - 1], save[0x11D7 + shots[1].slot - 1]);
  write_file(work() / kCameraSave, std::string(save.begin(), save.end()));
  // A folder where the contact sheet goes: the run fails once the photos
  // took their names, and puts the earlier ones back.
  fs::rename(work() / "pics" / "GAMEBOYCAMERA-contact-sheet.png", work() / "sheet.png");
  // The folder takes the very name of the sheet, and the real sheet was moved out of pics, so the
  // set of names stays equal to pictures if the failed run leaves nothing behind.
  fs::create_directory(work() / "pics" / "GAMEBOYCAMERA-contact-sheet.png");
  start_program_with({"photos", kCameraSave, "-o", "pics"});
  ASSERT_TRUE(program().exits_with(2));
  EXPECT_THAT(program_errors(2), testing::HasSubstr("Nothing was written."));
  EXPECT_EQ(names_in(work() / "pics"), pictures);
  // The save on disk already has the new order, so a picture left by the failed run would show
  // shots[1] here. Names alone would not tell the difference.
  EXPECT_TRUE(shows(work() / "pics" / photo_name(1), shots[0].image));
  EXPECT_TRUE(shows(work() / "pics" / photo_name(2), shots[1].image));

  // fs::remove throws on a folder that isn't empty, so this also requires that the failed run put
  // nothing into it.
  fs::remove(work() / "pics" / "GAMEBOYCAMERA-contact-sheet.png");
  start_program_with({"photos", kCameraSave, "-o", "pics"});
  ASSERT_TRUE(program().exits_with(0));
  // With the obstacle gone, the same command gives the exchanged order, which shows that the
  // swapped bytes were valid and that the sheet alone had stopped the run before.
  EXPECT_TRUE(shows(work() / "pics" / photo_name(1), shots[1].image));
  EXPECT_TRUE(shows(work() / "pics" / photo_name(2), shots[0].image));
}

// A dump cut short is kept beside the earlier save: the note would tell of
// the earlier one's photos, so there is none.
TEST_F(PhotosTest, AShortDumpBesideAnEarlierSaveGetsNoNote) {
  const sim::Bytes save = sim::make_camera_save();
  // The earlier save is complete, so a note based on this file would have photos to count.
  write_file(work() / kCameraSave, std::string(save.begin(), save.end()));
  ASSERT_TRUE(start_reader({"--camera", "--truncate", "100000"}));
  wire(1, reader().device());
  start_program_with({"dump-save"});
  program().close_input();
  ASSERT_TRUE(program().exits_with(3));
  EXPECT_THAT(program().transcript(),
              testing::HasSubstr("Short dump: expected 131072 bytes (RAM size code 4), "
                                 "received 100000."));
  EXPECT_THAT(program().transcript(), testing::Not(testing::HasSubstr("photos")));
  // The 100000 bytes received must not have replaced or shortened the complete save.
  EXPECT_EQ(read_file(work() / kCameraSave), std::string(save.begin(), save.end()));
}

// -C before the word names the folder photos works in, as for every command.
TEST_F(PhotosTest, WorksInTheFolderThatDashCNames) {
  const sim::Bytes save = sim::make_camera_save();
  fs::create_directory(work() / "cam");
  write_file(work() / "cam" / kCameraSave, std::string(save.begin(), save.end()));
  start_program_with({"-C", "cam", "photos", kCameraSave, "-o", "pictures"});
  ASSERT_TRUE(program().expect("Wrote 5 photos and a contact sheet to pictures.\n"));
  ASSERT_TRUE(program().exits_with(0));
  // Both the save's name and the -o folder are resolved inside cam: the pictures folder appears
  // there, beside the save.
  EXPECT_EQ(names_in(work() / "cam"), (std::set<std::string>{kCameraSave, "pictures"}));
  EXPECT_EQ(names_in(work() / "cam" / "pictures").size(), 6u);
  EXPECT_TRUE(shows(work() / "cam" / "pictures" / photo_name(1), sim::camera_shots()[0].image));

  start_program_with({"-C", "nowhere", "photos", kCameraSave});
  ASSERT_TRUE(program().exits_with(2));
  EXPECT_THAT(program_errors(1), testing::StartsWith("ravelquist: can not work in nowhere: "));
  // The failed run must not create the missing folder, nor fall back to working in the current
  // one.
  EXPECT_EQ(names_in(work()), std::set<std::string>{"cam"});
}

// The save is cut to 65536 of its 131072 bytes, exactly half. The final check on names shows that
// the refusal comes before any picture or folder is made.
TEST_F(PhotosTest, ASaveCutShortIsRefusedWithStatus2) {
  const sim::Bytes save = sim::make_camera_save();
  write_file(work() / "cut.sav", std::string(save.begin(), save.begin() + 65536));
  start_program_with({"photos", "cut.sav"});
  ASSERT_TRUE(program().exits_with(2));
  EXPECT_THAT(program_errors(), testing::HasSubstr(
                                    "cut.sav holds 65536 bytes, but a Game Boy Camera save holds "
                                    "131072: it is another cartridge's save, or not all of one. "
                                    "Nothing was written."));
  EXPECT_EQ(names_in(work()), std::set<std::string>{"cut.sav"});
}

}  // namespace
