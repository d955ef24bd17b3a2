/*
 * Fits a save file to the cartridge, or makes the 0xFF bytes of an erase, and words the note or
 * refusal that goes with it. A refusal leaves `bytes` empty, so callers must look at `refusal`
 * before sending.
 */
#include "ravelquist/images/save_to_write.h"

#include <utility>

#include "ravelquist/images/image_check.h"
#include "ravelquist/link/protocol.h"

namespace {

// The clock's fields after the save RAM: 48 bytes with a 64-bit time stamp
// (VBA-M, BGB, mGBA), 44 with a 32-bit one (older VBA).
constexpr long long CLOCK_TAILS[] = {44, 48};
// One emulator's MBC2 save: two half-bytes in each byte.
constexpr long long PACKED_MBC2 = protocol::BUILT_IN_RAM / 2;

const char *const UNTOUCHED = " Nothing was sent; the save in the cartridge is untouched.";

}  // namespace

SaveToWrite save_to_write(const std::string &file_name, std::vector<unsigned char> save,
                          const HeaderCodes &header) {
  SaveToWrite fitted;
  fitted.cartridge_bytes = announced_size(ImageKind::save_ram, header);
  const auto size = static_cast<long long>(save.size());
  const int type = header.cartridge_type.value_or(0);
  // Comes before the clock data is looked at. Only too short a save is refused here; a longer one
  // passes on unchanged.
  if (protocol::has_built_in_ram(type) && size < protocol::BUILT_IN_RAM) {
    const std::string holds = file_name + " holds " + std::to_string(size) + " bytes";
    fitted.refusal =
        size == PACKED_MBC2
            ? holds + ", the packed form of an MBC2 save that one emulator writes; the cartridge "
                      "takes the form of 512 bytes, one half-byte in each." + UNTOUCHED
            : holds + ", but an MBC2 cartridge takes a save of 512 bytes, one half-byte in each, "
                      "and nothing is padded into it." + UNTOUCHED;
    return fitted;
  }
  const std::optional<long long> ram = fitted.cartridge_bytes;
  if (protocol::has_timer(type) && ram) {
    for (long long tail : CLOCK_TAILS) {
      // Only an exact match is cut: for 8192 bytes of RAM, a file of 8240 is 48 over and shrinks
      // to 8192, while one of 8230 stays whole. `size` keeps the file's first length, so at most
      // one tail can match.
      if (size != *ram + tail) continue;
      save.resize(static_cast<size_t>(*ram));
      fitted.note = "The last " + std::to_string(tail) + " bytes of " + file_name +
                    " are the clock data that emulators append: only its " + std::to_string(*ram) +
                    " bytes of save RAM were sent, since the reader cannot set the cartridge's "
                    "clock.";
    }
  }
  fitted.bytes = std::move(save);
  return fitted;
}

SaveToWrite erased_save(const HeaderCodes &header) {
  SaveToWrite erased;
  erased.cartridge_bytes = announced_size(ImageKind::save_ram, header);
  // An unknown size gives no bytes at all rather than a guessed number.
  erased.bytes.assign(static_cast<size_t>(erased.cartridge_bytes.value_or(0)), 0xFF);
  return erased;
}

std::optional<std::string> note_after(const SaveToWrite &save, const Upload &upload) {
  if (upload.end != JobEnd::done || upload.fell_short) return std::nullopt;
  return save.note;
}
