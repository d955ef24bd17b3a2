// Ctrl-C during a job only raises a flag; around jobs the signals do what
// they did when the program started.
#include <gtest/gtest.h>

#include <csignal>

#include "host/host.h"

namespace {

void (*action_of(int signal_number))(int) {
  struct sigaction now {};
  sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

TEST(Interrupts, DuringAJobRaiseTheFlagAndAfterItEndTheProgramAgain) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    std::signal(signal_number, SIG_DFL);
    defer_interrupts();
    EXPECT_FALSE(interrupt_requested());
    std::raise(signal_number);
    EXPECT_TRUE(interrupt_requested()) << signal_number;
    restore_interrupts();
    EXPECT_EQ(action_of(signal_number), SIG_DFL) << signal_number;
  }
}

TEST(Interrupts, IgnoredAtStartStayIgnored) {
  std::signal(SIGINT, SIG_IGN);
  defer_interrupts();
  std::raise(SIGINT);
  EXPECT_FALSE(interrupt_requested());
  restore_interrupts();
  EXPECT_EQ(action_of(SIGINT), SIG_IGN);
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace
