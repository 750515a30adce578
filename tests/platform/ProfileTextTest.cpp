// Writes keep every line they do not change byte for byte, as Windows does.
// (Wine rewrites the whole file in its own layout, so these rows are not in
// the shared table.)
#include <gtest/gtest.h>

#include "platform/native/ProfileText.h"

namespace vantrel::profile {
namespace {

TEST(ProfileText, WritesKeepOtherLinesByteForByte) {
    struct Case {
        int line;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    const Case kCases[] = {
        {__LINE__, "[S]\r\n  k = 1  \r\n\r\n  other = x \r\n", "S", "k", "2",
         "[S]\r\n  k =2\r\n\r\n  other = x \r\n"},
        // The new key goes after the last non-blank line, before the blank
        // lines that separate sections.
        {__LINE__, "[A]\r\nx=1\r\n\r\n\r\n[B]\r\ny=2\r\n", "A", "n", "v",
         "[A]\r\nx=1\r\nn=v\r\n\r\n\r\n[B]\r\ny=2\r\n"},
        {__LINE__, "[S]\nk=1\nj=2\n", "S", "k", "3", "[S]\nk=3\nj=2\n"},
        {__LINE__, "[S]\nk=1\n", "S", "n", "3", "[S]\nk=1\nn=3\r\n"},
        {__LINE__, "\r\n[A]\r\n; note\r\n\r\n", "B", "k", "v", "\r\n[A]\r\n; note\r\n\r\n[B]\r\nk=v\r\n"},
        {__LINE__, "[S]\r\n\tk\t=\t1\r\n", "S", "k", "1", "[S]\r\n\tk\t=\t1\r\n"},
        // A line without '=' named like the key takes the value.
        {__LINE__, "[S]\r\nk\r\n", "S", "k", "v", "[S]\r\nk=v\r\n"},
        // Keys before any header belong to the section with the empty name.
        {__LINE__, "[S]\r\nk=1\r\n", "", "top", "1", "top=1\r\n[S]\r\nk=1\r\n"},
        {__LINE__, "top=0\r\n[S]\r\n", "", "top", "1", "top=1\r\n[S]\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        std::string after = WriteValue(c.before, c.section, c.key, c.value);
        EXPECT_EQ(c.after, after);
        EXPECT_EQ(std::string(c.value), FindValue(after, c.section, c.key).value_or("<missing>"));
    }
}

TEST(ProfileText, CopyValueNeverWritesPastTheBuffer) {
    char buffer[8];
    for (uint32_t size : {1u, 2u, 4u, 7u}) {
        SCOPED_TRACE(size);
        std::fill(std::begin(buffer), std::end(buffer), '#');
        uint32_t n = CopyValue("\"abcdefghij\"", buffer, size);
        EXPECT_EQ(size - 1, n);
        EXPECT_EQ('\0', buffer[n]);
        EXPECT_EQ('#', buffer[size]);
    }
    EXPECT_EQ(0u, CopyValue("abc", nullptr, 10));
}

}  // namespace
}  // namespace vantrel::profile
