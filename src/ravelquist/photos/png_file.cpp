#include "ravelquist/photos/png_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// White, light grey, dark grey, black; the sheet between them in slate.
constexpr std::array<Rgb, SHEET_BACKGROUND + 1> grey = {
    {{0xFF, 0xFF, 0xFF}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0x00, 0x00, 0x00},
     {0x70, 0x80, 0x98}}};
// The four greens of the original handheld's screen, on its plastic's grey.
constexpr std::array<Rgb, SHEET_BACKGROUND + 1> green = {
    {{0x9B, 0xBC, 0x0F}, {0x8B, 0xAC, 0x0F}, {0x30, 0x62, 0x30}, {0x0F, 0x38, 0x0F},
     {0xC4, 0xC4, 0xBC}}};

}  // namespace

const std::array<Rgb, SHEET_BACKGROUND + 1> &palette_colours(PhotoPalette palette) {
  return palette == PhotoPalette::green ? green : grey;
}

std::optional<PhotoPalette> palette_named(const std::string &name) {
  if (name == "grey") return PhotoPalette::grey;
  if (name == "green") return PhotoPalette::green;
  return std::nullopt;
}

std::string write_png(std::FILE *file, const Picture &picture, int scale, PhotoPalette palette) {
  const int width = picture.width * scale;
  const int height = picture.height * scale;
  std::vector<unsigned char> scaled(static_cast<size_t>(width) * height);
  for (int y = 0; y < picture.height; ++y) {
    unsigned char *row = &scaled[static_cast<size_t>(y) * scale * width];
    const unsigned char *from = &picture.colours[static_cast<size_t>(y) * picture.width];
    for (int x = 0; x < picture.width; ++x) std::fill_n(row + x * scale, scale, from[x]);
    for (int copy = 1; copy < scale; ++copy) std::copy_n(row, width, row + copy * width);
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  // zlib's level 3 instead of 6: files a seventh larger, written in half the time.
  image.flags = PNG_IMAGE_FLAG_FAST;
  // A photo needs only its four colours, and so two bits a pixel.
  const bool has_background =
      std::find(picture.colours.begin(), picture.colours.end(), SHEET_BACKGROUND) !=
      picture.colours.end();
  image.colormap_entries = has_background ? SHEET_BACKGROUND + 1 : SHEET_BACKGROUND;
  errno = 0;
  if (png_image_write_to_stdio(&image, file, 0, scaled.data(), width,
                               palette_colours(palette).data()) == 0) {
    // A failed fwrite() leaves the system's reason; libpng's own is vaguer.
    std::string reason = errno != 0 ? std::strerror(errno) : image.message;
    png_image_free(&image);
    return reason;
  }
  return {};
}
