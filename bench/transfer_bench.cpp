// Times both transfers end to end, the program against reader_sim over a pty,
// on the lane RAVELQUIST_E2E_TARGET names (native or wine):
// - a 128 KiB ROM dump at the real line rate: wall time over wire time, the
//   program's CPU share and its peak memory; once more read twice, whose
//   wire time is two dumps';
// - an 8 KiB save upload: time per 64-byte answer over the least the pauses
//   allow (64 x 1 ms + 20 ms), on a bare pty and with FTDI-like USB delivery.
// Beside them, the floor: the same pauses timed alone on this machine, in a
// process of the lane's build (pause_floor), since 1 ms pauses that end late
// raise what any upload can reach. Each figure is judged against its aim
// ("holds" or "misses"), but nothing here passes or fails on speed: the
// figures go to standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "reader.h"
#include "scratch.h"
#include "session.h"
#include "target.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kMenuPrompt = "4. Exit\n>";
constexpr double kLineBytesPerSecond = 57600.0 / 10;  // 8N1: ten bits a byte
constexpr double kLeastAnswerMs = 64 * 1 + 20;
constexpr double kDumpPollMs = 100;
// The aims: a dump within 1 % of the line's time; an upload's answer within
// 4 % (Wine 12 %) of the 84 ms least, or where the pauses alone take longer
// here, within 3 % (Wine 12 %) of them.
constexpr double kDumpAim = 1.01;
constexpr double kUploadAim[] = {1.04, 1.12};       // native, wine
constexpr double kUploadFloorAim[] = {1.03, 1.12};  // native, wine

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds the process has used, to the nanosecond, from /proc.
double cpu_seconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  schedstat >> nanoseconds;
  return nanoseconds / 1e9;
}

// What the transfers' pauses take alone on the lane, in ms: one upload block
// (64 pauses of 1 ms and one of 20) and one dump poll's pause.
struct PauseFloor {
  double block_ms = 0;
  double poll_ms = 0;
};

// In a Wine prefix of its own: a Windows program that runs before a port is
// wired lays out the ports its own way.
PauseFloor time_pauses_alone(Lane lane, const fs::path &folder) {
  Target target(lane, folder);
  EXPECT_TRUE(target.prepare());
  const Captured run = target.run_beside("pause_floor");
  EXPECT_EQ(run.status, 0) << run.output;
  PauseFloor floor;
  for (const std::string &line : output_lines(run.output)) {
    std::sscanf(line.c_str(), "upload block %lf", &floor.block_ms);
    std::sscanf(line.c_str(), "dump poll %lf", &floor.poll_ms);
  }
  EXPECT_GT(floor.block_ms, 0) << run.output;
  EXPECT_GT(floor.poll_ms, 0) << run.output;
  return floor;
}

const char *verdict(bool holds) { return holds ? "holds" : "misses"; }

// Peak resident memory in KiB, from /proc.
long peak_rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

class TransferBench : public testing::Test {
 protected:
  TransferBench()
      : lane_(current_lane()),
        scratch_(fresh_scratch_folder(std::string("bench-") + lane_name(lane_))),
        target_(lane_, scratch_ / "wine") {}

  void SetUp() override {
    fs::create_directories(scratch_ / "work");
    ASSERT_TRUE(target_.prepare());
    // Once for the run: every transfer is judged against the same floor.
    static const PauseFloor floor = time_pauses_alone(lane_, scratch_ / "pauses-alone");
    floor_ = floor;
    ASSERT_TRUE(make_demo_rom(rom(), {"--demo-rom-code", "2"}));  // 128 KiB, 8 KiB RAM
  }

  fs::path rom() const { return scratch_ / "cartridge.gb"; }
  fs::path work() const { return scratch_ / "work"; }

  // The reader with `reader_options`, the program with `arguments`, up to its menu.
  void start(const std::vector<std::string> &reader_options,
             const std::vector<std::string> &arguments = {}) {
    std::vector<std::string> options = {"--rom", rom().string(), "--sav",
                                        (scratch_ / "cartridge.sav").string()};
    options.insert(options.end(), reader_options.begin(), reader_options.end());
    reader_ = std::make_unique<Reader>(scratch_, options);
    ASSERT_TRUE(reader_->started());
    target_.wire(1, reader_->device());
    ChildSetup setup;
    setup.directory = work().string();
    program_ = std::make_unique<Session>(target_.launch(setup, arguments),
                                         target_.text_mode_output());
    ASSERT_TRUE(program_->expect(kMenuPrompt));
  }

  // Seconds from `opening` on screen to the blank line that ends the transfer.
  double time_transfer(const std::string &opening) {
    EXPECT_TRUE(program_->expect(opening));
    Clock::time_point start = Clock::now();
    cpu_at_start_ = cpu_seconds(program_->pid());
    EXPECT_TRUE(program_->expect("\n\n"));
    return seconds_since(start);
  }

