// The transfers' pauses alone, in a process set up as the program is
// (host_start), on the system the program runs on: what an upload's block
// and a dump's poll cost when nothing but the pauses is done. Where 1 ms
// pauses end late, this is the least an upload can take here; the
// transfer bench prints it beside its figures. Two lines on standard
// output, milliseconds each:
//   upload block 84.12
//   dump poll 100.06
#include <chrono>
#include <cstdio>

#include "host/host.h"
#include "ravelquist/link/protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

// Enough rounds that one late wake-up moves the mean little, few enough
// that the bench spends seconds here, not the transfers' minutes.
constexpr int kBlocks = 32;
constexpr int kPolls = 20;

template <typename Pauses>
double mean_ms(int rounds, Pauses pauses) {
  const Clock::time_point start = Clock::now();
  for (int round = 0; round < rounds; ++round) pauses();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
}

}  // namespace

int main() {
  host_start();
  const double block_ms = mean_ms(kBlocks, [] {
    for (std::size_t byte = 0; byte < protocol::DATA_BLOCK; ++byte) {
      delay_ms(protocol::UPLOAD_BYTE_MS);
    }
    delay_ms(protocol::UPLOAD_BLOCK_MS);
  });
  const double poll_ms = mean_ms(kPolls, [] { delay_ms(protocol::DUMP_POLL_MS); });
  std::printf("upload block %.3f\ndump poll %.3f\n", block_ms, poll_ms);
  return 0;
}
