// Checks on the Windows build what the host tests check natively of files
// of a run's own: a second run's name while the first one writes, a
// leftover removed, a folder named, renames that never replace, and that
// the file is still held once it has its name. Run in a scratch folder;
// prints each check that fails and exits 1 if any does.
#include <cstdio>
#include <optional>
#include <string>

#include <windows.h>

#include "host/files.h"
#include "host/part_file.h"

namespace {

int failures = 0;

void expect(bool holds, const std::string &what) {
  if (holds) return;
  std::printf("failed: %s\n", what.c_str());
  ++failures;
}

void write(const char *name, const std::string &text) {
  std::FILE *file = std::fopen(name, "wb");
  if (file == nullptr) {
    expect(false, std::string("cannot write ") + name);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

std::string read(const std::string &name) {
  std::FILE *file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return "(cannot be read)";
  std::string text;
  char chunk[256];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  std::fclose(file);
  return text;
}

bool exists(const char *name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int main() {
  {
    std::optional<PartFile> first;
    first.emplace("GAME.gb");
    expect(first->stream() != nullptr, "the first part is made: " + first->reason());
    expect(first->name() == "GAME.gb.part", "the first part is GAME.gb.part, not " + first->name());
    std::fputs("first", first->stream());
    expect(first->flush().empty(), "the first part is written");
    {
      PartFile second("GAME.gb");
      expect(second.name() == "GAME.gb.2.part", "a second run gets GAME.gb.2.part, not " +
                                                    second.name() + " (" + second.reason() + ")");
      expect(second.leftovers_removed().empty(), "the first run's part is no leftover");
    }
    expect(!exists("GAME.gb.2.part"), "a part that was not moved goes with its run");
    expect(read("GAME.gb.part") == "first", "a held part can be read while it is written");

    write("GAME.gb", "earlier");
    expect(rename_file("GAME.gb.part", "GAME.gb", Replacing::never).outcome == FileChange::taken,
           "a rename that never replaces leaves an earlier file");
    expect(first->move_to("GAME.gb", Replacing::allowed).outcome == FileChange::done,
           "a held part takes its name over an earlier file");
    expect(claim_file("GAME.gb").outcome == FileClaim::held,
           "a part that took its name is still held");
  }
  expect(read("GAME.gb") == "first", "the moved part stays when its run ends");

  write("GAME.gb.part", "left by a run that was cut off");
  {
    PartFile part("GAME.gb");
    expect(part.name() == "GAME.gb.part" && part.leftovers_removed().size() == 1,
           "a leftover is removed and named: " + part.name() + " " + part.reason());
  }

  CreateDirectoryA("SAVE.sav.part", nullptr);
  {
    PartFile part("SAVE.sav");
    expect(part.stream() == nullptr && part.reason() == "it is a folder",
           "a folder at the part's name is named, not " + part.reason());
  }
  expect(exists("SAVE.sav.part"), "a folder at the part's name stays");
  expect(rename_file("GAME.gb", "SAVE.sav.part", Replacing::never).outcome == FileChange::taken,
         "a rename that never replaces leaves a folder");

  RemoveDirectoryA("SAVE.sav.part");
  std::remove("GAME.gb");
  return failures == 0 ? 0 : 1;
}
