/*
 * Reports success without touching any process state, so callers need no platform branch.
 */
#include "process/LibrarySearch.h"

namespace lanxitong {

bool RestrictLibrarySearch() { return true; }

}  // namespace lanxitong
