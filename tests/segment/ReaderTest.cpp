// The plot-file point reader: what each kind of command leaves in the point
// arrays, well-formed and malformed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "segment/Segmentation.h"
#include "tests/segment/LiteralSplit.h"
#include "tests/segment/MemoryPlatform.h"
#include "tests/segment/SplitHarness.h"

namespace vantrel {
namespace {

struct Point {
    std::string x, y, pen;
    bool operator==(const Point& o) const { return x == o.x && y == o.y && pen == o.pen; }
};
std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << "(" << p.x << "," << p.y << "," << p.pen << ")";
}

// Points 1 .. N as the reader left them, after checking the placeholder and
// the closing point that frame them.
std::vector<Point> ReadPoints(const std::string& plot) {
    PltPointReader reader;
    reader.Feed(plot.data(), plot.size());
    reader.Finish();
    EXPECT_EQ(PltX.size(), PltY.size());
    EXPECT_EQ(static_cast<size_t>(PltX.size()), PltPen.size());
    int32_t last = PltX.size() - 1;
    EXPECT_EQ("0", PltX.Text(0));
    EXPECT_EQ("0", PltY.Text(0));
    EXPECT_EQ(kPenNone, PltPen[0]);
    EXPECT_EQ("0", PltX.Text(last));
    EXPECT_EQ("0", PltY.Text(last));
    EXPECT_EQ(kPenUp, PltPen[last]);
    std::vector<Point> points;
    for (int32_t i = 1; i < last; ++i) points.push_back({PltX.Text(i), PltY.Text(i), std::string(1, PltPen[i])});
    return points;
}

TEST(PltReader, StoresWhatEachCommandCarries) {
    struct Case {
        int line;
        std::string plot;
        std::vector<Point> points;
    };
    const std::string big = "123456789012345678901234567890";
    const Case cases[] = {
        {__LINE__, "IN;PU100,200;PD150,200,150,260;PU;",
         {{"100", "200", "U"}, {"150", "200", "D"}, {"150", "260", "D"}}},
        {__LINE__, "PD10.5,20;", {{"105", "20", "D"}}},
        {__LINE__, "PU-12,+7;", {{"-12", "7", "U"}}},
        {__LINE__, "PD10-,20;", {{"-10", "20", "D"}}},
        {__LINE__, "PA30,40;", {{"30", "40", "U"}}},
        {__LINE__, "pd10,20;PR10,20;SP1; PD1,2;", {}},
        {__LINE__, "PD10\r\n5,20;", {{"105", "20", "D"}}},
        {__LINE__, "P\nD7,8;", {{"7", "8", "D"}}},
        {__LINE__, "PD007,-000;", {{"7", "0", "D"}}},
        {__LINE__, "PD1 2,3 4;", {{"1", "2", "D"}, {"3", "4", "D"}}},
        {__LINE__, "PU1,2;PD3,4", {{"1", "2", "U"}}},
        {__LINE__, "", {}},
        {__LINE__, "PD;PU;IN;;;", {}},
        {__LINE__, "PD" + big + ",-" + big + ";", {{big, "-" + big, "D"}}},
        // Values of up to eight digits, taken eight bytes at a time.
        {__LINE__, "PD1234567,7654321;PU99999999,12345678;",
         {{"1234567", "7654321", "D"}, {"99999999", "12345678", "U"}}},
        {__LINE__, "PD0000012,-0000034,123456789,9\n8;", {{"12", "-34", "D"}, {"123456789", "98", "D"}}},
        {__LINE__, "PD2147483647,-2147483648;PU2147483648,-2147483647;",
         {{"2147483647", "-2147483648", "D"}, {"2147483648", "-2147483647", "U"}}},
        // Commands of one pair one after another and a line each, with signs,
        // a space for the comma, values of eight digits and more, a line
        // break inside a command, and the unfinished end of a job.
        {__LINE__,
         "PU-12,-34;\r\nPD-0,7;\nPA1234567,-7654321;\r\n\r\nPU1 2;PD12345678,1;PU3,-123456789;P\nD5,6;IN;SP1;PU7,8;"
         "PU8,9",
         {{"-12", "-34", "U"}, {"0", "7", "D"}, {"1234567", "-7654321", "U"}, {"1", "2", "U"}, {"12345678", "1", "D"},
          {"3", "-123456789", "U"}, {"5", "6", "D"}, {"7", "8", "U"}}},
        // Malformed: the Y values run ahead of the X values.
        {__LINE__, "PD10;PU1,2;", {{"1", "0", "U"}}},
        {__LINE__, "PD10,20,;PU5,6;PD7,8;", {{"10", "20", "D"}, {"5", "0", "U"}, {"7", "6", "D"}}},
        {__LINE__, "PD,5;", {{"0", "5", "D"}}},
        {__LINE__, "PD1,,2;PU3,4;", {{"1", "0", "D"}, {"3", "0", "U"}}},
        {__LINE__, "PD1,2,3;PU4,5;", {{"1", "2", "D"}, {"4", "0", "U"}}},
        // The one negative flag serves the pending value, whichever it is.
        {__LINE__, "PD5,6,-7;PU1,2;", {{"5", "6", "D"}, {"1", "0", "U"}}},
        {__LINE__, "PD-,5;", {{"0", "5", "D"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.points, ReadPoints(c.plot));
    }
}

TEST(PltReader, SameResultWhateverTheBlockBoundaries) {
    const std::string plot = "IN;PU100,200;PD150,2\r\n00,150,2600000000000;PU-1,-2;PD3,4";
    std::vector<Point> whole = ReadPoints(plot);
    for (size_t cut = 0; cut <= plot.size(); ++cut) {
        SCOPED_TRACE(cut);
        PltPointReader reader;
        reader.Feed(plot.data(), cut);
        reader.Feed(plot.data() + cut, plot.size() - cut);
        reader.Finish();
        std::vector<Point> split;
        for (int32_t i = 1; i + 1 < PltX.size(); ++i)
            split.push_back({PltX.Text(i), PltY.Text(i), std::string(1, PltPen[i])});
        EXPECT_EQ(whole, split);
    }
}

// Everything the reader leaves in the columns, index by index.
std::vector<std::string> Columns() {
    std::vector<std::string> all;
    for (int32_t i = 0; i < PltX.size(); ++i) {
        all.push_back("x " + PltX.Text(i) + (PltX.Readable(i) ? " " + std::to_string(PltX.Number(i)) : " -"));
    }
    for (int32_t i = 0; i < PltY.size(); ++i) {
        all.push_back("y " + PltY.Text(i) + (PltY.Readable(i) ? " " + std::to_string(PltY.Number(i)) : " -"));
    }
    for (size_t i = 0; i < PltPen.size(); ++i) all.push_back(std::string("pen ") + (PltPen[i] == kPenNone ? '0' : PltPen[i]));
    return all;
}

// A large job is read in blocks cut after a ";" on other threads; the
// columns must be those of the reader on one thread wherever the blocks end.
TEST(PltReader, BlocksReadOnThreadsGiveTheSameColumns) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    testing_segment::ReadingRestored restore;
    std::mt19937 rng(20261214);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Around every ";": line breaks, commands of one and two characters,
    // values in every width, stray signs and separators.
    static const char* const pieces[] = {";",  ";",   ";", "PD", "PU", "PA", "P",  "D",   "pd", "IN",
                                         "SP1", ",",  ",", " ",  "-",  ".",  "\r\n", "\n", "\r", "P;",
                                         "PD;", "PU;", ";;", "PD,", "U;"};
    // Commands of many values too, where blocks end inside a command.
    static const char* const inCommand[] = {",", ",", " ", "-", ".", "\r\n", "\n", "P", "D"};
    for (int i = 0; i < 900; ++i) {
        std::string plot;
        const bool longCommands = i % 3 == 1;
        const int n = pick(0, longCommands ? 300 : 120);
        for (int k = 0; k < n; ++k) {
            switch (pick(0, 9)) {
                case 0: plot += std::string(static_cast<size_t>(pick(10, 40)), static_cast<char>('1' + pick(0, 8))); break;
                case 1:
                case 2: plot += std::to_string(pick(-3000000, 3000000)) + "," + std::to_string(pick(0, 99)); break;
                case 3: plot += std::to_string(2147483640LL + pick(0, 20)); break;
                default:
                    if (longCommands && pick(0, 20) != 0) plot += inCommand[pick(0, static_cast<int>(std::size(inCommand)) - 1)];
                    else plot += pieces[pick(0, static_cast<int>(std::size(pieces)) - 1)];
            }
        }
        if (pick(0, 3) == 0) plot += "PD1,2";  // an unfinished last command
        platform.files["C:\\Job\\MS.plt"] = plot;
        SCOPED_TRACE(plot);
        ReadWorkers = -1;
        ReadPltPoints("C:\\Job\\MS.plt");
        const std::vector<std::string> alone = Columns();
        ReadWorkers = 1 + i % 3;
        ReadBlockBytes = static_cast<size_t>(i % 4 == 0 ? pick(1, 3) : pick(1, 40));
        ReadPltPoints("C:\\Job\\MS.plt");
        ASSERT_EQ(alone, Columns()) << ReadWorkers << " workers, blocks of " << ReadBlockBytes;
    }
    EXPECT_TRUE(platform.messages.empty());
}

TEST(PltReader, ValuesBeyondADoubleReadAsOverflow) {
    std::string huge(400, '9');
    ReadPoints("PD" + huge + ",1e5;");
    EXPECT_EQ(huge, PltX.Text(1));
    EXPECT_EQ("15", PltY.Text(1));
    try {
        PltX.Number(1);
        FAIL() << "no overflow";
    } catch (const ProgramError& e) {
        EXPECT_EQ(6, e.number);
        EXPECT_EQ("Overflow", e.description);
    }
    ReadPoints("PD" + std::string(20, '9') + ",1;");
    EXPECT_DOUBLE_EQ(1e20, PltX.Number(1));
}

// A value kept aside keeps its exact text, reads as strtod reads that text
// (the nearest double, or the Overflow failure) and equals only the same
// text, whatever its length, sign and the values kept aside before it.
TEST(PltReader, ValuesKeptAsideReadAsTheirText) {
    const std::string texts[] = {
        "2147483648", "-2147483648", "-2147483649", "9223372036854775808",
        "18446744073709551615", "18446744073709551616",
        // Halfway between two doubles: the even one.
        "18446744073709553664", "18446744073709555712", "-18446744073709553665",
        // The longest kept as a number, and the shortest kept as text.
        "9999999999999999999999999999999999999", "-10000000000000000000000000000000000000",
        "99999999999999999999999999999999999999", "170141183460469231731687303715884105727",
        "170141183460469231731687303715884105728", "999999999999999999999999999999999999999",
        "1" + std::string(308, '0'), "-" + std::string(308, '9'), std::string(309, '9'),
        "1" + std::string(309, '0'),
    };
    std::string plot = "PD";
    for (const std::string& text : texts) plot += "7," + text + "," + text + ",8,";
    plot += "1,2;PU3," + texts[3] + ",5";  // unfinished: dropped
    ReadPoints(plot);
    ASSERT_EQ(static_cast<int32_t>(2 * std::size(texts)) + 3, PltX.size());
    for (size_t k = 0; k < std::size(texts); ++k) {
        const std::string& text = texts[k];
        SCOPED_TRACE(text.substr(0, 40));
        const int32_t i = static_cast<int32_t>(2 * k + 1);
        EXPECT_EQ(text, PltY.Text(i));
        EXPECT_EQ(text, PltX.Text(i + 1));
        EXPECT_TRUE(PltY.SameText(i, PltX, i + 1));
        EXPECT_FALSE(PltY.SameText(i, PltY, i + 2));
        errno = 0;
        const double expected = std::strtod(text.c_str(), nullptr);
        const bool readable = errno != ERANGE;
        EXPECT_EQ(readable, PltY.Readable(i));
        if (readable) {
            EXPECT_EQ(expected, PltY.Number(i));
            EXPECT_EQ(expected, PltX.Number(i + 1));
            // Against every 32-bit border its level lies where its number does.
            for (double border : {-2147483648.0, -1.0, 0.0, 2147483647.0}) {
                EXPECT_EQ(expected < border, PltY.Level(i) < border) << border;
                EXPECT_EQ(expected > border, PltY.Level(i) > border) << border;
            }
        } else {
            EXPECT_THROW(PltY.Number(i), ProgramError);
            EXPECT_THROW(PltY.Level(i), ProgramError);
        }
    }
    EXPECT_FALSE(PltX.SameText(2, PltX, 4));  // "2147483648" and "-2147483648"
    EXPECT_EQ("0", PltX.Text(PltX.size() - 1));
}

TEST(PltReader, EmptyPathShowsTheMessageAndKeepsThePoints) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    ReadPoints("PD1,2;");
    ReadPltPoints("");
    ASSERT_EQ(1u, platform.messages.size());
    EXPECT_EQ("目前没有打开文件", platform.messages[0].text);
    EXPECT_EQ(MessageIcon::None, platform.messages[0].icon);
    EXPECT_EQ("1", PltX.Text(1));
}

TEST(PltReader, MissingFilePassesTheErrorOn) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    try {
        ReadPltPoints("C:\\Work\\MS.plt");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(53, e.number);
    }
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(1, PltX.size());
    EXPECT_EQ(1, PltY.size());
}

