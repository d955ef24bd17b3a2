/*
 * Builds pictures from photo pixels in memory: one photo as it is, or a grid of them.
 * contact_sheet fills the whole sheet with the background first and then copies each photo over it
 * row by row, so the gaps need no drawing.
 */
#include "ravelquist/photos/picture.h"

#include <algorithm>

Picture photo_picture(const PhotoPixels &pixels) { return {PHOTO_WIDTH, PHOTO_HEIGHT, pixels}; }

Picture contact_sheet(const std::vector<SlotPhoto> &photos) {
  const int count = static_cast<int>(std::min<size_t>(photos.size(), SHEET_COLUMNS * SHEET_ROWS));
  const int columns = std::min(count, SHEET_COLUMNS);
  // Rounds up: 7 photos give (7 + 5) / 6 = 2 rows, the seventh at column 0 of row 1.
  const int rows = (count + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
  Picture sheet;
  sheet.width = columns * (PHOTO_WIDTH + SHEET_GAP) + SHEET_GAP;
  sheet.height = rows * (PHOTO_HEIGHT + SHEET_GAP) + SHEET_GAP;
  sheet.colours.assign(static_cast<size_t>(sheet.width) * sheet.height, SHEET_BACKGROUND);
  for (int at = 0; at < count; ++at) {
    const int left = SHEET_GAP + (at % SHEET_COLUMNS) * (PHOTO_WIDTH + SHEET_GAP);
    const int top = SHEET_GAP + (at / SHEET_COLUMNS) * (PHOTO_HEIGHT + SHEET_GAP);
    for (int y = 0; y < PHOTO_HEIGHT; ++y) {
      const auto row = photos[at].pixels.begin() + static_cast<long>(y) * PHOTO_WIDTH;
      std::copy(row, row + PHOTO_WIDTH,
                sheet.colours.begin() + static_cast<long>(top + y) * sheet.width + left);
    }
  }
  return sheet;
}
