/*
 * Decodes PNG files into row-major grids of RGB colours and builds the grids they are compared
 * with. A test loads the file with read_png, makes the expected picture with photo_as_drawn and
 * passes both to same_pixels; for a contact sheet, sheet_cell cuts one photo out in between. In
 * each grid the pixel at x, y has the index y * width + x.
 */
#include "png_pixels.h"

#include <png.h>

#include <cstring>

namespace {
constexpr int kWidth = 128;
constexpr int kHeight = 112;
constexpr int kGap = 4;
}  // namespace

testing::AssertionResult read_png(const std::string &path, PngPixels &out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng expects the struct zeroed apart from the version, which it checks before reading the
  // header.
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return testing::AssertionFailure() << path << ": " << image.message;
  }
  // Set after the header is read, since that call fills in the file's own format; libpng then
  // converts to RGB on reading.
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // The buffer must have its full size before the second call: libpng writes straight into it, and
  // a row stride of 0 means rows without padding.
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, Colour{});
  static_assert(sizeof(Colour) == 3, "libpng writes three bytes a pixel");
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
    return testing::AssertionFailure() << path << ": " << image.message;
  }
  return testing::AssertionSuccess();
}

PngPixels photo_as_drawn(const std::vector<std::uint8_t> &photo,
                         const std::array<Colour, 4> &palette, int scale) {
  PngPixels drawn{kWidth * scale, kHeight * scale, {}};
  drawn.pixels.resize(static_cast<size_t>(drawn.width) * drawn.height);
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      // Integer division gives a whole block one source pixel: at scale 2, x 2 and 3 both read
      // photo column 1. at() throws when the photo is too short or a colour is above 3.
      drawn.pixels[static_cast<size_t>(y) * drawn.width + x] =
          palette.at(photo.at(static_cast<size_t>(y / scale) * kWidth + x / scale));
    }
  }
  return drawn;
}

testing::AssertionResult same_pixels(const PngPixels &actual, const PngPixels &expected) {
  if (actual.width != expected.width || actual.height != expected.height) {
    return testing::AssertionFailure() << actual.width << " x " << actual.height << " where "
                                       << expected.width << " x " << expected.height
                                       << " was expected";
  }
  for (size_t at = 0; at < actual.pixels.size(); ++at) {
    if (!(actual.pixels[at] == expected.pixels[at])) {
      // The index is turned back into a position for the message: 130 at width 128 is pixel (2,
      // 1).
      const Colour &a = actual.pixels[at];
      const Colour &e = expected.pixels[at];
      return testing::AssertionFailure()
             << "pixel (" << at % actual.width << ", " << at / actual.width << ") is "
             << int(a.red) << "/" << int(a.green) << "/" << int(a.blue) << ", not "
             << int(e.red) << "/" << int(e.green) << "/" << int(e.blue);
    }
  }
  return testing::AssertionSuccess();
}

PngPixels sheet_cell(const PngPixels &sheet, int column, int row, int scale) {
  PngPixels cell{kWidth * scale, kHeight * scale, {}};
  // The leading gap and each step are scaled together: column 1 at scale 2 starts at (4 + 132) * 2
  // = 272.
  const int left = (kGap + column * (kWidth + kGap)) * scale;
  const int top = (kGap + row * (kHeight + kGap)) * scale;
  for (int y = 0; y < cell.height; ++y) {
    for (int x = 0; x < cell.width; ++x) {
      const int sx = left + x, sy = top + y;
      cell.pixels.push_back(sx < sheet.width && sy < sheet.height
                                ? sheet.pixels[static_cast<size_t>(sy) * sheet.width + sx]
                                : Colour{1, 2, 3});  // off the sheet: matches nothing
    }
  }
  return cell;
}
