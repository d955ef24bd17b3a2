// Checks on the Windows build what only its half of the file seam does:
// UTF-8 names in and out through UTF-16, the folders, a device that is no
// folder, and file times at the ends of what a dated name can carry. Run in
// a scratch folder; prints each line that differs and exits 1 if any does.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/host_clock.h"

namespace {

int failures = 0;

void expect(const std::string &got, const std::string &wanted) {
  if (got == wanted) return;
  std::printf("got:    %s\nwanted: %s\n", got.c_str(), wanted.c_str());
  ++failures;
}

void expect(bool holds, const char *what) {
  if (holds) return;
  std::printf("not so: %s\n", what);
  ++failures;
}

std::string year_of(const LocalTime &when) { return std::to_string(when.year); }

bool ends_with(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main() {
  // Spielstände ゲーム/Bilder-ü/kämera.sav
  const std::string folder = "Spielst\xC3\xA4nde \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
  const std::string inner = folder + "/Bilder-\xC3\xBC";
  const std::string file = "k\xC3\xA4mera.sav";

  std::vector<std::string> made;
  expect(make_folders(inner, made), "");
  expect(std::to_string(made.size()), "2");
  expect(make_folders(inner, made), "");  // there already
  std::string reason;
  std::FILE *created = create_new_file(path_in(inner, file), reason);
  expect(reason, "");
  if (created != nullptr) std::fclose(created);
  expect(path_in(inner, file), inner + "\\" + file);
  expect(file_name_of(path_in(inner, file)), file);
  expect(same_file(path_in(inner, file), folder + "\\..\\" + inner + "/" + file), "same file");
  expect(file_changed_at(path_in(inner, file)).has_value(), "a file time");

  expect(enter_folder(inner), "");
  expect(ends_with(working_folder(), "\\Bilder-\xC3\xBC"), "the working folder's name");
  const std::vector<std::string> here = regular_files_here();
  expect(here.size() == 1 ? here[0] : "", file);
  std::FILE *other = create_new_file("other.sav", reason);
  if (other != nullptr) std::fclose(other);
  expect(rename_file(file, "other.sav", Replacing::never).outcome == FileChange::taken,
         "a name taken is left as it was");
  expect(rename_file(file, "other.sav", Replacing::allowed).outcome == FileChange::done,
         "a name taken is replaced");
  expect(remove_file("other.sav"), "");
  expect(!stands_at(file) && !stands_at("other.sav"), "the files gone");
  expect(enter_folder("..\\.."), "");
  for (auto at = made.rbegin(); at != made.rend(); ++at) remove_empty_folder(*at);
  expect(!stands_at(folder), "the folders gone");

  for (const char *device : {"NUL", "COM1", "aux.txt", "sub\\CON"}) {
    expect(enter_folder(device), "it is a device");
  }

  expect(year_of(local_time_at(INT64_MAX)), "9999");
  expect(year_of(local_time_at(INT64_MIN)), "1601");
  expect(year_of(local_time_at(-11644473601)), "1601");  // a second before file times begin
  expect(year_of(local_time_at(1798761600 + 43200)), "2027");  // noon on 2027-01-01, UTC
  return failures == 0 ? 0 : 1;
}
