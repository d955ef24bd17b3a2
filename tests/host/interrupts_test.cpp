// Ctrl-C, a closed terminal and a polite kill during a job only raise a
// flag; around jobs the signals do what they did when the program started.
#include <gtest/gtest.h>

#include <csignal>

#include "host/host.h"

namespace {

void (*action_of(int signal_number))(int) {
  struct sigaction now {};
  sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

class DeferredSignal : public testing::TestWithParam<int> {};

TEST_P(DeferredSignal, DuringAJobRaiseTheFlagAndAfterItEndTheProgramAgain) {
  const int signal_number = GetParam();
  std::signal(signal_number, SIG_DFL);
  defer_interrupts();
  EXPECT_FALSE(interrupt_requested());
  EXPECT_EQ(interrupt_signal(), 0);
  std::raise(signal_number);
  EXPECT_TRUE(interrupt_requested());
  EXPECT_EQ(interrupt_signal(), signal_number);
  restore_interrupts();
  EXPECT_EQ(action_of(signal_number), SIG_DFL);

  // The next job starts afresh.
  defer_interrupts();
  EXPECT_FALSE(interrupt_requested());
  EXPECT_EQ(interrupt_signal(), 0);
  restore_interrupts();
}

INSTANTIATE_TEST_SUITE_P(Signals, DeferredSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int> &info) {
                           return info.param == SIGINT    ? "SIGINT"
                                  : info.param == SIGTERM ? "SIGTERM"
                                                          : "SIGHUP";
                         });

// The exit status tells the first signal, not a later one.
TEST(Interrupts, TheFirstSignalIsTheOneTold) {
  defer_interrupts();
  std::raise(SIGHUP);
  std::raise(SIGINT);
  EXPECT_EQ(interrupt_signal(), SIGHUP);
  restore_interrupts();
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

// A write into a closed pipe fails instead of ending the program.
TEST(HostStart, IgnoresSigpipe) {
  host_start();
  EXPECT_EQ(action_of(SIGPIPE), SIG_IGN);
}

}  // namespace
