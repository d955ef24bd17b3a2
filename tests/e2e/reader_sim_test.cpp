// The simulator's unplug as the program's side of the line sees it, and the
// harness around a simulator that ends by itself. No program is run, so the
// suite runs once.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "reader.h"
#include "scratch.h"

namespace {

TEST(NativeReaderSim, HangUpReachesTheLineAndTheSimulatorEndsByItself) {
  const std::filesystem::path folder = fresh_scratch_folder("native");
  ASSERT_TRUE(make_demo_rom(folder / "cartridge.gb", {}));
  Reader reader(folder, {"--rom", (folder / "cartridge.gb").string(), "--hang-up-after-header",
                         "--usb", "ftdi"});
  ASSERT_TRUE(reader.started());
  int line = open(reader.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(line, 0);
  ASSERT_EQ(write(line, "HEADER\n", 7), 7);

  // The reply first, whole; then the hang-up, which a poll tells from quiet.
  std::string reply;
  short seen = 0;
  while ((seen & POLLHUP) == 0) {
    pollfd ready{line, POLLIN, 0};
    ASSERT_GT(poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())), 0);
    seen = ready.revents;
    char buffer[64];
    ssize_t count = read(line, buffer, sizeof buffer);
    if (count > 0) reply.append(buffer, static_cast<size_t>(count));
  }
  close(line);
  EXPECT_EQ(reply, "RAVELQUIST DEMO\r\n3\r\n1\r\n2\r\n");
  EXPECT_TRUE(reader.wait_for_log("hung up"));
  EXPECT_TRUE(reader.stop());
}

}  // namespace
