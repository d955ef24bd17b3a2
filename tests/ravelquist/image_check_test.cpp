/*
 * Builds ROM and save images in memory, runs them through the tally and the judge, and compares
 * the findings and flags that come out. An image goes to tally_block piece by piece; judge_image
 * then sets the finished tally against the codes the reader announced. Each image gets a new
 * tally, so no state passes from one table row to the next. The order of findings counts: some
 * tests compare whole lists, others only the start of each line. The last test leaves the judge
 * out and asks check_logo about a tally that is still being filled.
 */
#include "ravelquist/images/image_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "test_rom.h"

namespace {

using Findings = std::vector<std::string>;

// Sets received because a default HeaderCodes counts as no header at all: the judge would then
// report only that and compare no size or checksum.
HeaderCodes header(int type, int rom_code, int ram_code) {
  HeaderCodes codes;
  codes.received = true;
  codes.cartridge_type = type;
  codes.rom_code = rom_code;
  codes.ram_code = ram_code;
  return codes;
}

// An empty image never enters the loop, so the judge gets a tally that has seen no bytes, which is
// the case the tests for empty images need.
ImageVerdict verdict_for(ImageKind kind, const std::string &image, const HeaderCodes &codes) {
  ImageTally tally;
  // In uneven blocks, as a dump delivers them.
  for (size_t at = 0; at < image.size(); at += 333) {
    // The first block covers offsets 0 to 332 (0x14C), the last byte the header checksum sums; the
    // stored checksum at 0x14D opens the second block. So the tally has to carry its state across
    // a block border. A 65536-byte image takes 197 blocks, the last of 268 bytes.
    std::string block = image.substr(at, 333);
    tally_block(tally, reinterpret_cast<const unsigned char *>(block.data()),
                static_cast<int>(block.size()));
  }
  return judge_image(kind, tally, codes);
}

Findings findings_for(ImageKind kind, const std::string &image, const HeaderCodes &codes) {
  return verdict_for(kind, image, codes).findings;
}

// Works on its own copy, so the caller's image stays whole for the next case; at must lie inside
// the image. Inverting all bits turns b into 255 - b, an odd difference and so never zero: a
// checksum that sums this byte is bound to change.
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
  // Offset 0x140 lies in the range of the header checksum (0x134 to 0x14C) and the global checksum
  // sums it as well, so one flipped byte gives two findings, the header's first.
  Findings header_fault = findings_for(ImageKind::rom, with_byte_flipped(rom, 0x140), header(3, 1, 2));
  ASSERT_EQ(header_fault.size(), 2u);
  // rfind with position 0 can match only at the very start, so a result of 0 means "starts with".
  // The ASSERT on the size comes first because it leaves the test before an index could run past
  // the end.
  EXPECT_EQ(header_fault[0].rfind("Header checksum mismatch (stored 0x", 0), 0u) << header_fault[0];
  EXPECT_NE(header_fault[0].find("dirty cartridge contacts"), std::string::npos);
  EXPECT_EQ(header_fault[1].rfind("Warning: global checksum mismatch", 0), 0u) << header_fault[1];

  // Offset 40000 is far behind the header, so only the global checksum notices.
  Findings body_fault = findings_for(ImageKind::rom, with_byte_flipped(rom, 40000), header(3, 1, 2));
  ASSERT_EQ(body_fault.size(), 1u);
  EXPECT_EQ(body_fault[0].rfind("Warning: global checksum mismatch (stored 0x", 0), 0u);
}

