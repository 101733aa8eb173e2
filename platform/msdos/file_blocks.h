// The file calls' read-ahead and write-behind blocks: 32 KiB each, outside the data segment,
// asked of DOS (48h) on first use and serving one file at a time. Under DOSBox a DOS call costs
// about as much as moving 5 KiB, so one 32 KiB call in place of several small ones saves more
// than the copy costs. Without the memory (DOS has none to give) every call goes straight to DOS.
// Also the calls on a file's pointer that the blocks and the file calls (file.cpp) share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error.h"
#include "platform/write_all.h"

namespace platform::msdos {

// Moves the file pointer (42h): `whence` 0 from the start, 1 from here, 2 from the end; *at,
// when given, is where it stands then.
Error Seek(SysHandle handle, std::uint8_t whence, std::int32_t distance, std::uint32_t* at);

// Runs `step` with the file pointer at `offset`, and puts the pointer back where it was.
template <typename Step>
Error AtOffset(SysHandle handle, build::ByteCount offset, Step step) {
  if (offset > 0xFFFFFFFFu) return Error::Dos(kSeekError);
  std::uint32_t here = 0;
  if (Error e = Seek(handle, 1, 0, &here); !e.ok()) return e;
  if (Error e = Seek(handle, 0, static_cast<std::int32_t>(offset), nullptr); !e.ok()) return e;
  const Error stepped = step();
  const Error back = Seek(handle, 0, static_cast<std::int32_t>(here), nullptr);
  return stepped.ok() ? back : stepped;
}

// DOS moves at most FFFFh bytes a call; a write of 0 bytes would cut the file.
inline constexpr std::size_t kMaxCall = 0xFFF0;

// Reads (3Fh) or writes (40h, `function`) up to kMaxCall of `n` bytes at `buf` from or to the
// file's pointer; *done is how many.
Error Transfer(std::uint8_t function, SysHandle handle, char* buf, std::size_t n,
               std::uint16_t* done);

// Reads straight from DOS, to `cap` bytes or the end.
Error ReadDirect(SysHandle handle, char* buf, std::size_t cap, std::size_t* got);

// Reads up to `cap` bytes of `handle` from its reader's place (File::Read): a read of 1 KiB or
// more takes its bytes from the read-ahead block, which one DOS call fills; smaller ones go
// straight to DOS (a header, a key, a lock file). While the block serves a file, that file's
// pointer stands past the bytes not yet handed out.
Error ReadThroughAhead(SysHandle handle, char* buf, std::size_t cap, std::size_t* got);

// Before a call that moves `handle`'s pointer by itself (a write): when the read-ahead block
// serves it, the pointer goes back to its reader's place and the block serves no file.
void ReleaseAheadOf(SysHandle handle);

// Before `handle` is closed: the read-ahead block, when it serves it, serves no file.
void DropAheadOf(SysHandle handle);

// Writes `n` bytes at byte `offset` of `handle` through the write-behind block (File::WriteAt):
// writes of 1 KiB or more, each where the one before ended, gather in it, written with one DOS
// call when the next would not fit, before any other call on the same file (FlushWriteBehind)
// or when another file takes the block. A failure of that DOS call is the failure of the call
// that made it. True when the call is done: the block took the bytes (*error ok), or writing
// out what it held failed (*error); false when the bytes must go straight to DOS.
bool WriteThroughBehind(SysHandle handle, build::ByteCount offset, const char* data, std::size_t n,
                        Error* error);

// Writes the bytes of file `handle` the write-behind block holds; ok when it holds none.
Error FlushWriteBehind(SysHandle handle);

// Gives the file read-ahead and write-behind blocks back to DOS (the file the first served
// reads on from its place; the bytes the second holds are written first, and a failure of that
// is returned): before EXEC, so that the program run has the memory. The next large read or
// write asks for them again.
Error FreeFileBlocks();

}  // namespace platform::msdos
