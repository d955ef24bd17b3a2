/*
 * Parses the arguments of the photos command and words its usage and help. One table describes the
 * options: parse_photo_options looks an argument up there and calls the entry's apply function,
 * which stores the value or returns the refusal, and photos_help_text prints the same entries. The
 * first error ends the parsing and is returned beside the options read so far.
 */
#include "ravelquist/photos/photo_options.h"

#include <optional>

namespace {

// An entry with a value_name gets its value from the command line; one without is applied with an
// empty string, which it ignores.
struct Option {
  const char *long_name;
  char short_name;         // '\0': none
  const char *value_name;  // nullptr: takes no value
  const char *help;
  // Empty, or why the value is refused.
  std::string (*apply)(PhotoOptions &options, const std::string &value);
};

// The help lists the options in this order. The lambdas capture nothing, which lets them convert
// to plain function pointers.
const Option options_table[] = {
    {"output", 'o', "DIR", "write into DIR (made if missing), not here",
     [](PhotoOptions &o, const std::string &value) {
       o.output_folder = value;
       return std::string();
     }},
    {"scale", '\0', "N", "each pixel as N by N, N from 1 to 8 (default 1)",
     [](PhotoOptions &o, const std::string &value) {
       // One character only, so "", "10" and "2x" are refused. The test and the conversion below
       // hold only while LARGEST_SCALE is a single digit.
       if (value.size() != 1 || value[0] < '1' || value[0] > '0' + LARGEST_SCALE) {
         return "--scale takes 1 to " + std::to_string(LARGEST_SCALE) + ", not \"" + value +
                "\"";
       }
       o.scale = value[0] - '0';
       return std::string();
     }},
    {"palette", '\0', "grey|green",
     "white to black (default), or Game Boy green",
     [](PhotoOptions &o, const std::string &value) {
       std::optional<PhotoPalette> palette = palette_named(value);
       if (!palette) return "--palette takes grey or green, not \"" + value + "\"";
       o.palette = *palette;
       return std::string();
     }},
    {"deleted", '\0', nullptr,
     "also the deleted photos still in the save (see below)",
     [](PhotoOptions &o, const std::string &) {
       o.deleted = true;
       return std::string();
     }},
    {"help", 'h', nullptr, "show this help",
     [](PhotoOptions &o, const std::string &) {
       o.help = true;
       return std::string();
     }},
};

// Matches whole names only, no abbreviations. The pointer leads into the static table and stays
// valid.
const Option *find_long(const std::string &name) {
  for (const Option &option : options_table) {
    if (name == option.long_name) return &option;
  }
  return nullptr;
}

const Option *find_short(char name) {
  for (const Option &option : options_table) {
    // Without the first test, a '\0' as the name would match the first option that has no short
    // one.
    if (option.short_name != '\0' && name == option.short_name) return &option;
  }
  return nullptr;
}

// Gives "-o/--output", or "--scale" where there is no short name, for the error messages.
std::string spelled(const Option &option) {
  std::string text = option.short_name != '\0' ? std::string("-") + option.short_name + "/" : "";
  return text + "--" + option.long_name;
}

}  // namespace

ParsedPhotoOptions parse_photo_options(const std::vector<std::string> &arguments) {
  ParsedPhotoOptions parsed;
  bool have_file = false;
  bool options_ended = false;  // after "--", a name that starts with "-" is a file
  for (size_t at = 0; at < arguments.size() && parsed.error.empty(); ++at) {
    const std::string &argument = arguments[at];
    // A lone "-" and an empty argument are too short to be options and count as the save file.
    const bool is_option = !options_ended && argument.size() >= 2 && argument[0] == '-';
    if (is_option && argument == "--") {
      options_ended = true;
      continue;
    }
    if (!is_option) {
      if (have_file) {
        parsed.error = "one save file at a time, not also \"" + argument + "\"";
      } else {
        parsed.options.save_file = argument;
        have_file = true;
      }
      continue;
    }
    const Option *option = nullptr;
    std::optional<std::string> attached;  // a value in the same argument
    if (argument[1] == '-') {
      size_t equals = argument.find('=');
      // In "--scale=4" the equals sign is at 7, so the name is the 5 characters from 2 and the
      // attached value is "4". Without one, npos makes substr take the rest.
      option = find_long(argument.substr(2, equals == std::string::npos ? equals : equals - 2));
      if (equals != std::string::npos) attached = argument.substr(equals + 1);
    } else {
      option = find_short(argument[1]);
      // What follows the letter is its value: "-oDIR" gives "DIR". Short options therefore can not
      // be joined: "-hx" is refused because help takes no value.
      if (argument.size() > 2) attached = argument.substr(2);
    }
    if (option == nullptr) {
      parsed.error = "unknown option \"" + argument + "\"";
    } else if (option->value_name == nullptr && attached) {
      parsed.error = spelled(*option) + " takes no value";
    } else if (option->value_name == nullptr) {
      parsed.error = option->apply(parsed.options, "");
    } else if (!attached && at + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like, even with a leading "-", and the
      // increment keeps the loop from reading it again.
      parsed.error = option->apply(parsed.options, arguments[++at]);
    } else if (!attached || attached->empty()) {
      parsed.error = spelled(*option) + " needs a value";
    } else {
      parsed.error = option->apply(parsed.options, *attached);
    }
  }
  // A request for help needs no save file.
  if (parsed.error.empty() && !have_file && !parsed.options.help) {
    parsed.error = "which save file?";
  }
  return parsed;
}

std::string photos_usage_line(const std::string &error) {
  return "ravelquist photos: " + error +
         "; usage: ravelquist photos FILE.sav [-o DIR] [--scale N] [--palette grey|green] "
         "[--deleted]";
}

std::string photos_help_text() {
  std::string text =
      "usage: ravelquist photos FILE.sav [options]\n"
      "Turns a Game Boy Camera save into PNG files, with no reader: FILE-photo-01.png\n"
      "and on for the photos in the album, in its order, and FILE-contact-sheet.png\n"
      "with all of them.\n\n";
  for (const Option &option : options_table) {
    // Both forms are four characters wide, so the long names line up.
    std::string names = option.short_name != '\0' ? std::string("-") + option.short_name + ", "
                                                  : std::string("    ");
    names += std::string("--") + option.long_name;
    if (option.value_name != nullptr) names += std::string(" ") + option.value_name;
    // Pads to 25 columns, so that the help texts start in line; a name of 25 or more still gets
    // one space.
    names.resize(names.size() < 25 ? 25 : names.size() + 1, ' ');
    text += "  " + names + option.help + "\n";
  }
  text +=
      "\nWith --deleted, a photo deleted on the camera whose image is still in the save\n"
      "comes out as FILE-deleted-slot-NN.png, and one whose place in the album is lost\n"
      "as FILE-slot-NN.png (the slots are counted 1 to 30).\n";
  return text;
}
