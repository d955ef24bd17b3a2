#include "crc_forgery.h"

#include <array>
#include <cstdlib>
#include <utility>

DumpDigest digest_of(const std::vector<unsigned char> &image) {
  DumpHash hash;
  hash.add(image.data(), image.size());
  return hash.finish();
}

namespace {

std::uint32_t crc_with_tail(std::vector<unsigned char> &image, std::uint32_t tail) {
  for (int i = 0; i < 4; ++i) image[image.size() - 4 + i] = static_cast<unsigned char>(tail >> (8 * i));
  return digest_of(image).crc32;
}

}  // namespace

// The CRC is affine in the tail's 32 bits: crc(tail) = L(tail) ^ crc(0).
// L's columns come from one hash per bit; L(tail) = wanted ^ crc(0) is then
// solved by elimination over GF(2).
std::vector<unsigned char> with_crc32(std::vector<unsigned char> image, std::uint32_t crc32) {
  const std::uint32_t base = crc_with_tail(image, 0);
  // rows[i]: the CRC bits (low 32) and the tail bits (high 32) of column i.
  std::array<std::uint64_t, 32> rows{};
  for (int bit = 0; bit < 32; ++bit)
    rows[bit] = (std::uint64_t{1} << (32 + bit)) | (crc_with_tail(image, 1u << bit) ^ base);
  const std::uint64_t goal = crc32 ^ base;  // CRC bits still to reach, tail bits taken
  for (int pivot_bit = 0; pivot_bit < 32; ++pivot_bit) {
    int pivot = pivot_bit;
    while (pivot < 32 && !(rows[pivot] >> pivot_bit & 1)) ++pivot;
    if (pivot == 32) std::abort();  // a CRC's tail always reaches every value
    std::swap(rows[pivot], rows[pivot_bit]);
    for (int other = 0; other < 32; ++other)
      if (other != pivot_bit && (rows[other] >> pivot_bit & 1)) rows[other] ^= rows[pivot_bit];
  }
  std::uint32_t tail = 0;
  for (int bit = 0; bit < 32; ++bit)
    if (goal >> bit & 1) tail ^= static_cast<std::uint32_t>(rows[bit] >> 32);
  crc_with_tail(image, tail);
  return image;
}
