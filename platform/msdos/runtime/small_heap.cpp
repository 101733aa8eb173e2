/*
 * A first-fit allocator over one range of memory that the caller supplies. Free blocks form a
 * singly linked list in address order, and each block keeps its size in front of the bytes handed
 * out. Allocate cuts blocks from the list; Free reads the size back, puts the block in its place
 * and joins it to free neighbours.
 */
#include "platform/msdos/runtime/small_heap.h"

#include <cstdint>

namespace platform {
namespace {

// Rounds up to a multiple of `grain`: with grain 8, 13 gives 20 / 8 * 8 = 16, and 16 stays 16.
std::uintptr_t AlignUp(std::uintptr_t value, std::size_t grain) {
  return (value + grain - 1) / grain * grain;
}

}  // namespace

SmallHeap::SmallHeap(void* begin, void* end) {
  const auto first = AlignUp(reinterpret_cast<std::uintptr_t>(begin), kGrain);
  const auto last = reinterpret_cast<std::uintptr_t>(end) / kGrain * kGrain;
  begin_ = reinterpret_cast<unsigned char*>(first);
  end_ = last > first ? reinterpret_cast<unsigned char*>(last) : begin_;
  capacity_ = static_cast<std::size_t>(end_ - begin_);
  // A range too small for one block becomes empty; with capacity 0, Allocate refuses every request
  // before it looks at the list.
  if (capacity_ < kMinBlock) {
    end_ = begin_;
    capacity_ = 0;
    return;
  }
  free_ = reinterpret_cast<FreeBlock*>(begin_);
  free_->size = capacity_;
  free_->next = nullptr;
}

void* SmallHeap::Allocate(std::size_t size) {
  if (size == 0) size = 1;
  // Checked before rounding, so that a huge request cannot wrap around to a small one.
  if (size > capacity_) return nullptr;
  // The extra grain holds the size. The minimum below matters to Free, which rejects smaller
  // blocks.
  std::size_t need = AlignUp(size, kGrain) + kGrain;
  if (need < kMinBlock) need = kMinBlock;
  // `link` is the pointer that leads to the block, so the list's head needs no special case.
  for (FreeBlock** link = &free_; *link != nullptr; link = &(*link)->next) {
    FreeBlock* block = *link;
    if (block->size < need) continue;
    // A remainder below kMinBlock stays with the block, whose size still covers it, so Free gets
    // it back.
    if (block->size - need >= kMinBlock) {
      // Split: the tail stays free in the block's place on the list.
      auto* rest = reinterpret_cast<FreeBlock*>(reinterpret_cast<unsigned char*>(block) + need);
      rest->size = block->size - need;
      rest->next = block->next;
      *link = rest;
      block->size = need;
    } else {
      *link = block->next;
    }
    return reinterpret_cast<unsigned char*>(block) + kGrain;
  }
  return nullptr;
}

bool SmallHeap::Free(void* pointer) {
  if (pointer == nullptr) return true;
  auto* bytes = static_cast<unsigned char*>(pointer);
  // These checks come first, so that the size is read only from inside the heap. Each refusal
  // leaves the list unchanged.
  if (bytes < begin_ + kGrain || bytes >= end_ ||
      reinterpret_cast<std::uintptr_t>(bytes) % kGrain != 0) {
    return false;
  }
  auto* block = reinterpret_cast<FreeBlock*>(bytes - kGrain);
  const std::size_t size = block->size;
  if (size < kMinBlock || size % kGrain != 0 ||
      size > static_cast<std::size_t>(end_ - reinterpret_cast<unsigned char*>(block))) {
    return false;
  }
  // The free neighbours before and after it by address.
  FreeBlock* before = nullptr;
  FreeBlock* after = free_;
  // A block that is already free ends up as `after`, because the comparison is strict, and fails
  // the overlap test below.
  while (after != nullptr && after < block) {
    before = after;
    after = after->next;
  }
  auto end_of = [](FreeBlock* b) { return reinterpret_cast<unsigned char*>(b) + b->size; };
  auto* block_end = reinterpret_cast<unsigned char*>(block) + size;
  // Overlapping a free block: a double free or a pointer into the middle of a block.
  if ((before != nullptr && end_of(before) > reinterpret_cast<unsigned char*>(block)) ||
      (after != nullptr && reinterpret_cast<unsigned char*>(after) < block_end)) {
    return false;
  }
  block->next = after;
  // Joined with `after` first, so that `before` can then take in the combined size: 16, 16 and 32
  // adjacent bytes become 48, then 64.
  if (after != nullptr && block_end == reinterpret_cast<unsigned char*>(after)) {
    block->size += after->size;
    block->next = after->next;
  }
  if (before == nullptr) {
    free_ = block;
  } else if (end_of(before) == reinterpret_cast<unsigned char*>(block)) {
    before->size += block->size;
    before->next = block->next;
  } else {
    before->next = block;
  }
  return true;
}

// Counts the grain each block needs for its size, so less than this can be requested.
std::size_t SmallHeap::FreeBytes() const {
  std::size_t total = 0;
  for (const FreeBlock* b = free_; b != nullptr; b = b->next) total += b->size;
  return total;
}

std::size_t SmallHeap::LargestRequest() const {
  std::size_t largest = 0;
  for (const FreeBlock* b = free_; b != nullptr; b = b->next) {
    if (b->size > largest) largest = b->size;
  }
  // Less the grain for the size; Allocate then needs exactly the largest block.
  return largest == 0 ? 0 : largest - kGrain;
}

}  // namespace platform
