// Storage for the large arrays a plot job is held in.
#pragma once

#include <cstddef>

namespace vantrel {

// Grows a block as std::realloc does (the first `used` bytes kept; nullptr
// when there is no room, the old block then left as it was); the result is
// given back with std::free. A block of several megabytes is filled once
// and read over and over, so where the system lends large pages without
// asking for privileges it is placed and marked for them: a few hundred
// first touches of fresh pages then become a handful.
void* GrowStorage(void* block, size_t used, size_t capacity, size_t bytes);

}  // namespace vantrel
