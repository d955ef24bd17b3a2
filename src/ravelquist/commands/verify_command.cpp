/*
 * Checks image files against known-good lists, without the reader, and prints a line for each
 * image or the games a set still lacks. run_verify_command settles the folder, the named files and
 * the lists in that order and refuses at the first that fails, before check_image runs. Each
 * CheckedImage then gives a console line, a JSON object and its part of the exit status. Results
 * keeps the lines it prints, because with --json they are needed again as findings.
 */
#include "ravelquist/commands/verify_command.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/host_clock.h"
#include "ravelquist/commands/command_json.h"
#include "ravelquist/commands/one_shot.h"
#include "ravelquist/jobs/verify_images.h"
#include "ravelquist/known_good/list_loader.h"
#include "ravelquist/shown_text.h"

namespace {

using json = nlohmann::ordered_json;

// Prints straight to standard error, past Results, and returns the status so that callers can
// return the call itself.
int refuse(const std::string &line) {
  std::fprintf(stderr, "ravelquist: %s\n", line.c_str());
  return STATUS_REFUSED;
}

// A differing image outweighs an unlisted one in either order: not_listed followed by differs
// gives 4, not_listed alone gives 3, and no images give 0.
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
  // Three answers: true, false, or null when the check came to neither valid nor invalid.
  json logo = nullptr;
  if (header.logo == LogoCheck::valid || header.logo == LogoCheck::invalid) {
    logo = header.logo == LogoCheck::valid;
  }
  return {{"header_checksum_holds", header.header_checksum_holds()},
          {"global_checksum_holds", header.global_checksum_holds()},
          {"logo_holds", logo}};
}

json image_json(const CheckedImage &image) {
  // Every key is set from the start and the type keeps their order, so the objects have the same
  // shape; what applies is filled in below.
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
  // The list is named only together with a game found in it.
  if (!image.match.game.empty()) {
    object["game"] = image.match.game;
    object["list"] = image.match.list;
  }
  if (image.digest) {
    object["bytes"] = image.digest->size;
    object["crc32"] = crc32_hex(image.digest->crc32);
    object["sha1"] = hex_digest(image.digest->sha1.data(), image.digest->sha1.size());
  } else {
    object["not_an_image"] = image.not_an_image;
  }
  return object;
}

// Where the results go: standard output, or the JSON object's lines.
struct Results {
  std::FILE *output;
  bool json;
  std::vector<std::string> lines;

  void say(const std::string &line) {
    lines.push_back(line);
    // output is the kept standard output. With --json it is left to the object, and the lines go
    // to standard error.
    std::fprintf(json ? stderr : output, "%s\n", line.c_str());
  }
};

}  // namespace

int run_verify_command(const CommandLine &options) {
  if (options.directory) {
    // Entered first, so that relative names of images and lists are looked up from there.
    const FileResult entered = enter_folder(*options.directory);
    if (!entered.ok()) {
      return refuse("can not work in " + shown(*options.directory) + ": " + entered.reason);
    }
  }
  const ImagesToCheck named = images_to_check(options.command_arguments);
  for (const std::string &missing : named.missing) {
    std::fprintf(stderr, "%s\n",
                 usage_line("verify: there is no file or folder " + shown(missing)).c_str());
  }
  // Refused only after the loop, so that all the missing names are told in one run.
  if (!named.missing.empty()) return STATUS_REFUSED;

  // The lists' lines are not results: they go to standard error.
  std::FILE *output = divert_output_to_errors();
  if (output == nullptr) return refuse("standard output could not be kept for the results.");
  Results results{output, options.json, {}};
  const std::vector<KnownGoodList> lists =
      load_known_good_lists(find_list_files(options.dat_files));
  // One unusable --dat list stops the check, since images on it would otherwise be told as not
  // listed.
  const std::vector<std::string> unused = lists_not_loaded(options.dat_files, lists);
  for (const std::string &file : unused) {
    refuse("the list " + shown(file) + " named with --dat can not be used, so nothing was checked.");
  }
  if (!unused.empty()) return STATUS_REFUSED;
  if (lists.empty()) {
    return refuse("no known-good list to check against: put a list (*.dat) in the working "
                  "folder, or name one with --dat.");
  }

  std::vector<CheckedImage> images;
  for (const std::string &file : named.files) images.push_back(check_image(file, lists));
  json object = {{"command", "verify"}, {"exit_status", 0}, {"images", json::array()},
                 {"summary", nullptr},  {"missing", nullptr}, {"findings", nullptr}};
  int status = 0;
  // The status stays 0 here however many games are missing, and --rename has no effect; only a set
  // that no list holds is refused.
  if (options.missing_set) {
    const SetHoldings holdings = set_holdings(lists, *options.missing_set, images);
    if (!holdings.set_found) {
      std::string sets;
      for (const KnownGoodList &list : lists) {
        // Two lists named A and B give "A, B"; lists without a set name are passed over.
        if (!list.set_name.empty()) sets += (sets.empty() ? "" : ", ") + shown(list.set_name);
      }
      return refuse("no known-good list holds the set \"" + shown(*options.missing_set) +
                    "\"" + (sets.empty() ? "; none names its set." : "; they hold: " + sets + "."));
    }
    for (const std::string &game : holdings.missing) results.say(shown(game));
    results.say("have " + std::to_string(holdings.held) + " of " + std::to_string(holdings.games));
    object["missing"] = {{"set", *options.missing_set},
                         {"games", holdings.missing},
                         {"have", holdings.held},
                         {"of", holdings.games}};
  } else {
    // Has to come before the loop, which shows rename_lines and renamed_to.
    if (options.rename) rename_to_list_names(images);
    for (const CheckedImage &image : images) {
      results.say(checked_line(image));
      for (const std::string &line : image.rename_lines) results.say(line);
      object["images"].push_back(image_json(image));
    }
    results.say(summary_line(images));
    // The last line is the summary only as long as nothing is said in between.
    object["summary"] = results.lines.back();
    status = status_of(images);
  }
  if (options.json) {
    object["exit_status"] = status;
    object["findings"] = results.lines;
    // The -1 keeps the object on one line. With replace, bytes that are not valid UTF-8, as a file
    // name may hold, become a replacement character; the default would throw.
    std::fputs(object.dump(-1, ' ', false, json::error_handler_t::replace).c_str(), output);
    std::fputs("\n", output);
  }
  std::fflush(stdout);
  std::fclose(output);
  return status;
}
