/*
 * Exercises the malloc, free, realloc and calloc substitutes that serve the library's callbacks.
 * They take no allocator argument and use whichever one is installed, so each test first builds an
 * owner that installs its own. Reuse is proved by comparing addresses: a freed block must come
 * back for the next request of its size class.
 */
#include "codec/pool_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A decompression object whose image pool serves the callbacks for one test.
struct PoolOwner {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  PoolAllocator* allocator;
  PoolOwner() {
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    allocator = create_pool_allocator(reinterpret_cast<j_common_ptr>(&cinfo));
    use_pool_allocator(allocator);
  }
  ~PoolOwner() {
    // Withdrawn before the object goes, because destroying it frees the pools the blocks lie in.
    use_pool_allocator(nullptr);
    jpeg_destroy_decompress(&cinfo);
  }
};

TEST(PoolAllocator, BlocksAreAlignedAndHoldWhatIsWritten) {
  PoolOwner owner;
  std::vector<unsigned char*> blocks;
  for (std::size_t bytes : {1, 31, 32, 33, 1000, 70000}) {
    auto* block = static_cast<unsigned char*>(pool_malloc(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << bytes;
    // Every block gets its own fill value (1000 gives 232, 70000 gives 112) and none is checked
    // until all are written, so overlapping blocks would show.
    std::memset(block, static_cast<int>(bytes & 0xFF), bytes);
    blocks.push_back(block);
  }
  std::size_t i = 0;
  for (std::size_t bytes : {1, 31, 32, 33, 1000, 70000}) {
    for (std::size_t k = 0; k < bytes; ++k)
      ASSERT_EQ(blocks[i][k], static_cast<unsigned char>(bytes & 0xFF)) << bytes;
    ++i;
  }
}

TEST(PoolAllocator, AFreedBlockServesTheNextRequestOfItsClassOnly) {
  PoolOwner owner;
  void* first = pool_malloc(100);
  pool_free(first);
  // Asked for before the 128 bytes, while the freed block is still available to be taken wrongly.
  EXPECT_NE(pool_malloc(300), first) << "another class";
  EXPECT_EQ(pool_malloc(128), first) << "100 and 128 bytes share a class";
  EXPECT_NE(pool_malloc(100), first) << "the block is in use again";
}

TEST(PoolAllocator, ReallocKeepsTheContentsAndGrowsInPlaceWithinItsClass) {
  PoolOwner owner;
  auto* block = static_cast<unsigned char*>(pool_realloc(nullptr, 40));
  for (int i = 0; i < 40; ++i) block[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(pool_realloc(block, 64), block);
  auto* grown = static_cast<unsigned char*>(pool_realloc(block, 5000));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(grown[i], i);
  EXPECT_EQ(pool_malloc(64), block) << "the old block went back to its class";
}

TEST(PoolAllocator, CallocZeroesAndRefusesOverflow) {
  PoolOwner owner;
  auto* block = static_cast<unsigned char*>(pool_malloc(256));
  std::memset(block, 0xAB, 256);
  pool_free(block);
  auto* zeroed = static_cast<unsigned char*>(pool_calloc(8, 32));
  // 8 times 32 is 256, so the block filled with 0xAB comes back; without that the zero check would
  // prove little.
  ASSERT_EQ(zeroed, block);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(zeroed[i], 0);
  EXPECT_EQ(pool_calloc(SIZE_MAX / 2, 4), nullptr);
}

TEST(PoolAllocator, RequestsBeyondTheLargestBlockOrWithoutAnAllocatorGiveNothing) {
  {
    PoolOwner owner;
    EXPECT_EQ(pool_malloc((std::size_t{1} << 29) + 1), nullptr);
    EXPECT_EQ(pool_realloc(pool_malloc(10), std::size_t{1} << 30), nullptr);
  }
  // The owner ended with the inner braces, so no allocator is installed here.
  EXPECT_EQ(pool_malloc(10), nullptr);
  pool_free(nullptr);
}

}  // namespace
