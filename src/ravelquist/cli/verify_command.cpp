/*
 * Checks image files against the known-good lists and turns the outcome into printed lines, an
 * optional JSON object and an exit status. The run goes one way: get the output stream, enter the
 * folder, gather the files, load the lists, check each file, then either list a set's missing
 * games or rename and report. Once the stream is held, a Results owns it and gathers each line as
 * a finding. Every later return goes through its finish, which closes the stream, so finish must
 * run once and last.
 */
#include "ravelquist/cli/verify_command.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/host_clock.h"
#include "ravelquist/cli/command_json.h"
#include "ravelquist/cli/console.h"
#include "ravelquist/cli/one_shot.h"
#include "ravelquist/jobs/verify_images.h"
#include "ravelquist/known_good/list_loader.h"
#include "ravelquist/text/shown_text.h"

namespace {

using json = nlohmann::ordered_json;

// A differing image settles the status at once, while an unlisted one only raises it and the
// search goes on. So unlisted, verified, differing gives STATUS_FAILED_CHECK, unlisted and
// verified gives STATUS_UNTRUSTED, and an empty vector gives 0.
int status_of(const std::vector<CheckedImage> &images) {
  int status = 0;
  for (const CheckedImage &image : images) {
    if (image.standing() == ImageStanding::differs) return STATUS_FAILED_CHECK;
    if (image.standing() == ImageStanding::not_listed) status = STATUS_UNTRUSTED;
  }
  return status;
}

json header_json(const CheckedImage &image) {
  if (!image.header) return nullptr;
  const HeaderBytesCheck &header = *image.header;
  // The logo has three states in the JSON: true, false, or null when the check came out neither
  // valid nor invalid.
  json logo = nullptr;
  if (header.logo == LogoCheck::valid || header.logo == LogoCheck::invalid) {
    logo = header.logo == LogoCheck::valid;
  }
  return {{"header_checksum_holds", header.header_checksum_holds()},
          {"global_checksum_holds", header.global_checksum_holds()},
          {"logo_holds", logo}};
}

// Every key is set up front, with null where there is no value yet, so each image's object has the
// same keys in the same order whatever was found.
json image_json(const CheckedImage &image) {
  json object = {{"file", image.file},
                 {"verdict", image.digest ? verdict_name(image.match.verdict) : "not_an_image"},
                 {"game", nullptr},
                 {"list", nullptr},
                 {"bytes", nullptr},
                 {"crc32", nullptr},
                 {"sha1", nullptr},
                 {"header", header_json(image)},
                 {"not_an_image", nullptr},
                 {"renamed_to", image.renamed_to ? json(*image.renamed_to) : json(nullptr)}};
  if (!image.match.game.empty()) {
    object["game"] = image.match.game;
    object["list"] = image.match.list;
  }
  // The digest decides which half is filled: sizes and hashes when there is one, else the reason
  // in not_an_image. The other half stays null.
  if (image.digest) {
    object["bytes"] = image.digest->size;
    object["crc32"] = crc32_hex(image.digest->crc32);
    object["sha1"] = hex_digest(image.digest->sha1.data(), image.digest->sha1.size());
  } else {
    object["not_an_image"] = image.not_an_image;
  }
  return object;
}

// Where the results go: standard output, or the JSON object's lines on
// standard error, with the object at the end.
class Results {
 public:
  Results(std::FILE *output, bool json) : output_(output), json_(json) {}

  // With --json the output stream is kept for the object alone, so the line moves to standard
  // error. It becomes a finding either way.
  void say(const std::string &line) {
    object_["findings"].push_back(line);
    std::fprintf(json_ ? stderr : output_, "%s\n", line.c_str());
  }
  // The line that says why nothing was checked, as it is or after "ravelquist: ".
  int refuse_with_line(const std::string &line) {
    // A refusal goes to standard error even without --json, which is why this does not call say.
    object_["findings"].push_back(line);
    std::fprintf(stderr, "%s\n", line.c_str());
    return finish(STATUS_REFUSED);
  }
  int refuse(const std::string &reason) { return refuse_with_line("ravelquist: " + reason); }
  json &object() { return object_; }

