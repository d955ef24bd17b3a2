#pragma once
// A command line read over a table of options, in the usual forms: --name,
// --name VALUE, --name=VALUE, -s, -s VALUE and -sVALUE. Each entry applies
// itself to the caller's struct of options; the arguments that are not
// options go to the caller too.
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

}  // namespace option_table_detail

// Applies `arguments` to `options` in order; gives why the command line is
// refused, at the first argument that is, or "".
template <typename Options, size_t N>
std::string parse_options(const OptionEntry<Options> (&table)[N], const ArgumentRules &rules,
                          const std::vector<std::string> &arguments, Options &options) {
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
