#include "ravelquist/known_good/dump_hash.h"

// The native and Windows builds hash with libgcrypt.
const HashLibrary &build_hashes() { return gcrypt_hashes(); }
