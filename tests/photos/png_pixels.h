#pragma once
// PNG files read back through libpng, and the pictures the tests expect in
// them, for comparing pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour &other) const {
    return red == other.red && green == other.green && blue == other.blue;
  }
};

struct PngPixels {
  int width = 0;
  int height = 0;
  std::vector<Colour> pixels;  // row by row
};

// The file's pixels as RGB; a failure when libpng cannot read it.
testing::AssertionResult read_png(const std::string &path, PngPixels &out);

// The colours of a photo's 0 to 3 as the palettes show them.
inline constexpr std::array<Colour, 4> kGrey = {
    {{0xFF, 0xFF, 0xFF}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0x00, 0x00, 0x00}}};
inline constexpr std::array<Colour, 4> kGreen = {
    {{0x9B, 0xBC, 0x0F}, {0x8B, 0xAC, 0x0F}, {0x30, 0x62, 0x30}, {0x0F, 0x38, 0x0F}}};

// A 128 x 112 photo (colours 0 to 3, row by row) in `palette`, each pixel
// drawn as `scale` by `scale`.
PngPixels photo_as_drawn(const std::vector<std::uint8_t> &photo,
                         const std::array<Colour, 4> &palette, int scale = 1);

// The same pixels; else where the first one differs, not a screenful.
testing::AssertionResult same_pixels(const PngPixels &actual, const PngPixels &expected);

// The photo at column `column`, row `row` of a contact sheet, cut out of it
// (4 pixels of gap around every photo, before scaling).
PngPixels sheet_cell(const PngPixels &sheet, int column, int row, int scale = 1);
