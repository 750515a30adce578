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
// Below this a block's pages are few, and a large page could be mostly
// unused: such a block comes from the allocator.
constexpr size_t kLargeBlock = 2 * kLargePage;

size_t LargeLength(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

// A fresh mapping of `length` bytes (whole large pages) from a large-page
// boundary, marked for large pages (a no-op where the kernel has none or
// they are turned off); nullptr when there is no room.
char* MapLarge(size_t length) {
    if (length > SIZE_MAX - kLargePage) return nullptr;
    void* at = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(at), end = begin + length + kLargePage;
    const uintptr_t first = (begin + kLargePage - 1) & ~uintptr_t{kLargePage - 1}, last = first + length;
    // The ends outside the boundaries go back.
    if (first > begin) munmap(at, first - begin);
    if (end > last) munmap(reinterpret_cast<void*>(last), end - last);
    madvise(reinterpret_cast<void*>(first), length, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(first);
}
}  // namespace

void* GrowStorage(void* block, size_t used, size_t capacity, size_t bytes) {
    if (bytes < kLargeBlock) return std::realloc(block, bytes);
    const size_t length = LargeLength(bytes);
    if (capacity >= kLargeBlock) {
        const size_t held = LargeLength(capacity);
        if (length <= held) return block;
        // Grown where it lies when the addresses after it are free...
        if (mremap(block, held, length, 0) != MAP_FAILED) {
            madvise(static_cast<char*>(block) + held, length - held, MADV_HUGEPAGE);
            return block;
        }
        // ...else its pages are moved to the start of a fresh mapping.
        char* fresh = MapLarge(length);
        if (!fresh) return nullptr;
        if (mremap(block, held, held, MREMAP_MAYMOVE | MREMAP_FIXED, fresh) == MAP_FAILED) {
            munmap(fresh, length);
            return nullptr;
        }
        return fresh;
    }
    // Becoming large: what moves is less than a few megabytes.
    char* fresh = MapLarge(length);
    if (!fresh) return nullptr;
    if (used > 0) std::memcpy(fresh, block, used);
    std::free(block);
    return fresh;
}

void ReleaseStorage(void* block, size_t capacity) {
    if (!block) return;
    if (capacity >= kLargeBlock) munmap(block, LargeLength(capacity));
    else std::free(block);
}

void* ShrinkStorage(void* block, size_t capacity, size_t bytes) {
    if (capacity < kLargeBlock) return bytes > 0 ? std::realloc(block, bytes) : nullptr;
    // A large block stays one: its tail goes back where it lies.
    if (bytes < kLargeBlock) return nullptr;
    const size_t held = LargeLength(capacity), length = LargeLength(bytes);
    if (length < held && mremap(block, held, length, 0) == MAP_FAILED) return nullptr;
    return block;
}

Storage::Storage(size_t bytes) {
    // No less than lies on large pages, and all of the large pages it takes.
    bytes = LargeLength(bytes < kLargeBlock ? kLargeBlock : bytes);
    block_ = static_cast<char*>(GrowStorage(nullptr, 0, 0, bytes));
    if (block_) capacity_ = bytes;
}
#else
void* GrowStorage(void* block, size_t, size_t, size_t bytes) { return std::realloc(block, bytes); }

void ReleaseStorage(void* block, size_t) { std::free(block); }

void* ShrinkStorage(void* block, size_t, size_t bytes) { return bytes > 0 ? std::realloc(block, bytes) : nullptr; }

Storage::Storage(size_t bytes) : block_(static_cast<char*>(std::malloc(bytes))) {
    if (block_) capacity_ = bytes;
}
#endif

}  // namespace vantrel
