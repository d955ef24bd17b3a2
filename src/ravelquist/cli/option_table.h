#pragma once
// A command line read over a table of options, in the usual forms: --name,
// --name VALUE, --name=VALUE, -s, -s VALUE and -sVALUE. Each entry applies
// itself to the caller's struct of options; the arguments that are not
// options go to the caller too. An unknown option is refused with the
// nearest known one, when one is near.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

template <typename Options>
struct OptionEntry {
  const char *long_name;
  char short_name;         // '\0': none
  const char *value_name;  // nullptr: takes no value
  const char *help;
  // Takes the value ("" for an option without one); gives why the value is
  // refused, or "".
  std::string (*apply)(Options &options, const std::string &value);
};

// How the arguments that are not options are taken, and how a refusal is
// worded, where command lines differ.
struct ArgumentRules {
  // Takes an argument that is not an option; gives why it is refused, or "".
  std::function<std::string(const std::string &argument)> operand;
  // After "--" every argument is an operand; else "--" is one itself.
  bool double_dash_ends_options = false;
  // Whether the operand `argument`, not yet taken, ends the options as "--"
  // does: it begins a command line of its own. Empty: none does.
  std::function<bool(const std::string &argument)> operand_ends_options;
  // Told of each option given, by its long name, before it is applied.
  std::function<void(const char *long_name)> option_given;
  // "needs a PORT" (the value's name), not "needs a value".
  bool missing_value_named = false;
};

namespace option_table_detail {

// Everything an option can be given as, for messages: "-p/--port".
template <typename Options>
std::string spelled(const OptionEntry<Options> &option) {
  std::string text = option.short_name != '\0' ? std::string("-") + option.short_name + "/" : "";
  return text + "--" + option.long_name;
}

inline std::string lower_case(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The edits that turn `a` into `b`: a letter put in, left out, changed, or
// two neighbours swapped ("jsno" is one from "json").
inline size_t edit_distance(const std::string &a, const std::string &b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t changed = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, changed});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The known option an unknown `argument` was most likely meant to be, as it
// is typed; "" when none is near. A single letter is near only to itself in
// the other case ("-c" for "-C"); a name, to one a slip or two away, fewer
// for a short name, case aside ("--jsno", "-json" and "--JSON" for "--json").
template <typename Options, size_t N>
std::string nearest_option(const OptionEntry<Options> (&table)[N], const std::string &argument) {
  if (argument.size() == 2) {
    const std::string letter = lower_case(argument.substr(1));
    for (const OptionEntry<Options> &entry : table) {
      if (entry.short_name != '\0' && lower_case(std::string(1, entry.short_name)) == letter)
        return std::string("-") + entry.short_name;
    }
    return "";
  }
  const size_t dashes = argument.compare(0, 2, "--") == 0 ? 2 : 1;
  const std::string name = lower_case(argument.substr(dashes, argument.find('=') - dashes));
  const size_t near_enough = std::max<size_t>(1, std::min<size_t>(2, name.size() / 3));
  const OptionEntry<Options> *nearest = nullptr;
  size_t nearest_distance = near_enough + 1;
  for (const OptionEntry<Options> &entry : table) {
    const size_t distance = edit_distance(name, entry.long_name);
    if (distance < nearest_distance) {
      nearest = &entry;
      nearest_distance = distance;
    }
  }
  return nearest != nullptr ? std::string("--") + nearest->long_name : "";
}

}  // namespace option_table_detail

// Applies `arguments` to `options` in order; gives why the command line is
// refused, at the first argument that is, or "".
template <typename Options, size_t N>
std::string parse_options(const OptionEntry<Options> (&table)[N], const ArgumentRules &rules,
                          const std::vector<std::string> &arguments, Options &options) {
  using option_table_detail::nearest_option;
  using option_table_detail::spelled;
  bool options_ended = false;
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string &argument = arguments[at];
    const bool is_long = argument.size() > 2 && argument.compare(0, 2, "--") == 0;
    const bool is_short = argument.size() >= 2 && argument[0] == '-' && argument[1] != '-';
    if (!options_ended && rules.double_dash_ends_options && argument == "--") {
      options_ended = true;
      continue;
    }
    if (options_ended || (!is_long && !is_short)) {
      const bool ends_options = rules.operand_ends_options && rules.operand_ends_options(argument);
      std::string refused = rules.operand(argument);
      if (!refused.empty()) return refused;
      options_ended = options_ended || ends_options;
      continue;
    }
    const OptionEntry<Options> *option = nullptr;
    std::optional<std::string> attached;  // a value in the same argument
    if (is_long) {
      const size_t equals = argument.find('=');
      const std::string name =
          argument.substr(2, equals == std::string::npos ? equals : equals - 2);
      for (const OptionEntry<Options> &entry : table) {
        if (option == nullptr && name == entry.long_name) option = &entry;
      }
      if (equals != std::string::npos) attached = argument.substr(equals + 1);
    } else {
      for (const OptionEntry<Options> &entry : table) {
        if (option == nullptr && entry.short_name != '\0' && argument[1] == entry.short_name)
          option = &entry;
      }
      if (argument.size() > 2) attached = argument.substr(2);
    }
    if (option != nullptr && rules.option_given) rules.option_given(option->long_name);
    std::string refused;
    if (option == nullptr) {
      refused = "unknown option \"" + argument + "\"";
      const std::string nearest = nearest_option(table, argument);
      if (!nearest.empty()) refused += " (did you mean " + nearest + "?)";
    } else if (option->value_name == nullptr && attached) {
      refused = spelled(*option) + " takes no value";
    } else if (option->value_name == nullptr) {
      refused = option->apply(options, "");
    } else if (!attached && at + 1 < arguments.size()) {
      refused = option->apply(options, arguments[++at]);
    } else if (!attached || attached->empty()) {
      refused = spelled(*option) + " needs a " +
                (rules.missing_value_named ? option->value_name : "value");
    } else {
      refused = option->apply(options, *attached);
    }
    if (!refused.empty()) return refused;
  }
  return "";
}

// One line of a help text: "  NAMES" and the help from `column` on, or on
// the next line there when the names reach it.
inline std::string help_line(std::string names, const std::string &help, size_t column) {
  if (names.size() < column) {
    return "  " + names + std::string(column - names.size(), ' ') + help + "\n";
  }
  return "  " + names + "\n  " + std::string(column, ' ') + help + "\n";
}

// The help lines of a table's options: "-p, --port PORT" and what it does.
template <typename Options, size_t N>
std::string options_help(const OptionEntry<Options> (&table)[N], size_t column) {
  std::string text;
  for (const OptionEntry<Options> &option : table) {
    std::string names = option.short_name != '\0' ? std::string("-") + option.short_name + ", "
                                                  : std::string("    ");
    names += std::string("--") + option.long_name;
    if (option.value_name != nullptr) names += std::string(" ") + option.value_name;
    text += help_line(names, option.help, column);
  }
  return text;
}