  int finish(int status) {
    std::fflush(stdout);
    if (json_) {
      // Set before the dump, so the object carries the same status the program returns.
      object_["exit_status"] = status;
      // File names need not be valid UTF-8, and the default handler would throw on such bytes;
      // replace puts U+FFFD in their place. The indent of -1 keeps the object on one line.
      const std::string text = object_.dump(-1, ' ', false, json::error_handler_t::replace);
      std::fprintf(output_, "%s\n", text.c_str());
    }
    std::fclose(output_);
    return status;
  }

 private:
  std::FILE *output_;
  bool json_;
  json object_ = {{"command", "verify"}, {"exit_status", 0},  {"images", json::array()},
                  {"summary", nullptr},  {"missing", nullptr}, {"findings", json::array()}};
};

}  // namespace

int run_verify_command(const CommandLine &options) {
  // The lists' lines are not results: they go to standard error.
  std::FILE *output = output_kept_for("the results");
  // No Results exists yet, so there is no stream to close and no object to print.
  if (output == nullptr) return STATUS_REFUSED;
  Results results(output, options.json);
  if (options.directory) {
    const FileResult entered = enter_folder(*options.directory);
    if (!entered.ok()) {
      return results.refuse("can not work in " + shown(*options.directory) + ": " +
                            entered.reason);
    }
  }
  // Names are looked up before the lists are loaded, so a mistyped one ends the run early. Only
  // the first missing name is reported.
  const ImagesToCheck named = images_to_check(options.command_arguments);
  if (!named.missing.empty()) {
    return results.refuse_with_line(
        usage_line("verify: there is no file or folder " + shown(named.missing.front())));
  }
  const std::vector<KnownGoodList> lists =
      load_known_good_lists(find_list_files(options.dat_files), print_line);
  const std::vector<std::string> unused = lists_not_loaded(options.dat_files, lists);
  if (!unused.empty()) {
    return results.refuse("the list " + shown(unused.front()) +
                          " named with --dat can not be used, so nothing was checked.");
  }
  if (lists.empty()) {
    return results.refuse("no known-good list to check against: put a list (*.dat) in the "
                          "working folder, or name one with --dat.");
  }

  std::vector<CheckedImage> images;
  for (const std::string &file : named.files) images.push_back(check_image(file, lists));
  if (options.missing_set) {
    const SetHoldings holdings = set_holdings(lists, *options.missing_set, images);
    if (!holdings.set_found) {
      std::string sets;
      for (const KnownGoodList &list : lists) {
        if (!list.set_name.empty()) sets += (sets.empty() ? "" : ", ") + shown(list.set_name);
      }
      return results.refuse("no known-good list holds the set \"" +
                            shown(*options.missing_set) + "\"" +
                            (sets.empty() ? "; none names its set." : "; they hold: " + sets + "."));
    }
    for (const std::string &game : holdings.missing) results.say(shown(game));
    results.say("have " + std::to_string(holdings.held) + " of " + std::to_string(holdings.games));
    results.object()["missing"] = {{"set", *options.missing_set},
                                   {"games", holdings.missing},
                                   {"have", holdings.held},
                                   {"of", holdings.games}};
    // Games that are missing are an answer, not a failure, so the status is 0 and the images' own
    // standings do not count. The images array stays empty on this path.
    return results.finish(0);
  }
  // Renaming comes before the report, because the lines and objects below show each image's new
  // name and rename lines.
  if (options.rename) rename_to_list_names(images);
  for (const CheckedImage &image : images) {
    results.say(checked_line(image));
    for (const std::string &line : image.rename_lines) results.say(line);
    results.object()["images"].push_back(image_json(image));
  }
  const std::string summary = summary_line(images);
  results.say(summary);
  results.object()["summary"] = summary;
  return results.finish(status_of(images));
}
