#pragma once
// What of a save file goes into the cartridge, for option 3 and write-save
// alike. Emulators and flash carts keep the raw save RAM, as a dump does,
// but emulators append the clock of an MBC3 with a timer after it, and one
// of them packs the 512 half-bytes of MBC2 into 256 bytes.
//
// These are the last word before the user is asked to confirm, after the
// refusals that need no file (see refuse_write): the cartridge has a header,
// and save RAM.
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/link/header.h"
#include "ravelquist/link/upload.h"

struct SaveToWrite {
  std::vector<unsigned char> bytes;  // what the reader is to get
  // The save the header announces, when its size is known: what the upload
  // and its read-back are measured against.
  std::optional<long long> cartridge_bytes;
  std::optional<std::string> note;     // one line after the upload: what was left out
  std::optional<std::string> refusal;  // why nothing may be sent
};

// `save`, read from `file_name`, for the cartridge that `header` describes:
// a save exactly 44 or 48 bytes longer than a timer cartridge's save RAM
// loses that clock data, which the reader cannot set; an MBC2 save of fewer
// than 512 bytes is refused, since nothing is padded into one.
SaveToWrite save_to_write(const std::string &file_name, std::vector<unsigned char> save,
                          const HeaderCodes &header);

// What an erase writes: 0xFF over the whole save, whose size the header
// gives (refuse_write lets no erase through without it).
SaveToWrite erased_save(const HeaderCodes &header);

// The note once `upload` has taken `save`: none when the upload did not end
// well or the reader left the save short, which the upload's own line tells.
std::optional<std::string> note_after(const SaveToWrite &save, const Upload &upload);
