// Owners of Win32 handles: the only places that close them. Each kind knows
// its own empty value (a file handle's is INVALID_HANDLE_VALUE, a process or
// thread handle's is null).
#pragma once

#include <windows.h>

#include <utility>

namespace vantrel::win32 {

template <class Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;
    UniqueHandle() = default;
    explicit UniqueHandle(Type h) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Traits::Empty())) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, Traits::Empty());
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Type get() const { return h_; }
    explicit operator bool() const { return h_ != Traits::Empty(); }
    // Closes now; returns false when closing failed (a file whose last data
    // could not be written).
    bool reset() {
        if (h_ == Traits::Empty()) return true;
        return Traits::Close(std::exchange(h_, Traits::Empty()));
    }

private:
    Type h_ = Traits::Empty();
};

struct FileTraits {
    using Type = HANDLE;
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static bool Close(Type h) { return ::CloseHandle(h) != FALSE; }
};
struct KernelTraits {
    using Type = HANDLE;
    static Type Empty() { return nullptr; }
    static bool Close(Type h) { return ::CloseHandle(h) != FALSE; }
};
struct FindTraits {
    using Type = HANDLE;
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static bool Close(Type h) { return ::FindClose(h) != FALSE; }
};

using FileHandle = UniqueHandle<FileTraits>;
using KernelHandle = UniqueHandle<KernelTraits>;
using FindHandle = UniqueHandle<FindTraits>;

}  // namespace vantrel::win32
