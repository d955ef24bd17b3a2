#pragma once
// The file a run writes an image, a report or a picture into before it
// takes its name: "<name>.part", or "<name>.2.part", "<name>.3.part"...
// while other running programs hold those, so that no run ever removes a
// file that another one is still writing. One that nothing holds any more
// (a run that was cut off left it) is removed first, and named.
#include <cstdio>
#include <string>
#include <vector>

#include "host/files.h"

class PartFile {
 public:
  explicit PartFile(const std::string &name);
  // Closes the file; unless it was moved or kept, it is removed first,
  // while no other run can have taken its name.
  ~PartFile();
  PartFile(PartFile &&other) noexcept;
  PartFile &operator=(PartFile &&) = delete;
  PartFile(const PartFile &) = delete;
  PartFile &operator=(const PartFile &) = delete;

  // Open for writing; nullptr once closed, or when no file was made, and
  // then made() says why.
  std::FILE *stream() const { return file_; }
  // Whether the file was made: done, or why not.
  const FileResult &made() const { return made_; }
  // Its name now: where it was made, or moved to; where making it failed
  // when it was not made.
  const std::string &name() const { return name_; }
  // What was removed to make room for it.
  const std::vector<std::string> &leftovers_removed() const { return leftovers_; }

  // Writes `bytes` into the stream.
  FileResult write(const std::string &bytes);
  // Writes out what the stream still buffers.
  FileResult flush();
  // Gives it the name `to`; it stays open, and held, until it goes.
  FileResult move_to(const std::string &to, Replacing replacing);
  // Stays under its name after it is closed.
  void keep() { placed_ = true; }
  // Closes it now, as its end does: from then on it is not held. Under
  // Wine nothing can be renamed over a file that is still open.
  void close();

 private:
  std::FILE *file_ = nullptr;
  std::string name_;
  FileResult made_;
  std::vector<std::string> leftovers_;
  bool placed_ = false;
};

// The `number`th name a run may write `name` under before it takes it:
// "<name>.part" first.
std::string part_name(const std::string &name, int number);

// The line that says `name` was a leftover and is gone.
std::string leftover_removed_line(const std::string &name);
