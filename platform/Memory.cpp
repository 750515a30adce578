#include "platform/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vantrel {

#if defined(__linux__)
namespace {
constexpr size_t kLargePage = size_t{2} << 20;
// Below this a block's pages are few, and a large page could be mostly unused.
constexpr size_t kLargeBlock = 2 * kLargePage;

// Marks the whole large pages inside a block; a no-op where the kernel has
// no such pages or they are turned off.
void AdviseLargePages(void* block, size_t bytes) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (begin + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
    const uintptr_t last = (begin + bytes) & ~uintptr_t{kLargePage - 1};
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
}  // namespace

void* GrowStorage(void* block, size_t used, size_t capacity, size_t bytes) {
    if (bytes < kLargeBlock) return std::realloc(block, bytes);
    if (capacity >= kLargeBlock) {
        // Already large: grown where it lies or moved by the kernel, never
        // copied or held twice.
        void* grown = std::realloc(block, bytes);
        if (grown) AdviseLargePages(grown, bytes);
        return grown;
    }
    // Becoming large: from a large-page boundary, so that the first pages
    // are large ones too. What moves is less than a few megabytes.
    const size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    void* placed = std::aligned_alloc(kLargePage, rounded);
    if (!placed) return std::realloc(block, bytes);
    AdviseLargePages(placed, rounded);
    if (used > 0) std::memcpy(placed, block, used);
    std::free(block);
    return placed;
}
#else
void* GrowStorage(void* block, size_t, size_t, size_t bytes) { return std::realloc(block, bytes); }
#endif

Storage TakeBufferStorage(size_t bytes) {
#if defined(__linux__)
    if (bytes < kLargeBlock) bytes = kLargeBlock;
#endif
    return Storage(static_cast<char*>(GrowStorage(nullptr, 0, 0, bytes)));
}

}  // namespace vantrel
