#pragma once
// Pictures to be written: one colour index per pixel, and the layout of the
// contact sheet. Nothing here knows of files.
#include <vector>

#include "ravelquist/photos/camera_save.h"

// Colours 0 to 3 are the photo's own; the sheet's background is one more.
constexpr unsigned char SHEET_BACKGROUND = 4;
constexpr int SHEET_COLUMNS = 6;
constexpr int SHEET_ROWS = 5;
constexpr int SHEET_GAP = 4;  // pixels between photos and around them, before scaling

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> colours;  // row by row
};

Picture photo_picture(const PhotoPixels &pixels);

// The photos in rows of six, at most five rows (the album's thirty), each
// photo SHEET_GAP from its neighbours and from the edge. A sheet of fewer
// than six photos is as wide as they are. `photos` must not be empty.
Picture contact_sheet(const std::vector<SlotPhoto> &photos);
