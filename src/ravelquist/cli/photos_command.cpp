/*
 * Runs the photos command in stages: the options, the bytes of the save, the album in them, a plan
 * of file names, and the writing. A stage that can not go on ends the run with its reason on the
 * error stream and REFUSED, while help and a save with nothing to write end it with 0. Once
 * writing has been tried, end_job settles how the run ended, and the messages and the exit status
 * follow from its answer and from the write's result.
 */
#include "ravelquist/cli/photos_command.h"

#include <cstdio>

#include "host/files.h"
#include "host/host.h"
#include "host/part_file.h"
#include "ravelquist/link/job_end.h"
#include "ravelquist/photos/camera_save.h"
#include "ravelquist/photos/photo_files.h"
#include "ravelquist/cli/photo_options.h"
#include "ravelquist/photos/save_file.h"

namespace {

constexpr int REFUSED = 2;

std::string counted(int count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "a, b and c".
std::string listed(const std::vector<std::string> &items) {
  std::string text;
  for (size_t at = 0; at < items.size(); ++at) {
    // The word goes before the last item and commas before those between, so two items give "a and
    // b" and a single one stands alone.
    if (at > 0) text += at + 1 == items.size() ? " and " : ", ";
    text += items[at];
  }
  return text;
}

// An empty folder means the working folder, which is shown by its path, or in words when the path
// can not be had.
std::string folder_shown(const std::string &folder) {
  if (!folder.empty()) return folder;
  const std::string here = working_folder();
  return here.empty() ? std::string("the working folder") : here;
}

// Deleted photos can often still be had: say so when they were not asked for.
void mention_deleted(const CameraAlbum &album, const PhotoOptions &options) {
  if (options.deleted || album.deleted.empty()) return;
  const int count = static_cast<int>(album.deleted.size());
  std::printf("The save also holds %s: --deleted writes %s too.\n",
              counted(count, "deleted photo", "deleted photos").c_str(),
              count == 1 ? "it" : "them");
}

int refuse(const std::string &line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  return REFUSED;
}

}  // namespace

int run_photos_command(const std::vector<std::string> &arguments) {
  const ParsedPhotoOptions parsed = parse_photo_options(arguments);
  if (!parsed.error.empty()) return refuse(photos_usage_line(parsed.error));
  const PhotoOptions &options = parsed.options;
  if (options.help) {
    std::fputs(photos_help_text().c_str(), stdout);
    return 0;
  }
  // Ctrl-C and the like stop the run before the next picture, and it undoes itself.
  defer_interrupts();

  const SaveFile save = read_camera_save(options.save_file);
  if (!save.error.empty()) return refuse(save.error + " Nothing was written.");
  const CameraAlbum album = read_camera_album(save.bytes);
  if (album.copies_differ) {
    std::printf("The two copies of the list of photos in %s differ; the first one is used.\n",
                options.save_file.c_str());
  }
  if (!album.problems.empty()) {
    // With --deleted the problems are remarks on a run that goes on, so they go to standard
    // output; without it they are the reasons for the refusal below.
    std::FILE *to = options.deleted ? stdout : stderr;
    for (const std::string &problem : album.problems) std::fprintf(to, "%s\n", problem.c_str());
    if (!options.deleted) {
      return refuse("The list of photos in " + options.save_file +
                    " is damaged, so nothing was written; with --deleted, the photos it places "
                    "are written and the others by slot.");
    }
  }

  const PhotoFilePlan plan =
      plan_photo_files(album, picture_stem(options.save_file), options.deleted);
  if (plan.files.empty()) {
    std::printf("%s holds no photos%s; nothing was written.\n", options.save_file.c_str(),
                options.deleted ? ", nor any deleted one" : "");
    // Without --deleted the plan can be empty although the album lists deleted photos, so the hint
    // is given here as well as after a successful write.
    mention_deleted(album, options);
    return 0;
  }
  // interrupt_requested is passed as a function, not called here, so that it can be asked while
  // the files are being written.
  const PhotoWrite write = write_photo_files(options.output_folder, plan, options.scale,
                                             options.palette, interrupt_requested);
  const JobEnd end = end_job(write.stopped ? JobEnd::interrupted : JobEnd::done);
  // These lines come before the outcome is looked at, so they are printed for a stopped or failed
  // write too.
  for (const std::string &leftover : write.leftovers_removed) {
    std::printf("%s\n", leftover_removed_line(leftover).c_str());
  }
  // Tested before the failure, so a run that was stopped is reported as interrupted even if it
  // also has a failure.
  if (write.stopped) {
    std::printf("Interrupted: nothing was written.\n");
    return exit_status(end);
  }
  if (write.failure) {
    const WriteFailure &failure = *write.failure;
    // Only the printing of refuse is wanted here; the status is chosen below.
    refuse((failure.folder ? "Can not write into the folder " : "Could not write ") +
           failure.path + ": " + failure.reason + ". Nothing was written.");
    // A failed write was given to end_job as done, and done must not become the status of a
    // success, so REFUSED takes its place. Any other end keeps its own status.
    return end == JobEnd::done ? REFUSED : exit_status(end);
  }

  std::vector<std::string> written;
  // The contact sheet is named only along with album photos: 3 photos and 1 deleted one give "3
  // photos, a contact sheet and 1 deleted photo".
  if (plan.photos > 0) {
    written.push_back(counted(plan.photos, "photo", "photos"));
    written.push_back("a contact sheet");
  }
  if (plan.deleted > 0) written.push_back(counted(plan.deleted, "deleted photo", "deleted photos"));
  if (plan.unplaced > 0) {
    written.push_back(counted(plan.unplaced, "photo by slot", "photos by slot"));
  }
  std::printf("Wrote %s to %s.\n", listed(written).c_str(),
              folder_shown(options.output_folder).c_str());
  mention_deleted(album, options);
  return exit_status(end);
}
