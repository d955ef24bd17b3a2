// Image files on the computer checked without a reader, as `ravelquist
// verify` checks the files it is given: web/verify.js puts the files chosen
// into a folder of their own, and the core says the console's line for each
// and its summary, against the lists the page keeps.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/files.h"
#include "ravelquist/jobs/verify_images.h"
#include "ravelquist/web/page_lists.h"

// web/verify.js's showCheckedLine.
EM_JS(void, page_show_checked_line, (const char *text), {
  Module.page.showCheckedLine(UTF8ToString(text));
});

extern "C" {

// Checks every file in `folder`, sorted, each named by its own name as the
// console names a file given in its working folder. The number checked.
EMSCRIPTEN_KEEPALIVE int page_verify_images(const char *folder) {
  const std::string came_from = working_folder();
  std::vector<CheckedImage> images;
  if (enter_folder(folder).ok()) {
    std::vector<std::string> files = regular_files_here();
    std::sort(files.begin(), files.end());
    for (const std::string &file : files) {
      images.push_back(check_image(file, page_known_good_lists()));
    }
    enter_folder(came_from);
  }
  for (const CheckedImage &image : images) page_show_checked_line(checked_line(image).c_str());
  page_show_checked_line(summary_line(images).c_str());
  return static_cast<int>(images.size());
}

}  // extern "C"
