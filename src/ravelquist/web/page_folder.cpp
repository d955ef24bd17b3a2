// The page's calls for a folder of the user's own: the core works on a copy
// of the folder's files in its memory file system, and these tell the page
// which files to copy and, after the job, what the job did to the copy,
// which the page then does in the folder itself.
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "host/folder_changes.h"
#include "host/part_file.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/web/page_session.h"

namespace {

FolderFiles copied;

const char *kind_name(FolderStep::Kind kind) {
  switch (kind) {
    case FolderStep::moved: return "moved";
    case FolderStep::removed: return "removed";
    case FolderStep::made: return "made";
  }
  return "";
}

}  // namespace

extern "C" {

// Whether a job of this round can look at `name`: the cartridge's image, its
// save, their reports, dated copies, .bad and .part files all begin with
// the stem the images of this title share.
EMSCRIPTEN_KEEPALIVE int page_folder_wants(const char *name) {
  const std::string stem = image_stem(page_round().game_title);
  return std::string(name).rfind(stem + ".", 0) == 0 ? 1 : 0;
}

// The copy is complete: what the job does from now on is told afterwards.
EMSCRIPTEN_KEEPALIVE void page_folder_copied() { copied = files_of(""); }

// What the job did to the copy, in JSON: {"steps": [{"step": "moved",
// "name": ..., "to": ...}, {"step": "removed", "name": ...}, {"step":
// "made", "name": ..., "replacing": false}...], "ring": [names]}, in the
// order to do them.
EMSCRIPTEN_KEEPALIVE const char *page_folder_changes() {
  static std::string told;
  std::vector<std::string> ring;
  nlohmann::json steps = nlohmann::json::array();
  for (const FolderStep &step : changes_since(copied, "", ring)) {
    nlohmann::json item = {{"step", kind_name(step.kind)}, {"name", step.name}};
    if (step.kind == FolderStep::moved) item["to"] = step.to;
    if (step.kind == FolderStep::made) item["replacing"] = step.replacing;
    steps.push_back(item);
  }
  told = nlohmann::json{{"steps", steps}, {"ring", ring}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  return told.c_str();
}

// The `number`th name the page writes a new file `name` under in the folder
// until it is complete, as a run does: what a page cut off mid-write leaves
// is a leftover that the next job's writing of `name` removes.
EMSCRIPTEN_KEEPALIVE const char *page_folder_part_name(const char *name, int number) {
  static std::string part;
  part = part_name(name, number);
  return part.c_str();
}

}  // extern "C"
