#pragma once
// Earlier images are never replaced by different bytes: such a file is
// first moved to a name that carries the date and time of its last change.
#include <optional>
#include <string>

#include "host/host_clock.h"

// "TETRIS.gb" at 2026-12-22 10:11:12 gives "TETRIS.2026-12-22_10-11-12.gb";
// a name without an extension gets the stamp at its end.
std::string dated_name(const std::string &file_name, const LocalTime &when);

// Whether two regular files hold the same bytes; false when either cannot
// be read. The second is read whole, so it is the smaller one to expect.
bool same_contents(const std::string &first, const std::string &second);

// Makes room for `replacement` under `file_name`: an earlier regular file
// there with other bytes is renamed to its dated name (not over another
// file), and its report "<file_name>.txt" with it. Gives that name, or
// nothing when no copy was needed; `error` gets the reason when the earlier
// file could not be kept.
std::optional<std::string> keep_earlier_image(const std::string &file_name,
                                              const std::string &replacement, std::string &error);
