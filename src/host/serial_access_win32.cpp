#include "host/serial_access.h"

// Windows gives a COM port to whoever opens it first, with no groups to be
// in, and none of the daemons that take ports on Linux.
std::optional<SerialAccessFacts> serial_access_facts(const std::string &) { return std::nullopt; }
