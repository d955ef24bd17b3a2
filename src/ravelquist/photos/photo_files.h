#pragma once
// Which picture files an album gives, and writing them all or none: each to
// a ".part" of its own first, and renamed only once every one is complete.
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

// Writes the plan into `folder` ("" for the working folder), making it
// when it is missing. On a failure nothing made by this call is left.
std::optional<WriteFailure> write_photo_files(const std::string &folder,
                                              const PhotoFilePlan &plan, int scale,
                                              PhotoPalette palette);
