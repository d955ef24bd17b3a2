/*
 * Turns the record of one command into a single line of JSON. The object is first built with its
 * full set of keys, null where a value has yet to be filled in, and the blocks that follow
 * overwrite the keys for which the record holds a dump, a backup or a read-back. The json type
 * keeps insertion order and assigning to an existing key leaves it in place, so scripts meet the
 * same keys in the same order whatever the command was.
 */
#include "ravelquist/cli/command_json.h"

#include <nlohmann/json.hpp>

#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/link/header_tables.h"

namespace {

using json = nlohmann::ordered_json;

template <typename T>
json or_null(const std::optional<T> &value) {
  return value ? json(*value) : json(nullptr);
}

// A full name, or null for a code no cartridge uses.
json name_or_null(const char *name) { return name ? json(name) : json(nullptr); }

// Without a title the whole header is null, whatever the codes hold. With one, a code that did not
// come leaves its own text and name null, and the others are still filled in.
json header_json(const CommandRecord &record) {
  if (!record.title) return nullptr;
  const HeaderCodes &codes = record.header;
  // The fallback 0 serves only the ROM and RAM lookups below, which need some type to go with
  // their code; the type's own fields stay null when it is missing.
  const int type = codes.cartridge_type.value_or(0);
  json header = {{"title", *record.title},
                 {"cartridge_type", or_null(codes.cartridge_type)},
                 {"cartridge_type_text", nullptr},
                 {"cartridge_type_name", nullptr},
                 {"rom_code", or_null(codes.rom_code)},
                 {"rom_size_text", nullptr},
                 {"rom_size_name", nullptr},
                 {"ram_code", or_null(codes.ram_code)},
                 {"ram_size_text", nullptr},
                 {"ram_size_name", nullptr}};
  if (codes.cartridge_type) {
    header["cartridge_type_text"] = cartridge_type_name(type);
    header["cartridge_type_name"] = name_or_null(cartridge_type_full_name(type));
  }
  if (codes.rom_code) {
    header["rom_size_text"] = rom_size_text(*codes.rom_code, type);
    header["rom_size_name"] = name_or_null(rom_size_full_name(*codes.rom_code, type));
  }
  if (codes.ram_code) {
    header["ram_size_text"] = ram_size_text(*codes.ram_code, type);
    header["ram_size_name"] = name_or_null(ram_size_full_name(*codes.ram_code, type));
  }
  return header;
}

// Whether the passes agreed means something only when there were two.
json passes_agree(const PassesAgreement &passes) {
  // Agreement is the absence of a first difference: two passes without one give true, two with one
  // give false, and a single pass gives null.
  return passes.passes > 1 ? json(!passes.first_difference) : json(nullptr);
}

// "none" means the dump carries no match result at all, which differs from "not_listed", the
// verdict of a result that is there. The game and its list are filled in together, and only when
// the match names a game.
json known_good_json(const DumpOutcome &dump) {
  if (!dump.known_good) return {{"verdict", "none"}, {"game", nullptr}, {"list", nullptr}};
  const KnownGoodMatch &match = *dump.known_good;
  json known = {{"verdict", verdict_name(match.verdict)}, {"game", nullptr}, {"list", nullptr}};
  if (!match.game.empty()) {
    known["game"] = match.game;
    known["list"] = match.list;
  }
  return known;
}

}  // namespace

// These strings are part of the JSON output, so changing one changes what scripts read. With no
// default label, a compiler can warn when a new verdict is left out; until it gets a case it would
// read as "not_listed".
const char *verdict_name(KnownGoodVerdict verdict) {
  switch (verdict) {
    case KnownGoodVerdict::verified: return "verified";
    case KnownGoodVerdict::bad_dump: return "bad_dump";
    case KnownGoodVerdict::sha1_mismatch: return "sha1_mismatch";
    case KnownGoodVerdict::not_listed: break;
  }
  return "not_listed";
}

std::string command_json(const CommandRecord &record) {
  json object = {{"command", record.command},
                 {"port", record.port},
                 {"exit_status", record.exit_status},
                 {"header", header_json(record)},
                 {"file", or_null(record.file)},
                 {"bytes", or_null(record.bytes)},
                 {"expected_bytes", or_null(record.expected_bytes)},
                 {"crc32", nullptr},
                 {"md5", nullptr},
                 {"sha1", nullptr},
                 {"sha256", nullptr},
                 {"findings", record.findings},
                 {"trusted", nullptr},
                 {"passes", nullptr},
                 {"passes_agree", nullptr},
                 {"blank", nullptr},
                 {"known_good", nullptr},
                 {"kept_earlier_as", nullptr},
                 {"save_backup", nullptr},
                 {"read_back", nullptr},
                 {"report", or_null(record.report)}};
  if (record.dump) {
    const DumpOutcome &dump = *record.dump;
    // Only the four hashes depend on the digest. A dump without one still reports its passes,
    // verdict and the rest, with the hashes left null.
    if (dump.digest) {
      const DumpDigest &digest = *dump.digest;
      object["crc32"] = crc32_hex(digest.crc32);
      object["md5"] = hex_digest(digest.md5.data(), digest.md5.size());
      object["sha1"] = hex_digest(digest.sha1.data(), digest.sha1.size());
      object["sha256"] = hex_digest(digest.sha256.data(), digest.sha256.size());
    }
    object["trusted"] = dump.trusted;
    object["passes"] = dump.passes.passes;
    object["passes_agree"] = passes_agree(dump.passes);
    object["blank"] = or_null(dump.blank);
    object["known_good"] = known_good_json(dump);
    object["kept_earlier_as"] = or_null(dump.kept_earlier_as);
  }
  if (record.backup) {
    const DumpOutcome &kept = record.backup->outcome;
    // "trusted" is taken from the backup itself, while the file, size and passes come from its
    // outcome. An empty file name becomes null, so a script need not test for an empty string.
    object["save_backup"] = {{"file", kept.file.empty() ? json(nullptr) : json(kept.file)},
                             {"bytes", kept.bytes},
                             {"trusted", record.backup->trusted},
                             {"passes", kept.passes.passes},
                             {"passes_agree", passes_agree(kept.passes)}};
  }
  if (record.read_back) {
    const ReadBackComparison &compared = *record.read_back;
    object["read_back"] = {{"equal", !compared.first_difference},
                           {"first_difference", or_null(compared.first_difference)},
                           {"differing", compared.differing}};
  }
  // Names from the title or the lists may hold any byte: never let one stop the object.
  return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}
