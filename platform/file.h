// File services: open for reading, create, read, write, flush, close.
// Every call returns a platform::Error; none of them reports or ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/build_settings.h"
#include "platform/error.h"
#include "platform/file_identity.h"
#include "platform/write_all.h"

namespace platform {

// One open file handle. Closed on destruction (errors then are ignored: call Close to see them).
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file for reading only.
  Error OpenRead(const std::string& name);
  // Creates `name` as a regular file for writing, cut to zero length when it exists.
  // Never follows a symbolic link (that fails with kAccessDenied). When `like` is an open
  // file, the new one takes its permission bits and, where allowed, its owner and group.
  Error Create(const std::string& name, const File* like);
  // Reads up to `cap` bytes; *got is 0 at the end of the file.
  Error Read(char* buf, std::size_t cap, std::size_t* got);
  // Reads up to `cap` bytes from byte `offset` of the file, leaving the place of Read as it
  // is; *got is 0 at or past the end of the file.
  Error ReadAt(build::ByteCount offset, char* buf, std::size_t cap, std::size_t* got);
  // Writes all `n` bytes; a write that stores fewer (disk full, size limit) is kDiskWrite.
  Error Write(const char* data, std::size_t n);
  // Writes all `n` bytes at byte `offset` of the file, as Write does, leaving the place of
  // Write as it is.
  Error WriteAt(build::ByteCount offset, const char* data, std::size_t n);
  // Flushes the file's data to stable storage.
  Error Sync();
  // Flushes the file's data, and only what is needed to read it back, to stable storage. May
  // run on another thread while this one writes; what it misses, Sync takes.
  Error SyncData();
  // The identity of the open file, as it is now.
  Error Identify(FileIdentity* identity) const;
  // Closes the handle; closing a closed file succeeds.
  Error Close();

  bool is_open() const { return handle_ != kNoHandle; }

 private:
  SysHandle handle_ = kNoHandle;
};

// True only when nothing at all is known to stand at `path` (no such file, or no such
// directory on the way); a symbolic link is an entry of its own, never followed. A path that
// cannot be looked up for any other reason counts as taken.
bool NameIsFree(const std::string& path);

// Whether another program holds file `name` open, so that a deletion now would not free its name
// (on Windows: an open that shares nothing fails with a sharing violation). False where the
// system cannot tell (POSIX, MS-DOS).
bool InUseElsewhere(const std::string& name);

// Whether file `name` carries the read-only attribute that keeps a deletion from taking it
// (MS-DOS, Windows). False on POSIX, where a file's own rights never stop its deletion.
bool IsReadOnly(const std::string& name);

// True when `path` names an ordinary file itself: no directory, device or symbolic link (on
// Windows, no reparse point). A path that cannot be looked up counts as none.
bool IsOrdinaryFile(const std::string& path);

// Makes a write beyond the process's file-size limit fail as kDiskWrite instead of ending
// the process. Called once at the start of a program that writes files.
void ReportFileSizeLimitAsDiskFull();

}  // namespace platform
