/*
 * Pins the texts for cartridge types and for ROM and RAM sizes, first against fixed tables and
 * then against announced_size, which gives the byte counts the image checks expect. Two sweeps run
 * over codes from -2 to 300, turn each text back into bytes with bytes_in and compare the result
 * with the announced size. A size added to one side alone therefore fails here. The short display
 * names and the full names are held apart: an unknown code is "Not found" in the first and nullptr
 * in the second.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ravelquist/images/image_check.h"
#include "ravelquist/link/header_tables.h"

TEST(CartridgeTypeName, NamesEveryKnownCodeAndNothingElse) {
  const struct {
    int code;
    const char *name;
  } known[] = {
      {0, "ROM ONLY"},
      {1, "MBC1"},
      {2, "MBC1+RAM"},
      {3, "MBC1+RAM+BATTERY"},
      {5, "MBC2"},
      {6, "MBC2+BATTERY"},
      {8, "ROM+RAM"},
      {9, "ROM+RAM+BATTERY"},
      {11, "MMM01"},
      {12, "MMM01+RAM"},
      {13, "MMM01+RAM+BATTERY"},
      {15, "MBC3+TIMER+BATTERY"},
      {16, "MBC3+TIMER+RAM+BATTERY"},
      {17, "MBC3"},
      {18, "MBC3+RAM"},
      {19, "MBC3+RAM+BATTERY"},
      {21, "MBC4"},
      {22, "MBC4+RAM"},
      {23, "MBC4+RAM+BATTERY"},
      {25, "MBC5"},
      {26, "MBC5+RAM"},
      {27, "MBC5+RAM+BATTERY"},
      {28, "MBC5+RUMBLE"},
      {29, "MBC5+RUMBLE+RAM"},
      {30, "MBC5+RUMBLE+RAM+BATTERY"},
  };
  // Collects the known codes so that the loop below can prove its unknown ones do not overlap
  // them.
  std::set<int> named;
  for (const auto &k : known) {
    EXPECT_STREQ(cartridge_type_name(k.code), k.name) << k.code;
    named.insert(k.code);
  }
  // Covers the gaps between known codes as well as values outside a byte. 255 is here although it
  // has a full name, since the display does not name it.
  for (int code : {-1000, -1, 4, 7, 10, 14, 20, 24, 31, 255, 100000}) {
    EXPECT_EQ(named.count(code), 0u);
    EXPECT_STREQ(cartridge_type_name(code), "Not found") << code;
  }
}

// Types 1 to 3 lose banks at two codes: code 5 gives 63 in place of 64, and code 6 gives 125 in
// place of 128. Code 7 keeps its 256 banks even for type 3, and type 4 is already outside the
// rule.
TEST(RomSizeText, GivesMbc1ItsOwnBankCounts) {
  const struct {
    int code;
    int type;
    const char *text;
  } cases[] = {
      {0, 0, "32KByte (no ROM banking)"}, {1, 0, "64KByte (4 banks)"},
      {2, 0, "128KByte (8 banks)"},       {3, 0, "256KByte (16 banks)"},
      {4, 0, "512KByte (32 banks)"},      {5, 1, "1MByte (63 banks)"},
      {5, 3, "1MByte (63 banks)"},        {5, 27, "1MByte (64 banks)"},
      {5, 0, "1MByte (64 banks)"},        {5, 99, "1MByte (64 banks)"},
      {6, 2, "2MByte (125 banks)"},       {6, 4, "2MByte (128 banks)"},
      {7, 3, "4MByte (256 banks)"},       {82, 0, "1.1MByte (72 banks)"},
      {83, 0, "1.2MByte (80 banks)"},     {84, 0, "1.5MByte (96 banks)"},
      {8, 0, "Not found"},                {81, 0, "Not found"},
      {85, 0, "Not found"},               {-1, 0, "Not found"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(rom_size_text(c.code, c.type), c.text) << c.code << " type " << c.type;
  }
}

// The nibble text needs both type 6 and code 0; type 6 with code 2 reads "8 KBytes" like the
// others, and type 5 with code 0 stays "None".
TEST(RamSizeText, GivesOnlyType6TheNibbleText) {
  const struct {
    int code;
    int type;
    const char *text;
  } cases[] = {
      {0, 0, "None"},         {0, 5, "None"},     {0, 6, "512 bytes (nibbles)"},
      {1, 0, "2 KBytes"},     {2, 6, "8 KBytes"}, {3, 0, "32 KBytes (4 banks of 8Kbytes)"},
      {4, 0, "Not found"},    {-1, 6, "Not found"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(ram_size_text(c.code, c.type), c.text) << c.code << " type " << c.type;
  }
}

// The checks and the display read one table: every size the display names
// is the size the checks expect, and the checks know exactly three sizes
// more, which the display leaves "Not found".
namespace {

// The bytes a display text or full name stands for.
long long bytes_in(const std::string &text) {
  // The bank count is preferred because the leading figure is rounded or ignores the lost banks:
  // "1.1MByte (72 banks)" gives 72 * 16384 = 1179648, where stoll on the whole text would read 1.
  // "32 KBytes (4 banks of 8Kbytes)" does not match " banks)" and goes on to the KByte rule,
  // giving 32768.
  const size_t banks = text.find(" banks)");
  if (banks != std::string::npos) {
    return std::stoll(text.substr(text.rfind('(') + 1)) * 16384;
  }
  // Has to come before stoll, which throws on a text without a leading number.
  if (text == "None") return 0;
  const long long number = std::stoll(text);
  return text.find("KByte") != std::string::npos ? number * 1024 : number;
}

}  // namespace

TEST(SizeTable, AgreesWithTheDisplayTexts) {
  std::vector<std::string> unnamed;
  for (int code = -2; code <= 300; ++code) {
    for (int type : {0, 1, 6}) {
      HeaderCodes header;
      header.received = true;
      header.cartridge_type = type;
      header.rom_code = code;
      header.ram_code = code;
      const auto rom = announced_size(ImageKind::rom, header);
      const std::string rom_text = rom_size_text(code, type);
      if (rom_text != "Not found") {
        ASSERT_TRUE(rom.has_value()) << code;
        // MBC1's texts count the banks it can reach.
        const bool mbc1_short = type == 1 && (code == 5 || code == 6);
        // The announced size is the full one, so the lost banks are taken off before comparing:
        // for code 5, 1048576 - 16384 = 1032192, which is 63 banks; for code 6, 2097152 - 49152 =
        // 2048000, which is 125.
        EXPECT_EQ(bytes_in(rom_text), mbc1_short ? *rom - (code == 5 ? 1 : 3) * 16384 : *rom)
            << rom_text;
      } else if (rom && type == 0) {
        // Recorded for type 0 alone, so that a code is listed once and not once per type.
        unnamed.push_back("ROM " + std::to_string(code));
      }
      const auto ram = announced_size(ImageKind::save_ram, header);
      const std::string ram_text = ram_size_text(code, type);
      if (ram_text != "Not found") {
        ASSERT_TRUE(ram.has_value()) << code;
        EXPECT_EQ(bytes_in(ram_text), *ram) << ram_text << " type " << type;
      } else if (ram && type == 0) {
        unnamed.push_back("RAM " + std::to_string(code));
      }
    }
  }
  // The order follows the sweep, by rising code, and so puts ROM 8 last.
  EXPECT_EQ(unnamed, (std::vector<std::string>{"RAM 4", "RAM 5", "ROM 8"}));
}

// Beside the display's text, JSON and reports name every code real
// cartridges use; the display's own names stay as they are.
TEST(FullNames, NameWhatTheDisplayLeavesNotFoundAndKeepTheRest) {
  const struct {
    int code;
    const char *name;  // nullptr: no cartridge uses the code
  } beyond[] = {
      {0x20, "MBC6"},          {0x22, "MBC7+SENSOR+RUMBLE+RAM+BATTERY"},
      {0xFC, "POCKET CAMERA"}, {0xFD, "BANDAI TAMA5"},
      {0xFE, "HuC3"},          {0xFF, "HuC1+RAM+BATTERY"},
      {0x04, nullptr},         {0x1F, nullptr},
      {0x21, nullptr},         {0xFB, nullptr},
      {0x100, nullptr},        {-1, nullptr},
  };
  for (const auto &b : beyond) {
    EXPECT_STREQ(cartridge_type_name(b.code), "Not found") << b.code;
    // EXPECT_STREQ accepts two null pointers as equal but tells null from an empty string, so the
    // nullptr rows need no case of their own.
    EXPECT_STREQ(cartridge_type_full_name(b.code), b.name) << b.code;
  }
  for (int code = 0; code <= 0x1E; ++code) {
    // Held as a std::string so that the comparison with "Not found" is by text and not by pointer.
    const std::string display = cartridge_type_name(code);
    if (display == "Not found") continue;
    EXPECT_STREQ(cartridge_type_full_name(code), display.c_str()) << code;
  }
}

// Every size the checks measure against has a full name of that size, the
// MBC1 bank counts and MBC2's built-in RAM (both types) included; a code the
// checks do not know has none.
TEST(FullNames, NameEverySizeTheChecksKnow) {
  for (int code = -2; code <= 300; ++code) {
    for (int type : {0, 1, 5, 6, 0xFC}) {
      HeaderCodes header;
      header.received = true;
      header.cartridge_type = type;
      header.rom_code = code;
      header.ram_code = code;
      const auto rom = announced_size(ImageKind::rom, header);
      const char *rom_name = rom_size_full_name(code, type);
      // An ASSERT, because bytes_in below builds a std::string from the name and must not get a
      // null pointer.
      ASSERT_EQ(rom_name != nullptr, rom.has_value()) << "ROM " << code << " type " << type;
      if (rom) {
        const bool mbc1_short = type == 1 && (code == 5 || code == 6);
        EXPECT_EQ(bytes_in(rom_name), mbc1_short ? *rom - (code == 5 ? 1 : 3) * 16384 : *rom)
            << rom_name;
        // Where the display has a ROM text, the full name must be the same text. RAM has no such
        // check, since type 5 with code 0 differs between the two.
        if (std::string(rom_size_text(code, type)) != "Not found") {
          EXPECT_STREQ(rom_name, rom_size_text(code, type));
        }
      }
      const auto ram = announced_size(ImageKind::save_ram, header);
      const char *ram_name = ram_size_full_name(code, type);
      ASSERT_EQ(ram_name != nullptr, ram.has_value()) << "RAM " << code << " type " << type;
      if (ram) {
        EXPECT_EQ(bytes_in(ram_name), *ram) << ram_name << " type " << type;
      }
    }
  }
  EXPECT_STREQ(ram_size_full_name(0, 5), "512 bytes (nibbles)");
  EXPECT_STREQ(ram_size_text(0, 5), "None");  // the display's own text stays
}
