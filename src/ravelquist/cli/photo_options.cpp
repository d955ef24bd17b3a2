/*
 * Turns the arguments after "photos" into a PhotoOptions, and builds the usage line and the help
 * text. The table holds one callback per option, which stores the value and returns an empty
 * string, or returns the reason for refusing it. parse_photo_options hands that table and its
 * rules to parse_options, and then checks what no single argument can show: that a save file was
 * named at all. The help is made from the same table, so an entry added there reaches both.
 */
#include "ravelquist/cli/photo_options.h"

#include <optional>

#include "ravelquist/cli/option_table.h"

namespace {

using Option = OptionEntry<PhotoOptions>;

const Option options_table[] = {
    {"output", 'o', "DIR", "write into DIR (made if missing), not here",
     [](PhotoOptions &o, const std::string &value) {
       o.output_folder = value;
       return std::string();
     }},
    {"scale", '\0', "N", "each pixel as N by N, N from 1 to 8 (default 1)",
     [](PhotoOptions &o, const std::string &value) {
       // The length is tested first, so value[0] is read only when there is exactly one character:
       // "", "08" and "+2" are refused. The digit then becomes a number by its distance from '0',
       // as '3' - '0' is 3. Both steps hold only while LARGEST_SCALE is a single digit.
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

}  // namespace

ParsedPhotoOptions parse_photo_options(const std::vector<std::string> &arguments) {
  ParsedPhotoOptions parsed;
  bool have_file = false;
  ArgumentRules rules;
  rules.operand = [&](const std::string &argument) {
    // The flag, not an empty save_file, tells that a name was given, so an empty argument that
    // arrives here counts as one too.
    if (have_file) return "one save file at a time, not also \"" + argument + "\"";
    parsed.options.save_file = argument;
    have_file = true;
    return std::string();
  };
  rules.double_dash_ends_options = true;  // then a name that starts with "-" is a file
  parsed.error = parse_options(options_table, rules, arguments, parsed.options);
  // An error from parsing is kept, as it is the more exact one, and --help needs no file.
  if (parsed.error.empty() && !have_file && !parsed.options.help) {
    parsed.error = "which save file?";
  }
  return parsed;
}

std::string photos_usage_line(const std::string &error) {
  return "ravelquist photos: " + error + "; usage: ravelquist photos " + PHOTOS_SYNOPSIS;
}

std::string photos_help_text() {
  std::string text =
      "usage: ravelquist photos FILE.sav [options]\n"
      "Turns a Game Boy Camera save into PNG files, with no reader: FILE-photo-01.png\n"
      "and on for the photos in the album, in its order, and FILE-contact-sheet.png\n"
      "with all of them.\n\n";
  text += options_help(options_table, 25);
  text +=
      "\nWith --deleted, a photo deleted on the camera whose image is still in the save\n"
      "comes out as FILE-deleted-slot-NN.png, and one whose place in the album is lost\n"
      "as FILE-slot-NN.png (the slots are counted 1 to 30).\n";
  return text;
}
