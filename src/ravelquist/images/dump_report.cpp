/*
 * Turns a finished dump's outcome into text and stores it as a report beside the image.
 * write_dump_report is the outermost step: it has dump_report build the whole text, writes that
 * into a PartFile and moves it to its final name. dump_report sets the order of the lines and
 * takes the header part from image_header_fields, which joins the reader's codes with fields
 * decoded from the image's first bytes. The image is not read back from disk, so the outcome must
 * be complete, its file settled, before a report is made.
 */
#include "ravelquist/images/dump_report.h"

#include <cstdio>

#include "host/part_file.h"
#include "ravelquist/images/rom_header_layout.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/header_tables.h"
#include "ravelquist/text/shown_text.h"

namespace {

using namespace rom_header;

// An old licensee code of 0x33 says the new two-letter code is used.
constexpr unsigned char USES_NEW_LICENSEE = 0x33;

// `digits` is a least width, filled with zeros: hex_byte(5, 2) gives "0x05", while a longer value
// is printed whole.
std::string hex_byte(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The title ends at its first zero byte or after the CGB flag's byte, which older cartridges use
// for a last letter. "TETRIS" and a zero give six characters, and the flag is never reached.
std::string title_of(const unsigned char *head) {
  std::string title;
  for (size_t at = TITLE_AT; at < CGB_FLAG_AT + 1 && head[at] != 0; ++at) {
    title += static_cast<char>(head[at]);
  }
  // A colour game's last title byte is its CGB flag.
  if (title.size() == CGB_FLAG_AT + 1 - TITLE_AT && (head[CGB_FLAG_AT] & 0x80) != 0) {
    // Only a title that fills the field, flag byte included, gets here; a shorter one stopped
    // before the flag and would lose a letter.
    title.pop_back();
  }
  return shown(title);
}

const char *cgb_text(unsigned char flag) {
  if (flag == 0xC0) return "Game Boy Color only";
  if (flag == 0x80) return "Game Boy Color enhanced";
  return "none";
}

std::string duration_text(long long ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
  return text;
}

// 32768 bytes in 4000 ms give "8192 B/s". The early return keeps a transfer too short for the
// clock from dividing by zero.
std::string rate_text(long long bytes, long long ms) {
  if (ms <= 0) return "not measured";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f B/s", bytes * 1000.0 / ms);
  return text;
}

// The switch has no default, so a compiler that checks enum switches can point out a verdict added
// later.
const char *verdict_text(const KnownGoodMatch &match) {
  switch (match.verdict) {
    case KnownGoodVerdict::verified: return "verified";
    case KnownGoodVerdict::bad_dump: return "bad dump";
    case KnownGoodVerdict::sha1_mismatch: return "SHA-1 differs";
    case KnownGoodVerdict::not_listed: break;
  }
  return "not listed";
}

const char *logo_text(LogoCheck logo) {
  switch (logo) {
    case LogoCheck::valid: return "valid";
    case LogoCheck::invalid: return "invalid";
    case LogoCheck::not_checked: return "not checked (libgcrypt refused SHA-1)";
    case LogoCheck::not_in_image: break;
  }
  return "not in the image";
}

// One pass has nothing to agree with and gives the bare "1"; two equal passes give "2, they
// agree".
std::string passes_text(const PassesAgreement &passes) {
  std::string text = std::to_string(passes.passes);
  if (passes.passes == 1) return text;
  if (!passes.first_difference) return text + ", they agree";
  return text + ", they differ from byte " + std::to_string(*passes.first_difference) + " on (" +
         std::to_string(passes.differing) + " bytes differ)";
}

// Needs an image of at least HEAD_SIZE bytes, which image_header_fields checks: the offsets are
// read without a test of their own.
void rom_header_fields(const DumpOutcome &outcome, std::vector<ReportField> &fields) {
  const unsigned char *head = outcome.tally.head;
  auto line = [&fields](const std::string &key, const std::string &value) {
    fields.push_back({key, value});
  };
  line("ROM title", title_of(head));
  line("ROM CGB flag", hex_byte(head[CGB_FLAG_AT], 2) + " (" + cgb_text(head[CGB_FLAG_AT]) + ")");
  line("ROM SGB flag", hex_byte(head[SGB_FLAG_AT], 2) +
                           (head[SGB_FLAG_AT] == 0x03 ? " (Super Game Boy functions)" : " (none)"));
  if (head[OLD_LICENSEE_AT] == USES_NEW_LICENSEE) {
    // The length of 2 is needed: the code has no terminator, and a string made from the pointer
    // alone would run on into the next header bytes.
    line("ROM licensee", "new code \"" +
                             shown(std::string(reinterpret_cast<const char *>(head) +
                                                       NEW_LICENSEE_AT, 2)) + "\"");
  } else {
    line("ROM licensee", "old code " + hex_byte(head[OLD_LICENSEE_AT], 2));
  }
  line("ROM cartridge type", hex_byte(head[CARTRIDGE_TYPE_AT], 2));
  // The first "ROM" marks a field of the image's own header; plain "ROM size" is the reader's
  // code, from code_name_fields.
  line("ROM ROM size code", hex_byte(head[ROM_SIZE_AT], 2));
  line("ROM RAM size code", hex_byte(head[RAM_SIZE_AT], 2));
  line("ROM destination", hex_byte(head[DESTINATION_AT], 2) +
                              (head[DESTINATION_AT] == 0 ? " (Japan)" : " (overseas)"));
  line("ROM version", std::to_string(head[VERSION_AT]));
  line("ROM header checksum", "stored " + hex_byte(head[HEADER_CHECKSUM_AT], 2) + ", computed " +
                                  hex_byte(header_checksum(head), 2));
  // Stored high byte first: bytes 0x12 and 0x34 make 0x1234.
  const unsigned stored_global = head[GLOBAL_CHECKSUM_AT] << 8 | head[GLOBAL_CHECKSUM_AT + 1];
  line("ROM global checksum", "stored " + hex_byte(stored_global, 4) + ", computed " +
                                  hex_byte(global_checksum(outcome.tally), 4));
  line("Logo", logo_text(check_logo(outcome.tally)));
}

// The full names of the reader's codes, which the header lines give as
// numbers and the display names only as far as its tables go.
void code_name_fields(int cartridge_type, int rom_code, int ram_code,
                      std::vector<ReportField> &fields) {
  // A null name stands for a code that the tables do not know; the number is still printed, so the
  // report does not lose it.
  auto line = [&fields](const char *key, const char *name, int code) {
    fields.push_back({key, std::string(name ? name : "a code no cartridge uses") + " (code " +
                               std::to_string(code) + ")"});
  };
  line("Cartridge type", cartridge_type_full_name(cartridge_type), cartridge_type);
  line("ROM size", rom_size_full_name(rom_code, cartridge_type), rom_code);
  line("RAM size", ram_size_full_name(ram_code, cartridge_type), ram_code);
}

}  // namespace

std::vector<ReportField> image_header_fields(ImageKind kind, const DumpOutcome &outcome,
                                             const HeaderCodes &codes) {
  std::vector<ReportField> fields;
  // The codes are dereferenced unchecked, so `received` must mean that all three are present.
  if (codes.received) {
    code_name_fields(*codes.cartridge_type, *codes.rom_code, *codes.ram_code, fields);
  }
  if (kind == ImageKind::rom && outcome.bytes >= static_cast<long long>(ImageTally::HEAD_SIZE)) {
    rom_header_fields(outcome, fields);
  }
  return fields;
}

std::string known_good_text(ImageKind kind, const DumpOutcome &outcome) {
  if (!outcome.known_good) return kind == ImageKind::rom ? "no list" : "not looked up (a save)";
  const KnownGoodMatch &match = *outcome.known_good;
  std::string value = verdict_text(match);
  // A match without a game name gives the verdict alone, without its list.
  if (!match.game.empty()) value += ", " + shown(match.game) + " (" + shown(match.list) + ")";
  return value;
}

std::string iso_8601(const LocalTime &when) {
  // The sign is printed apart from the size, since dividing a negative offset would put a minus on
  // the minutes too and lose it for offsets under an hour: -210 gives "-03:30", -30 gives
  // "-00:30".
  const int offset =
      when.utc_offset_minutes < 0 ? -when.utc_offset_minutes : when.utc_offset_minutes;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", when.year,
                when.month, when.day, when.hour, when.minute, when.second,
                when.utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

std::string dump_report(ImageKind kind, const DumpOutcome &outcome, const ReportContext &context) {
  std::string text;
  auto line = [&text](const std::string &key, const std::string &value) {
    text += key + ": " + value + "\n";
  };
  line("Date", iso_8601(context.made_at));
  line("Program", context.program);
  line("Port", shown(context.port));
  line("Image", shown(outcome.file));
  line("Kind", kind == ImageKind::rom ? "ROM" : "save RAM");
  const CartridgeHeader &header = context.header;
  if (header.lines.empty()) line("Header", "none came from the reader");
  // Keys are not unique: "Header line" and "Finding" come once for each entry, in the order
  // received or found.
  for (const std::string &reply_line : header.lines) line("Header line", shown(reply_line));
  for (const ReportField &field : image_header_fields(kind, outcome, header.codes)) {
    line(field.key, field.value);
  }
  line("Size", std::to_string(outcome.bytes) + " bytes");
  line("Expected size", outcome.expected_bytes ? std::to_string(*outcome.expected_bytes) + " bytes"
                                               : std::string("not known"));
  if (outcome.digest) {
    const DumpDigest &digest = *outcome.digest;
    line("CRC32", crc32_hex(digest.crc32));
    line("MD5", hex_digest(digest.md5.data(), digest.md5.size()));
    line("SHA-1", hex_digest(digest.sha1.data(), digest.sha1.size()));
    line("SHA-256", hex_digest(digest.sha256.data(), digest.sha256.size()));
  } else {
    line("Hashes", "not computed (libgcrypt refused them)");
  }
  line("Known-good verdict", known_good_text(kind, outcome));
  if (outcome.findings.empty()) line("Finding", "none");
  for (const std::string &finding : outcome.findings) line("Finding", finding);
  // An image that is not trusted can also stand under its own name, when no earlier file was
  // there, or in its ".part"; both give a plain "no".
  const bool beside = outcome.place == ImagePlace::bad;
  line("Trusted", outcome.trusted ? "yes" : beside ? "no, kept beside the earlier image" : "no");
  if (outcome.kept_earlier_as) line("Earlier image kept as", shown(*outcome.kept_earlier_as));
  line("Passes", passes_text(outcome.passes));
  line("Transfer time", duration_text(outcome.transfer_ms));
  // outcome.bytes counts the first pass only, but transfer_ms spans them all, hence the product:
  // two passes of 32768 bytes in 8000 ms make 8192 B/s.
  line("Transfer rate", rate_text(outcome.bytes * outcome.passes.passes, outcome.transfer_ms));
  // Text from outside is shown as on the console, but a file read as UTF-8
  // takes no bytes that make none.
  return valid_utf8(text);
}

// Needs an outcome that kept a file; with outcome.file empty the report's name would be just
// ".txt".
ReportWrite write_dump_report(ImageKind kind, const DumpOutcome &outcome,
                              const ReportContext &context) {
  ReportWrite report;
  // The image's extension stays: "game.gb" gets "game.gb.txt". keep_earlier_image builds the same
  // name to move a report along with its image, so the two must change together.
  report.name = outcome.file + ".txt";
  const std::string text = dump_report(kind, outcome, context);
  PartFile part(report.name);
  // Taken before the stream is tested, so that a failed report also tells which leftovers were
  // removed.
  report.leftovers_removed = part.leftovers_removed();
  if (part.stream() == nullptr) {
    report.error = part.name() + ": " + part.made().reason;
    return report;
  }
  // Each step runs only if the one before succeeded, so `step` ends with the first failure's
  // reason. Moving last keeps an earlier report in place until the new text is written and
  // flushed.
  FileResult step = part.write(text);
  if (step.ok()) step = part.flush();
  // Replacing an earlier report, or a link, never what a link leads to.
  if (step.ok()) step = part.move_to(report.name, Replacing::allowed);
  report.error = step.reason;
  return report;
}