// The reader of the tests' reference splitter must itself agree with these
// rules, or the comparisons with it prove nothing.
TEST(PltReader, ReferenceReaderAgrees) {
    const char* plots[] = {"IN;PU100,200;PD150,200,150,260;PU;", "PD10,20,;PU5,6;PD7,8;",
                           "PD1,2,3;PU4,5;", "PD5,6,-7;PU1,2;", "PU1,2;PD3,4"};
    for (const char* plot : plots) {
        SCOPED_TRACE(plot);
        std::vector<Point> ours = ReadPoints(plot);
        literal::Points ref = literal::Read(plot);
        ASSERT_EQ(ours.size() + 2, ref.x.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i], (Point{ref.x[i + 1], ref.y[i + 1], ref.pen[i + 1]}));
        }
    }
}

// A column's wide values, found from their index, stay those of their
// index however the column was built: values added one by one, blocks of
// another column added after it at any index, and cuts anywhere, with
// values of both kinds crossing every 64 indices.
TEST(PltReader, ColumnsKeepTheirWideValuesThroughBlocksAndCuts) {
    std::mt19937 rng(20261216);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // A value's text, the way it is added, and the column's model.
    auto add = [&](PointColumn& column, std::vector<std::string>& model) {
        const int kind = pick(0, 9);
        if (kind < 3) {
            const int32_t v = kind == 0 ? INT32_MIN : pick(-5000, 5000);
            column.Push(v);
            model.push_back(std::to_string(v));
            return;
        }
        const bool negative = pick(0, 1) == 1;
        std::string digits;
        switch (kind) {
            case 3: digits = "2147483648"; break;
            case 4: digits = std::string(static_cast<size_t>(pick(309, 400)), '9'); break;  // some overflow
            default:
                digits = std::to_string(pick(1, 9));
                for (int n = pick(10, 44); n > 0; --n) digits += static_cast<char>('0' + pick(0, 9));
        }
        column.PushWide(negative, digits);
        model.push_back((negative ? "-" : "") + digits);
    };
    auto check = [](const PointColumn& column, const std::vector<std::string>& model) {
        ASSERT_EQ(static_cast<int32_t>(model.size()), column.size());
        for (int32_t i = 0; i < column.size(); ++i) {
            const std::string& text = model[static_cast<size_t>(i)];
            ASSERT_EQ(text, column.Text(i)) << i;
            errno = 0;
            const double number = std::strtod(text.c_str(), nullptr);
            const bool readable = errno != ERANGE;
            ASSERT_EQ(readable, column.Readable(i)) << text;
            if (readable) {
                ASSERT_EQ(number, column.Number(i)) << text;
                for (double border : {-2147483648.0, 0.0}) {
                    ASSERT_EQ(number < border, column.Level(i) < border) << text;
                    ASSERT_EQ(number > border, column.Level(i) > border) << text;
                }
            } else {
                ASSERT_THROW(column.Level(i), ProgramError) << text;
            }
            if (i > 0) {
                ASSERT_EQ(model[static_cast<size_t>(i) - 1] == text, column.SameText(i - 1, column, i)) << i;
            }
        }
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        PointColumn column;
        std::vector<std::string> model;
        for (int step = pick(1, 12); step > 0; --step) {
            switch (pick(0, 3)) {
                case 0: {
                    const int32_t n = pick(0, column.size());
                    column.Truncate(n);
                    model.resize(static_cast<size_t>(n));
                    break;
                }
                case 1: {
                    PointColumn block;
                    std::vector<std::string> blockModel;
                    for (int k = pick(0, 200); k > 0; --k) add(block, blockModel);
                    int32_t* room = column.AppendBlock(block);
                    std::copy(block.values.begin(), block.values.end(), room);
                    model.insert(model.end(), blockModel.begin(), blockModel.end());
                    break;
                }
                default:
                    for (int k = pick(0, 150); k > 0; --k) add(column, model);
            }
            check(column, model);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// Long commands are read a pair of values at a time where they allow it,
// and runs of commands of one pair whole, with the line breaks between them:
// what breaks a run of pairs (a value of eight digits or more, a sign, a
// line break, a space for a comma, the end of a block or of the command)
// must leave the reader where reading value by value would.
TEST(PltReader, RunsOfPairsReadAsValueByValue) {
    std::mt19937 rng(20261215);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto value = [&]() -> std::string {
        switch (pick(0, 40)) {
            case 0: return std::to_string(pick(10000000, 99999999));  // eight digits
            case 1: return "-" + std::to_string(pick(0, 9999));
            case 2: return std::to_string(pick(0, 999)) + "\r\n" + std::to_string(pick(0, 99));
            case 3: return std::string(static_cast<size_t>(pick(2, 9)), '0') + std::to_string(pick(1, 99));
            case 4:
            case 5: {
                // Beyond 32 bits, up to past the 37 digits kept as a number;
                // leading zeros and a line break now and then.
                std::string digits(static_cast<size_t>(pick(0, 3) == 0 ? pick(1, 20) : 0), '0');
                digits += static_cast<char>('0' + pick(1, 9));
                for (int n = pick(9, 44); n > 0; --n) digits += static_cast<char>('0' + pick(0, 9));
                if (pick(0, 5) == 0) digits.insert(static_cast<size_t>(pick(1, static_cast<int>(digits.size()) - 1)), "\r\n");
                return (pick(0, 2) == 0 ? "-" : "") + digits;
            }
            default: return std::to_string(pick(0, 9999999) >> pick(0, 22));
        }
    };
    for (int i = 0; i < 120; ++i) {
        std::string plot = "IN;SP1;";
        for (int c = pick(1, 12); c > 0; --c) {
            plot += pick(0, 3) == 0 ? "PU" : "PD";
            for (int k = pick(0, 2) == 0 ? 1 : pick(0, 700); k > 0; --k) {
                plot += value();
                plot += pick(0, 30) == 0 ? " " : ",";
                plot += value();
                plot += k == 1 ? "" : pick(0, 30) == 0 ? " " : ",";
            }
            plot += ";";
            if (pick(0, 3) == 0) plot += pick(0, 1) ? "\n" : "\r\n";
        }
        if (i % 4 == 0) plot += "PD1,2";  // an unfinished last command, dropped
        SCOPED_TRACE(i);
        std::vector<Point> ours = ReadPoints(plot);
        literal::Points ref = literal::Read(plot);
        ASSERT_EQ(ours.size() + 2, ref.x.size());
        for (size_t k = 0; k < ours.size(); ++k)
            ASSERT_EQ(ours[k], (Point{ref.x[k + 1], ref.y[k + 1], ref.pen[k + 1]})) << "point " << k + 1;
        // Fed in pieces, as the reader on one thread and the workers are.
        PltPointReader reader;
        for (size_t at = 0; at < plot.size();) {
            const size_t n = std::min(plot.size() - at, static_cast<size_t>(pick(1, 300)));
            reader.Feed(plot.data() + at, n);
            at += n;
        }
        reader.Finish();
        std::vector<Point> pieces;
        for (int32_t k = 1; k + 1 < PltX.size(); ++k)
            pieces.push_back({PltX.Text(k), PltY.Text(k), std::string(1, PltPen[k])});
        ASSERT_EQ(ours, pieces);
    }
}

}  // namespace
}  // namespace vantrel
