// The line after a save dump of a Game Boy Camera.
#include "ravelquist/photos/camera_note.h"

#include <gtest/gtest.h>

#include <optional>

#include "camera_fixture.h"
#include "scratch.h"

namespace {

// One dump and the line expected after it. An empty `ram_code` stands for a header without a RAM
// line, and an empty `note` means that nothing may be said, which is not the same as an empty
// text.
struct NoteCase {
  const char *name;
  std::string title;
  std::optional<int> type, ram_code;
  std::string file;
  std::optional<CameraSaveBytes> save;  // none: no file
  std::optional<std::string> note;
};

// Marks the header as received in each case, so a missing note comes from the title, the codes or
// the file and not from a header that never arrived.
HeaderCodes header(const NoteCase &c) {
  HeaderCodes codes;
  codes.received = true;
  codes.cartridge_type = c.type;
  codes.ram_code = c.ram_code;
  return codes;
}

class CameraNoteTest : public testing::TestWithParam<NoteCase> {
 protected:
  ScratchDir scratch_;
};

TEST_P(CameraNoteTest, CountsThePhotosAndNamesTheCommand) {
  const NoteCase &c = GetParam();
  // The file is written before the call, because the note is made from what is on disk under that
  // name.
  if (c.save) write_file(c.file, c.save->text());
  EXPECT_EQ(camera_save_note(c.title, header(c), c.file), c.note);
}

const CameraSaveBytes kSimulators = CameraSaveBytes::simulators();
const std::string kFive =
    "The save holds 5 photos and 1 deleted one: ravelquist photos GAMEBOYCAMERA.sav turns them "
    "into PNG files, with --deleted the deleted one too.";

// The first nine rows get a note, and the later ones each spoil one condition: the length, the
// title, type 252, RAM code 4 or the file itself. PocketCamera blanks slot 3, which held the
// deleted photo, so the count of deleted ones drops from 1 to none. OnlyDeleted gives slot 2 an
// image but no mark, so it counts as deleted. DamagedList marks slot 7 with 0x40, which is no
// album number. A file name with a space must come out quoted, so that the command can be pasted
// into a shell.
INSTANTIATE_TEST_SUITE_P(
    Dumps, CameraNoteTest,
    testing::Values(
        NoteCase{"Camera", "GAMEBOYCAMERA", 252, 4, "GAMEBOYCAMERA.sav", kSimulators, kFive},
        NoteCase{"PaddedTitle", "GAMEBOYCAMERA  ", 252, 4, "GAMEBOYCAMERA.sav", kSimulators,
                 kFive},
        NoteCase{"PocketCamera", "POCKETCAMERA", 252, 4, "POCKETCAMERA.sav",
                 CameraSaveBytes::simulators().fill(3, 0),
                 "The save holds 5 photos: ravelquist photos POCKETCAMERA.sav turns them into "
                 "PNG files."},
        NoteCase{"OnePhoto", "GAMEBOYCAMERA", 252, 4, "GAMEBOYCAMERA.sav",
                 CameraSaveBytes().mark(2, 0).image(2, test_photo(2)),
                 "The save holds 1 photo: ravelquist photos GAMEBOYCAMERA.sav turns it into PNG "
                 "files."},
        NoteCase{"OnlyDeleted", "GAMEBOYCAMERA", 252, 4, "GAMEBOYCAMERA.sav",
                 CameraSaveBytes().image(2, test_photo(2)),
                 "The save holds no photos in its album, but 1 deleted photo still in it: "
                 "ravelquist photos GAMEBOYCAMERA.sav --deleted turns it into PNG files."},
        NoteCase{"NoPhotos", "GAMEBOYCAMERA", 252, 4, "GAMEBOYCAMERA.sav", CameraSaveBytes(),
                 "The save holds no photos."},
        NoteCase{"DamagedList", "GAMEBOYCAMERA", 252, 4, "GAMEBOYCAMERA.sav",
                 CameraSaveBytes::simulators().mark(7, 0x40),
                 "The save's list of photos is damaged: ravelquist photos GAMEBOYCAMERA.sav says "
                 "how, and with --deleted recovers what it can."},
        NoteCase{"NameWithASpace", "GAMEBOYCAMERA", 252, 4, "MY CAMERA.sav", kSimulators,
                 "The save holds 5 photos and 1 deleted one: ravelquist photos \"MY CAMERA.sav\" "
                 "turns them into PNG files, with --deleted the deleted one too."},
        // The dump's own findings say what is wrong with a short one.
        NoteCase{"ShortDump", "GAMEBOYCAMERA", 252, 4, "GAMEBOYCAMERA.sav",
                 CameraSaveBytes::simulators().cut(100000), std::nullopt},
        NoteCase{"OtherTitle", "TETRIS", 252, 4, "TETRIS.sav", kSimulators, std::nullopt},
        NoteCase{"OtherType", "GAMEBOYCAMERA", 3, 4, "GAMEBOYCAMERA.sav", kSimulators,
                 std::nullopt},
        NoteCase{"OtherRamSize", "GAMEBOYCAMERA", 252, 3, "GAMEBOYCAMERA.sav", kSimulators,
                 std::nullopt},
        NoteCase{"NoRamLine", "GAMEBOYCAMERA", 252, std::nullopt, "GAMEBOYCAMERA.sav",
                 kSimulators, std::nullopt},
        NoteCase{"NoFile", "GAMEBOYCAMERA", 252, 4, "GAMEBOYCAMERA.sav", std::nullopt,
                 std::nullopt}),
    [](const testing::TestParamInfo<NoteCase> &info) { return std::string(info.param.name); });

}  // namespace
