/*
 * Computes a dump's CRC32, SHA-1, MD5 and SHA-256 through libgcrypt, with one message-digest
 * handle that is fed block by block and read out at the end. Both ways in, the running digests and
 * the one-shot SHA-1, first go through the one-time library setup. A refusal throws from the
 * running digests but gives an empty result from the one-shot.
 */
#include <gcrypt.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "ravelquist/known_good/dump_hash.h"

namespace {

// libgcrypt must be told once, before any other call, that it is in use.
void start_gcrypt() {
  // A function-local static runs its initialiser once, even when threads arrive together; later
  // calls only check it.
  static const bool started = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);  // nothing secret is hashed here
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)started;
}

// One handle runs all four.
class GcryptDigests final : public DigestStreams {
 public:
  GcryptDigests() {
    gcry_error_t error = gcry_md_open(&handle_, GCRY_MD_CRC32, 0);
    if (!error) error = gcry_md_enable(handle_, GCRY_MD_SHA1);
    if (!error) error = gcry_md_enable(handle_, GCRY_MD_MD5);
    if (!error) error = gcry_md_enable(handle_, GCRY_MD_SHA256);
    // The destructor does not run when a constructor throws, so the handle is closed by hand here.
    if (error) {
      if (handle_ != nullptr) gcry_md_close(handle_);
      throw std::runtime_error(std::string("cannot hash the dump: ") + gcry_strerror(error));
    }
  }
  ~GcryptDigests() override { gcry_md_close(handle_); }
  GcryptDigests(const GcryptDigests &) = delete;
  GcryptDigests &operator=(const GcryptDigests &) = delete;

  void add(const unsigned char *block, std::size_t count) override {
    gcry_md_write(handle_, block, count);
  }

  DumpDigest finish() override {
    DumpDigest digest;
    // The first gcry_md_read finalises the handle, which is why no block may follow.
    const unsigned char *crc = gcry_md_read(handle_, GCRY_MD_CRC32);
    // The CRC comes as four bytes, highest first: 12 34 56 78 becomes 0x12345678, the same form
    // the lists' CRCs are parsed into.
    digest.crc32 = std::uint32_t{crc[0]} << 24 | std::uint32_t{crc[1]} << 16 |
                   std::uint32_t{crc[2]} << 8 | std::uint32_t{crc[3]};
    std::memcpy(digest.sha1.data(), gcry_md_read(handle_, GCRY_MD_SHA1), digest.sha1.size());
    std::memcpy(digest.md5.data(), gcry_md_read(handle_, GCRY_MD_MD5), digest.md5.size());
    std::memcpy(digest.sha256.data(), gcry_md_read(handle_, GCRY_MD_SHA256), digest.sha256.size());
    return digest;
  }

 private:
  gcry_md_hd_t handle_ = nullptr;
};

class Gcrypt final : public HashLibrary {
 public:
  std::unique_ptr<DigestStreams> open_digests() const override {
    start_gcrypt();
    return std::make_unique<GcryptDigests>();
  }

  std::optional<Sha1> sha1_of(const unsigned char *bytes, std::size_t count) const override {
    start_gcrypt();
    gcry_buffer_t buffer{};
    buffer.size = count;
    buffer.len = count;
    buffer.data = const_cast<unsigned char *>(bytes);  // only read
    Sha1 digest;
    if (gcry_md_hash_buffers(GCRY_MD_SHA1, 0, digest.data(), &buffer, 1) != 0) return std::nullopt;
    return digest;
  }
};

}  // namespace

const HashLibrary &gcrypt_hashes() {
  static const Gcrypt library;
  return library;
}
