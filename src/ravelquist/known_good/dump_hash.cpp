#include "ravelquist/known_good/dump_hash.h"

#include <gcrypt.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// libgcrypt must be told once, before any other call, that it is in use.
void start_gcrypt() {
  static const bool started = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);  // nothing secret is hashed here
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)started;
}

}  // namespace

std::optional<Sha1> sha1_of(const unsigned char *bytes, std::size_t count) {
  start_gcrypt();
  gcry_buffer_t buffer{};
  buffer.size = count;
  buffer.len = count;
  buffer.data = const_cast<unsigned char *>(bytes);  // only read
  Sha1 digest;
  if (gcry_md_hash_buffers(GCRY_MD_SHA1, 0, digest.data(), &buffer, 1) != 0) return std::nullopt;
  return digest;
}

DumpHash::DumpHash() {
  start_gcrypt();
  gcry_error_t error = gcry_md_open(&handle_, GCRY_MD_CRC32, 0);
  if (!error) error = gcry_md_enable(handle_, GCRY_MD_SHA1);
  if (!error) error = gcry_md_enable(handle_, GCRY_MD_MD5);
  if (!error) error = gcry_md_enable(handle_, GCRY_MD_SHA256);
  if (error) {
    if (handle_ != nullptr) gcry_md_close(handle_);
    throw std::runtime_error(std::string("cannot hash the dump: ") + gcry_strerror(error));
  }
}

DumpHash::~DumpHash() { gcry_md_close(handle_); }

void DumpHash::add(const unsigned char *block, std::size_t count) {
  gcry_md_write(handle_, block, count);
  size_ += count;
}

DumpDigest DumpHash::finish() {
  DumpDigest digest;
  digest.size = size_;
  const unsigned char *crc = gcry_md_read(handle_, GCRY_MD_CRC32);
  digest.crc32 = std::uint32_t{crc[0]} << 24 | std::uint32_t{crc[1]} << 16 |
                 std::uint32_t{crc[2]} << 8 | std::uint32_t{crc[3]};
  std::memcpy(digest.sha1.data(), gcry_md_read(handle_, GCRY_MD_SHA1), digest.sha1.size());
  std::memcpy(digest.md5.data(), gcry_md_read(handle_, GCRY_MD_MD5), digest.md5.size());
  std::memcpy(digest.sha256.data(), gcry_md_read(handle_, GCRY_MD_SHA256), digest.sha256.size());
  return digest;
}

std::string crc32_hex(std::uint32_t crc32) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc32));
  return text;
}

std::string hex_digest(const std::uint8_t *bytes, std::size_t count) {
  std::string text;
  char pair[3];
  for (std::size_t at = 0; at < count; ++at) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[at]);
    text += pair;
  }
  return text;
}
