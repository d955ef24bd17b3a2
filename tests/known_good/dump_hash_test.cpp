/*
 * Hashes short known inputs through the program's own hashing and compares size, CRC32 and SHA-1
 * with their known values. It also checks the forging helper that the verdict tests build on: same
 * size and CRC32, other SHA-1.
 */
#include "ravelquist/known_good/dump_hash.h"

#include <gtest/gtest.h>

#include <string>

#include "crc_forgery.h"
#include "test_lists.h"

TEST(DumpHash, GivesTheListsCrc32AndSha1OfBlocksFedOneByOne) {
  const std::string check = "123456789";
  DumpHash hash;
  hash.add(reinterpret_cast<const unsigned char *>(check.data()), 4);
  // An empty block in the middle must change nothing: 4 + 0 + 5 bytes give the size 9 and the
  // digests of the unbroken string.
  hash.add(reinterpret_cast<const unsigned char *>(check.data()), 0);
  hash.add(reinterpret_cast<const unsigned char *>(check.data()) + 4, 5);
  const DumpDigest digest = hash.finish();
  EXPECT_EQ(digest.size, 9u);
  EXPECT_EQ(digest.crc32, 0xcbf43926u);  // zlib's check value
  EXPECT_EQ(sha1_hex(digest), "f7c3bc1d808e04732adf679965ccc34ca7ae3441");
}

TEST(DumpHash, AnEmptyDumpHasTheEmptyHashes) {
  const DumpDigest digest = DumpHash().finish();
  EXPECT_EQ(digest.size, 0u);
  EXPECT_EQ(digest.crc32, 0u);
  EXPECT_EQ(sha1_hex(digest), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(CrcForgery, KeepsTheSizeAndCrc32ButNotTheSha1) {
  std::vector<unsigned char> image(4096);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7);
  std::vector<unsigned char> other = image;
  // Byte 100 lies outside the last four bytes, which with_crc32 overwrites, so this difference
  // survives the forging.
  other[100] ^= 0x55;
  const auto forged = with_crc32(other, digest_of(image).crc32);
  EXPECT_EQ(forged.size(), image.size());
  EXPECT_EQ(digest_of(forged).crc32, digest_of(image).crc32);
  EXPECT_NE(digest_of(forged).sha1, digest_of(image).sha1);
}
