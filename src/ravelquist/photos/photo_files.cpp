#include "ravelquist/photos/photo_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/files.h"

namespace {

std::string two_digits(int number) {
  return (number < 10 ? "0" : "") + std::to_string(number);
}

std::string system_reason() { return std::strerror(errno != 0 ? errno : EIO); }

// What one run has put on disk, taken back when the run fails.
class RunFiles {
 public:
  ~RunFiles() {
    if (kept_) return;
    for (const std::string &file : files_) remove_file(file);
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
      remove_empty_folder(*folder);  // nothing else was put there
    }
  }
  std::vector<std::string> &folders() { return folders_; }
  void add(const std::string &file) { files_.push_back(file); }
  void forget(const std::string &file) {
    files_.erase(std::find(files_.begin(), files_.end(), file));
  }
  void keep() { kept_ = true; }

 private:
  std::vector<std::string> files_;
  std::vector<std::string> folders_;
  bool kept_ = false;
};

std::string write_part(const std::string &part, const Picture &picture, int scale,
                       PhotoPalette palette, RunFiles &run) {
  std::string reason;
  std::FILE *file = create_new_file(part, reason);
  if (file == nullptr) return reason;
  run.add(part);
  std::string error = write_png(file, picture, scale, palette);
  errno = 0;
  if (std::fclose(file) != 0 && error.empty()) error = system_reason();
  return error;
}

}  // namespace

std::string picture_stem(const std::string &save_file) {
  const std::string name = file_name_of(save_file);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

PhotoFilePlan plan_photo_files(const CameraAlbum &album, const std::string &stem,
                               bool with_deleted) {
  PhotoFilePlan plan;
  for (const SlotPhoto &photo : album.photos) {
    plan.files.push_back({stem + "-photo-" + two_digits(++plan.photos) + ".png",
                          photo_picture(photo.pixels)});
  }
  if (!album.photos.empty()) {
    plan.files.push_back({stem + "-contact-sheet.png", contact_sheet(album.photos)});
  }
  if (!with_deleted) return plan;
  for (const SlotPhoto &photo : album.deleted) {
    plan.files.push_back({stem + "-deleted-slot-" + two_digits(photo.slot) + ".png",
                          photo_picture(photo.pixels)});
    ++plan.deleted;
  }
  for (const SlotPhoto &photo : album.unplaced) {
    plan.files.push_back({stem + "-slot-" + two_digits(photo.slot) + ".png",
                          photo_picture(photo.pixels)});
    ++plan.unplaced;
  }
  return plan;
}

std::optional<WriteFailure> write_photo_files(const std::string &folder,
                                              const PhotoFilePlan &plan, int scale,
                                              PhotoPalette palette) {
  RunFiles run;
  if (!folder.empty()) {
    std::string reason = make_folders(folder, run.folders());
    if (!reason.empty()) return WriteFailure{folder, reason, true};
  }
  for (const PictureFile &file : plan.files) {
    const std::string part = path_in(folder, file.name + ".part");
    std::string reason = write_part(part, file.picture, scale, palette, run);
    if (!reason.empty()) return WriteFailure{part, reason};
  }
  for (const PictureFile &file : plan.files) {
    const std::string part = path_in(folder, file.name + ".part");
    const std::string final_name = path_in(folder, file.name);
    const FileChange change = rename_file(part, final_name, Replacing::allowed);
    if (change.outcome != FileChange::done) return WriteFailure{final_name, change.reason};
    run.forget(part);
    run.add(final_name);
  }
  run.keep();
  return std::nullopt;
}
