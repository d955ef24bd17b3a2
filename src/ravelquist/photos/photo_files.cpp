/*
 * Plans the picture files of an album and writes them so that a run either delivers all of them or
 * undoes itself. plan_photo_files builds names and pictures in memory; write_photo_files writes
 * each to a PartFile, put_in_place gives them their names, and put_back reverses that if a step
 * fails. The list of Placing records carries the state between these steps: where an earlier
 * picture went, and whether the new one has its name.
 */
#include "ravelquist/photos/photo_files.h"

#include <optional>

#include "host/files.h"
#include "host/part_file.h"

namespace {

std::string two_digits(int number) {
  return (number < 10 ? "0" : "") + std::to_string(number);
}

// The folders a run made, removed again (once empty) unless it keeps them.
class RunFolders {
 public:
  ~RunFolders() {
    if (kept_) return;
    // Backwards, so that a folder recorded after its parent is removed before it.
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
      remove_empty_folder(*folder);  // nothing else was put there
    }
  }
  std::vector<std::string> &made() { return made_; }
  void keep() { kept_ = true; }

 private:
  std::vector<std::string> made_;
  bool kept_ = false;
};

// One picture of the run on its way to its name, and the earlier picture
// of that name while it is set aside.
struct Placing {
  PartFile part;
  std::string name;
  std::string set_aside;  // where the earlier picture waits; empty: there was none
  bool in_place = false;
};

// Moves the earlier picture at `picture` to a name of the run's own.
FileResult set_aside(const std::string &picture, std::string &aside) {
  // For a.png this tries a.png.earlier, then a.png.2.earlier, a.png.3.earlier and so on until a
  // name is free. On another failure `aside` still holds the last name tried, so the caller has to
  // clear it.
  for (int number = 1;; ++number) {
    aside = picture + (number == 1 ? "" : "." + std::to_string(number)) + ".earlier";
    const FileResult change = rename_file(picture, aside, Replacing::never);
    if (change.outcome != FileResult::taken) return change;
  }
}

// Undoes what a failed run did to the pictures' names; the parts go with
// their Placing.
void put_back(std::vector<Placing> &placings) {
  for (Placing &placing : placings) {
    // Closed before its name is touched, since Windows can refuse to replace or remove an open
    // file.
    if (placing.in_place) placing.part.close();
    if (!placing.set_aside.empty()) {
      // This also replaces the new picture if it already took the name, so no separate removal is
      // needed.
      rename_file(placing.set_aside, placing.name, Replacing::allowed);
    } else if (placing.in_place) {
      remove_file(placing.name);
    }
  }
}

// Two passes: every earlier picture is set aside before the first new one takes its name. On
// failure the records are left half done, for put_back to read.
std::optional<WriteFailure> put_in_place(std::vector<Placing> &placings) {
  for (Placing &placing : placings) {
    if (!is_plain_file(placing.name)) continue;  // a link is replaced, not what it leads to
    const FileResult change = set_aside(placing.name, placing.set_aside);
    if (!change.ok()) {
      // The move failed, so nothing waits there; a name left here would make put_back rename from
      // it.
      placing.set_aside.clear();
      return WriteFailure{placing.name, change.reason};
    }
  }
  for (Placing &placing : placings) {
    const FileResult change = placing.part.move_to(placing.name, Replacing::allowed);
    if (!change.ok()) return WriteFailure{placing.name, change.reason};
    placing.in_place = true;
  }
  return std::nullopt;
}

}  // namespace

std::string picture_stem(const std::string &save_file) {
  const std::string name = file_name_of(save_file);
  const size_t dot = name.rfind('.');
  // "a.b.sav" gives "a.b"; "save" and ".sav" stay whole, so the stem of a dot file is not empty.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

PhotoFilePlan plan_photo_files(const CameraAlbum &album, const std::string &stem,
                               bool with_deleted) {
  PhotoFilePlan plan;
  for (const SlotPhoto &photo : album.photos) {
    // Photos are numbered by their place in the album, from 01; the slots below keep their own
    // slot number.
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

PhotoWrite write_photo_files(const std::string &folder, const PhotoFilePlan &plan, int scale,
                             PhotoPalette palette, const std::function<bool()> &stop) {
  PhotoWrite result;
  // Declared before `placings` and so destroyed after it: the parts are gone by the time the
  // folders must be empty.
  RunFolders folders;
  if (!folder.empty()) {
    const FileResult making = make_folders(folder, folders.made());
    if (!making.ok()) {
      result.failure = WriteFailure{folder, making.reason, true};
      return result;
    }
  }
  std::vector<Placing> placings;
  placings.reserve(plan.files.size());
  for (const PictureFile &file : plan.files) {
    if (stop()) {
      result.stopped = true;
      return result;
    }
    const std::string name = path_in(folder, file.name);
    placings.push_back(Placing{PartFile(name), name, "", false});
    PartFile &part = placings.back().part;
    const std::vector<std::string> &leftovers = part.leftovers_removed();
    result.leftovers_removed.insert(result.leftovers_removed.end(), leftovers.begin(),
                                    leftovers.end());
    if (part.stream() == nullptr) {
      result.failure = WriteFailure{part.name(), part.made().reason};
      return result;
    }
    std::string error = write_png(part.stream(), file.picture, scale, palette);
    // Buffered bytes may fail only when they are flushed, on a full disk for example.
    if (error.empty()) error = part.flush().reason;
    if (!error.empty()) {
      result.failure = WriteFailure{part.name(), error};
      return result;
    }
  }
  // The last chance to stop; from here on the renames run to their end or are put back.
  if (stop()) {
    result.stopped = true;
    return result;
  }
  result.failure = put_in_place(placings);
  if (result.failure) {
    put_back(placings);
    return result;
  }
  // The earlier pictures are given up only now that every new one has its name.
  for (const Placing &placing : placings) {
    if (!placing.set_aside.empty()) remove_file(placing.set_aside);
  }
  folders.keep();
  return result;
}
