// The temporary file of a replacement (POSIX): made beside the file, given
// its owner, group and permissions before anything is written, then renamed
// over it. Removed on destruction unless it was renamed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "settings/FileAccess.h"
#include "settings/PathWalk_posix.h"

namespace lanxitong::files {

// What the new file is to be, decided from the file it replaces before it is
// created (see ReplaceFileWhole for the rules).
struct NewFileAttributes {
  // The mode the file is created with; the umask narrows it. Never wider
  // than the final mode: the owner's bits alone until `mode` is set.
  mode_t createMode = 0644;
  // A change of owner and group to make (-1: leave that one).
  bool changeOwnership = false;
  uid_t owner = static_cast<uid_t>(-1);
  gid_t group = static_cast<gid_t>(-1);
  // The permissions to set afterwards, if any. With `onlyIfOwnershipChanged`
  // they are set only once the owner or group was changed: another user's
  // permissions are never copied onto a file that is not theirs or their
  // group's.
  bool setMode = false;
  mode_t mode = 0;
  bool onlyIfOwnershipChanged = false;
};

NewFileAttributes AttributesFor(const struct stat* existing, FolderRule rule);

class TemporaryFile {
 public:
  explicit TemporaryFile(const Place& place) : place_(place) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  // Created exclusively, never an existing file, never through a link.
  bool Create(mode_t mode);
  // Owner and group first, since changing them clears set-ID bits; then the
  // permissions. A failure leaves the narrower mode the file was created
  // with, which is not a reason to fail the write.
  void SetAttributes(const NewFileAttributes& wanted);
  bool Write(std::string_view bytes);
  bool Flush();
  bool Close() { return file_.Close(); }
  // Renames the temporary file to the place's name. rename never follows a
  // link at its target: whatever stands at the name is replaced, in the
  // folder held open. With `mustBeFree`, a file that appeared at the name
  // since it was checked is not replaced either, where the system can tell.
  bool RenameOver(bool mustBeFree);

 private:
  const Place& place_;
  Descriptor file_;
  std::string name_;
};

}  // namespace lanxitong::files
