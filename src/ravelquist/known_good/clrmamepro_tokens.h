#pragma once
#include <string>
#include <string_view>

// The pieces of clrmamepro's text format: parentheses, bare words and quoted
// strings (with \" and \\ inside). A string does not run past its line.
struct ClrmameproToken {
  enum Kind { open, close, word, string, end } kind = end;
  std::string text;  // a word as written, a string with its escapes undone
  int line = 1;
};

// Thrown for text that is not made of such pieces.
struct ClrmameproSyntaxError {
  int line;
  std::string reason;
};

class ClrmameproTokens {
 public:
  explicit ClrmameproTokens(std::string_view text) : text_(text) {}
  ClrmameproToken next();
  int line() const { return line_; }

 private:
  void quoted_string(ClrmameproToken &token);

  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
};
