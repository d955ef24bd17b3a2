/*
 * Runs the Logiqx list parser on a string copied from the fuzzer's bytes, NULs included.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "ravelquist/known_good/logiqx_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  parse_logiqx_list(std::string(reinterpret_cast<const char *>(data), size));
  return 0;
}
