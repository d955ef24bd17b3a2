#pragma once
#include <vector>

#include "ravelquist/known_good/known_good_list.h"

// The checks the user asked for at start, beyond the header's own.
struct Checks {
  std::vector<KnownGoodList> known_good;  // none: ROM dumps are not looked up
  bool read_back_saves = false;           // --verify
  bool backup_saves = false;              // --backup: keep the cartridge's save before a write
  bool report_images = false;             // --report: "<image>.txt" beside each image
  int rom_passes = 1;                     // --passes: reads of each ROM dump
  int save_passes = 1;                    // of each save dump, the one kept before a write too
};