TEST(ImageFindings, MeasureTheImageAgainstTheAnnouncedSize) {
  // ROM codes 0 to 8 stand for 32768 << code: code 1 gives 65536, code 8 gives 8388608. Code 82 is
  // off that scale, with 72 banks of 16384, or 1179648. RAM codes do not rise with size: 4 means
  // 131072 but 5 only 65536. Types 5 and 6 expect 512 bytes although their RAM code is 0, while
  // type 3 with code 0 expects none, so 100 bytes are too many.
  const struct {
    ImageKind kind;
    size_t size;
    HeaderCodes codes;
    const char *finding;
  } cases[] = {
      {ImageKind::rom, 16384, header(3, 1, 2), "Short dump: expected 65536 bytes, received 16384."},
      {ImageKind::rom, 70000, header(3, 1, 2), "Size mismatch: expected 65536 bytes, received 70000."},
      {ImageKind::rom, 65536, header(25, 82, 0), "Short dump: expected 1179648 bytes, received 65536."},
      {ImageKind::rom, 65536, header(25, 8, 0),
       "Short dump: expected 8388608 bytes (ROM size code 8), received 65536."},
      {ImageKind::save_ram, 4096, header(3, 1, 2), "Short dump: expected 8192 bytes, received 4096."},
      {ImageKind::save_ram, 2048, header(3, 1, 3), "Short dump: expected 32768 bytes, received 2048."},
      {ImageKind::save_ram, 100, header(6, 0, 0), "Short dump: expected 512 bytes, received 100."},
      {ImageKind::save_ram, 100, header(5, 0, 0), "Short dump: expected 512 bytes, received 100."},
      {ImageKind::save_ram, 100, header(3, 1, 0), "Size mismatch: expected 0 bytes, received 100."},
      {ImageKind::save_ram, 65536, header(3, 1, 4),
       "Short dump: expected 131072 bytes (RAM size code 4), received 65536."},
      {ImageKind::save_ram, 8192, header(3, 1, 5),
       "Short dump: expected 65536 bytes (RAM size code 5), received 8192."},
  };
  for (const auto &c : cases) {
    // The whole list is compared, so a wrong size must be the one finding, with no checksum or
    // logo line beside it.
    EXPECT_EQ(findings_for(c.kind, make_test_rom(c.size), c.codes), Findings{c.finding}) << c.finding;
  }
}

TEST(ImageFindings, ReportAnEmptyImageEvenWithoutAHeader) {
  // The empty image is reported ahead of the missing header. When a header did come and announces
  // no save RAM, the line gives that as the cause instead.
  Findings empty = findings_for(ImageKind::rom, "", HeaderCodes{});
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].rfind("Nothing was received: the image is empty.", 0), 0u);
  EXPECT_EQ(findings_for(ImageKind::save_ram, "", header(0, 0, 0)),
            Findings{"Nothing was received: the cartridge announces no save RAM."});
}

TEST(ImageFindings, CheckNothingWithoutAHeader) {
  // This image is short and its header checksum fails, yet neither may be reported: without the
  // reader's codes the missing header is the only finding.
  const std::string broken = with_byte_flipped(make_test_rom(16384), 0x140);
  EXPECT_EQ(findings_for(ImageKind::rom, broken, HeaderCodes{}),
            Findings{"No header came from the reader in this cycle, so this image could not be "
                     "checked."});
  // Only not_a_header is set here. It selects a different line from the one for a reader that sent
  // nothing, so the two cases must stay apart.
  HeaderCodes junk;
  junk.not_a_header = true;
  EXPECT_EQ(findings_for(ImageKind::save_ram, "abc", junk),
            Findings{"What the reader sent for the header in this cycle was not a cartridge "
                     "header, so this image could not be checked."});
}

