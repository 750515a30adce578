// Storage for the large arrays a plot job is held in.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace vantrel {

// Grows a block as std::realloc does (the first `used` bytes kept; nullptr
// when there is no room, the old block then left as it was); the result is
// given back with std::free. A block of several megabytes is filled once
// and read over and over, so where the system lends large pages without
// asking for privileges it is placed and marked for them: a few hundred
// first touches of fresh pages then become a handful.
void* GrowStorage(void* block, size_t used, size_t capacity, size_t bytes);

// Room for buffers that are filled and emptied over and over, taken in one
// piece; where the system lends large pages, no less than GrowStorage
// places on them, so that its pages are first touched a handful of times,
// not hundreds (a fresh small page also costs the kernel a fault when it
// first reads or fills it for a file). Null when there is no room.
struct FreeStorage {
    void operator()(char* block) const { std::free(block); }
};
using Storage = std::unique_ptr<char, FreeStorage>;
Storage TakeBufferStorage(size_t bytes);

}  // namespace vantrel
