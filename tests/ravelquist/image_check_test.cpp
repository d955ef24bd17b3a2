#include "ravelquist/image_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_rom.h"

namespace {

using Findings = std::vector<std::string>;

HeaderCodes header(int type, int rom_code, int ram_code) {
  HeaderCodes codes;
  codes.received = true;
  codes.cartridge_type = type;
  codes.rom_code = rom_code;
  codes.ram_code = ram_code;
  return codes;
}

Findings findings_for(ImageKind kind, const std::string &image, const HeaderCodes &codes) {
  ImageTally tally;
  // In uneven blocks, as a dump delivers them.
  for (size_t at = 0; at < image.size(); at += 333) {
    std::string block = image.substr(at, 333);
    tally_block(tally, reinterpret_cast<const unsigned char *>(block.data()),
                static_cast<int>(block.size()));
  }
  return image_findings(kind, tally, codes);
}

std::string with_byte_flipped(std::string image, size_t at) {
  image[at] = static_cast<char>(~image[at]);
  return image;
}

}  // namespace

TEST(ImageFindings, SayNothingAboutAGoodRom) {
  EXPECT_EQ(findings_for(ImageKind::rom, make_test_rom(65536), header(3, 1, 2)), Findings{});
  EXPECT_EQ(findings_for(ImageKind::rom, make_test_rom(32768), header(0, 0, 0)), Findings{});
}

TEST(ImageFindings, TellABadHeaderChecksumFromABadGlobalOne) {
  const std::string rom = make_test_rom(65536);
  Findings header_fault = findings_for(ImageKind::rom, with_byte_flipped(rom, 0x140), header(3, 1, 2));
  ASSERT_EQ(header_fault.size(), 2u);
  EXPECT_EQ(header_fault[0].rfind("Header checksum mismatch (stored 0x", 0), 0u) << header_fault[0];
  EXPECT_NE(header_fault[0].find("dirty cartridge contacts"), std::string::npos);
  EXPECT_EQ(header_fault[1].rfind("Warning: global checksum mismatch", 0), 0u) << header_fault[1];

  Findings body_fault = findings_for(ImageKind::rom, with_byte_flipped(rom, 40000), header(3, 1, 2));
  ASSERT_EQ(body_fault.size(), 1u);
  EXPECT_EQ(body_fault[0].rfind("Warning: global checksum mismatch (stored 0x", 0), 0u);
}

TEST(ImageFindings, MeasureTheImageAgainstTheAnnouncedSize) {
  const struct {
    ImageKind kind;
    size_t size;
    HeaderCodes codes;
    const char *finding;
  } cases[] = {
      {ImageKind::rom, 16384, header(3, 1, 2), "Short dump: expected 65536 bytes, received 16384."},
      {ImageKind::rom, 70000, header(3, 1, 2), "Size mismatch: expected 65536 bytes, received 70000."},
      {ImageKind::rom, 65536, header(25, 82, 0), "Short dump: expected 1179648 bytes, received 65536."},
      {ImageKind::rom, 65536, header(25, 8, 0), "Short dump: expected 8388608 bytes, received 65536."},
      {ImageKind::save_ram, 4096, header(3, 1, 2), "Short dump: expected 8192 bytes, received 4096."},
      {ImageKind::save_ram, 2048, header(3, 1, 3), "Short dump: expected 32768 bytes, received 2048."},
      {ImageKind::save_ram, 100, header(6, 0, 0), "Short dump: expected 512 bytes, received 100."},
      {ImageKind::save_ram, 100, header(5, 0, 0), "Short dump: expected 512 bytes, received 100."},
      {ImageKind::save_ram, 100, header(3, 1, 0), "Size mismatch: expected 0 bytes, received 100."},
      {ImageKind::save_ram, 65536, header(3, 1, 4), "Short dump: expected 131072 bytes, received 65536."},
      {ImageKind::save_ram, 8192, header(3, 1, 5), "Short dump: expected 65536 bytes, received 8192."},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(findings_for(c.kind, make_test_rom(c.size), c.codes), Findings{c.finding}) << c.finding;
  }
}

TEST(ImageFindings, ReportAnEmptyImageEvenWithoutAHeader) {
  Findings empty = findings_for(ImageKind::rom, "", HeaderCodes{});
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].rfind("Nothing was received: the image is empty.", 0), 0u);
  EXPECT_EQ(findings_for(ImageKind::save_ram, "", header(0, 0, 0)),
            Findings{"Nothing was received: the cartridge announces no save RAM."});
}

TEST(ImageFindings, CheckOnlyWhatTheHeaderAllows) {
  const std::string broken = with_byte_flipped(make_test_rom(16384), 0x140);
  EXPECT_EQ(findings_for(ImageKind::rom, broken, HeaderCodes{}), Findings{});
  HeaderCodes title_only;
  title_only.received = true;
  EXPECT_EQ(findings_for(ImageKind::rom, make_test_rom(16384), title_only), Findings{});
  EXPECT_EQ(findings_for(ImageKind::save_ram, "abc", header(3, 1, 9)), Findings{});
  EXPECT_EQ(findings_for(ImageKind::rom, make_test_rom(0x14F), header(0, 70, 0)), Findings{});
}
