#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What the lists know a dump by.
struct DumpDigest {
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;  // zlib's CRC-32, as the lists give it
  std::array<std::uint8_t, 20> sha1{};
  // Not looked up, but given in reports and to scripts.
  std::array<std::uint8_t, 16> md5{};
  std::array<std::uint8_t, 32> sha256{};
};

// Lower-case hex of the CRC32 and of a digest, as reports and scripts show them.
std::string crc32_hex(std::uint32_t crc32);
std::string hex_digest(const std::uint8_t *bytes, std::size_t count);

using Sha1 = std::array<std::uint8_t, 20>;

// The running CRC-32, MD5, SHA-1 and SHA-256 of one dump in one library.
class DigestStreams {
 public:
  virtual ~DigestStreams() = default;
  virtual void add(const unsigned char *block, std::size_t count) = 0;
  // The digests of everything added; the size is left for the caller.
  virtual DumpDigest finish() = 0;
};

// A library the hashes come from: libgcrypt on the native and Windows builds,
// nettle with zlib's CRC-32 in the browser, where libgcrypt does not build.
class HashLibrary {
 public:
  virtual ~HashLibrary() = default;
  // Throws std::runtime_error if the library refuses a hash (a system that
  // allows only FIPS algorithms may refuse CRC32).
  virtual std::unique_ptr<DigestStreams> open_digests() const = 0;
  // Empty when the library refuses SHA-1.
  virtual std::optional<Sha1> sha1_of(const unsigned char *bytes, std::size_t count) const = 0;
};

const HashLibrary &gcrypt_hashes();
const HashLibrary &nettle_hashes();
// The one of this build.
const HashLibrary &build_hashes();

// The SHA-1 of a few bytes; empty when the library refuses it.
std::optional<Sha1> sha1_of(const unsigned char *bytes, std::size_t count);

// Hashes a dump as it arrives: fed the same blocks as the image file.
// Throws std::runtime_error if the library refuses the hashes.
class DumpHash {
 public:
  explicit DumpHash(const HashLibrary &library = build_hashes());

  void add(const unsigned char *block, std::size_t count);
  // Ends the hashing; nothing may be added after it.
  DumpDigest finish();

 private:
  std::unique_ptr<DigestStreams> streams_;
  std::uint64_t size_ = 0;
};
