#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

// Reads the whole save image `file_name` into `save`. A file that is
// missing, unreadable, empty, larger than 8 MiB or no regular file (a
// folder, a FIFO, a device) gives the line that says so and that nothing
// was sent; empty when the save is loaded.
std::optional<std::string> load_save(const std::string &file_name,
                                     std::vector<unsigned char> &save);

// How an upload went.
struct Upload {
  JobEnd end = JobEnd::done;
  std::vector<unsigned char> sent;  // every byte answered, padding included
  bool ended_by_reader = false;     // with "END", not by falling silent
  bool capped = false;              // stopped after 8 MiB, more than any save holds
  bool fell_short = false;          // the reader took less than the cartridge's save
  // What the cartridge's save should hold now: the save cut or padded with
  // 0xFF to the size the header announces, or what the reader took when that
  // size is not known.
  std::vector<unsigned char> should_hold;
};

// Writes `save` into the cartridge: sends `command` ("WRITERAM\n"), then
// answers each request of the reader with the next 64 bytes, one byte at a
// time, padded with 0xFF past the end, until the reader sends "END" or has
// been silent for 500 ms; a reader that asks for more than 8 MiB is not
// answered past that. A reader that took less than `cartridge_bytes`, the
// size of the save the header announces (when it is known), left the save
// short, and one line says how much was written.
Upload write_save(ReaderLine &line, JobEvents &events, const std::vector<unsigned char> &save,
                  const char *command, std::optional<long long> cartridge_bytes);

// The line for an interrupt that came before anything of a write was sent:
// at its question, or while the reader was waited for.
std::string nothing_sent_line();

// Whether the save may be read back and compared: only a reader that said
// it is done holds all it took, and there must be something to compare.
bool can_read_back(const Upload &upload);
