#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ravelquist/photos/camera_save.h"
#include "ravelquist/photos/photo_files.h"
#include "ravelquist/photos/png_file.h"

namespace {
constexpr std::size_t LIST_AT = 0x11B2;
constexpr std::size_t LIST_COPY_AT = 0x11D7;
constexpr std::size_t SLOTS_AT = 0x2000;
}  // namespace

// The input's first 60 bytes are the two copies of the list of photos, the
// rest the slots' images, so that short inputs reach both; every picture the
// save gives is then encoded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<unsigned char> save(CAMERA_SAVE_SIZE, 0);
  std::size_t at = 0;
  for (; at < size && at < 2 * CAMERA_SLOTS; ++at) {
    save[at < CAMERA_SLOTS ? LIST_AT + at : LIST_COPY_AT + at - CAMERA_SLOTS] = data[at];
  }
  for (std::size_t to = SLOTS_AT; at < size && to < save.size(); ++at, ++to) save[to] = data[at];

  const CameraAlbum album = read_camera_album(save);
  const PhotoFilePlan plan = plan_photo_files(album, "fuzz", true);
  std::FILE *sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) return 0;
  for (const PictureFile &file : plan.files) {
    write_png(sink, file.picture, 1, size % 2 == 0 ? PhotoPalette::grey : PhotoPalette::green);
  }
  std::fclose(sink);
  return 0;
}
