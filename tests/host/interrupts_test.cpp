// Ctrl-C, a closed terminal and a polite kill during a run only raise a
// flag, and end the wait for a key; before and after the run the signals do
// what they did when the program started.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "host/host.h"

namespace {

void (*action_of(int signal_number))(int) {
  struct sigaction now {};
  sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

class DeferredSignal : public testing::TestWithParam<int> {};

TEST_P(DeferredSignal, DuringARunRaiseTheFlagAndAfterItEndTheProgramAgain) {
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

  // The next run starts afresh.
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

// The exit status tells the first signal, not a later one; each is counted,
// and the next run counts afresh.
TEST(Interrupts, TheFirstSignalIsTheOneToldAndEachIsCounted) {
  defer_interrupts();
  EXPECT_EQ(interrupt_count(), 0);
  std::raise(SIGHUP);
  std::raise(SIGINT);
  EXPECT_EQ(interrupt_signal(), SIGHUP);
  EXPECT_EQ(interrupt_count(), 2);
  restore_interrupts();
  defer_interrupts();
  EXPECT_EQ(interrupt_count(), 0);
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

// Standard input on a pipe of the test's own, for as long as it lives.
class PipedInput {
 public:
  PipedInput() {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    saved_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    writer_ = ends[1];
  }
  ~PipedInput() {
    close_writer();
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  void type(const std::string &text) {
    ASSERT_EQ(write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void close_writer() {
    if (writer_ >= 0) close(writer_);
    writer_ = -1;
  }

 private:
  int saved_ = -1;
  int writer_ = -1;
};

TEST(ReadInputByte, GivesTheBytesTypedThenTheEnd) {
  PipedInput input;
  input.type("y\n");
  input.close_writer();
  EXPECT_EQ(read_input_byte(), 'y');
  EXPECT_EQ(read_input_byte(), '\n');
  EXPECT_EQ(read_input_byte(), EOF);
}

// Nothing is typed, and the input stays open: only the interrupt ends the
// wait, whether it comes before the wait begins or during it.
TEST(ReadInputByte, AnInterruptDuringARunEndsTheWaitForAKey) {
  PipedInput input;
  std::signal(SIGTERM, SIG_DFL);
  defer_interrupts();
  const pthread_t waiting = pthread_self();
  std::thread pressing([waiting] { pthread_kill(waiting, SIGTERM); });
  EXPECT_EQ(read_input_byte(), EOF);
  pressing.join();
  EXPECT_EQ(interrupt_signal(), SIGTERM);
  restore_interrupts();
}

// A write into a closed pipe fails instead of ending the program.
TEST(HostStart, IgnoresSigpipe) {
  host_start();
  EXPECT_EQ(action_of(SIGPIPE), SIG_IGN);
}

}  // namespace
