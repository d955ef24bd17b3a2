// The known-good lists: web/lists.js puts the files the user picked into a
// folder of the memory file system at each visit and each change, and the
// core loads them from there as it loads those of the working folder.
#include "ravelquist/web/page_lists.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "host/files.h"
#include "ravelquist/known_good/list_loader.h"

// web/lists.js's showListLine.
EM_JS(void, page_show_list_line, (const char *text), {
  Module.page.showListLine(UTF8ToString(text));
});

namespace {

std::vector<KnownGoodList> &loaded_lists() {
  static std::vector<KnownGoodList> lists;
  return lists;
}

}  // namespace

const std::vector<KnownGoodList> &page_known_good_lists() { return loaded_lists(); }

extern "C" {

// Loads every file in `folder` in place of the lists loaded before, with the
// console's line for each. Inside the folder, the lines and the verdicts name
// each list by its own name, as they do the lists of the working folder.
// The number of lists loaded.
EMSCRIPTEN_KEEPALIVE int page_load_lists(const char *folder) {
  const std::string came_from = working_folder();
  std::vector<KnownGoodList> &lists = loaded_lists();
  lists.clear();
  if (enter_folder(folder).ok()) {
    std::vector<std::string> files = regular_files_here();
    std::sort(files.begin(), files.end());
    lists = load_known_good_lists(files, [](const std::string &line) {
      page_show_list_line(line.c_str());
    });
    enter_folder(came_from);
  }
  return static_cast<int>(lists.size());
}

}  // extern "C"
