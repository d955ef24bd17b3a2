/*
 * Acts out the reader's commands over a queue of incoming bytes. receive() appends to inbox_, and
 * work() feeds it to digest_line() or digest_block() depending on phase_, but only while outbox_
 * is idle. Answers go into outbox_ as timed pieces, and pending_output() and sent() let the caller
 * write them out, through adapter_ when one is set. Nothing here reads a clock: the caller passes
 * `now`, calls tick() to expire deadlines and sleeps no longer than wake_time(). hang_up_ stops
 * further input and lets queued answers drain.
 */
#include "simulator/reader.h"

#include <algorithm>
#include <utility>

namespace sim {

namespace {

using std::chrono::milliseconds;

constexpr std::size_t kBlock = 64;
constexpr milliseconds kBlockPatience(2000);
constexpr milliseconds kHeaderSplitGap(150);
// Longer than a pty or a USB adapter keeps "EN" and "D" together.
constexpr milliseconds kEndSplitGap(30);
// How long after the end the reader still counts what comes in as save bytes.
constexpr milliseconds kAfterEndWatch(1000);
constexpr std::size_t kFloodPiece = 4096;
constexpr std::uint8_t kFloodByte = 0x55;
// Past this the reader stops taking input until it has caught up, like a full UART.
constexpr std::size_t kInboxLimit = 65536;
// A line that never ends is reported in pieces of this length.
constexpr std::size_t kLongestLine = 256;
// The title's bytes in the cartridge header, CGB flag byte included.
constexpr std::size_t kTitleBytes = kCgbFlagAt + 1 - kTitleAt;

std::string printable(const std::string &text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0x0F];
    }
  }
  return shown;
}

Bytes bytes_of(const std::string &text) { return Bytes(text.begin(), text.end()); }

}  // namespace

Reader::Reader(Cartridge cartridge, Behaviour behaviour, Log log, Save save)
    : cartridge_(std::move(cartridge)),
      behaviour_(std::move(behaviour)),
      log_(std::move(log)),
      save_(std::move(save)) {
  if (behaviour_.usb) adapter_.emplace(*behaviour_.usb);
}

void Reader::receive(const std::uint8_t *data, std::size_t size, Clock::time_point now) {
  inbox_.insert(inbox_.end(), data, data + size);
  work(now);
}

bool Reader::wants_input() const { return inbox_.size() < kInboxLimit; }

Span Reader::pending_output(Clock::time_point now) const {
  return adapter_ ? adapter_->due(now) : outbox_.due(now);
}

// Without an adapter the count belongs to the outbox; with one, the outbox was already told when
// the adapter took the bytes. work() follows because an emptied outbox lets waiting input be
// handled.
void Reader::sent(std::size_t count, Clock::time_point now) {
  if (adapter_) {
    adapter_->sent(count, now);
  } else {
    line_took(count, now);
  }
  work(now);
}

bool Reader::ready_to_hang_up() const {
  return hang_up_ && outbox_.idle() && (!adapter_ || adapter_->empty());
}

void Reader::line_took(std::size_t count, Clock::time_point now) {
  if (std::optional<std::string> note = outbox_.sent(count, now)) log_(*note);
}

// With an adapter, what the reader sends is on its line at once and waits in
// the adapter for its packet.
void Reader::hand_to_adapter(Clock::time_point now) {
  if (!adapter_) return;
  // Finishing one piece may make the next due at the same `now`, so this repeats until nothing is
  // due.
  for (Span due; (due = outbox_.due(now)).size > 0;) {
    adapter_->take(due.data, due.size, now);
    line_took(due.size, now);
  }
}

void Reader::tick(Clock::time_point now) {
  // Either a block did not arrive in time or the watch after a split end is over; from here on
  // bytes are read as commands again.
  if (phase_ != Phase::commands && now >= give_up_at_) {
    if (phase_ == Phase::upload) log_("upload abandoned " + std::to_string(received_.size()));
    phase_ = Phase::commands;
  }
  work(now);
}

std::optional<Clock::time_point> Reader::wake_time(Clock::time_point now) const {
  std::optional<Clock::time_point> wake = outbox_.next_due(now);
  auto earliest = [&wake](std::optional<Clock::time_point> other) {
    if (other && (!wake || *other < *wake)) wake = other;
  };
  if (adapter_) earliest(adapter_->next_due(now));
  if (phase_ != Phase::commands) earliest(give_up_at_);
  return wake;
}

