#pragma once
// A shelf of cartridges backed up one after another into one folder: the
// rows of its shelf.csv, the index of the images already there, and the
// tally at the end. Nothing here prints.
#include <map>
#include <optional>
#include <string>

#include "host/files.h"

// One cartridge as its row in shelf.csv tells it.
struct ShelfRow {
  std::string when;  // local time, "2026-12-24 15:30:00"
  std::string title;
  std::string image_file;
  long long size = 0;
  std::string sha1;
  std::string verdict;    // as the JSON objects name it; "none" without a list
  std::string save_file;  // empty for a cartridge without save RAM
  std::string save_sha1;
  bool trusted = false;   // the ROM, and the save where there is one
};

// The first row of shelf.csv.
extern const char *const SHELF_CSV_HEADER;

// A field as a spreadsheet reads it back unchanged: quoted when it holds a
// comma, a quote, a line end or spaces at an end, and one that would start
// a formula (= + - @) behind a quote mark of its own.
std::string csv_field(const std::string &text);

// The row as one line of shelf.csv, its line end included.
std::string csv_row(const ShelfRow &row);

// The image files of the rows of `csv` (shelf.csv as this program writes
// it), by their SHA-1: the cartridges already on the shelf. Rows it cannot
// read are passed over.
std::map<std::string, std::string> shelf_index(const std::string &csv);

// shelf.csv in the working folder, each row added as a whole: the file is
// written anew beside it and takes its name, so an interrupt or a crash
// leaves the rows so far as they were.
class ShelfFile {
 public:
  // Reads what is there; refuses a shelf.csv that is no plain file (a link,
  // a folder, a device) with the line that says so.
  std::optional<std::string> open();
  FileResult add(const ShelfRow &row);
  // The image already on the shelf with this SHA-1, if any.
  std::optional<std::string> image_with(const std::string &sha1) const;

 private:
  std::string contents_;
  std::map<std::string, std::string> index_;
};

// What the shelf's table at the end counts.
struct ShelfTally {
  int cartridges = 0;
  int verified = 0;
  int not_listed = 0;
  int untrusted = 0;
  int saves = 0;
  int exit_status = 0;  // the worst of the cartridges'

  void count(const ShelfRow &row, int cartridge_status);
};

// The table: one count a line.
std::string tally_table(const ShelfTally &tally);