// A ROM size code the tables do not know: the image's own size byte gives
// the size, if its header checksum holds and the tables know that code.
TEST(ImageVerdict, TakesTheSizeOfAnUnknownCodeFromTheImagesOwnHeader) {
  const std::string unknown_size =
      "The size of this ROM is not known: the reader announced ROM size code 70, which no "
      "cartridge uses, and the image's own header gives no size that holds, so the image can "
      "not be checked.";
  const std::string own_one = make_test_rom(65536, 1);
  // Every row is judged with ROM code 70 and RAM code 9, so a size can come only from the image.
  // The second argument of make_test_rom is that size byte: 2 in a 65536-byte image promises
  // 131072, hence a short dump. 300 bytes end before the size byte at 0x148. A save carries no
  // header of its own, so it has nothing to fall back on.
  const struct {
    const char *what;
    ImageKind kind;
    std::string image;
    bool trusted;
    // Starts of the expected lines, in order: the loop below lets a finding go on after them, but
    // their number must be exact.
    Findings findings;
  } cases[] = {
      {"own size matches", ImageKind::rom, own_one, true, {}},
      {"own code 8 matches", ImageKind::rom, make_test_rom(8 << 20, 8), true, {}},
      {"short of its own size", ImageKind::rom, make_test_rom(65536, 2), false,
       {"Short dump: expected 131072 bytes (from the image's own header, ROM size code 2), "
        "received 65536."}},
      {"own code unknown too", ImageKind::rom, make_test_rom(65536, 0x55), false, {unknown_size}},
      {"own header checksum fails", ImageKind::rom, with_byte_flipped(own_one, 0x140), false,
       {unknown_size, "Header checksum mismatch", "Warning: global checksum mismatch"}},
      {"too short to hold a header", ImageKind::rom, make_test_rom(300), false, {unknown_size}},
      {"save of an unknown code", ImageKind::save_ram, "abc", false,
       {"The size of this save is not known: the reader announced RAM size code 9, which no "
        "cartridge uses, so the image can not be checked."}},
  };
  for (const auto &c : cases) {
    const ImageVerdict verdict = verdict_for(c.kind, c.image, header(0, 70, 9));
    EXPECT_EQ(verdict.trusted, c.trusted) << c.what;
    ASSERT_EQ(verdict.findings.size(), c.findings.size()) << c.what;
    for (size_t at = 0; at < c.findings.size(); ++at) {
      EXPECT_EQ(verdict.findings[at].rfind(c.findings[at], 0), 0u)
          << c.what << ": " << verdict.findings[at];
    }
  }
}

TEST(ImageVerdict, TrustsOnlyAnImageThatMayReplaceAnEarlierOne) {
  const std::string rom = make_test_rom(65536);
  // A finding does not by itself cost an image its trust: a failed global checksum alone still
  // leaves it trusted. The empty row announces 0 bytes and receives 0, so the sizes agree, and it
  // is refused all the same.
  const struct {
    const char *what;
    ImageKind kind;
    std::string image;
    HeaderCodes codes;
    bool trusted;
  } cases[] = {
      {"clean", ImageKind::rom, rom, header(3, 1, 2), true},
      {"global checksum only", ImageKind::rom, with_byte_flipped(rom, 40000), header(3, 1, 2), true},
      {"longer than announced", ImageKind::rom, rom + "xyz", header(3, 1, 2), false},
      {"no size known", ImageKind::save_ram, "abc", header(3, 1, 9), false},
      {"header checksum", ImageKind::rom, with_byte_flipped(rom, 0x140), header(3, 1, 2), false},
      {"short", ImageKind::rom, rom.substr(0, 40000), header(3, 1, 2), false},
      {"short save", ImageKind::save_ram, "abc", header(3, 1, 2), false},
      {"empty", ImageKind::save_ram, "", header(3, 1, 0), false},
      {"no header", ImageKind::rom, rom, HeaderCodes{}, false},
  };
  for (const auto &c : cases) EXPECT_EQ(verdict_for(c.kind, c.image, c.codes).trusted, c.trusted) << c.what;
}

