// Storage for the large arrays and buffers a plot job is held in.
#pragma once

#include <cstddef>
#include <utility>

namespace vantrel {

// Grows a block (none yet: nullptr) of `capacity` bytes to `bytes` bytes,
// keeping its first `used` ones; nullptr when there is no room, the block
// then left as it was. A block is given back with ReleaseStorage and its
// capacity. A block of several megabytes is filled once and read over and
// over: where the system lends large pages without asking for privileges
// it lies on them (a few hundred first touches of fresh pages become a
// handful), and it grows where it lies or has its pages moved by the
// system, never copied or held twice.
void* GrowStorage(void* block, size_t used, size_t capacity, size_t bytes);
void ReleaseStorage(void* block, size_t capacity);
// Gives back the memory of a block beyond its first `bytes` (fewer than its
// `capacity`): the block, now of `bytes` bytes, or nullptr when it stays as
// it was (it cannot shrink, or only by moving).
void* ShrinkStorage(void* block, size_t capacity, size_t bytes);

// Room for buffers that are filled and emptied over and over, taken in one
// piece; where the system lends large pages, no less than lies on them, so
// that its pages are first touched a handful of times, not hundreds (a
// fresh small page also costs the kernel a fault when it first fills or
// reads it for a file). Empty when there is no room; size() tells how much
// it holds (at least what was asked).
class Storage {
public:
    Storage() = default;
    explicit Storage(size_t bytes);
    ~Storage() { ReleaseStorage(block_, capacity_); }
    Storage(Storage&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}
    Storage& operator=(Storage&& other) noexcept {
        std::swap(block_, other.block_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    char* get() const { return block_; }
    size_t size() const { return capacity_; }
    explicit operator bool() const { return block_ != nullptr; }

private:
    char* block_ = nullptr;
    size_t capacity_ = 0;
};

}  // namespace vantrel
