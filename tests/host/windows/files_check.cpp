// Checks on the Windows build what its half of the file seam does: the
// files of a run's own that the host tests check natively (a second run's
// name while the first one writes, a leftover removed, a folder named,
// renames that never replace, the file still held once it has its name),
// UTF-8 names in and out through UTF-16, the folders, a device that is no
// folder, and file times at the ends of what a dated name can carry. Run in
// a scratch folder; prints each check that fails and exits 1 if any does.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "host/files.h"
#include "host/host_clock.h"
#include "host/part_file.h"

namespace {

// Both expect overloads add to this count and none of them stops the run, so main can report every
// failing check before it turns the count into the exit status.
int failures = 0;

// A string literal as first argument would convert to bool and land here rather than in the
// comparing overload, so a text under test has to arrive as a std::string.
void expect(bool holds, const std::string &what) {
  if (holds) return;
  std::printf("failed: %s\n", what.c_str());
  ++failures;
}

void expect(const std::string &got, const std::string &wanted) {
  expect(got == wanted, "got \"" + got + "\", wanted \"" + wanted + "\"");
}

// Mode "wb" empties an earlier file and keeps Windows from turning "\n" into "\r\n". A file that
// cannot be opened counts as a failed check, and the early return keeps the null pointer from
// fwrite.
void write(const char *name, const std::string &text) {
  std::FILE *file = std::fopen(name, "wb");
  if (file == nullptr) {
    expect(false, std::string("cannot write ") + name);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// On failure the text in brackets comes back instead of an error, so a file that is missing or
// locked shows up as a mismatch in the caller's comparison.
std::string read(const std::string &name) {
  std::FILE *file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return "(cannot be read)";
  std::string text;
  char chunk[256];
  // Appends only the `got` bytes of each round, as the last chunk is usually not full; a count of
  // 0 ends the loop at the end of the file.
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  std::fclose(file);
  return text;
}

// Folders have attributes too, so this holds for a folder as well as for a file; the checks on
// SAVE.sav.part need that.
bool exists(const char *name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

std::string year_of(const LocalTime &when) { return std::to_string(when.year); }

// The size test must come first: with a shorter `text` the subtraction would wrap round and
// compare would throw.
bool ends_with(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void check_files_of_a_run_of_its_own() {
  {
    // Lives to the end of this block, so all checks inside it run while the first part is open,
    // and the read after the block shows that the moved file outlives its PartFile.
    std::optional<PartFile> first;
    first.emplace("GAME.gb");
    expect(first->stream() != nullptr, "the first part is made: " + first->reason());
    expect(first->name() == "GAME.gb.part", "the first part is GAME.gb.part, not " + first->name());
    std::fputs("first", first->stream());
    // Without the flush the five bytes could still sit in the stream's buffer when GAME.gb.part is
    // read through a second handle below.
    expect(first->flush().empty(), "the first part is written");
    {
      // Made while `first` still holds GAME.gb.part, so the name in use must be passed over and
      // not taken for a leftover.
      PartFile second("GAME.gb");
      expect(second.name() == "GAME.gb.2.part", "a second run gets GAME.gb.2.part, not " +
                                                    second.name() + " (" + second.reason() + ")");
      expect(second.leftovers_removed().empty(), "the first run's part is no leftover");
    }
    expect(!exists("GAME.gb.2.part"), "a part that was not moved goes with its run");
    expect(read("GAME.gb.part") == "first", "a held part can be read while it is written");

    // Gives both renames something to replace: the one with Replacing::never must report it as
    // taken, the one with Replacing::allowed must put "first" in its place.
    write("GAME.gb", "earlier");
    expect(rename_file("GAME.gb.part", "GAME.gb", Replacing::never).outcome == FileChange::taken,
           "a rename that never replaces leaves an earlier file");
    expect(first->move_to("GAME.gb", Replacing::allowed).outcome == FileChange::done,
           "a held part takes its name over an earlier file");
    // The claim is made on the new name while `first` is still alive, so it shows that the hold
    // follows the file through the rename.
    expect(claim_file("GAME.gb").outcome == FileClaim::held,
           "a part that took its name is still held");
  }
  expect(read("GAME.gb") == "first", "the moved part stays when its run ends");

  // write closes the file again, so nobody holds this part. That is the difference from the case
  // above: the same name is now cleared and used again instead of moving on to GAME.gb.2.part.
  write("GAME.gb.part", "left by a run that was cut off");
  {
    PartFile part("GAME.gb");
    expect(part.name() == "GAME.gb.part" && part.leftovers_removed().size() == 1,
           "a leftover is removed and named: " + part.name() + " " + part.reason());
  }

  // A folder at the part's name is not cleared away as a leftover file would be: the PartFile has
  // no stream, gives its reason, and leaves the folder standing.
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
}

void check_names_outside_ascii_and_folders() {
  // Spielstände ゲーム/Bilder-ü/kämera.sav
  const std::string folder = "Spielst\xC3\xA4nde \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
  // Joined with a forward slash on purpose, while path_in adds a backslash, so the paths below mix
  // both separators.
  const std::string inner = folder + "/Bilder-\xC3\xBC";
  const std::string file = "k\xC3\xA4mera.sav";

  std::vector<std::string> made;
  expect(make_folders(inner, made), "");
  // Two folders were missing, the outer and the inner one, and `made` holds one entry for each;
  // the clean-up at the end works from this list.
  expect(std::to_string(made.size()), "2");
  expect(make_folders(inner, made), "");  // there already
  {
    PartFile part(path_in(inner, file));
    expect(part.name(), path_in(inner, file + ".part"));
    expect(part.reason(), "");
    expect(part.stream() != nullptr &&
               part.move_to(path_in(inner, file), Replacing::never).outcome == FileChange::done,
           "a part outside ASCII takes its name");
  }
  expect(path_in(inner, file), inner + "\\" + file);
  expect(file_name_of(path_in(inner, file)), file);
  // The second path goes into the outer folder, back out through "..", and down again with other
  // separators, so equal spelling cannot be what makes the two the same file.
  expect(same_file(path_in(inner, file), folder + "\\..\\" + inner + "/" + file), "same file");
  expect(file_changed_at(path_in(inner, file)).has_value(), "a file time");

  // From here to the step back out, plain file names refer to the inner folder.
  expect(enter_folder(inner), "");
  expect(ends_with(working_folder(), "\\Bilder-\xC3\xBC"), "the working folder's name");
  const std::vector<std::string> here = regular_files_here();
  expect(here.size() == 1 ? here[0] : "", file);
  const FileClaim other = claim_file("other.sav");
  expect(other.reason, "");
  // Closed before the renames, so that they meet an ordinary file that this process no longer
  // holds open.
  if (other.file != nullptr) std::fclose(other.file);
  expect(rename_file(file, "other.sav", Replacing::never).outcome == FileChange::taken,
         "a name taken is left as it was");
  expect(rename_file(file, "other.sav", Replacing::allowed).outcome == FileChange::done,
         "a name taken is replaced");
  expect(remove_file("other.sav"), "");
  expect(!stands_at(file) && !stands_at("other.sav"), "the files gone");
  // The inner folder lies two levels down, and Windows does not remove a folder that is a
  // process's working folder, so the run has to step out before the clean-up.
  expect(enter_folder("..\\.."), "");
  // Goes backwards so that the inner folder is removed before the outer one, which is not empty
  // until then.
  for (auto at = made.rbegin(); at != made.rend(); ++at) remove_empty_folder(*at);
  expect(!stands_at(folder), "the folders gone");
}

void check_devices_are_no_folders() {
  // The names cover a bare device, one with an extension and one behind a folder that these checks
  // never make; each must be refused with the same reason.
  for (const char *device : {"NUL", "COM1", "aux.txt", "sub\\CON"}) {
    expect(enter_folder(device), "it is a device");
  }
}

void check_file_times_at_the_ends() {
  // Times beyond either end are held at the last year that can be carried, 9999 or 1601, instead
  // of overflowing.
  expect(year_of(local_time_at(INT64_MAX)), "9999");
  expect(year_of(local_time_at(INT64_MIN)), "1601");
  expect(year_of(local_time_at(-11644473601)), "1601");  // a second before file times begin
  // Noon keeps the check free of the machine's time zone: twelve hours back or fourteen ahead is
  // still 2027.
  expect(year_of(local_time_at(1798761600 + 43200)), "2027");  // noon on 2027-01-01, UTC
}

}  // namespace

int main() {
  check_files_of_a_run_of_its_own();
  check_names_outside_ascii_and_folders();
  check_devices_are_no_folders();
  check_file_times_at_the_ends();
  return failures == 0 ? 0 : 1;
}