// MBC1 cannot reach banks 0x20, 0x40 and 0x60; a reader that skips them
// sends 63 or 125 banks, whose global checksum no longer adds up.
TEST(ImageFindings, TakeTheShortMbc1FormsAsTheRightSize) {
  constexpr size_t BANK = 16384;
  const std::string one_mib = make_test_rom(64 * BANK);
  const std::string two_mib = make_test_rom(128 * BANK);
  // Copies the banks in order and leaves out the listed ones. The division rounds down, so full
  // must be a whole number of banks or its tail is lost. Without bank 0x20, 64 banks become 63, or
  // 1032192 bytes.
  auto skipping = [](const std::string &full, std::initializer_list<size_t> banks) {
    std::string image;
    for (size_t bank = 0; bank < full.size() / BANK; ++bank) {
      if (std::find(banks.begin(), banks.end(), bank) == banks.end()) image += full.substr(bank * BANK, BANK);
    }
    return image;
  };
  const std::string one_short = skipping(one_mib, {0x20});
  const std::string two_short = skipping(two_mib, {0x20, 0x40, 0x60});
  for (int type : {1, 2, 3}) {
    // The full and the short image share one expectation, an empty list, so the global checksum
    // warning has to be held back for the short form. The list holds pointers because a list of
    // strings would copy megabytes.
    for (const std::string *image : {&one_mib, &one_short}) {
      EXPECT_EQ(verdict_for(ImageKind::rom, *image, header(type, 5, 0)).findings, Findings{})
          << type << " " << image->size();
    }
    for (const std::string *image : {&two_mib, &two_short}) {
      EXPECT_EQ(verdict_for(ImageKind::rom, *image, header(type, 6, 0)).findings, Findings{})
          << type << " " << image->size();
    }
  }
  // The allowance belongs to types 1 to 3 and to the exact short size: type 25 with 63 banks is a
  // short dump, and so is type 1 with 62.
  EXPECT_EQ(findings_for(ImageKind::rom, one_short, header(25, 5, 0)),
            Findings{"Short dump: expected 1048576 bytes, received 1032192."});
  EXPECT_EQ(findings_for(ImageKind::rom, one_short.substr(0, 62 * BANK), header(1, 5, 0)),
            Findings{"Short dump: expected 1048576 bytes, received 1015808."});
  // Only the global checksum is passed over for a short form. The header checksum still counts, so
  // the same flip that gives two findings in a full image gives one here.
  Findings bad_head = findings_for(ImageKind::rom, with_byte_flipped(one_short, 0x140), header(1, 5, 0));
  ASSERT_EQ(bad_head.size(), 1u);
  EXPECT_EQ(bad_head[0].rfind("Header checksum mismatch", 0), 0u) << bad_head[0];
}

