#pragma once
// The report beside an image: "<image>.txt", UTF-8 "Key: value" lines that
// record where the image came from, what it holds and what was found.
#include <string>
#include <vector>

#include "host/host_clock.h"
#include "ravelquist/images/dump_outcome.h"
#include "ravelquist/images/image_check.h"
#include "ravelquist/link/header.h"

// Where a dump was made: the program's side of it.
struct ReportContext {
  std::string program;      // "Ravelquist 1.4"
  std::string port;         // as messages name it
  CartridgeHeader header;  // the reply to the header query, read once
  LocalTime made_at;
};

// One "Key: value" line of a report.
struct ReportField {
  std::string key;
  std::string value;
};

// The cartridge's codes with their full names and, for a ROM image, its own
// header: title, flags, codes, checksums stored and computed, the logo.
std::vector<ReportField> image_header_fields(ImageKind kind, const DumpOutcome &outcome,
                                             const HeaderCodes &codes);

// What the lists made of the image: "verified, Tetris (No-Intro.dat)",
// "not listed", "no list"...
std::string known_good_text(ImageKind kind, const DumpOutcome &outcome);

// "2026-12-22T10:11:12+01:00".
std::string iso_8601(const LocalTime &when);

// The report's text.
std::string dump_report(ImageKind kind, const DumpOutcome &outcome, const ReportContext &context);

struct ReportWrite {
  std::string name;   // "<image>.txt"
  std::string error;  // why it could not be written; empty when it was
  std::vector<std::string> leftovers_removed;  // to make room for its ".part"
};

// Writes the report beside outcome.file, through a ".part" of its own (see
// PartFile) that replaces an earlier report only when complete.
ReportWrite write_dump_report(ImageKind kind, const DumpOutcome &outcome,
                              const ReportContext &context);
