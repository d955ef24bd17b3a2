/*
 * Computes the same four digests as the libgcrypt code, with nettle for MD5, SHA-1 and SHA-256 and
 * zlib for CRC-32. Each block goes through four separate running states, which are written out at
 * the end. No refusal is reported here: the one-shot SHA-1 always returns a value.
 */
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <zlib.h>

#include "ravelquist/known_good/dump_hash.h"

namespace {

// nettle has no CRC-32; zlib's is the one the lists give.
class NettleDigests final : public DigestStreams {
 public:
  NettleDigests() {
    md5_init(&md5_);
    sha1_init(&sha1_);
    sha256_init(&sha256_);
  }

  void add(const unsigned char *block, std::size_t count) override {
    // Takes the CRC so far and returns the new one, so blocks must arrive in dump order.
    crc32_ = crc32_z(crc32_, block, count);
    md5_update(&md5_, count, block);
    sha1_update(&sha1_, count, block);
    sha256_update(&sha256_, count, block);
  }

  DumpDigest finish() override {
    DumpDigest digest;
    digest.crc32 = static_cast<std::uint32_t>(crc32_);
    // nettle's digest calls reset their contexts while crc32_ keeps its value, so a finished
    // object must not be fed again.
    md5_digest(&md5_, digest.md5.size(), digest.md5.data());
    sha1_digest(&sha1_, digest.sha1.size(), digest.sha1.data());
    sha256_digest(&sha256_, digest.sha256.size(), digest.sha256.data());
    return digest;
  }

 private:
  uLong crc32_ = crc32_z(0, Z_NULL, 0);
  md5_ctx md5_{};
  sha1_ctx sha1_{};
  sha256_ctx sha256_{};
};

class Nettle final : public HashLibrary {
 public:
  std::unique_ptr<DigestStreams> open_digests() const override {
    return std::make_unique<NettleDigests>();
  }

  std::optional<Sha1> sha1_of(const unsigned char *bytes, std::size_t count) const override {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, count, bytes);
    Sha1 digest;
    sha1_digest(&context, digest.size(), digest.data());
    return digest;
  }
};

}  // namespace

const HashLibrary &nettle_hashes() {
  static const Nettle library;
  return library;
}
