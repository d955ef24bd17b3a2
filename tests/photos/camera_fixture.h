#pragma once
// Camera saves for the tests, laid out by hand from the cartridge's public
// description, with the simulator's photos in them.
#include <cstdint>
#include <string>
#include <vector>

#include "simulator/camera_save.h"

class CameraSaveBytes {
 public:
  // Every slot unused and blank.
  CameraSaveBytes();
  // The simulator's save: five photos in the album, one deleted.
  static CameraSaveBytes simulators();

  // Marks `slot` (1 to 30) with `value` in both copies of the list.
  CameraSaveBytes &mark(int slot, std::uint8_t value);
  // Marks it in the second copy alone.
  CameraSaveBytes &mark_copy(int slot, std::uint8_t value);
  CameraSaveBytes &image(int slot, const sim::PhotoImage &image);
  CameraSaveBytes &fill(int slot, std::uint8_t value);
  // Keeps the first `size` bytes: a dump cut short.
  CameraSaveBytes &cut(size_t size);

  std::vector<std::uint8_t> &bytes() { return bytes_; }
  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A photo that differs from every other seed's.
sim::PhotoImage test_photo(int seed);

// The simulator's shot in `slot`.
const sim::CameraShot &shot_in_slot(int slot);
