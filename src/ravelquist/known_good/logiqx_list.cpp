#include "ravelquist/known_good/logiqx_list.h"

#include <algorithm>
#include <cctype>
#include <pugixml.hpp>

namespace {

struct XmlFault {
  std::ptrdiff_t offset;
  std::string reason;
};

class Reader {
 public:
  std::vector<KnownGoodEntry> entries(pugi::xml_node datafile) {
    kept_set_ = datafile.child("header").child_value("name");
    if (!keeps_set(kept_set_)) {
      // Still read through, so that a broken list of another set says so.
      keeping_ = false;
    }
    bool any_game = false;
    for (pugi::xml_node game = datafile.child("game"), next; game; game = next) {
      any_game = true;
      next = game.next_sibling("game");
      const pugi::xml_attribute name = game.attribute("name");
      if (!name) throw XmlFault{game.offset_debug(), "a game has no name"};
      for (const pugi::xml_node rom : game.children("rom")) add_rom(name.value(), rom);
      // Its nodes go back to the heap for the entries still to come.
      datafile.remove_child(game);
    }
    if (!any_game) throw XmlFault{-1, "it holds no games"};
    return std::move(entries_);
  }

  // The set the list's header names, when the list is kept.
  const std::string &kept_set() const { return kept_set_; }

 private:
  // A rom without a size or a CRC32 cannot be matched, so it is left out.
  void add_rom(const char *game, const pugi::xml_node rom) {
    const pugi::xml_attribute size_text = rom.attribute("size");
    const pugi::xml_attribute crc_text = rom.attribute("crc");
    if (!size_text || !crc_text) return;
    KnownGoodEntry entry;
    take(entry, rom, size_text);
    take(entry, rom, crc_text);
    if (const pugi::xml_attribute sha1 = rom.attribute("sha1")) take(entry, rom, sha1);
    if (!keeping_) return;
    entry.game = game;
    entry.rom = rom.attribute("name").value();
    entry.bad_dump = is_bad_dump_status(rom.attribute("status").value());
    entries_.push_back(std::move(entry));
  }

  static void take(KnownGoodEntry &entry, const pugi::xml_node rom,
                   const pugi::xml_attribute field) {
    const std::string reason = take_rom_field(entry, field.name(), field.value());
    if (!reason.empty()) throw XmlFault{rom.offset_debug(), reason};
  }

  bool keeping_ = true;
  std::vector<KnownGoodEntry> entries_;
  std::string kept_set_;
};

// Parsing in place shifts decoded text about, so the lines are taken first.
std::vector<std::uint32_t> newline_offsets(const std::string &text) {
  std::vector<std::uint32_t> offsets;
  offsets.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    offsets.push_back(static_cast<std::uint32_t>(at));
  return offsets;
}

// The line of an offset; the last line for a fault of the whole list.
int line_at(const std::vector<std::uint32_t> &newlines, std::ptrdiff_t offset) {
  if (offset < 0) return static_cast<int>(newlines.size()) + 1;
  return static_cast<int>(std::lower_bound(newlines.begin(), newlines.end(), offset) -
                          newlines.begin()) + 1;
}

// The first element nested deeper than DEEPEST_NESTING, or none. pugixml
// reads any depth without recursion, but frees a removed node's children
// recursively, as the Reader has it do for each game: so the depth is
// measured first, with a loop.
pugi::xml_node too_deep(const pugi::xml_document &document) {
  int level = 1;
  for (pugi::xml_node node = document.first_child(); node;) {
    if (node.type() == pugi::node_element && level > DEEPEST_NESTING) return node;
    if (node.first_child()) {
      node = node.first_child();
      ++level;
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      --level;
    }
    if (node) node = node.next_sibling();
  }
  return pugi::xml_node();
}

}  // namespace

ParsedList parse_logiqx_list(std::string text) {
  ParsedList list;
  const std::vector<std::uint32_t> newlines = newline_offsets(text);
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer_inplace(text.data(), text.size(),
                                   pugi::parse_default | pugi::parse_embed_pcdata,
                                   pugi::encoding_utf8);
  try {
    if (!parsed) {
      std::string why = parsed.description();
      why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
      throw XmlFault{parsed.offset, "the XML is malformed (" + why + ")"};
    }
    if (const pugi::xml_node deep = too_deep(document))
      throw XmlFault{deep.offset_debug(), too_deep_reason()};
    const pugi::xml_node datafile = document.child("datafile");
    if (!datafile) throw XmlFault{-1, "it is XML but not a <datafile> list"};
    Reader reader;
    list.entries = reader.entries(datafile);
    list.set_name = reader.kept_set();
  } catch (const XmlFault &fault) {
    list.entries.clear();
    list.error = ListError{line_at(newlines, fault.offset), fault.reason};
  }
  return list;
}
