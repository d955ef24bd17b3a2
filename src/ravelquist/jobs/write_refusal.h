#pragma once
// The reasons a save must not go into the cartridge, for the menu and the
// commands alike: each is found before the user is asked to confirm, and
// before anything is sent. These need no file, and come first; the file's
// own follow (see save_to_write).
#include <optional>
#include <string>

#include "ravelquist/link/header.h"

enum class SaveWrite { from_file, erase };

struct WriteRefusal {
  std::string line;  // the line that says why, and that nothing was sent
  bool no_header;    // no header came, or what came was none
};

// Why `write` must not go into the cartridge that `header` describes: no
// header came, or the header announces no save RAM (MBC2's, inside the
// controller, counts as save RAM); an erase also needs the size of the save.
// Empty when it may go ahead.
std::optional<WriteRefusal> refuse_write(const HeaderCodes &header, SaveWrite write);
