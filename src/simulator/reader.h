#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "simulator/behaviour.h"
#include "simulator/cartridge.h"
#include "simulator/outbox.h"
#include "simulator/usb_delivery.h"

namespace sim {

// The reader's side of the line protocol, apart from any I/O: bytes from the
// program go in, bytes for the program come out, time is handed in.
//
// Like the real device it does one thing at a time: input that arrives while
// an answer is still going out waits until the answer is out.
class Reader {
 public:
  using Log = std::function<void(const std::string &)>;
  using Save = std::function<bool(const Bytes &)>;  // false when it could not be stored

  Reader(Cartridge cartridge, Behaviour behaviour, Log log, Save save);

  void receive(const std::uint8_t *data, std::size_t size, Clock::time_point now);
  bool wants_input() const;

  Span pending_output(Clock::time_point now) const;
  void sent(std::size_t count, Clock::time_point now);

  // True once the reader is to be unplugged: everything it sent before is out.
  bool ready_to_hang_up() const;

  // Lets timeouts run out.
  void tick(Clock::time_point now);
  // When tick or pending_output next has something to do, if that depends on time.
  std::optional<Clock::time_point> wake_time(Clock::time_point now) const;

 private:
  enum class Phase { commands, upload, after_end };

  void work(Clock::time_point now);
  void flood(Clock::time_point now);
  void line_took(std::size_t count, Clock::time_point now);
  void hand_to_adapter(Clock::time_point now);
  std::size_t digest_line(const std::uint8_t *data, std::size_t size, Clock::time_point now);
  std::size_t digest_block(const std::uint8_t *data, std::size_t size, Clock::time_point now);
  void command(const std::string &line, Clock::time_point now);
  void send_header(Clock::time_point now);
  void send_stream(Bytes bytes, Clock::time_point now);
  void start_upload(Clock::time_point now);
  void block_done(Clock::time_point now);
  void finish_upload(Clock::time_point now);
  void await_block(const std::string &prompt, Clock::time_point now);
  bool unplugged_mid_upload();  // true when it hangs up here
  void send(const std::string &text, Clock::time_point now,
            std::chrono::milliseconds silence = std::chrono::milliseconds(0));

  Cartridge cartridge_;
  Behaviour behaviour_;
  Log log_;
  Save save_;
  Outbox outbox_;
  std::optional<UsbAdapter> adapter_;
  Bytes inbox_;
  std::string line_;
  Phase phase_ = Phase::commands;
  Bytes received_;  // the upload so far
  std::size_t block_left_ = 0;
  std::size_t blocks_ = 0;       // answered in this upload
  std::size_t after_end_ = 0;    // bytes that came once the upload was over
  std::size_t dumps_ = 0;        // READROM and READRAM answered
  std::size_t headers_ = 0;      // HEADER answered
  bool hang_up_ = false;
  Clock::time_point give_up_at_{};
};

}  // namespace sim
