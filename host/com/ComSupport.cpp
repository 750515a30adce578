/*
 * Builds an owned BSTR from UTF-8 text and parses braced GUID text. Bstr converts to UTF-16 with
 * win32::ToWide and allocates with an explicit length, so the result does not depend on a
 * terminating NUL. ParseGuid checks the length, braces, dashes and hex digits, packs the 32 digits
 * into 16 bytes and splits them into the GUID fields in the order they are written.
 */
#include "host/com/ComSupport.h"

#include <cstring>

namespace vantrel::com {

Bstr::Bstr(const std::string& utf8) {
    const std::wstring wide = win32::ToWide(utf8);
    b_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    // A null result here means allocation failed, reported as HostError with E_OUTOFMEMORY.
    if (!b_) throw HostError(static_cast<int32_t>(E_OUTOFMEMORY), "SysAllocStringLen");
}

namespace {
// Returns -1 for any character that is not a hex digit, which ParseGuid turns into an error.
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
    // The length is checked before text[37] is read, so that index stays inside the string.
    if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') throw bad();
    unsigned char bytes[16];
    int nibbles = 0;
    for (int i = 1; i < 37; ++i) {
        // Dashes sit after 8, 4, 4 and 4 digits, at these positions counted from the opening
        // brace; every other position between the braces must be a hex digit.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-') throw bad();
            continue;
        }
        const int d = HexDigit(text[i]);
        if (d < 0) throw bad();
        // An even-numbered digit fills the high half of a byte and the next one ORs in the low
        // half: "3F" gives 0x30, then 0x3F.
        if (nibbles % 2 == 0) bytes[nibbles / 2] = static_cast<unsigned char>(d << 4);
        else bytes[nibbles / 2] |= static_cast<unsigned char>(d);
        ++nibbles;
    }
    GUID g;
    // Data1, Data2 and Data3 are read big-endian as written, so "12345678" becomes 0x12345678; the
    // last eight bytes go into Data4 unchanged.
    g.Data1 = (static_cast<unsigned long>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) |
              bytes[3];
    g.Data2 = static_cast<unsigned short>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<unsigned short>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return g;
}

}  // namespace vantrel::com
