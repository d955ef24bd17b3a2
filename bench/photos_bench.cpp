// Times `ravelquist photos` on a full camera save (all 30 photos in the
// album) with --scale 4: the whole program, run as a user runs it, and the
// same work in this process without the program's start.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "ravelquist/photos/camera_save.h"
#include "ravelquist/photos/photo_files.h"
#include "ravelquist/photos/save_file.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int RUNS = 20;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double fastest = 1e9, median = 0;
  long peak_kib = 0;
};

// Takes its own copy to sort. There must be at least one time; with 20 runs the median is element
// 10, the upper of the middle two.
Figures summed(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  Figures figures;
  figures.fastest = times.front();
  figures.median = times[times.size() / 2];
  return figures;
}

Figures time_program(const std::string &save, const std::string &out) {
  std::vector<double> times;
  long peak = 0;
  for (int run = 0; run < RUNS; ++run) {
    std::filesystem::remove_all(out);
    // argv points into these strings, so they must stay alive and unchanged until the spawn.
    std::vector<std::string> words = {E2E_PROGRAM, "photos", save, "--scale", "4", "-o", out};
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is silenced; the program's error messages still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The clock starts after the old output is removed and stops once the child is reaped, so a
    // time covers the program's start and exit too.
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    times.push_back(ms_since(start));
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "ravelquist photos failed\n");
      std::exit(1);
    }
    // The largest peak of all runs, not that of the median one.
    peak = std::max(peak, usage.ru_maxrss);
  }
  Figures figures = summed(times);
  figures.peak_kib = peak;
  return figures;
}

// Takes the steps from reading the save to writing the pictures by direct calls. Peak memory stays
// 0 here, as it would be this whole process's.
Figures time_in_process(const std::string &save_path, const std::string &out) {
  std::vector<double> times;
  for (int run = 0; run < RUNS; ++run) {
    std::filesystem::remove_all(out);
    const auto start = Clock::now();
    const SaveFile save = read_camera_save(save_path);
    const PhotoFilePlan plan =
        plan_photo_files(read_camera_album(save.bytes), picture_stem(save_path), false);
    if (write_photo_files(out, plan, 4, PhotoPalette::grey).failure) std::exit(1);
    times.push_back(ms_since(start));
  }
  return summed(times);
}

}  // namespace

int main() {
  char folder[] = "/tmp/ravelquist-photos-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string save = std::string(folder) + "/GAMEBOYCAMERA.sav";
  CameraSaveBytes full;
  for (int slot = 1; slot <= 30; ++slot) {
    // 7 and 30 share no factor, so the 30 slots get the numbers 0 to 29 once each: slot 1 gets 7,
    // slot 30 gets 0.
    full.mark(slot, static_cast<std::uint8_t>((slot * 7) % 30)).image(slot, test_photo(slot));
  }
  // The temporary stream closes at the end of this statement, so the save is complete before the
  // first run reads it.
  std::ofstream(save, std::ios::binary) << full.text();

  const Figures program = time_program(save, std::string(folder) + "/program");
  std::uintmax_t bytes = 0;
  // Each run clears the folder before it starts, not after, so the last run's pictures are still
  // here to be added up.
  for (const auto &entry : std::filesystem::directory_iterator(std::string(folder) + "/program")) {
    bytes += entry.file_size();
  }
  const Figures library = time_in_process(save, std::string(folder) + "/library");
  std::filesystem::remove_all(folder);

  std::printf("ravelquist photos, 30 photos and a contact sheet at --scale 4 (%d runs)\n", RUNS);
  std::printf("  the program:     median %.1f ms, fastest %.1f ms, peak RSS %.1f MiB, %.0f KiB of PNG\n",
              program.median, program.fastest, program.peak_kib / 1024.0, bytes / 1024.0);
  std::printf("  in this process: median %.1f ms, fastest %.1f ms\n", library.median,
              library.fastest);
  return 0;
}
