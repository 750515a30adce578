#include "host/com/ComSupport.h"

#include <cstring>

namespace vantrel::com {

std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string WideToUtf8(const wchar_t* text, size_t length) {
    if (length == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

Bstr::Bstr(const std::string& utf8) {
    const std::wstring wide = Utf8ToWide(utf8);
    b_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!b_) throw HostError(static_cast<int32_t>(E_OUTOFMEMORY), "SysAllocStringLen");
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

GUID ParseGuid(const char* text) {
    // {8-4-4-4-12}: 38 characters.
    const auto bad = [&] { return HostError(static_cast<int32_t>(E_INVALIDARG), "ParseGuid"); };
    if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') throw bad();
    unsigned char bytes[16];
    int nibbles = 0;
    for (int i = 1; i < 37; ++i) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-') throw bad();
            continue;
        }
        const int d = HexDigit(text[i]);
        if (d < 0) throw bad();
        if (nibbles % 2 == 0) bytes[nibbles / 2] = static_cast<unsigned char>(d << 4);
        else bytes[nibbles / 2] |= static_cast<unsigned char>(d);
        ++nibbles;
    }
    GUID g;
    g.Data1 = (static_cast<unsigned long>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) |
              bytes[3];
    g.Data2 = static_cast<unsigned short>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<unsigned short>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return g;
}

}  // namespace vantrel::com
