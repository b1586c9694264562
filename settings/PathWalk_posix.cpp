#include "settings/PathWalk_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

namespace lanxitong::files {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

bool Descriptor::Close() {
  if (fd < 0) return true;
  const bool ok = ::close(fd) == 0;
  fd = -1;
  return ok;
}

namespace {

// As many links as the kernel follows in one lookup (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// The components of a path, "." for a trailing slash (the path then names a
// folder, which the last step refuses as a file).
std::vector<std::string> Components(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = std::min(text.find('/', i), text.size());
    if (end > i) parts.emplace_back(text.substr(i, end - i));
    i = end + 1;
  }
  if (!text.empty() && text.back() == '/') parts.emplace_back(".");
  return parts;
}

// The text of the link open (O_PATH | O_NOFOLLOW) as `fd`: read from the
// descriptor, so it is the very link whose owner was checked.
std::optional<std::string> LinkText(int fd, const struct stat& link) {
  std::string text(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 0) + 1, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t n = ::readlinkat(fd, "", text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
  return std::nullopt;
}

// The folder rule, on the folder held open as `folder`.
bool MeetsFolderRule(int folder, FolderRule rule) {
  if (rule != FolderRule::kUsersPrivate) return true;
  struct stat st {};
  return ::fstat(folder, &st) == 0 && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// FolderRule::kTrustedPath for one entry the walk takes (a folder, a link or
// the file): the user's or root's.
bool OwnedByUserOrRoot(const struct stat& entry) {
  return entry.st_uid == ::geteuid() || entry.st_uid == 0;
}

// FolderRule::kTrustedPath for a folder the walk goes through: the user's or
// root's, and no one else may change its entries, or none but their owners
// (sticky).
bool TrustedFolder(const struct stat& folder) {
  return OwnedByUserOrRoot(folder) &&
         ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0);
}

bool TrustedFolder(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && TrustedFolder(st);
}

}  // namespace

bool IsShared(const struct stat& folder) {
  return (folder.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
}

bool MayFollow(const struct stat& folder, const struct stat& link) {
  if (!IsShared(folder)) return true;
  return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::optional<Place> Resolve(const std::filesystem::path& path, int& error, FolderRule rule) {
  const std::string& text = path.native();
  error = ENOENT;
  if (text.empty()) return std::nullopt;
  Descriptor folder(::open(text.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd < 0) {
    error = errno;
    return std::nullopt;
  }
  const bool trusted = rule == FolderRule::kTrustedPath;
  if (trusted && !TrustedFolder(folder.fd)) {
    error = EACCES;
    return std::nullopt;
  }
  const std::vector<std::string> first = Components(text);
  std::deque<std::string> rest(first.begin(), first.end());
  int links = 0;
  bool lastFromLink = false;
  while (!rest.empty()) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    const bool last = rest.empty();
    if (last && (part == "." || part == "..")) {
      error = EISDIR;
      return std::nullopt;
    }
    if (part == ".") continue;
    // The path's own last name: its folder, held open, is the one the rule
    // binds, whatever was swapped in along the path before this moment.
    if (last && !lastFromLink && !MeetsFolderRule(folder.fd, rule)) {
      error = EACCES;
      return std::nullopt;
    }
    Descriptor entry(::openat(folder.fd, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.fd < 0) {
      error = errno;
      if (last && error == ENOENT && !lastFromLink) return Place{std::move(folder), part};
      return std::nullopt;
    }
    struct stat st {};
    if (::fstat(entry.fd, &st) != 0) {
      error = errno;
      return std::nullopt;
    }
    if (trusted && !OwnedByUserOrRoot(st)) {
      error = EACCES;
      return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat held {};
      if (++links > kMaxLinks) {
        error = ELOOP;
        return std::nullopt;
      }
      if (::fstat(folder.fd, &held) != 0 || !MayFollow(held, st)) {
        error = EACCES;
        return std::nullopt;
      }
      const std::optional<std::string> target = LinkText(entry.fd, st);
      if (!target || target->empty()) {
        error = ENOENT;
        return std::nullopt;
      }
      if (target->front() == '/') {
        folder = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.fd < 0) {
          error = errno;
          return std::nullopt;
        }
        if (trusted && !TrustedFolder(folder.fd)) {
          error = EACCES;
          return std::nullopt;
        }
      }
      const std::vector<std::string> parts = Components(*target);
      rest.insert(rest.begin(), parts.begin(), parts.end());
      if (last) lastFromLink = true;
      continue;
    }
    if (last) return Place{std::move(folder), part};
    if (!S_ISDIR(st.st_mode)) {
      error = ENOTDIR;
      return std::nullopt;
    }
    if (trusted && !TrustedFolder(st)) {
      error = EACCES;
      return std::nullopt;
    }
    // ".." goes up from the folder reached so far, as the kernel's walk does.
    folder = std::move(entry);
  }
  return std::nullopt;
}

}  // namespace lanxitong::files
