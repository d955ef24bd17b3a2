// The browser's build hashes with nettle and zlib, the others with libgcrypt:
// both must give the lists and the reports the same digests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "ravelquist/known_good/dump_hash.h"

namespace {

// The name goes into the failure message through SCOPED_TRACE, as the bytes themselves would be no
// help there.
struct Image {
  std::string name;
  std::vector<unsigned char> bytes;
};

// The second term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256 is
// 7936 + 1, which is 1 after the cast.
std::vector<unsigned char> pattern(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t at = 0; at < size; ++at) bytes[at] = static_cast<unsigned char>(at * 31 + at / 251);
  return bytes;
}

// Fed in uneven blocks, as a dump arrives, so that a library's carry between
// blocks is tried too.
DumpDigest digest_in_blocks(const HashLibrary &library, const std::vector<unsigned char> &bytes) {
  // The first three blocks add up to 64 bytes, the block size of MD5, SHA-1 and SHA-256, and the
  // fourth fills exactly one more. After the 1000 that follow, 1128 bytes are in, which leaves 40
  // to carry over.
  static const std::size_t blocks[] = {1, 0, 63, 64, 1000, 4096, 4999};
  DumpHash hash(library);
  std::size_t at = 0;
  // `turn` moves on even when the block is 0 bytes long, so the empty block cannot hold the loop
  // up. An empty image never enters it and is hashed without any add.
  for (std::size_t turn = 0; at < bytes.size(); ++turn) {
    // Cuts the last block to what is left of the image.
    const std::size_t count = std::min(blocks[turn % std::size(blocks)], bytes.size() - at);
    hash.add(bytes.data() + at, count);
    at += count;
  }
  return hash.finish();
}

// One text for all digests, so that a single comparison covers them and a failure shows each one.
std::string all_hex(const DumpDigest &digest) {
  return std::to_string(digest.size) + " " + crc32_hex(digest.crc32) + " " +
         hex_digest(digest.md5.data(), digest.md5.size()) + " " +
         hex_digest(digest.sha1.data(), digest.sha1.size()) + " " +
         hex_digest(digest.sha256.data(), digest.sha256.size());
}

}  // namespace

TEST(HashLibraries, NettleAndLibgcryptGiveTheSameDigestsOfTheSameImages) {
  const std::vector<Image> images = {
      {"empty", {}},
      {"one byte", {0x5a}},
      {"32 KiB", pattern(32 * 1024)},
      {"1 MiB", pattern(1024 * 1024)},
  };
  for (const Image &image : images) {
    SCOPED_TRACE(image.name);
    const std::string gcrypt = all_hex(digest_in_blocks(gcrypt_hashes(), image.bytes));
    EXPECT_EQ(all_hex(digest_in_blocks(nettle_hashes(), image.bytes)), gcrypt);
    // The same image in a single add must match the digest made in blocks, so the division into
    // blocks has no effect on the result.
    const DumpDigest whole = [&] {
      DumpHash hash(nettle_hashes());
      hash.add(image.bytes.data(), image.bytes.size());
      return hash.finish();
    }();
    EXPECT_EQ(all_hex(whole), gcrypt);
    // sha1_of is a call of its own that does not pass through DumpHash, so it is compared
    // separately.
    EXPECT_EQ(nettle_hashes().sha1_of(image.bytes.data(), image.bytes.size()),
              gcrypt_hashes().sha1_of(image.bytes.data(), image.bytes.size()));
  }
}

TEST(HashLibraries, NettleGivesTheKnownDigestsOfTheCheckString) {
  const std::string check = "123456789";
  // Nine bytes go in as blocks of 1, 0 and 8.
  const DumpDigest digest = digest_in_blocks(
      nettle_hashes(), std::vector<unsigned char>(check.begin(), check.end()));
  EXPECT_EQ(crc32_hex(digest.crc32), "cbf43926");
  EXPECT_EQ(hex_digest(digest.md5.data(), digest.md5.size()), "25f9e794323b453885f5181f1b624d0b");
  EXPECT_EQ(hex_digest(digest.sha1.data(), digest.sha1.size()),
            "f7c3bc1d808e04732adf679965ccc34ca7ae3441");
  EXPECT_EQ(hex_digest(digest.sha256.data(), digest.sha256.size()),
            "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225");
}