  void leave() {
    EXPECT_TRUE(program_->expect(kMenuPrompt));
    EXPECT_TRUE(program_->send_line("4"));
    EXPECT_TRUE(program_->exits_with(0));
  }

  const char *lane() const { return lane_name(lane_); }

  // An 8 KiB save upload with the reader on `reader_options`; `line` follows
  // the lane's name in the figures.
  void time_upload(const std::vector<std::string> &reader_options, const char *line,
                   const std::vector<std::string> &arguments = {}) {
    constexpr int kAnswers = 8192 / 64;
    write_file(work() / "RAVELQUIST DEMO.sav", std::string(8192, '\x5A'));
    start(reader_options, arguments);
    ASSERT_TRUE(program_->send_line("3"));
    ASSERT_TRUE(program_->expect("any other key to abort.\n>"));
    ASSERT_TRUE(program_->send_line("y"));
    double wall = time_transfer("Writing to RAM from RAVELQUIST DEMO.sav... ");
    double cpu = cpu_seconds(program_->pid()) - cpu_at_start_;
    leave();
    ASSERT_TRUE(reader_->stop());
    ASSERT_EQ(read_file(scratch_ / "cartridge.sav"), std::string(8192, '\x5A'));

    double answer_ms = (wall - 0.5) * 1000 / kAnswers;  // less the pause after the command
    const int on_wine = lane_ == Lane::wine ? 1 : 0;
    const double aim_ms = std::max(kUploadAim[on_wine] * kLeastAnswerMs,
                                   kUploadFloorAim[on_wine] * floor_.block_ms);
    std::printf("upload %s%s: %d answers in %.2f s, %.2f ms an answer, ratio %.4f to the "
                "%.0f ms least; CPU %.2f %% of the upload; the pauses alone %.2f ms, ratio "
                "%.4f to them; %s (aim %.2f ms)\n",
                lane(), line, kAnswers, wall, answer_ms, answer_ms / kLeastAnswerMs,
                kLeastAnswerMs, 100 * cpu / wall, floor_.block_ms, answer_ms / floor_.block_ms,
                verdict(answer_ms <= aim_ms), aim_ms);
  }

  // A 128 KiB ROM dump at the line rate, read `passes` times, the program
  // started with `arguments`; its wire time is that of every pass.
  void time_dump(const std::vector<std::string> &arguments, const char *line, int passes = 1) {
    start({"--paced"}, arguments);
    ASSERT_TRUE(program_->send_line("1"));
    double wall = time_transfer("Dumping ROM to RAVELQUIST DEMO.gb... ");
    double cpu = cpu_seconds(program_->pid()) - cpu_at_start_;
    long rss = peak_rss_kib(program_->pid());
    leave();
    ASSERT_EQ(read_file(work() / "RAVELQUIST DEMO.gb"), read_file(rom()));

    double wire = passes * static_cast<double>(fs::file_size(rom())) / kLineBytesPerSecond;
    // The dump ends at the first poll after the line's last byte: the wire
    // time in whole polls, each as long as a poll's pause timed alone.
    const double floor = std::ceil(wire * 1000 / kDumpPollMs) * floor_.poll_ms / 1000;
    std::printf("dump %s%s: %ju bytes in %.2f s, wire time %.2f s, ratio %.4f; CPU %.2f %% of the "
                "dump; peak RSS %.1f MiB; the polls alone %.2f s (%.2f ms each), ratio %.4f to "
                "them; %s (aim %.2f x wire time)\n",
                lane(), line, static_cast<uintmax_t>(fs::file_size(rom())), wall, wire, wall / wire,
                100 * cpu / wall, rss / 1024.0, floor, floor_.poll_ms, wall / floor,
                verdict(wall / wire <= kDumpAim), kDumpAim);
  }

  Lane lane_;
  fs::path scratch_;
  Target target_;
  std::unique_ptr<Reader> reader_;
  std::unique_ptr<Session> program_;
  double cpu_at_start_ = 0;
  PauseFloor floor_;
};


TEST_F(TransferBench, RomDumpAtTheLineRate) { time_dump({}, ""); }

// A second pass costs one more dump's time, no more: the ratio stays that of one.
TEST_F(TransferBench, RomDumpReadTwice) { time_dump({"--passes", "2"}, " read twice", 2); }

// The bar redraws in place of the marks: it must cost the transfer nothing.
TEST_F(TransferBench, RomDumpWithTheBar) { time_dump({"--progress", "bar"}, " with the bar"); }

TEST_F(TransferBench, SaveUploadPacedByTheReader) { time_upload({}, ""); }

TEST_F(TransferBench, SaveUploadWithTheBar) {
  time_upload({}, " with the bar", {"--progress", "bar"});
}

// A lone request byte waits out the adapter's 16 ms latency timer.
TEST_F(TransferBench, SaveUploadOverFtdiLikeDelivery) { time_upload({"--usb", "ftdi"}, " over ftdi"); }

}  // namespace
