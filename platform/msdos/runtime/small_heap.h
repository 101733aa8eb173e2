// A first-fit heap over one fixed range of memory, for the DOS build, where the heap is the
// part of the program's 64 KiB segment between its data and its stack.
#pragma once

#include <cstddef>

namespace platform {

class SmallHeap {
 public:
  // Every block starts with a header of this size, and every pointer handed out is aligned to
  // it (4 bytes on the 32-bit DOS target: enough for any type but long double).
  static constexpr std::size_t kGrain = sizeof(std::size_t);

  // Manages the bytes from `begin` to `end` (aligned inward to kGrain); they must outlive the
  // heap. An empty or tiny range gives a heap that allocates nothing.
  SmallHeap(void* begin, void* end);
  SmallHeap(const SmallHeap&) = delete;
  SmallHeap& operator=(const SmallHeap&) = delete;

  // `size` bytes (0 counts as 1), aligned to kGrain, or nullptr when no free block is large
  // enough. Costs kGrain bytes of header and rounds up to a multiple of kGrain.
  void* Allocate(std::size_t size);

  // Returns a block from Allocate to the heap, merging it with free neighbours. nullptr is
  // ignored. Returns false, changing nothing, for a pointer this heap never handed out or one
  // already freed (as far as can be told cheaply: outside the range, misaligned, or inside a
  // free block).
  bool Free(void* block);

  // The bytes the heap manages, headers included.
  std::size_t Capacity() const { return capacity_; }
  // The bytes in free blocks, headers included: Capacity() when everything is freed.
  std::size_t FreeBytes() const;
  // The largest request Allocate can satisfy now (0 when none).
  std::size_t LargestRequest() const;

 private:
  struct FreeBlock {
    std::size_t size;  // of the whole block, header included
    FreeBlock* next;   // the next free block by address, or nullptr
  };
  static constexpr std::size_t kMinBlock = sizeof(FreeBlock);

  unsigned char* begin_;
  unsigned char* end_;
  std::size_t capacity_;
  FreeBlock* free_ = nullptr;  // sorted by address
};

}  // namespace platform
