#include "ravelquist/photos/photo_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "host/files.h"

namespace fs = std::filesystem;

namespace {

std::string two_digits(int number) {
  return (number < 10 ? "0" : "") + std::to_string(number);
}

std::string system_reason() { return std::strerror(errno != 0 ? errno : EIO); }

// Makes the missing folders of `folder`, outermost first; empty or the reason.
std::string make_folders(const fs::path &folder, std::vector<fs::path> &made) {
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, error));
       at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (fs::create_directory(*at, error)) {
      made.push_back(*at);
    } else if (error) {
      return error.message();
    }  // else made a moment ago: "out/" after "out"
  }
  if (!fs::is_directory(folder, error)) return "it is not a folder";
  return {};
}

// What one run has put on disk, taken back when the run fails.
class RunFiles {
 public:
  ~RunFiles() {
    if (kept_) return;
    std::error_code ignored;
    for (const fs::path &file : files_) fs::remove(file, ignored);
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
      fs::remove(*folder, ignored);  // only once empty: nothing else was put there
    }
  }
  std::vector<fs::path> &folders() { return folders_; }
  void add(const fs::path &file) { files_.push_back(file); }
  void forget(const fs::path &file) { files_.erase(std::find(files_.begin(), files_.end(), file)); }
  void keep() { kept_ = true; }

 private:
  std::vector<fs::path> files_;
  std::vector<fs::path> folders_;
  bool kept_ = false;
};

std::string write_part(const fs::path &part, const Picture &picture, int scale,
                       PhotoPalette palette, RunFiles &run) {
  std::string reason;
  std::FILE *file = create_new_file(part.string(), reason);
  if (file == nullptr) return reason;
  run.add(part);
  std::string error = write_png(file, picture, scale, palette);
  errno = 0;
  if (std::fclose(file) != 0 && error.empty()) error = system_reason();
  return error;
}

}  // namespace

std::string picture_stem(const std::string &save_file) {
  return fs::path(save_file).stem().string();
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
  const fs::path base = folder.empty() ? fs::path() : fs::path(folder);
  if (!base.empty()) {
    std::string reason = make_folders(base, run.folders());
    if (!reason.empty()) return WriteFailure{folder, reason, true};
  }
  for (const PictureFile &file : plan.files) {
    const fs::path part = base / (file.name + ".part");
    std::string reason = write_part(part, file.picture, scale, palette, run);
    if (!reason.empty()) return WriteFailure{part.string(), reason};
  }
  for (const PictureFile &file : plan.files) {
    const fs::path part = base / (file.name + ".part");
    const fs::path final_name = base / file.name;
    std::error_code error;
    fs::rename(part, final_name, error);
    if (error) return WriteFailure{final_name.string(), error.message()};
    run.forget(part);
    run.add(final_name);
  }
  run.keep();
  return std::nullopt;
}
