// The profile-file (ini) rules of the Windows kernel, on file text held in
// memory. NativePlatform does the file access around them; keeping the rules
// apart lets the tests feed them text directly.
//
// Reading follows what kernel32 does: lines end at LF (a CR before it is
// dropped); blanks around section names, keys and values are ignored; a
// section header runs from '[' to the last ']' of its line; a line without
// '=' is a key without a value (reads as missing); sections and keys compare
// case-insensitively (ASCII letters) and only the first section of a name and
// the first key of a name in it count; lines before the first header form a
// section with the empty name.
//
// Writing edits the text in place and keeps every other byte: a replaced key
// keeps its spelling and gets the new value; a new key goes after the last
// non-blank line of its section; a new section goes at the end. New lines
// end in CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::profile {

// Windows' comparison of names: ASCII letters in any case, other bytes exact.
// Also used for file names by NativePlatform.
char LowerAscii(char c);
bool SameName(const std::string& a, const std::string& b);

// The value of section/key, blanks trimmed, quotes not yet removed; nullopt
// when the section or key is missing or the key has no '='.
std::optional<std::string> FindValue(const std::string& text, const std::string& section,
                                     const std::string& key);

// Copies a value into a caller's buffer as GetPrivateProfileStringA does: one
// pair of matching quotes (' or ") around the value is dropped, at most
// size - 1 characters are copied and a NUL added. Returns the count copied.
uint32_t CopyValue(const std::string& value, char* buffer, uint32_t size);

// The default text as GetPrivateProfileStringA uses it: trailing blanks cut,
// null taken as empty.
std::string DefaultValue(const char* defaultValue);

// GetPrivateProfileIntA's reading of a value (quotes already removed):
// leading blanks, one optional sign, then "0x", "0o" or "0b" for base 16, 8
// or 2 (lower-case letters only), else base 10; digits up to the first
// character that is not one; wraps modulo 2^32 like the kernel.
uint32_t IntegerValue(const std::string& value);

// The text with section/key set to value (leading blanks of the value
// dropped, as the kernel does); the section and key are created as needed.
std::string WriteValue(const std::string& text, const std::string& section,
                       const std::string& key, const std::string& value);

}  // namespace vantrel::profile
