/*
 * Splits a list's text into tokens on demand, moving one position and one line count forward
 * through a view, so the text must outlive the tokenizer. Malformed quoted strings are thrown as
 * syntax errors.
 */
#include "ravelquist/known_good/clrmamepro_tokens.h"

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A word needs no blank after it: `rom(` gives the word "rom" and then an opening parenthesis.
bool ends_word(char c) { return is_space(c) || c == '(' || c == ')' || c == '"'; }

}  // namespace

ClrmameproToken ClrmameproTokens::next() {
  while (at_ < text_.size() && is_space(text_[at_])) {
    if (text_[at_] == '\n') ++line_;
    ++at_;
  }
  ClrmameproToken token;
  // Taken after the blanks are skipped, so it is the line the token starts on.
  token.line = line_;
  // The kind defaults to `end`, and further calls keep returning it.
  if (at_ == text_.size()) return token;
  const char c = text_[at_];
  if (c == '(' || c == ')') {
    token.kind = c == '(' ? ClrmameproToken::open : ClrmameproToken::close;
    ++at_;
  } else if (c == '"') {
    token.kind = ClrmameproToken::string;
    quoted_string(token);
  } else {
    token.kind = ClrmameproToken::word;
    const size_t start = at_;
    while (at_ < text_.size() && !ends_word(text_[at_])) ++at_;
    token.text.assign(text_.substr(start, at_ - start));
  }
  return token;
}

void ClrmameproTokens::quoted_string(ClrmameproToken &token) {
  ++at_;  // the opening quote
  while (true) {
    if (at_ == text_.size() || text_[at_] == '\n' || text_[at_] == '\r')
      throw ClrmameproSyntaxError{token.line, "a quoted string is not closed on its line"};
    const char c = text_[at_++];
    if (c == '"') return;
    if (c != '\\') {
      token.text += c;
      continue;
    }
    // A backslash must be followed by a quote or another backslash, so `a\"b` becomes `a"b` and
    // `\n` is refused.
    if (at_ == text_.size() || (text_[at_] != '"' && text_[at_] != '\\'))
      throw ClrmameproSyntaxError{token.line, "a quoted string holds an unknown \\ escape"};
    token.text += text_[at_++];
  }
}
