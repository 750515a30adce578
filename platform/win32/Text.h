// Text conversions at the Windows edge: UTF-8 inside the program, UTF-16 for
// the W functions, the system's 8-bit code page (CP_ACP) for the A ones.
#pragma once

#include <windows.h>

#include <string>

namespace vantrel::win32 {

inline std::wstring ToWide(const std::string& text, UINT codePage = CP_UTF8) {
    if (text.empty()) return std::wstring();
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

inline std::string FromWide(const wchar_t* text, size_t length, UINT codePage = CP_UTF8) {
    if (length == 0) return std::string();
    int n = WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
    return out;
}

inline std::string FromWide(const std::wstring& text, UINT codePage = CP_UTF8) {
    return FromWide(text.data(), text.size(), codePage);
}

inline std::string Utf8ToAnsi(const std::string& text) { return FromWide(ToWide(text), CP_ACP); }
inline std::string AnsiToUtf8(const std::string& text) { return FromWide(ToWide(text, CP_ACP)); }

}  // namespace vantrel::win32
