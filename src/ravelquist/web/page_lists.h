// The known-good lists the page keeps in the browser's storage, as the core
// loaded them at the last change or visit.
#pragma once

#include <vector>

#include "ravelquist/known_good/known_good_list.h"

const std::vector<KnownGoodList> &page_known_good_lists();
