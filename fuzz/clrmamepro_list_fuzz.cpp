/*
 * Runs the clrmamepro list parser on the fuzzer's raw bytes, viewed in place without a copy.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ravelquist/known_good/clrmamepro_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  parse_clrmamepro_list(std::string_view(reinterpret_cast<const char *>(data), size));
  return 0;
}
