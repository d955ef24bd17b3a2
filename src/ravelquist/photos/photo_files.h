#pragma once
// Which picture files an album gives, and writing them all or none: each to
// a ".part" of its own first, and renamed only once every one is complete.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/photos/camera_save.h"
#include "ravelquist/photos/picture.h"
#include "ravelquist/photos/png_file.h"

struct PictureFile {
  std::string name;  // a plain file name
  Picture picture;
};

struct PhotoFilePlan {
  std::vector<PictureFile> files;
  int photos = 0;
  int deleted = 0;   // slots marked unused, still holding an image
  int unplaced = 0;  // slots whose place in the album is lost
};

// "<stem>-photo-01.png" on, in album order, and "<stem>-contact-sheet.png"
// when there is a photo; with `with_deleted` also "<stem>-deleted-slot-NN.png"
// and "<stem>-slot-NN.png" for the slots the album does not hold.
PhotoFilePlan plan_photo_files(const CameraAlbum &album, const std::string &stem,
                               bool with_deleted);

// The part of a save file's name the pictures are named after.
std::string picture_stem(const std::string &save_file);

struct WriteFailure {
  std::string path;    // what could not be made or written
  std::string reason;  // the system's words
  bool folder = false;  // the folder itself could not be made
};

struct PhotoWrite {
  std::optional<WriteFailure> failure;
  bool stopped = false;  // `stop` said so before every picture was complete
  std::vector<std::string> leftovers_removed;  // to make room for the run's ".part" files
};

// Writes the plan into `folder` ("" for the working folder), making it
// when it is missing; `stop` is asked before each picture. Earlier pictures
// of the same names are replaced once every new one is complete. A run that
// fails or stops leaves nothing of itself, and every earlier picture as it
// was: they are set aside while the new ones take their names, and put back.
PhotoWrite write_photo_files(const std::string &folder, const PhotoFilePlan &plan, int scale,
                             PhotoPalette palette,
                             const std::function<bool()> &stop = [] { return false; });
