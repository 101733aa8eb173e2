/*
 * Checks the heap through its public calls alone: each test lays a SmallHeap over a local buffer,
 * allocates and frees, then compares pointers and the byte counts the heap reports. Block contents
 * and FreeBytes serve as the evidence that blocks do not overlap and that nothing is lost. The
 * buffer is declared before the heap, so it outlives it.
 */
#include "platform/msdos/runtime/small_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// A heap over an arena of `size` bytes, aligned like the DOS segment's heap.
struct Arena {
  // The extra grain makes up for bytes lost when the heap aligns both ends inward.
  explicit Arena(std::size_t size) : bytes(size + SmallHeap::kGrain) {}
  void* begin() { return bytes.data(); }
  void* end() { return bytes.data() + bytes.size(); }
  std::vector<unsigned char> bytes;
};

struct Block {
  unsigned char* at;
  std::size_t size;
};

TEST(SmallHeapTest, BlocksAreAlignedDisjointAndKeepTheirContents) {
  Arena arena(4096);
  SmallHeap heap(arena.begin(), arena.end());
  std::vector<Block> blocks;
  for (std::size_t size : {1u, 2u, 3u, 5u, 8u, 13u, 100u, 0u, 7u, 250u}) {
    auto* at = static_cast<unsigned char*>(heap.Allocate(size));
    ASSERT_NE(at, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % SmallHeap::kGrain, 0u);
    // Each block is filled with its own index, so a later block that overlapped it would show up
    // as a wrong byte below. A request of 0 counts as 1 byte, hence the max.
    std::memset(at, static_cast<int>(blocks.size()), std::max<std::size_t>(size, 1));
    blocks.push_back({at, std::max<std::size_t>(size, 1)});
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    for (std::size_t k = 0; k < blocks[i].size; ++k) ASSERT_EQ(blocks[i].at[k], i) << i;
    EXPECT_GE(blocks[i].at, arena.bytes.data());
    EXPECT_LE(blocks[i].at + blocks[i].size, arena.bytes.data() + arena.bytes.size());
  }
}

TEST(SmallHeapTest, FreeingInAnyOrderGivesBackTheWholeHeap) {
  // Orders of freeing six blocks: forward, backward, interleaved, middle first.
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {0, 2, 4, 1, 3, 5}, {2, 3, 1, 4, 0, 5}};
  for (const auto& order : orders) {
    Arena arena(1024);
    SmallHeap heap(arena.begin(), arena.end());
    const std::size_t capacity = heap.Capacity();
    ASSERT_GT(capacity, 0u);
    std::vector<void*> blocks;
    // Requests of 20, 30, 40, 50, 60 and 70 bytes: unequal sizes, so a merge that added up the
    // wrong size would show in the totals.
    for (int i = 0; i < 6; ++i) blocks.push_back(heap.Allocate(20 + 10 * i));
    EXPECT_LT(heap.FreeBytes(), capacity);
    for (int i : order) EXPECT_TRUE(heap.Free(blocks[i]));
    EXPECT_EQ(heap.FreeBytes(), capacity);
    // Merged back into one block: the largest request is the whole heap but one header.
    EXPECT_EQ(heap.LargestRequest(), capacity - SmallHeap::kGrain);
  }
}

TEST(SmallHeapTest, ExhaustionGivesNullAndFreedSpaceIsReused) {
  Arena arena(512);
  SmallHeap heap(arena.begin(), arena.end());
  std::vector<void*> blocks;
  while (void* p = heap.Allocate(16)) blocks.push_back(p);
  ASSERT_GT(blocks.size(), 3u);
  // What is left may still hold a smaller block or two.
  while (heap.Allocate(1) != nullptr) {
  }
  EXPECT_EQ(heap.LargestRequest(), 0u);
  EXPECT_EQ(heap.Allocate(1), nullptr);
  // Both neighbours are still in use, so this block cannot merge and offers exactly 16 bytes: 17
  // rounds up past it, while 16 gets the same address back.
  ASSERT_TRUE(heap.Free(blocks[1]));
  EXPECT_EQ(heap.Allocate(17), nullptr);
  EXPECT_EQ(heap.Allocate(16), blocks[1]);
}

TEST(SmallHeapTest, RequestsThatCannotFitGiveNull) {
  Arena arena(256);
  SmallHeap heap(arena.begin(), arena.end());
  // The first two leave too little room for the header, the second by a single byte. The last two
  // would wrap round to a small number if header and rounding were added unchecked.
  for (std::size_t size : {heap.Capacity(), heap.Capacity() - SmallHeap::kGrain + 1,
                           static_cast<std::size_t>(-1), static_cast<std::size_t>(-1) - 3}) {
    EXPECT_EQ(heap.Allocate(size), nullptr) << size;
  }
  EXPECT_NE(heap.Allocate(heap.LargestRequest()), nullptr);
  EXPECT_EQ(heap.FreeBytes(), 0u);
}

TEST(SmallHeapTest, ForeignAndDoubleFreesAreRefused) {
  Arena arena(256);
  SmallHeap heap(arena.begin(), arena.end());
  auto* a = static_cast<unsigned char*>(heap.Allocate(24));
  auto* b = static_cast<unsigned char*>(heap.Allocate(24));
  int outside = 0;
  EXPECT_TRUE(heap.Free(nullptr));
  EXPECT_FALSE(heap.Free(&outside));
  EXPECT_FALSE(heap.Free(a + 1));  // misaligned
  ASSERT_TRUE(heap.Free(a));
  const std::size_t free_after_one = heap.FreeBytes();
  // The block now lies inside a free block, which is how the second call is told apart; the free
  // count must not move.
  EXPECT_FALSE(heap.Free(a));  // twice
  EXPECT_EQ(heap.FreeBytes(), free_after_one);
  EXPECT_TRUE(heap.Free(b));
  EXPECT_EQ(heap.FreeBytes(), heap.Capacity());
}

TEST(SmallHeapTest, TinyRangesAllocateNothing) {
  unsigned char bytes[3 * SmallHeap::kGrain];
  // A free block needs room for its size and its link, so a single grain is still too small to
  // manage.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, SmallHeap::kGrain}) {
    SmallHeap heap(bytes, bytes + size);
    EXPECT_EQ(heap.Capacity(), 0u);
    EXPECT_EQ(heap.Allocate(1), nullptr);
  }
  SmallHeap reversed(bytes + sizeof bytes, bytes);
  EXPECT_EQ(reversed.Allocate(1), nullptr);
}

}  // namespace
}  // namespace platform
