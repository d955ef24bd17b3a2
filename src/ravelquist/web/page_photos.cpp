// The page's Game Boy Camera gallery: `ravelquist photos` itself, run on a
// save in the memory file system (a dump's, or one opened from disk), so
// that its lines, refusals and PNG files are the console's; then the
// pictures it wrote, listed for the page in the order the command gives them.
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "host/files.h"
#include "ravelquist/cli/photos_command.h"
#include "ravelquist/photos/camera_note.h"
#include "ravelquist/photos/camera_save.h"
#include "ravelquist/photos/photo_files.h"
#include "ravelquist/photos/save_file.h"
#include "ravelquist/web/page_session.h"

namespace {

// Where a save opened from disk is put, under its own name.
constexpr const char *kOpenedFolder = "/opened";
// The pictures' folder, beside the save: "Wrote 4 photos ... to gallery."
constexpr const char *kGalleryFolder = "gallery";

std::string two_digits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

void remove_files_in(const std::string &folder) {
  for (const std::string &name : regular_files_in(folder)) remove_file(path_in(folder, name));
}

// What the page says of each picture (its alt text), in the plan's order.
std::vector<std::string> picture_labels(const CameraAlbum &album, const PhotoFilePlan &plan) {
  std::vector<std::string> labels;
  for (int photo = 1; photo <= plan.photos; ++photo) {
    labels.push_back("Photo " + std::to_string(photo) + " of the album");
  }
  if (plan.photos > 0) labels.push_back("Contact sheet of the album");
  for (int at = 0; at < plan.deleted; ++at) {
    labels.push_back("Deleted photo in slot " + two_digits(album.deleted[at].slot));
  }
  for (int at = 0; at < plan.unplaced; ++at) {
    labels.push_back("Photo in slot " + two_digits(album.unplaced[at].slot) +
                     ", its place in the album lost");
  }
  return labels;
}

// The pictures the command wrote for `save` (in the working folder), as
// [{"path", "name", "label"}, ...].
nlohmann::json written_pictures(const std::string &save, bool with_deleted) {
  nlohmann::json list = nlohmann::json::array();
  const SaveFile file = read_camera_save(save);
  if (!file.error.empty()) return list;
  const CameraAlbum album = read_camera_album(file.bytes);
  const PhotoFilePlan plan = plan_photo_files(album, picture_stem(save), with_deleted);
  const std::vector<std::string> labels = picture_labels(album, plan);
  const std::string gallery = path_in(working_folder(), kGalleryFolder);
  for (size_t at = 0; at < plan.files.size(); ++at) {
    const std::string &name = plan.files[at].name;
    list.push_back({{"path", path_in(gallery, name)}, {"name", name}, {"label", labels[at]}});
  }
  return list;
}

std::string shown_pictures = "[]";

}  // namespace

extern "C" {

// Where the page puts a save opened from disk (named `name`) for
// page_photos; the one opened before is removed.
EMSCRIPTEN_KEEPALIVE const char *page_opened_save_path(const char *name) {
  static std::string path;
  std::vector<std::string> made;
  make_folders(kOpenedFolder, made);
  remove_files_in(kOpenedFolder);
  // A picker gives plain names; anything else must not lead out of the folder.
  std::string plain = file_name_of(name);
  if (plain.empty() || plain == "." || plain == "..") plain = "opened.sav";
  path = path_in(kOpenedFolder, plain);
  return path.c_str();
}

// Whether the save just dumped to `file` is a camera's, from a camera:
// the saves whose photos the page then shows.
EMSCRIPTEN_KEEPALIVE int page_dump_holds_photos(const char *file) {
  const PageRound &round = page_round();
  return camera_save_note(round.game_title, round.header.codes, file) ? 1 : 0;
}

// The largest scale the photos come in.
EMSCRIPTEN_KEEPALIVE int page_largest_photo_scale() { return LARGEST_SCALE; }

// `ravelquist photos SAVE --scale SCALE --palette PALETTE [--deleted]`,
// run in the save's folder so that its lines name the save as the page
// does. Gives the exit status; page_pictures then lists what it wrote.
EMSCRIPTEN_KEEPALIVE int page_photos(const char *save, const char *scale, const char *palette,
                                     int with_deleted) {
  const std::string path = save;
  const std::string name = file_name_of(path);
  const std::string here = working_folder();
  const std::string folder = path.substr(0, path.size() - name.size());
  // Should the folder be gone, the command names the whole path in its refusal.
  const bool entered = folder.empty() || enter_folder(folder).ok();
  const std::string given = entered ? name : path;
  remove_files_in(kGalleryFolder);
  std::vector<std::string> arguments = {"--scale", scale, "--palette", palette,
                                        "-o",      kGalleryFolder};
  if (with_deleted != 0) arguments.push_back("--deleted");
  arguments.insert(arguments.end(), {"--", given});
  const int status = run_photos_command(arguments);
  shown_pictures = (status == 0 ? written_pictures(given, with_deleted != 0)
                                : nlohmann::json::array())
                       .dump();
  enter_folder(here);
  return status;
}

// The pictures of the last page_photos, in JSON.
EMSCRIPTEN_KEEPALIVE const char *page_pictures() { return shown_pictures.c_str(); }

}  // extern "C"