void Reader::work(Clock::time_point now) {
  if (behaviour_.flood) {
    flood(now);
    return;
  }
  // The digest calls take at least one byte each and return where the phase may have changed, so
  // the loop ends and each round picks the right one. Bytes behind a command stay in the inbox
  // while its answer goes out.
  std::size_t used = 0;
  for (;;) {
    hand_to_adapter(now);
    if (hang_up_ || used == inbox_.size() || !outbox_.idle()) break;
    const std::uint8_t *data = inbox_.data() + used;
    std::size_t size = inbox_.size() - used;
    used +=
        phase_ == Phase::commands ? digest_line(data, size, now) : digest_block(data, size, now);
  }
  inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(used));
}

// Babbling from the start at the line rate, deaf to every command.
void Reader::flood(Clock::time_point now) {
  inbox_.clear();
  if (outbox_.idle()) {
    outbox_.push({Bytes(kFloodPiece, kFloodByte), milliseconds(0), true, {}}, now);
  }
  hand_to_adapter(now);
}

// A partial line stays in line_ until a later call brings the newline. Returning right after a
// command matters: when data follows "WRITERAM\n" in the same read, it belongs to digest_block().
std::size_t Reader::digest_line(const std::uint8_t *data, std::size_t size, Clock::time_point now) {
  for (std::size_t at = 0; at < size; ++at) {
    char c = static_cast<char>(data[at]);
    if (c == '\n') {
      std::string line = std::move(line_);
      line_.clear();
      if (!line.empty()) command(line, now);
      return at + 1;
    }
    if (c == '\r') continue;
    line_ += c;
    if (line_.size() == kLongestLine) {
      log_("unknown " + printable(line_));
      line_.clear();
    }
  }
  return size;
}

void Reader::command(const std::string &line, Clock::time_point now) {
  bool known = line == "HEADER" || line == "READROM" || line == "READRAM" || line == "WRITERAM";
  if (!known) {
    log_("unknown " + printable(line));
    return;
  }
  log_(line);
  if (behaviour_.silent) return;
  if (line == "HEADER") {
    send_header(now);
    hang_up_ = behaviour_.hang_up_after_header;
  }
  if (line == "READROM" || line == "READRAM") {
    const bool rom = line == "READROM";
    Bytes bytes = rom ? cartridge_.rom : cartridge_.ram;
    ++dumps_;
    const std::optional<std::size_t> &flip = behaviour_.corrupt;
    // corrupt_read picks one dump by number, counted from 1 over READROM and READRAM together;
    // without it each READROM is affected and READRAM is not.
    const bool flipped = behaviour_.corrupt_read ? *behaviour_.corrupt_read == dumps_ : rom;
    if (flip && flipped && *flip < bytes.size()) bytes[*flip] ^= 0xFF;
    send_stream(std::move(bytes), now);
  }
  if (line == "WRITERAM") start_upload(now);
}

void Reader::send(const std::string &text, Clock::time_point now, milliseconds silence) {
  outbox_.push({bytes_of(text), silence, false, {}}, now);
}

void Reader::send_header(Clock::time_point now) {
  if (behaviour_.header_reply) {
    outbox_.push({*behaviour_.header_reply, behaviour_.header_delay, false, {}}, now);
    return;
  }
  const HeaderFields &header = cartridge_.header;
  const std::string type = std::to_string(behaviour_.announced_type.value_or(header.type));
  const std::string rom = std::to_string(behaviour_.announced_rom_code.value_or(header.rom_code));
  const std::string ram = std::to_string(behaviour_.announced_ram_code.value_or(header.ram_code));
  std::string title = header.title;
  // A cartridge that sits loose: some of its data lines read wrong.
  if (behaviour_.flaky_header && ++headers_ % 2 == 0) {
    for (char &c : title) c = static_cast<char>(c ^ 0x01);
  }
  if (behaviour_.pad_title && title.size() < kTitleBytes) title.resize(kTitleBytes, '\0');
  if (!behaviour_.header_split) {
    send(title + "\r\n" + type + "\r\n" + rom + "\r\n" + ram + "\r\n", now,
         behaviour_.header_delay);
    return;
  }
  // Two of the cuts fall between the CR and the LF of a line break.
  send(title + "\r", now, behaviour_.header_delay);
  send("\n" + type + "\r\n" + rom + "\r", now, kHeaderSplitGap);
  send("\n" + ram + "\r\n", now, kHeaderSplitGap);
}

