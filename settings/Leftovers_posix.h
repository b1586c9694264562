// The sweep of leftovers (POSIX): temporary and probe files of ours that a
// write or probe killed midway left beside the file.
#pragma once

#include "settings/PathWalk_posix.h"

namespace lanxitong::files {

// Removes the leftovers of the place's file. An entry is removed only when
// all of these hold:
// - its name is exactly one of ours for that file (IsScratchName: ".tmp" or
//   ".probe"), so nothing else of the folder is touched;
// - it is a regular file, looked at without following a link;
// - it belongs to the user: another user's leftover is theirs to remove;
// - it is older than kLeftoverAge: a younger one may belong to a write or a
//   probe still going on in another process.
void RemoveLeftovers(const Place& place);

}  // namespace lanxitong::files
