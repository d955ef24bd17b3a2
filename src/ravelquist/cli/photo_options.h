#pragma once
// The command line of `ravelquist photos`, after the word "photos".
#include <string>
#include <vector>

#include "ravelquist/photos/png_file.h"

struct PhotoOptions {
  std::string save_file;
  std::string output_folder;  // empty: the working folder
  int scale = 1;
  PhotoPalette palette = PhotoPalette::grey;
  bool deleted = false;  // also the slots marked unused whose image is not blank
  bool help = false;
};

struct ParsedPhotoOptions {
  PhotoOptions options;
  std::string error;  // why the command line is refused; empty when it is fine
};

// --name VALUE, --name=VALUE, -o DIR and -oDIR; the save file anywhere.
ParsedPhotoOptions parse_photo_options(const std::vector<std::string> &arguments);

// What follows "photos" in a usage line.
inline constexpr const char *PHOTOS_SYNOPSIS =
    "FILE.sav [-o DIR] [--scale N] [--palette grey|green] [--deleted]";

// The one line for the error stream when the command line is refused.
std::string photos_usage_line(const std::string &error);

// The text of `ravelquist photos --help`.
std::string photos_help_text();
