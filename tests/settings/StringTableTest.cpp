// The string table's texts, byte for byte, against string_table.expected:
// one line per entry, `id "text"`, with \r, \n, \" and \\ escaped. The same
// file is the expectation of the Wine check of the deliverables' resources.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "resources/StringTable.h"

namespace {

std::string Unescape(const std::string& quoted) {
    std::string out;
    for (size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] != '\\' || i + 1 == quoted.size()) {
            out += quoted[i];
            continue;
        }
        const char c = quoted[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return out;
}

std::map<int, std::string> ExpectedTable() {
    std::ifstream in(VANTREL_STRING_TABLE_EXPECTED, std::ios::binary);
    std::map<int, std::string> table;
    std::string line;
    while (std::getline(in, line)) {
        const size_t open = line.find(" \"");
        if (open == std::string::npos || line.back() != '"') continue;
        table[std::stoi(line.substr(0, open))] = Unescape(line.substr(open + 2, line.size() - open - 3));
    }
    return table;
}

TEST(StringTable, HoldsExactlyTheExpectedTexts) {
    const std::map<int, std::string> expected = ExpectedTable();
    ASSERT_EQ(expected.size(), 88u) << "the expectation file did not parse";
    for (int id = 0; id < 1000; ++id) {
        SCOPED_TRACE(id);
        const char* text = vantrel::StringTableEntry(id);
        auto it = expected.find(id);
        if (it == expected.end()) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), it->second);
        }
    }
}

}  // namespace
