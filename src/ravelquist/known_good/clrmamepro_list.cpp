#include "ravelquist/known_good/clrmamepro_list.h"

#include <optional>
#include <string>
#include <vector>

#include "ravelquist/known_good/clrmamepro_tokens.h"

namespace {

using Token = ClrmameproToken;

class Parser {
 public:
  explicit Parser(std::string_view text) : tokens_(text) {}

  std::vector<KnownGoodEntry> entries() {
    bool any_game = false;
    for (Token name = tokens_.next(); name.kind != Token::end; name = tokens_.next()) {
      if (name.kind != Token::word) fail(name, "a section must start with its name");
      const int opened_on = expect_open(name);
      if (name.text == "clrmamepro") {
        const std::string named = set_name(opened_on);
        keeping_ = keeps_set(named);
        if (keeping_ && kept_set_.empty()) kept_set_ = named;
      } else if (name.text == "game") {
        any_game = true;
        game(opened_on);
      } else {
        skip_group(opened_on, 1);
      }
    }
    if (!any_game) fail(tokens_.line(), "it holds no games");
    return std::move(entries_);
  }

  // The set the list's header names, when the list is kept.
  const std::string &kept_set() const { return kept_set_; }

 private:
  [[noreturn]] static void fail(int line, const std::string &reason) {
    throw ClrmameproSyntaxError{line, reason};
  }
  [[noreturn]] static void fail(const Token &token, const std::string &reason) {
    fail(token.line, reason);
  }

  int expect_open(const Token &name) {
    const Token open = tokens_.next();
    if (open.kind != Token::open) fail(open, "\"" + name.text + "\" is not followed by \"(\"");
    return open.line;
  }

  // The key of the next field, or empty at the group's ")".
  std::optional<Token> key(int opened_on) {
    Token token = tokens_.next();
    if (token.kind == Token::close) return std::nullopt;
    if (token.kind == Token::end)
      fail(token, "the list ends inside the group opened on line " + std::to_string(opened_on));
    if (token.kind != Token::word) fail(token, "a field must start with its name");
    return token;
  }

  // A field's value: a word or a string; a group is refused.
  Token plain_value(const Token &key) {
    Token value = tokens_.next();
    if (value.kind != Token::word && value.kind != Token::string)
      fail(value, "\"" + key.text + "\" has no value");
    return value;
  }

  // The line of a group's "(" that opens nesting level `level`.
  static int opened(const Token &open, int level) {
    if (level > DEEPEST_NESTING) fail(open, too_deep_reason());
    return open.line;
  }

  // Skips the value of a field in a group of nesting level `level`: a word,
  // a string or a group.
  void any_value(const Token &key, int level) {
    Token value = tokens_.next();
    if (value.kind == Token::open) return skip_group(opened(value, level + 1), level + 1);
    if (value.kind != Token::word && value.kind != Token::string)
      fail(value, "\"" + key.text + "\" has no value");
  }

  // Skips the rest of a group of nesting level `level`, the groups in it
  // included. A loop rather than a recursion, so that the stack does not
  // grow with the list.
  void skip_group(int opened_on, int level) {
    std::vector<int> open_lines{opened_on};  // of the group and those open in it
    while (!open_lines.empty()) {
      const std::optional<Token> field = key(open_lines.back());
      if (!field) {
        open_lines.pop_back();
        continue;
      }
      const Token value = tokens_.next();
      if (value.kind == Token::open) {
        open_lines.push_back(opened(value, level + static_cast<int>(open_lines.size())));
      } else if (value.kind != Token::word && value.kind != Token::string) {
        fail(value, "\"" + field->text + "\" has no value");
      }
    }
  }

  std::string set_name(int opened_on) {
    std::string name;
    while (auto field = key(opened_on)) {
      if (field->text == "name")
        name = plain_value(*field).text;
      else
        any_value(*field, 1);
    }
    return name;
  }

  void game(int opened_on) {
    std::optional<std::string> name;
    std::vector<KnownGoodEntry> roms;
    while (auto field = key(opened_on)) {
      if (field->text == "name") {
        name = plain_value(*field).text;
      } else if (field->text == "rom") {
        const int rom_opened_on = expect_open(*field);
        if (auto entry = rom(rom_opened_on)) roms.push_back(std::move(*entry));
      } else {
        any_value(*field, 1);
      }
    }
    if (!name) fail(opened_on, "the game opened here has no name");
    if (!keeping_) return;
    for (auto &entry : roms) {
      entry.game = *name;
      entries_.push_back(std::move(entry));
    }
  }

  // A rom without a size or a CRC32 cannot be matched, so it is left out.
  std::optional<KnownGoodEntry> rom(int opened_on) {
    KnownGoodEntry entry;
    bool has_size = false;
    bool has_crc = false;
    while (auto field = key(opened_on)) {
      const std::string &what = field->text;
      if (what == "size" || what == "crc" || what == "sha1") {
        const Token value = plain_value(*field);
        const std::string fault = take_rom_field(entry, what, value.text);
        if (!fault.empty()) fail(value, fault);
        has_size = has_size || what == "size";
        has_crc = has_crc || what == "crc";
      } else if (what == "name") {
        entry.rom = plain_value(*field).text;
      } else if (what == "flags" || what == "status") {
        if (is_bad_dump_status(plain_value(*field).text)) entry.bad_dump = true;
      } else {
        any_value(*field, 2);
      }
    }
    if (!has_size || !has_crc) return std::nullopt;
    return entry;
  }

  ClrmameproTokens tokens_;
  bool keeping_ = true;  // until a section names a set
  std::vector<KnownGoodEntry> entries_;
  std::string kept_set_;  // of the first section whose set is kept
};

}  // namespace

ParsedList parse_clrmamepro_list(std::string_view text) {
  ParsedList list;
  try {
    Parser parser(text);
    list.entries = parser.entries();
    list.set_name = parser.kept_set();
  } catch (const ClrmameproSyntaxError &error) {
    list.entries.clear();
    list.error = ListError{error.line, error.reason};
  }
  return list;
}
