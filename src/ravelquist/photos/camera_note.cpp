/*
 * Words the line that follows the dump of a camera save. camera_save_note first asks
 * is_camera_cartridge, so other cartridges cost no file access, then reads the dumped file back
 * and counts what read_camera_album finds in it. Damage to the photo list outranks the counts, and
 * the remaining wording depends on how many photos are in the album and how many are deleted.
 */
#include "ravelquist/photos/camera_note.h"

#include "ravelquist/photos/camera_save.h"
#include "ravelquist/photos/save_file.h"

namespace {

constexpr int CAMERA_TYPE = 252;
constexpr int CAMERA_RAM_CODE = 4;

// The file name as it is typed after the command.
std::string as_argument(const std::string &name) {
  return name.find_first_of(" &;|<>()'$`\\!*?") == std::string::npos ? name
                                                                     : "\"" + name + "\"";
}

std::string counted(size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool is_camera_cartridge(const std::string &game_title, const HeaderCodes &header) {
  // Drops trailing spaces before the comparison. For a title that is empty or all spaces the
  // search gives npos, and adding 1 wraps it to 0, which leaves an empty title.
  const std::string title = game_title.substr(0, game_title.find_last_not_of(' ') + 1);
  return (title == "GAMEBOYCAMERA" || title == "POCKETCAMERA") &&
         header.cartridge_type == CAMERA_TYPE && header.ram_code == CAMERA_RAM_CODE;
}

std::optional<std::string> camera_save_note(const std::string &game_title,
                                            const HeaderCodes &header,
                                            const std::string &save_file) {
  if (!is_camera_cartridge(game_title, header)) return std::nullopt;
  const SaveFile save = read_camera_save(save_file);
  if (!save.error.empty()) return std::nullopt;  // the dump's own findings say why
  const CameraAlbum album = read_camera_album(save.bytes);
  const std::string command = "ravelquist photos " + as_argument(save_file);
  // Slots with a conflicting or invalid number are in neither of the two counts, so a total given
  // here would be too low.
  if (!album.problems.empty()) {
    return "The save's list of photos is damaged: " + command +
           " says how, and with --deleted recovers what it can.";
  }
  const size_t photos = album.photos.size();
  const size_t deleted = album.deleted.size();
  if (photos == 0 && deleted == 0) return "The save holds no photos.";
  if (photos == 0) {
    return "The save holds no photos in its album, but " +
           counted(deleted, "deleted photo", "deleted photos") + " still in it: " + command +
           " --deleted turns " + (deleted == 1 ? "it" : "them") + " into PNG files.";
  }
  // With 3 photos and 1 deleted, this builds "The save holds 3 photos and 1 deleted one", then the
  // command, and ends with "the deleted one too".
  std::string line = "The save holds " + counted(photos, "photo", "photos");
  if (deleted > 0) line += " and " + counted(deleted, "deleted one", "deleted ones");
  line += ": " + command + " turns " + (photos == 1 ? "it" : "them") + " into PNG files";
  if (deleted > 0) {
    line += std::string(", with --deleted the deleted ") + (deleted == 1 ? "one" : "ones") + " too";
  }
  return line + ".";
}
