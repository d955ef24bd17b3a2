#pragma once
// Earlier images are never replaced by different bytes: such a file is
// first moved to a name that carries the date and time of its last change.
#include <functional>
#include <optional>
#include <string>

#include "host/files.h"
#include "host/host_clock.h"

// "TETRIS.gb" at 2026-12-22 10:11:12 gives "TETRIS.2026-12-22_10-11-12.gb",
// and "TETRIS.2026-12-22_10-11-12_2.gb" as its second name, for when the
// first is taken. A name without an extension gets the stamp at its end;
// the extension is the file's, not that of a folder on its path.
std::string dated_name(const std::string &file_name, const LocalTime &when, int number = 1);

// `file_name` without its extension: the stem its save and its dated names
// share ("TETRIS" for "TETRIS.gb").
std::string without_extension(const std::string &file_name);

// Moves a file, through `move` (which must never replace anything), to the
// first of the dated names of `file_name` at `when` that nothing stands at:
// two files of one second each get a name of their own. That name, or
// empty with `error`.
using MoveNeverReplacing = std::function<FileResult(const std::string &to)>;
std::string move_to_dated_name(const MoveNeverReplacing &move, const std::string &file_name,
                               const LocalTime &when, std::string &error);

// Whether two regular files hold the same bytes; false when either cannot
// be read. The second is read whole, so it is the smaller one to expect.
bool same_contents(const std::string &first, const std::string &second);

// Makes room for `replacement` under `file_name`: an earlier regular file
// there with other bytes is moved to a dated name of its own, and its
// report "<file_name>.txt" with it. Gives that name, or
// nothing when no copy was needed; `error` gets the reason when the earlier
// file could not be kept.
std::optional<std::string> keep_earlier_image(const std::string &file_name,
                                              const std::string &replacement, std::string &error);
