/*
 * Keeps a shelf's rows as CSV text together with an index from SHA-1 to image file.
 * ShelfFile::open loads both and has to come first; add then writes the whole text anew with one
 * more row, and image_with answers from the index alone. csv_row and csv_field make the text that
 * csv_records and unguarded take apart again, so the two sides must change together. ShelfTally
 * counts the same rows for the closing table.
 */
#include "ravelquist/jobs/shelf.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "host/part_file.h"

namespace {

constexpr const char *SHELF_FILE = "shelf.csv";
// Far beyond the rows of any collection, and never read past.
constexpr std::uint64_t LARGEST_SHELF = 64ULL << 20;

bool starts_formula(const std::string &text) {
  return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
}

// The fields of each record of `csv`, quoted ones across line ends too.
std::vector<std::vector<std::string>> csv_records(const std::string &csv) {
  // Starts with one open record that fields are added to. The text a,"b""c" gives the fields a and
  // b"c.
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  bool quoted = false;
  for (std::size_t at = 0; at < csv.size(); ++at) {
    const char c = csv[at];
    if (quoted) {
      if (c != '"') {
        // A doubled quote inside a quoted field stands for one quote; the second is skipped so
        // that it does not end the field.
        field += c;
      } else if (at + 1 < csv.size() && csv[at + 1] == '"') {
        field += '"';
        ++at;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().push_back(field);
      field.clear();
    } else if (c == '\n') {
      records.back().push_back(field);
      field.clear();
      records.emplace_back();
    } else if (c != '\r') {
      field += c;
    }
  }
  // Takes the last field of a text without a final line end. After a final line end both are
  // empty, and the last record stays without fields.
  if (!field.empty() || !records.back().empty()) records.back().push_back(field);
  return records;
}

// A field as it was before csv_field guarded it against formulas.
std::string unguarded(const std::string &field) {
  // Drops the quote mark only before a formula sign: '=A.gb becomes =A.gb, while 'Tis.gb stays
  // whole.
  return field.size() > 1 && field[0] == '\'' && starts_formula(field.substr(1)) ? field.substr(1)
                                                                                  : field;
}

}  // namespace

const char *const SHELF_CSV_HEADER =
    "date_time,title,image_file,size,sha1,verdict,save_file,save_sha1,trusted\n";

std::string csv_field(const std::string &text) {
  // The guard goes on before the quoting, so it ends up inside the quotes: -1,5 becomes '-1,5 and
  // then "'-1,5".
  const std::string guarded = starts_formula(text) ? "'" + text : text;
  const bool plain = guarded.find_first_of(",\"\r\n") == std::string::npos &&
                     (guarded.empty() || (guarded.front() != ' ' && guarded.back() != ' '));
  if (plain) return guarded;
  std::string quoted = "\"";
  for (const char c : guarded) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string csv_row(const ShelfRow &row) {
  // The order must match SHELF_CSV_HEADER and the positions shelf_index reads: image_file at 2,
  // sha1 at 4, nine in all.
  const std::string fields[] = {row.when,          row.title,   row.image_file,
                                std::to_string(row.size), row.sha1, row.verdict,
                                row.save_file,     row.save_sha1, row.trusted ? "yes" : "no"};
  std::string line;
  const char *between = "";
  for (const std::string &field : fields) {
    line += between + csv_field(field);
    between = ",";
  }
  return line + "\n";
}

std::map<std::string, std::string> shelf_index(const std::string &csv) {
  std::map<std::string, std::string> index;
  constexpr std::size_t IMAGE = 2, SHA1 = 4, FIELDS = 9;
  for (const std::vector<std::string> &record : csv_records(csv)) {
    // Also passes over the heading row, which has nine fields but the four letters "sha1" where a
    // digest has 40 characters.
    if (record.size() != FIELDS || record[SHA1].size() != 40) continue;
    // When two rows share a SHA-1 the later one wins, as it does in add.
    index[record[SHA1]] = unguarded(record[IMAGE]);
  }
  return index;
}

std::optional<std::string> ShelfFile::open() {
  if (!stands_at(SHELF_FILE)) {
    contents_ = SHELF_CSV_HEADER;
    return std::nullopt;
  }
  // The kind of file is tested before reading, so a link or a device is not opened for its
  // contents here.
  const FileRead read = is_plain_file(SHELF_FILE) ? read_regular_file(SHELF_FILE, LARGEST_SHELF)
                                                  : FileRead{};
  if (!is_plain_file(SHELF_FILE) || read.outcome == FileResult::not_a_file) {
    return std::string(SHELF_FILE) +
           " is no plain file (a link, a folder or a device): it is left as it is, and no port "
           "was opened.";
  }
  if (!read.ok()) {
    return std::string("Can not read ") + SHELF_FILE + ": " + read.reason + ". No port was opened.";
  }
  contents_ = read.bytes;
  // An empty file is treated as a new one; this also makes the call to back() below valid, which
  // needs at least one character.
  if (contents_.empty()) contents_ = SHELF_CSV_HEADER;
  if (contents_.back() != '\n') contents_ += '\n';  // a row cut off by hand ends where it is
  index_ = shelf_index(contents_);
  return std::nullopt;
}

// Needs open() first: the file is replaced by contents_ plus the row, so rows not loaded would be
// gone.
FileResult ShelfFile::add(const ShelfRow &row) {
  const std::string contents = contents_ + csv_row(row);
  PartFile part(SHELF_FILE);
  if (!part.made().ok()) return part.made();
  FileResult step = part.write(contents);
  // Each step runs only if the one before it succeeded, so the new file takes the name only once
  // it is written and flushed.
  if (step.ok()) step = part.flush();
  if (step.ok()) step = part.move_to(SHELF_FILE, Replacing::allowed);
  if (!step.ok()) return step;
  // Memory follows only after the move, so a failed add leaves text and index as they were and can
  // be repeated without doubling the row.
  contents_ = contents;
  index_[row.sha1] = row.image_file;
  return step;
}

std::optional<std::string> ShelfFile::image_with(const std::string &sha1) const {
  const auto found = index_.find(sha1);
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

void ShelfTally::count(const ShelfRow &row, int cartridge_status) {
  ++cartridges;
  // The counts overlap: a row that is verified but has an untrusted save adds to both.
  if (row.verdict == "verified") ++verified;
  if (row.verdict == "not_listed") ++not_listed;
  if (!row.trusted) ++untrusted;
  if (!row.save_file.empty()) ++saves;
  // The highest status stays: 3, then 4, then 0 gives 4.
  if (cartridge_status > exit_status) exit_status = cartridge_status;
}

std::string tally_table(const ShelfTally &tally) {
  const std::pair<const char *, int> counts[] = {{"Cartridges", tally.cartridges},
                                                 {"Verified", tally.verified},
                                                 {"Not in the lists", tally.not_listed},
                                                 {"Untrusted", tally.untrusted},
                                                 {"Saves", tally.saves}};
  std::string table;
  for (const auto &[name, count] : counts) {
    std::string left = std::string(name) + ":";
    // Pads the labels to one column. The longest, "Not in the lists:", has 17 characters and keeps
    // one space; a label beyond 18 would be cut.
    left.resize(18, ' ');
    table += left + std::to_string(count) + "\n";
  }
  return table;
}
