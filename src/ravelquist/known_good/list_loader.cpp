/*
 * Finds the list files to use, loads them and reports on each. Files from the working folder and
 * those given by the caller are gathered into one vector; each is parsed and sorted by its lookup
 * key, and the lists that loaded come back in that same order. A fault in reading one list,
 * exceptions included, becomes a line for the caller's callback, and the loop goes on to the next.
 * The given paths can then be checked against the loaded lists to find those that gave none.
 */
#include "ravelquist/known_good/list_loader.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <stdexcept>

#include "host/files.h"
#include "ravelquist/known_good/list_file.h"
#include "ravelquist/text/shown_text.h"

namespace {

bool has_dat_extension(const std::string &name) {
  // Keeps the start of the substring from wrapping below zero. A name that is just ".dat" passes.
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  // Lower-cases a copy, so "LIST.DAT" is found too. The parameter is unsigned char because
  // std::tolower is undefined for negative values other than EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".dat";
}

// The reason may quote the list's own text.
std::string skipped_line(const std::string &file, const ListError &error) {
  const std::string where = error.line > 0 ? ", line " + std::to_string(error.line) : "";
  return "Known-good list: " + shown(file) + " skipped" + where + ": " + shown(error.reason) + ".";
}

// Reads and sorts one list. Whatever goes wrong in there, the list is only
// skipped: a list in the working folder must never stop every start.
ParsedList sorted_list(const std::string &file) {
  ParsedList parsed;
  try {
    parsed = read_list_file(file);
    // The verdict's binary search over the entries relies on this order.
    std::sort(parsed.entries.begin(), parsed.entries.end(),
              [](const KnownGoodEntry &a, const KnownGoodEntry &b) {
                return lookup_key(a) < lookup_key(b);
              });
  } catch (const std::bad_alloc &) {
    // Starts afresh, so that no partly sorted entries stay beside the error.
    parsed = ParsedList{};
    parsed.error = ListError{0, "there is not enough memory to read it"};
  } catch (const std::exception &error) {
    parsed = ParsedList{};
    parsed.error = ListError{0, std::string("it could not be read (") + error.what() + ")"};
  } catch (...) {
    parsed = ParsedList{};
    parsed.error = ListError{0, "it could not be read"};
  }
  return parsed;
}

}  // namespace

std::vector<std::string> find_list_files(const std::vector<std::string> &given) {
  std::vector<std::string> files;
  for (std::string &name : regular_files_here()) {
    if (has_dat_extension(name)) files.push_back(std::move(name));
  }
  std::sort(files.begin(), files.end());
  // Given paths are compared only with these first files from the folder, so a path given twice is
  // added twice.
  const size_t found = files.size();
  for (const std::string &path : given) {
    // Taken anew on each pass, since push_back may move the storage and leave older iterators
    // dangling.
    const auto first = files.begin();
    const auto same = [&](const std::string &file) { return same_file(file, path); };
    if (std::none_of(first, first + found, same)) files.push_back(path);
  }
  return files;
}

std::vector<KnownGoodList> load_known_good_lists(const std::vector<std::string> &files,
                                                 const ListLines &tell) {
  std::vector<KnownGoodList> lists;
  for (const std::string &file : files) {
    ParsedList parsed = sorted_list(file);
    if (parsed.error) {
      tell(skipped_line(file, *parsed.error));
      continue;
    }
    const size_t count = parsed.entries.size();
    tell("Known-good list: " + shown(file) + " (" + std::to_string(count) +
         (count == 1 ? " entry)." : " entries)."));
    lists.push_back(KnownGoodList{file, std::move(parsed.entries), std::move(parsed.set_name)});
  }
  return lists;
}

std::vector<std::string> lists_not_loaded(const std::vector<std::string> &given,
                                          const std::vector<KnownGoodList> &lists) {
  std::vector<std::string> missing;
  for (const std::string &path : given) {
    const auto loaded = [&](const KnownGoodList &list) {
      // An equal spelling settles it without asking same_file.
      return list.file == path || same_file(list.file, path);
    };
    if (std::none_of(lists.begin(), lists.end(), loaded)) missing.push_back(path);
  }
  return missing;
}
