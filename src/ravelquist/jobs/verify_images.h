#pragma once
// Image files checked without a reader: against the known-good lists and by
// their own headers, renamed to the lists' names, and the games of a set
// that are not among them. Nothing here prints: each step returns what it
// found, with the lines that say so.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/images/image_check.h"
#include "ravelquist/known_good/verdict.h"

// The image files that `given` names: each file as it is given, and the
// *.gb and *.gbc directly in each folder given, sorted; the working
// folder's when `given` is empty. `missing` holds each name given at which
// nothing stands.
struct ImagesToCheck {
  std::vector<std::string> files;
  std::vector<std::string> missing;
};
ImagesToCheck images_to_check(const std::vector<std::string> &given);

// What one file is worth, the worst first.
enum class ImageStanding { differs, not_listed, verified };

struct CheckedImage {
  std::string file;
  // Empty for a file that is not an image, with `not_an_image` saying why.
  std::optional<DumpDigest> digest;
  std::string not_an_image;
  KnownGoodMatch match;
  std::optional<HeaderBytesCheck> header;
  std::optional<std::string> renamed_to;
  std::vector<std::string> rename_lines;  // what renaming did, or why it did not

  ImageStanding standing() const;
};

// Reads and checks one file against `lists`.
CheckedImage check_image(const std::string &file, const std::vector<KnownGoodList> &lists);

// The line for one image: its file, the lists' verdict with the game's name,
// and what its own header shows wrong.
std::string checked_line(const CheckedImage &image);

// "3 images: 1 verified, 1 not in the lists, 1 bad dump or differing."
std::string summary_line(const std::vector<CheckedImage> &images);

// Gives each verified image its list name in its folder, with its save
// (the same stem, ".sav") and its report ("<image>.txt"). A name taken by
// the same bytes is left as both are; one taken by other bytes has its file
// kept under a dated name first. Never replaces a file, never writes
// through a link.
void rename_to_list_names(std::vector<CheckedImage> &images);

// The games of the set `set_name` in `lists` that none of `images` holds.
struct SetHoldings {
  bool set_found = false;
  std::vector<std::string> missing;  // sorted
  std::size_t held = 0;
  std::size_t games = 0;
};
SetHoldings set_holdings(const std::vector<KnownGoodList> &lists, const std::string &set_name,
                         const std::vector<CheckedImage> &images);
