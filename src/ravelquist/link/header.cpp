/*
 * Queries the reader for the cartridge's header and turns the reply into codes and display text.
 * request_header gathers the raw bytes, and read_cartridge_header then splits them through
 * read_header_reply and looks up the texts in the header tables. missing_header_line checks the
 * resulting flags for a job, so a reply that failed as a header is still shown but yields no
 * codes.
 */
#include "ravelquist/link/header.h"

#include "host/host.h"
#include "ravelquist/text/decimal.h"
#include "ravelquist/link/header_tables.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/received_block.h"
#include "ravelquist/link/reply.h"
#include "ravelquist/link/stale_input.h"
#include "ravelquist/text/shown_text.h"
#include "rs232/rs232.h"

JobEnd request_header(ReaderLine &line, JobEvents &events, CollectedReply &reply) {
  using namespace protocol;
  // Cleared before the first early return, so an interrupted or failed query does not leave the
  // previous cartridge's reply behind.
  reply = CollectedReply{};
  // The pause is taken in steps, so that an interrupt ends it.
  for (int paused = 0; paused < HEADER_PAUSE_MS; paused += HEADER_POLL_MS) {
    if (interrupt_requested()) return JobEnd::interrupted;
    delay_ms(HEADER_POLL_MS);
  }
  // Old bytes must be gone before the command is sent, or they would be collected as the start of
  // this reply.
  JobEnd stale = discard_stale_input(line, events);
  if (stale != JobEnd::done) return stale;
  RS232_cputs(line.port, HEADER);

  ReceivedBlock block;
  for (int poll = 0; poll < HEADER_POLLS; ++poll) {
    if (RS232_IsGone(line.port)) return JobEnd::reader_gone;
    if (interrupt_requested()) return JobEnd::interrupted;
    if (poll > 0) delay_ms(HEADER_POLL_MS);
    poll_block(line.port, block);
    collect_header_reply(reply, block);
  }
  // The loop checks the port ahead of each poll, so a loss during the tenth is caught here.
  return RS232_IsGone(line.port) ? JobEnd::reader_gone : JobEnd::done;
}

std::string header_interrupted_line() {
  return "Interrupted while waiting for the cartridge's header: nothing more was asked of the "
         "reader.";
}

std::string no_answer_line(const ReaderLine &line) {
  return "No answer from the reader on " + line.name +
         ". Check the cable, the port, and that the cartridge is in; a board that resets when the "
         "port opens may need a few seconds.";
}

CartridgeHeader read_cartridge_header(const CollectedReply &collected) {
  const HeaderReply reply = read_header_reply(collected.text);
  const auto &lines = reply.lines;
  CartridgeHeader header;
  header.lines = lines;
  HeaderCodes &codes = header.codes;
  codes.received = reply.is_header && !collected.cut;
  // Neither flag is set when no lines came, which is how a silent reader differs from one that
  // sent junk.
  codes.not_a_header = !codes.received && !lines.empty();
  // A garbled code reads as 0, as the display always had it.
  int cartridge_type = 0;
  if (lines.size() > 0) {
    header.shown.push_back("Game title... " + shown(lines[0]));
    if (reply.printable_title) header.title = lines[0].substr(0, protocol::GAME_TITLE_LIMIT);
  }
  if (lines.size() > 1) {
    cartridge_type = read_decimal(lines[1]);
    header.shown.push_back(std::string("MBC type... ") + cartridge_type_name(cartridge_type));
  }
  int rom_code = 0;
  if (lines.size() > 2) {
    rom_code = read_decimal(lines[2]);
    header.shown.push_back(std::string("ROM size... ") + rom_size_text(rom_code, cartridge_type));
  }
  int ram_code = 0;
  if (lines.size() > 3) {
    ram_code = read_decimal(lines[3]);
    header.shown.push_back(std::string("RAM size... ") + ram_size_text(ram_code, cartridge_type));
  }
  if (codes.received) {
    codes.cartridge_type = cartridge_type;
    codes.rom_code = rom_code;
    codes.ram_code = ram_code;
  }
  return header;
}

std::optional<std::string> missing_header_line(const HeaderCodes &header) {
  // A junk reply also has `received` false, so this must be tested first for it to get its own
  // message.
  if (header.not_a_header) {
    return "What the reader sent for the header was not a cartridge header, so it is not clear "
           "which cartridge is in it. Nothing was sent.";
  }
  if (!header.received) {
    return "No header came from the reader, so it is not clear which cartridge is in it. "
           "Nothing was sent.";
  }
  return std::nullopt;
}
