/*
 * Sweeps a folder in two passes: the listing picks out old scratch files by name, type, owner and
 * age, then they are unlinked through the same held folder descriptor. The path overload opens
 * that folder and hands over to the other. Failures are passed over silently.
 */
#include "settings/Leftovers_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "settings/TemporaryNames.h"

namespace lanxitong::files {

namespace {

bool IsOurs(std::string_view entry, std::string_view fileName) {
  return IsScratchName(entry, fileName, ScratchKind::kTemporary) ||
         IsScratchName(entry, fileName, ScratchKind::kProbe);
}

}  // namespace

void RemoveLeftovers(const Place& place) {
  // An O_PATH descriptor cannot be read, so "." is opened afresh through it.
  Descriptor listing(::openat(place.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.fd < 0) return;  // a folder the user may not list: nothing found
  DIR* dir = ::fdopendir(listing.fd);
  if (!dir) return;
  listing.fd = -1;  // the DIR owns it now
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto age = static_cast<time_t>(kLeftoverAge.count());
  std::vector<std::string> old;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (!IsOurs(entry->d_name, place.name)) continue;
    struct stat st {};
    if (::fstatat(place.folder.fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Whole seconds only; a modification time ahead of the clock gives a negative age.
    if (now.tv_sec - st.st_mtim.tv_sec < age) continue;
    // Copied, because the next readdir may overwrite the entry.
    old.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : old) ::unlinkat(place.folder.fd, name.c_str(), 0);
}

void RemoveLeftovers(const std::filesystem::path& folder, std::string_view fileName) {
  // An empty folder means the current directory.
  Place place{
      Descriptor(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      std::string(fileName)};
  if (place.folder.fd >= 0) RemoveLeftovers(place);
}

}  // namespace lanxitong::files
