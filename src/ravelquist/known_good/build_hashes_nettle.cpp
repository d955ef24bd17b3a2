#include "ravelquist/known_good/dump_hash.h"

// The browser's build hashes with nettle: libgcrypt does not build for WebAssembly.
const HashLibrary &build_hashes() { return nettle_hashes(); }
