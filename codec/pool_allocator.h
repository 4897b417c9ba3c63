// Memory for a C library whose allocation callbacks carry no context (the PNG
// library): its blocks come from a codec object's image pool, so they go with that
// pool on every way out of a cycle, an error included. A block the library frees is
// kept for its next request of the same size class, so that a file of many small
// chunks costs no more memory than its busiest moment.
#pragma once

#include <cstddef>

#include "codec/jpeg.h"

struct PoolAllocator;

// A new allocator over cinfo's JPOOL_IMAGE, itself allocated there.
PoolAllocator* create_pool_allocator(j_common_ptr cinfo);

// Makes allocator the one the callbacks below serve on this thread. Call it before
// every call into the library: another codec object may have used them since.
void use_pool_allocator(PoolAllocator* allocator);

// The callbacks, in the C library's shapes. A request beyond the largest block
// (512 MiB) or one that overflows gives nullptr, which the library fails as its own
// out-of-memory; when the system has no memory left, the pool ends the cycle through
// the codec object's error manager.
void* pool_malloc(std::size_t bytes);
void* pool_calloc(std::size_t count, std::size_t bytes);
void* pool_realloc(void* block, std::size_t bytes);
void pool_free(void* block);
