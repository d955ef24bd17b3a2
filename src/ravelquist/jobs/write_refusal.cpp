/*
 * Decides from the header alone whether a save write or an erase can go ahead, testing for a
 * missing header first because the size is read from its codes.
 */
#include "ravelquist/jobs/write_refusal.h"

#include "ravelquist/images/image_check.h"

std::optional<WriteRefusal> refuse_write(const HeaderCodes &header, SaveWrite write) {
  if (const auto line = missing_header_line(header)) return WriteRefusal{*line, true};
  const std::optional<long long> size = announced_size(ImageKind::save_ram, header);
  const bool erase = write == SaveWrite::erase;
  // An empty `size` does not equal 0, so an unknown size code is not mistaken for a cartridge
  // without save RAM.
  if (size == 0LL) {
    return WriteRefusal{erase ? "The cartridge announces no save RAM, so there is nothing to "
                                "erase. Nothing was sent."
                              : "The cartridge announces no save RAM, so there is nothing to "
                                "write the save into. Nothing was sent.",
                        false};
  }
  // Only an erase stops here, as it has no file to take a length from.
  if (!size && erase) {
    return WriteRefusal{"The header's RAM size code gives no size Ravelquist knows, so nothing "
                        "can be erased. Nothing was sent.",
                        false};
  }
  return std::nullopt;
}
