#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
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

// The SHA-1 of a few bytes; empty when libgcrypt refuses it.
std::optional<Sha1> sha1_of(const unsigned char *bytes, std::size_t count);

// Hashes a dump as it arrives: fed the same blocks as the image file.
// Throws std::runtime_error if libgcrypt refuses the hashes (a system that
// allows only FIPS algorithms may refuse CRC32).
class DumpHash {
 public:
  DumpHash();
  ~DumpHash();
  DumpHash(const DumpHash &) = delete;
  DumpHash &operator=(const DumpHash &) = delete;

  void add(const unsigned char *block, std::size_t count);
  // Ends the hashing; nothing may be added after it.
  DumpDigest finish();

 private:
  struct gcry_md_handle *handle_ = nullptr;
  std::uint64_t size_ = 0;
};
