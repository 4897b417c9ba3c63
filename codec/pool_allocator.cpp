/*
 * Offers malloc, calloc, realloc and free on top of a codec object's image pool, which cannot free
 * a single block. Freed blocks wait on a list for their size class, where the next request of that
 * class finds them; their memory goes back only with the whole pool. An allocator must be made
 * current on the thread before memory is asked for, and replaced there before its pool ends.
 */
#include "codec/pool_allocator.h"

#include <cstring>

namespace {

// Blocks hold a power of two of bytes, from 32 up to 512 MiB: the pool refuses
// single blocks near 1 GB.
constexpr int kSmallestClass = 5;
constexpr int kLargestClass = 29;
constexpr std::size_t kLargestBlock = std::size_t{1} << kLargestClass;

// In front of every block; its size keeps the block aligned as malloc's would be.
struct alignas(16) BlockHeader {
  int size_class;
};

// A free block's first bytes point to the next free block of its class.
struct FreeBlock {
  FreeBlock* next;
};

thread_local PoolAllocator* current_allocator = nullptr;

int size_class_of(std::size_t bytes) {
  // 33 bytes give class 6, a block of 64; 0 bytes give class 5. The caller keeps bytes within
  // kLargestBlock, so the class stays a valid index of free_blocks.
  int size_class = kSmallestClass;
  while ((std::size_t{1} << size_class) < bytes) ++size_class;
  return size_class;
}

BlockHeader* header_of(void* block) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - sizeof(BlockHeader));
}

std::size_t capacity_of(void* block) { return std::size_t{1} << header_of(block)->size_class; }

}  // namespace

struct PoolAllocator {
  j_common_ptr cinfo;
  FreeBlock* free_blocks[kLargestClass + 1];
};

PoolAllocator* create_pool_allocator(j_common_ptr cinfo) {
  auto* allocator = static_cast<PoolAllocator*>(
      (*cinfo->mem->alloc_small)(cinfo, JPOOL_IMAGE, sizeof(PoolAllocator)));
  *allocator = PoolAllocator{};
  allocator->cinfo = cinfo;
  return allocator;
}

void use_pool_allocator(PoolAllocator* allocator) { current_allocator = allocator; }

void* pool_malloc(std::size_t bytes) {
  PoolAllocator* allocator = current_allocator;
  if (allocator == nullptr || bytes > kLargestBlock) return nullptr;
  int size_class = size_class_of(bytes);
  if (FreeBlock* reused = allocator->free_blocks[size_class]) {
    allocator->free_blocks[size_class] = reused->next;
    return reused;
  }
  j_common_ptr cinfo = allocator->cinfo;
  // Running out of memory here ends through the library's error manager, unlike the refusals
  // above, which return nullptr.
  auto* header = static_cast<BlockHeader*>((*cinfo->mem->alloc_large)(
      cinfo, JPOOL_IMAGE, sizeof(BlockHeader) + (std::size_t{1} << size_class)));
  header->size_class = size_class;
  return header + 1;
}

void* pool_calloc(std::size_t count, std::size_t bytes) {
  // Dividing tests the product before it is formed, so it cannot overflow.
  if (bytes != 0 && count > kLargestBlock / bytes) return nullptr;
  void* block = pool_malloc(count * bytes);
  if (block != nullptr) std::memset(block, 0, count * bytes);
  return block;
}

void* pool_realloc(void* block, std::size_t bytes) {
  if (block == nullptr) return pool_malloc(bytes);
  if (bytes <= capacity_of(block)) return block;
  void* moved = pool_malloc(bytes);
  if (moved == nullptr) return nullptr;
  // The header holds the class, not the size asked for, so the whole old capacity is copied. It
  // fits because the new class is larger: growing from 100 to 200 bytes copies 128 into a block of
  // 256.
  std::memcpy(moved, block, capacity_of(block));
  pool_free(block);
  return moved;
}

void pool_free(void* block) {
  if (block == nullptr || current_allocator == nullptr) return;
  FreeBlock* freed = static_cast<FreeBlock*>(block);
  int size_class = header_of(block)->size_class;
  // The link overwrites the block's first bytes. The list is the current allocator's, so the block
  // must have come from that one.
  freed->next = current_allocator->free_blocks[size_class];
  current_allocator->free_blocks[size_class] = freed;
}
