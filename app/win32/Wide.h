// UTF-8 (the program's texts) to UTF-16 (window texts), at the window's edge.
#pragma once

#include <windows.h>

#include <string>

namespace vantrel::win32 {

inline std::wstring Wide(const char* utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 1) return std::wstring();
    std::wstring out(static_cast<size_t>(n - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &out[0], n);
    return out;
}

}  // namespace vantrel::win32