void Reader::send_stream(Bytes bytes, Clock::time_point now) {
  if (behaviour_.truncate && *behaviour_.truncate < bytes.size())
    bytes.resize(*behaviour_.truncate);
  if (behaviour_.hang_up_after_bytes) {
    bytes.resize(std::min(bytes.size(), *behaviour_.hang_up_after_bytes));
    hang_up_ = true;
  }
  const std::size_t total = bytes.size();
  const std::string note = "sent " + std::to_string(total);
  if (total == 0) {
    log_(note);
    return;
  }
  // The stream goes quiet once at the stall and after every gap's piece.
  const std::optional<std::size_t> &stall_at = behaviour_.stall_after;
  const std::optional<std::size_t> &gap = behaviour_.gap_every;
  // A stall at 0 has to precede the first piece, since the loop looks for the stall only where a
  // piece ends. An unset stall_at compares unequal to 0.
  milliseconds silence(stall_at == 0u ? behaviour_.stall : milliseconds(0));
  // Cuts at each multiple of the gap and at the stall. With total 250, gap_every 100 and
  // stall_after 150 the pieces are 0-100, 100-150, 150-200 and 200-250, preceded by no silence,
  // the gap, the stall and the gap. Where both fall on one cut, the silences add up. Only the last
  // piece carries the note.
  for (std::size_t from = 0; from < total;) {
    std::size_t to = total;
    if (gap) to = std::min(to, (from / *gap + 1) * *gap);
    if (stall_at && *stall_at > from) to = std::min(to, *stall_at);
    const auto first = bytes.begin();
    outbox_.push({Bytes(first + static_cast<std::ptrdiff_t>(from),
                        first + static_cast<std::ptrdiff_t>(to)),
                  silence, behaviour_.paced, to == total ? note : std::string()},
                 now);
    silence = milliseconds(0);
    if (gap && to % *gap == 0) silence += behaviour_.gap;
    if (stall_at == to) silence += behaviour_.stall;
    from = to;
  }
}

void Reader::start_upload(Clock::time_point now) {
  // Without RAM to fill, the upload ends before a block is requested, and phase_ stays at
  // commands.
  if (behaviour_.end_first || cartridge_.ram.empty()) {
    send("END", now);
    log_("upload 0");
    return;
  }
  received_.clear();
  blocks_ = 0;
  phase_ = Phase::upload;
  // Checked with blocks_ at 0 too, so a hang-up after 0 blocks comes before the first request.
  if (!unplugged_mid_upload()) await_block(behaviour_.request, now);
}

void Reader::await_block(const std::string &prompt, Clock::time_point now) {
  send(prompt, now, behaviour_.request_delay);
  block_left_ = kBlock;
  // One deadline for the whole block, counted from the end of the request delay; bytes that
  // trickle in do not extend it.
  give_up_at_ = now + behaviour_.request_delay + kBlockPatience;
}

bool Reader::unplugged_mid_upload() {
  if (behaviour_.hang_up_after_blocks != blocks_) return false;
  log_("upload cut off " + std::to_string(received_.size()));
  phase_ = Phase::commands;
  hang_up_ = true;
  return true;
}

std::size_t Reader::digest_block(const std::uint8_t *data, std::size_t size,
                                 Clock::time_point now) {
  if (phase_ == Phase::after_end) {
    after_end_ += size;
    log_("after end " + std::to_string(after_end_));
    return size;
  }
  // Stops at the end of the block; the surplus stays in the inbox, where work() leaves it until
  // the next answer is out.
  const std::size_t taken = std::min(size, block_left_);
  block_left_ -= taken;
  received_.insert(received_.end(), data, data + taken);
  if (block_left_ == 0) block_done(now);
  return taken;
}

void Reader::block_done(Clock::time_point now) {
  ++blocks_;
  if (unplugged_mid_upload()) return;
  // Only whole blocks count, so the upload may outgrow the RAM: with 100 bytes of RAM, 64 is short
  // and the second block makes 128, all of which is stored.
  if (received_.size() < cartridge_.ram.size()) {
    await_block(behaviour_.request, now);
    return;
  }
  finish_upload(now);
}

void Reader::finish_upload(Clock::time_point now) {
  if (behaviour_.end_split) {
    // "EN" and "D" come in polls of their own; whatever still comes is counted.
    send("EN", now, behaviour_.request_delay);
    send("D", now, kEndSplitGap);
    phase_ = Phase::after_end;
    after_end_ = 0;
    line_.clear();
    give_up_at_ = now + behaviour_.request_delay + kEndSplitGap + kAfterEndWatch;
  } else {
    phase_ = Phase::commands;
    send("END", now, behaviour_.request_delay);
  }
  const std::optional<std::size_t> &flipped = behaviour_.corrupt_stored;
  // Done before received_ is copied, so later READRAM answers and the data given to save_ both
  // carry the inverted byte.
  if (flipped && *flipped < received_.size()) received_[*flipped] ^= 0xFF;
  cartridge_.ram = received_;
  const std::string size = std::to_string(received_.size());
  // A failed save changes only the log line; the cartridge keeps the new RAM, and the end is
  // queued already.
  log_(save_(received_) ? "upload " + size : "upload unsaved " + size);
}

}  // namespace sim
