#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ravelquist/known_good/known_good_list.h"

// Every *.dat in the working folder, sorted, then each of `given` that is
// not one of those.
std::vector<std::string> find_list_files(const std::vector<std::string> &given);

// What the loading tells of each list, one line at a time, for a face to show.
using ListLines = std::function<void(const std::string &line)>;

// Loads each file, telling "Known-good list: <file> (<N> entries)." ("(1
// entry)." for one) for a list that loads and one line with the line and the
// reason for one that does not, which is then left out.
std::vector<KnownGoodList> load_known_good_lists(const std::vector<std::string> &files,
                                                 const ListLines &tell);

// The files of `given` (named with --dat) that gave none of `lists`: each
// was skipped, with its reason.
std::vector<std::string> lists_not_loaded(const std::vector<std::string> &given,
                                          const std::vector<KnownGoodList> &lists);
