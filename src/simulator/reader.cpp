#include "simulator/reader.h"

#include <algorithm>
#include <utility>

namespace sim {

namespace {

using std::chrono::milliseconds;

constexpr std::size_t kBlock = 64;
constexpr milliseconds kBlockPatience(2000);
constexpr milliseconds kHeaderSplitGap(150);
// Past this the reader stops taking input until it has caught up, like a full UART.
constexpr std::size_t kInboxLimit = 65536;
// A line that never ends is reported in pieces of this length.
constexpr std::size_t kLongestLine = 256;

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
      save_(std::move(save)) {}

void Reader::receive(const std::uint8_t *data, std::size_t size, Clock::time_point now) {
  inbox_.insert(inbox_.end(), data, data + size);
  work(now);
}

bool Reader::wants_input() const { return inbox_.size() < kInboxLimit; }

void Reader::sent(std::size_t count, Clock::time_point now) {
  if (std::optional<std::string> note = outbox_.sent(count, now)) log_(*note);
  work(now);
}

void Reader::tick(Clock::time_point now) {
  if (phase_ != Phase::commands && now >= give_up_at_) {
    if (phase_ == Phase::upload) log_("upload abandoned " + std::to_string(received_.size()));
    phase_ = Phase::commands;
  }
  work(now);
}

std::optional<Clock::time_point> Reader::wake_time(Clock::time_point now) const {
  std::optional<Clock::time_point> wake = outbox_.next_due(now);
  if (phase_ != Phase::commands && (!wake || give_up_at_ < *wake)) wake = give_up_at_;
  return wake;
}

void Reader::work(Clock::time_point now) {
  std::size_t used = 0;
  while (used < inbox_.size() && outbox_.idle()) {
    const std::uint8_t *data = inbox_.data() + used;
    std::size_t size = inbox_.size() - used;
    used +=
        phase_ == Phase::commands ? digest_line(data, size, now) : digest_block(data, size, now);
  }
  inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(used));
}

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
  if (line == "HEADER") send_header(now);
  if (line == "READROM") {
    Bytes rom = cartridge_.rom;
    if (behaviour_.corrupt && *behaviour_.corrupt < rom.size()) rom[*behaviour_.corrupt] ^= 0xFF;
    send_stream(std::move(rom), now);
  }
  if (line == "READRAM") send_stream(cartridge_.ram, now);
  if (line == "WRITERAM") start_upload(now);
}

void Reader::send(const std::string &text, Clock::time_point now, milliseconds silence) {
  outbox_.push({bytes_of(text), silence, false, {}}, now);
}

void Reader::send_header(Clock::time_point now) {
  const HeaderFields &header = cartridge_.header;
  const std::string type = std::to_string(header.type);
  const std::string rom = std::to_string(header.rom_code);
  const std::string ram = std::to_string(header.ram_code);
  if (!behaviour_.header_split) {
    send(header.title + "\r\n" + type + "\r\n" + rom + "\r\n" + ram + "\r\n", now,
         behaviour_.header_delay);
    return;
  }
  // Two of the cuts fall between the CR and the LF of a line break.
  send(header.title + "\r", now, behaviour_.header_delay);
  send("\n" + type + "\r\n" + rom + "\r", now, kHeaderSplitGap);
  send("\n" + ram + "\r\n", now, kHeaderSplitGap);
}

void Reader::send_stream(Bytes bytes, Clock::time_point now) {
  if (behaviour_.truncate && *behaviour_.truncate < bytes.size())
    bytes.resize(*behaviour_.truncate);
  const std::size_t total = bytes.size();
  const std::string note = "sent " + std::to_string(total);
  if (total == 0) {
    log_(note);
    return;
  }
  const std::size_t cut = std::min(behaviour_.stall_after.value_or(total), total);
  if (cut == total) {
    outbox_.push({std::move(bytes), milliseconds(0), behaviour_.paced, note}, now);
    return;
  }
  const auto middle = bytes.begin() + static_cast<std::ptrdiff_t>(cut);
  outbox_.push({Bytes(bytes.begin(), middle), milliseconds(0), behaviour_.paced, {}}, now);
  outbox_.push({Bytes(middle, bytes.end()), behaviour_.stall, behaviour_.paced, note}, now);
}

void Reader::start_upload(Clock::time_point now) {
  if (behaviour_.end_first || cartridge_.ram.empty()) {
    send("END", now);
    log_("upload 0");
    return;
  }
  received_.clear();
  phase_ = Phase::upload;
  await_block(behaviour_.request, now);
}

void Reader::await_block(const std::string &prompt, Clock::time_point now) {
  send(prompt, now);
  block_left_ = kBlock;
  give_up_at_ = now + kBlockPatience;
}

std::size_t Reader::digest_block(const std::uint8_t *data, std::size_t size,
                                 Clock::time_point now) {
  const std::size_t taken = std::min(size, block_left_);
  block_left_ -= taken;
  if (phase_ == Phase::upload) received_.insert(received_.end(), data, data + taken);
  if (block_left_ == 0) block_done(now);
  return taken;
}

void Reader::block_done(Clock::time_point now) {
  if (phase_ == Phase::extras) {
    log_("extra " + std::to_string(kBlock));
    if (second_extra_) {
      phase_ = Phase::commands;
    } else {
      second_extra_ = true;
      await_block("D", now);
    }
    return;
  }
  if (received_.size() < cartridge_.ram.size()) {
    await_block(behaviour_.request, now);
    return;
  }
  finish_upload(now);
}

void Reader::finish_upload(Clock::time_point now) {
  if (behaviour_.end_split) {
    // "EN" and "D" come in polls of their own, so the program never sees "END".
    phase_ = Phase::extras;
    second_extra_ = false;
    await_block("EN", now);
  } else {
    phase_ = Phase::commands;
    send("END", now);
  }
  cartridge_.ram = received_;
  const std::string size = std::to_string(received_.size());
  log_(save_(received_) ? "upload " + size : "upload unsaved " + size);
}

}  // namespace sim
