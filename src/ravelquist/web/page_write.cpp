// The page's writes into the cartridge: a save from a file the user picked,
// or an erase, run as the write-save and erase-save commands run them (the
// refusals, the question, the save kept first, the upload and its read-back).
// The picked file's bytes lie in a folder of their own in the memory file
// system, apart from the images, and are read by the core alone.
#include <emscripten.h>

#include <optional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/host.h"
#include "ravelquist/jobs/checks.h"
#include "ravelquist/jobs/exit_statuses.h"
#include "ravelquist/jobs/write_save_job.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/upload.h"
#include "ravelquist/web/page_session.h"

// What the dialog is to name (web/writes.js): the cartridge's title, and the
// file and its size; no file for an erase.
EM_JS(void, page_describe_write, (const char *title, const char *file, double bytes), {
  Module.page.describeWrite(UTF8ToString(title), UTF8ToString(file), bytes);
});

namespace {

const std::string kPickedFolder = "/picked";

std::string picked_name;
std::string backup_file;

// Reads the picked save as the commands read FILE before they open the
// port, from within its folder so that the lines name the file alone.
std::optional<std::string> load_picked_save(std::vector<unsigned char> &save) {
  const std::string here = working_folder();
  std::optional<std::string> refused;
  if (!here.empty() && enter_folder(kPickedFolder).ok()) {
    refused = load_save(picked_name, save);
    enter_folder(here);
  } else {
    refused = load_save(path_in(kPickedFolder, picked_name), save);
  }
  remove_file(path_in(kPickedFolder, picked_name));
  return refused;
}

}  // namespace

extern "C" {

// Where the page is to put the bytes of the save file the user picked (at
// most page_picked_save_limit() of them), under its own name; nothing stands
// there now. A file the page could not read stays missing.
EMSCRIPTEN_KEEPALIVE const char *page_place_picked_save(const char *name) {
  static std::string path;
  picked_name = file_name_of(name);
  std::vector<std::string> made;
  make_folders(kPickedFolder, made);
  path = path_in(kPickedFolder, picked_name);
  remove_file(path);
  return path.c_str();
}

// One byte past what load_save reads, so that a larger file is found so.
EMSCRIPTEN_KEEPALIVE double page_picked_save_limit() {
  return static_cast<double>(protocol::SAVE_FILE_CAP + 1);
}

// The picked save into the cartridge, or (`erase` nonzero) 0xFF all over.
EMSCRIPTEN_KEEPALIVE int page_write_save(int erase) {
  backup_file.clear();
  SaveWriteRequest request;
  request.write = erase != 0 ? SaveWrite::erase : SaveWrite::from_file;
  if (erase == 0) {
    std::vector<unsigned char> &save = request.file_bytes.emplace();
    if (const std::optional<std::string> refused = load_picked_save(save)) {
      page_events().say(LineKind::before_job, *refused);
      return STATUS_REFUSED;
    }
    request.file_name = picked_name;
  }
  defer_interrupts();
  const PageRound &round = page_round();
  const Checks checks;
  request.back_up = true;
  request.read_back = true;
  request.save_passes = checks.save_passes;
  request.report = checks.report_images;
  request.declined_line = "Aborted.";
  page_describe_write(round.header.title.value_or(round.game_title).c_str(),
                      request.file_name.c_str(),
                      request.file_bytes ? static_cast<double>(request.file_bytes->size()) : 0);
  const SaveWriteJob job =
      write_save_job(page_line(), page_events(), round.header, round.game_title, request);
  if (job.backup) backup_file = job.backup->outcome.file;
  finish_page_job(job.end);
  return job.exit_status;
}

// The file the cartridge's save was kept in before the last write; "" when
// none was kept.
EMSCRIPTEN_KEEPALIVE const char *page_backup_file() { return backup_file.c_str(); }

}  // extern "C"