// The logo and a second half that repeats the first point at a bad read,
// but a list may vouch for them; a blank save is what the cartridge holds.
TEST(ImageVerdict, AsksAListToVouchForAStrangeLogoOrAMirrorAndKeepsABlankSave) {
  const std::string rom = make_test_rom(65536);
  const std::string half = make_test_rom(32768);
  const std::string logo =
      "The logo bytes (0x104 to 0x133), which a Game Boy compares before it starts a game, are "
      "not those every cartridge carries: most likely a bad read. Clean the contacts and dump "
      "again.";
  const std::string mirror =
      "The second half of this image repeats its first: the cartridge holds less than its header "
      "announces, or switching its banks failed while it was read. Clean the contacts and dump "
      "again.";
  const std::string global = "Warning: global checksum mismatch";
  // One differing byte in 8192 is enough to make a save not blank.
  std::string almost_blank(8192, '\xFF');
  almost_blank[5000] = '\xFE';
  // Zeroing the logo upsets the global sum but not the header checksum, which starts just after it
  // at 0x134. In half + half the stored global checksum fits one half only, so its warning
  // precedes the mirror line; a quarter repeated four times has equal halves too. With ROM code 0
  // the same image is simply too long, and neither the mirror nor a list comes into it. Blank
  // means all 0xFF or all 0x00 at the right size: 0x55 throughout is not blank, nor are 100 bytes
  // of 0xFF.
  const struct {
    const char *what;
    ImageKind kind;
    std::string image;
    HeaderCodes codes;
    Findings findings;  // their starts
    bool needs_verification;
    bool blank;
  } cases[] = {
      {"logo as cartridges carry it", ImageKind::rom, rom, header(3, 1, 2), {}, false, false},
      {"first logo bit off", ImageKind::rom, with_logo_bit_flipped(rom, 0x104), header(3, 1, 2),
       {logo}, true, false},
      {"last logo bit off", ImageKind::rom, with_logo_bit_flipped(rom, 0x133), header(3, 1, 2),
       {logo}, true, false},
      {"all logo bytes zero", ImageKind::rom,
       std::string(rom).replace(0x104, 48, std::string(48, '\0')), header(3, 1, 2),
       {global, logo}, true, false},
      {"second half repeats the first", ImageKind::rom, half + half, header(3, 1, 2),
       {global, mirror}, true, false},
      {"a quarter four times", ImageKind::rom,
       half.substr(0, 16384) + half.substr(0, 16384) + half.substr(0, 16384) +
           half.substr(0, 16384),
       header(3, 1, 2), {global, mirror}, true, false},
      {"repeats, but the header says it is half as large", ImageKind::rom, half + half,
       header(3, 0, 2), {"Size mismatch: expected 32768 bytes, received 65536."}, false, false},
      {"save of 0xFF", ImageKind::save_ram, std::string(8192, '\xFF'), header(3, 1, 2),
       {"The save RAM holds only 0xFF bytes: the save is empty, or the cartridge's battery has "
        "run out."},
       false, true},
      {"save of 0x00", ImageKind::save_ram, std::string(512, '\0'), header(6, 0, 0),
       {"The save RAM holds only 0x00 bytes: the save is empty, or the cartridge's battery has "
        "run out."},
       false, true},
      {"save of 0xFF but one byte", ImageKind::save_ram, almost_blank, header(3, 1, 2), {}, false,
       false},
      {"save of 0x55", ImageKind::save_ram, std::string(2048, '\x55'), header(3, 1, 1), {}, false,
       false},
      {"short save of 0xFF", ImageKind::save_ram, std::string(100, '\xFF'), header(3, 1, 2),
       {"Short dump: expected 8192 bytes, received 100."}, false, false},
  };
  for (const auto &c : cases) {
    const ImageVerdict verdict = verdict_for(c.kind, c.image, c.codes);
    ASSERT_EQ(verdict.findings.size(), c.findings.size())
        << c.what << ": " << testing::PrintToString(verdict.findings);
    for (size_t at = 0; at < c.findings.size(); ++at) {
      EXPECT_EQ(verdict.findings[at].rfind(c.findings[at], 0), 0u)
          << c.what << ": " << verdict.findings[at];
    }
    EXPECT_EQ(verdict.needs_verification, c.needs_verification) << c.what;
    EXPECT_EQ(verdict.blank, c.blank) << c.what;
    // Neither a list's business nor the size's: those are trusted as they come.
    if (c.findings.empty() || c.needs_verification || c.blank) {
      EXPECT_TRUE(verdict.trusted) << c.what;
    }
  }
}

TEST(CheckLogo, MeasuresTheLogoByItsDigest) {
  ImageTally tally;
  const std::string rom = make_test_rom(32768);
  // Takes offsets 0 to 0x132, one byte short of the logo's end at 0x133. The next call adds just
  // that byte, so the answer must turn from not_in_image to valid there, and asking early must not
  // disturb the tally.
  tally_block(tally, reinterpret_cast<const unsigned char *>(rom.data()), 0x133);
  EXPECT_EQ(check_logo(tally), LogoCheck::not_in_image);
  tally_block(tally, reinterpret_cast<const unsigned char *>(rom.data()) + 0x133, 1);
  EXPECT_EQ(check_logo(tally), LogoCheck::valid);
  // A tally only adds up, so the damaged image needs a new one. 0x150 bytes are enough, as the
  // logo check does not wait for the rest.
  ImageTally flipped;
  const std::string bad = with_logo_bit_flipped(rom, 0x120);
  tally_block(flipped, reinterpret_cast<const unsigned char *>(bad.data()), 0x150);
  EXPECT_EQ(check_logo(flipped), LogoCheck::invalid);
}
