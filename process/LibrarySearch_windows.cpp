/*
 * Turns the Win32 call's nonzero-on-success result into the bool answer.
 */
#include <windows.h>

#include "process/LibrarySearch.h"

namespace lanxitong {

bool RestrictLibrarySearch() {
  return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) != 0;
}

}  // namespace lanxitong
