#pragma once
// Pictures as PNG files, through libpng: indexed colour, two bits a pixel for
// a photo and four for a contact sheet.
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "ravelquist/photos/picture.h"

enum class PhotoPalette { grey, green };

struct Rgb {
  unsigned char red, green, blue;
  bool operator==(const Rgb &other) const {
    return red == other.red && green == other.green && blue == other.blue;
  }
};
static_assert(sizeof(Rgb) == 3, "libpng takes a colour map as three bytes an entry");

// The colour of each index: the photo's four, lightest first, then the
// contact sheet's background.
const std::array<Rgb, SHEET_BACKGROUND + 1> &palette_colours(PhotoPalette palette);

// "grey" or "green".
std::optional<PhotoPalette> palette_named(const std::string &name);

constexpr int LARGEST_SCALE = 8;

// Writes `picture`, each pixel as a square of `scale` (1 to 8), to `file`,
// which stays open. Empty, or why it failed.
std::string write_png(std::FILE *file, const Picture &picture, int scale, PhotoPalette palette);
