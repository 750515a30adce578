// What each part file receives: vertices, border crossings with their
// rounding, line ends, the bridging strokes of a middle part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/segment/SplitHarness.h"

namespace vantrel {
namespace {

using testing_segment::RunProduct;

class PartFiles : public ::testing::Test {
protected:
    void SetUp() override { SetPlatform(&platform); }
    // Frame from `lowPlu` up `parts` x `lengthPlu`.
    literal::Outcome Run(const std::string& plot, int32_t parts, int32_t lengthPlu, int32_t lowPlu = 0) {
        literal::Job job;
        job.plot = plot;
        job.partCount = parts;
        job.bottomMm = lowPlu / 40.0;
        job.topMm = (lowPlu + static_cast<double>(parts) * lengthPlu) / 40.0;
        literal::Outcome out = RunProduct(job, platform);
        EXPECT_EQ(0, out.passedError);
        EXPECT_EQ(literal::Split(job).files, out.files) << "the reference splitter disagrees";
        return out;
    }
    MemoryPlatform platform;
};

TEST_F(PartFiles, FirstAndLastPartCutAtTheirBorder) {
    struct Case {
        int line;
        std::string plot;
        std::string first, last;  // with two parts of 100, the border is 100
    };
    const Case cases[] = {
        {__LINE__, "PU10,50;PD20,150;PU;", "PU10,50;PD10,50;PD15,100;PU15,100;", "PU15,100;PD15,100;PD20,150;"},
        {__LINE__, "PU0,0;PD10,20,30,40;PU;", "PU0,0;PD0,0;PD10,20;PD30,40;", ""},
        {__LINE__, "PU0,150;PD0,300;PU;", "", "PU0,150;PD0,150;PD0,300;"},
        // Comes down from above: starts in part 1 at the crossing.
        {__LINE__, "PU0,200;PD100,0;PU;", "PU50,100;PD50,100;PD100,0;", "PU0,200;PD0,200;PD50,100;PU50,100;"},
        // Leaves and comes back: nothing of it between the two crossings.
        {__LINE__, "PU0,50;PD0,150,10,150,10,50;PU;",
         "PU0,50;PD0,50;PD0,100;PU0,100;PU10,100;PD10,100;PD10,50;",
         "PU0,100;PD0,100;PD0,150;PD10,150;PD10,100;PU10,100;"},
        // Touches the border at one vertex from above.
        {__LINE__, "PU0,150;PD10,100,20,150;PU;", "PU10,100;PD10,100;PD10,100;PD10,100;PU10,100;",
         "PU0,150;PD0,150;PD10,100;PD20,150;"},
        // A horizontal segment on the border belongs to both parts, uncut.
        {__LINE__, "PU0,100;PD50,100;PU;", "PU0,100;PD0,100;PD50,100;", "PU0,100;PD0,100;PD50,100;"},
        // Below the frame belongs to part 1, above it to the last part.
        {__LINE__, "PU0,-500;PD5,-400;PU0,900;PD5,800;PU;", "PU0,-500;PD0,-500;PD5,-400;",
         "PU0,900;PD0,900;PD5,800;"},
        // A single point is one stroke of one point.
        {__LINE__, "PU7,7;PD7,7;PU8,8;PD8,8;PU;", "PU7,7;PD7,7;PU8,8;PD8,8;", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        literal::Outcome out = Run(c.plot, 2, 100);
        EXPECT_EQ(c.first, out.files["f1.plt"]);
        EXPECT_EQ(c.last, out.files["f2.plt"]);
        EXPECT_TRUE(out.messages.empty());
    }
}

TEST_F(PartFiles, CrossingXRoundsHalvesToEven) {
    struct Case {
        int line;
        const char* plot;
        const char* first;
    };
    // Two parts of 1: the border is at Y 1.
    const Case cases[] = {
        {__LINE__, "PU0,0;PD1,2;PU;", "PU0,0;PD0,0;PD0,1;PU0,1;"},     // 0.5
        {__LINE__, "PU0,0;PD3,2;PU;", "PU0,0;PD0,0;PD2,1;PU2,1;"},     // 1.5
        {__LINE__, "PU0,0;PD-5,2;PU;", "PU0,0;PD0,0;PD-2,1;PU-2,1;"},  // -2.5
        {__LINE__, "PU0,0;PD5,2;PU;", "PU0,0;PD0,0;PD2,1;PU2,1;"},     // 2.5
        {__LINE__, "PU0,0;PD7,2;PU;", "PU0,0;PD0,0;PD4,1;PU4,1;"},     // 3.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.first, Run(c.plot, 2, 1).files["f1.plt"]);
    }
}

TEST_F(PartFiles, MiddlePartEndsEveryCrossingCommandWithAnEmptyLine) {
    // lo 100, hi 200.
    literal::Outcome out = Run("PU10,50;PD20,150,30,250;PU;", 3, 100);
    EXPECT_EQ("PU15,100;\r\n\r\nPD15,100;\r\n\r\nPD20,150;PD25,200;\r\n\r\nPU25,200;\r\n\r\n", out.files["f2.plt"]);
    EXPECT_EQ("PU10,50;PD10,50;PD15,100;PU15,100;", out.files["f1.plt"]);
    EXPECT_EQ("PU25,200;PD25,200;PD30,250;", out.files["f3.plt"]);

    out = Run("PU0,120;PD50,180;PU;PU0,250;PD0,150,0,50;PU;", 3, 100);
    EXPECT_EQ("PU0,120;PD0,120;PD50,180;PU0,200;\r\n\r\nPD0,200;\r\n\r\nPD0,150;PD0,100;\r\n\r\nPU0,100;\r\n\r\n",
              out.files["f2.plt"]);
}

TEST_F(PartFiles, SegmentAcrossAWholeBandIsWrittenByItsBridgingStroke) {
    literal::Outcome out = Run("PU0,50;PD300,350;PU;", 3, 100);
    EXPECT_EQ("PU0,50;PD0,50;PD50,100;PU50,100;", out.files["f1.plt"]);
    // Band 2's own bridging stroke, then band 3's, which starts on this
    // part's upper border and leaves through it.
    EXPECT_EQ("PU50,100;PD50,100;PD150,200;PU150,200;PD150,200;PD150,200;\r\n\r\nPU150,200;\r\n\r\n",
              out.files["f2.plt"]);
    EXPECT_EQ("PU150,200;PD150,200;PD300,350;", out.files["f3.plt"]);

    // Downward the same: the bridging strokes always run upward.
    out = Run("PU300,350;PD0,50;PU;", 3, 100);
    EXPECT_EQ("PU150,200;PD150,200;PD150,200;\r\n\r\nPU150,200;\r\n\r\nPU50,100;PD50,100;PD150,200;",
              out.files["f2.plt"]);
}

TEST_F(PartFiles, BandsAreMeasuredFromTheFrameBottom) {
    // Borders at -250, 0 and 250.
    literal::Outcome out = Run("PU0,-100;PD0,100;PU;", 4, 250, -500);
    EXPECT_EQ("", out.files["f1.plt"]);
    EXPECT_EQ("PU0,-100;PD0,-100;PD0,0;\r\n\r\nPU0,0;\r\n\r\n", out.files["f2.plt"]);
    EXPECT_EQ("PU0,0;\r\n\r\nPD0,0;\r\n\r\nPD0,100;", out.files["f3.plt"]);
    EXPECT_EQ("", out.files["f4.plt"]);
}

TEST_F(PartFiles, CoordinatesBeyond32BitsAreWrittenWhole) {
    literal::Outcome out = Run("PU12345678901,5;PD-12345678901,5;PU;", 2, 100);
    EXPECT_EQ("PU12345678901,5;PD12345678901,5;PD-12345678901,5;", out.files["f1.plt"]);
    // Beyond 2^53 a coordinate is the double it reads as.
    out = Run("PU99999999999999999999,5;PD0,5;PU;", 2, 100);
    EXPECT_EQ("PU100000000000000000000,5;PD100000000000000000000,5;PD0,5;", out.files["f1.plt"]);
    // Written digit by digit as the double's exact value, on either side of
    // 2^64 and of 2^127, negative ones too.
    struct Case {
        int line;
        const char* x;
        const char* written;
    };
    const Case cases[] = {
        {__LINE__, "9007199254740993", "9007199254740992"},
        {__LINE__, "-18446744073709551617", "-18446744073709551616"},
        {__LINE__, "18446744073709551615", "18446744073709551616"},
        {__LINE__, "-85070591730234615865843651857942052865", "-85070591730234615865843651857942052864"},
        {__LINE__, "170141183460469231731687303715884105727", "170141183460469231731687303715884105728"},
        {__LINE__, "170141183460469231731687303715884105729", "170141183460469231731687303715884105728"},
        {__LINE__, "-340282366920938463463374607431768211456", "-340282366920938463463374607431768211456"},
        {__LINE__, "1000000000000000000000000000000000000000000000000000000000000000000000000000",
         "999999999999999926539781176481198923508803215199467887262646419780362305536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        out = Run(std::string("PU") + c.x + ",5;PD0,5;PU;", 2, 100);
        EXPECT_EQ(std::string("PU") + c.written + ",5;PD" + c.written + ",5;PD0,5;", out.files["f1.plt"]);
    }
}

TEST_F(PartFiles, CrossingBeyond32BitsFailsTheWriter) {
    literal::Outcome out = Run("PU0,0;PD9000000000,200;PU;", 2, 100);
    EXPECT_EQ("PU0,0;PD0,0;", out.files["f1.plt"]);
    EXPECT_EQ((std::vector<std::string>{"Error 6 (Overflow) in procedure PrintFirstPart of Form frmMain",
                                        "Error 6 (Overflow) in procedure PrintSecondPart of Form frmMain"}),
              out.messages);
}

// Whole jobs kept as files: <case>.plt split into the parts that
// <case>.expected lists, each under a "== f<N>.plt" line, then the messages.
// The baselines come from the reference splitter: run with
// SEGMENT_REGENERATE=1 to rewrite them, and review their diff.
TEST_F(PartFiles, FixtureJobs) {
    struct Fixture {
        const char* name;
        int32_t parts, length, low;
    };
    const Fixture fixtures[] = {{"letters", 4, 1000, 200}, {"malformed", 3, 400, 0}};
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        auto slurp = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        };
        std::string plot = slurp(std::string(SEGMENT_FIXTURES) + "/" + f.name + ".plt");
        std::string expected = slurp(std::string(SEGMENT_FIXTURES) + "/" + f.name + ".expected");
        ASSERT_FALSE(plot.empty());
        literal::Outcome out = Run(plot, f.parts, f.length, f.low);
        auto show = [&](const literal::Outcome& o) {
            std::string shown;
            for (int32_t b = 1; b <= f.parts; ++b) {
                std::string name = "f" + std::to_string(b) + ".plt";
                shown += "== " + name + "\n" + o.files.at(name) + "\n";
            }
            for (const std::string& m : o.messages) shown += "!! " + m + "\n";
            return shown;
        };
        if (std::getenv("SEGMENT_REGENERATE")) {
            literal::Job job;
            job.plot = plot;
            job.partCount = f.parts;
            job.bottomMm = f.low / 40.0;
            job.topMm = (f.low + static_cast<double>(f.parts) * f.length) / 40.0;
            std::ofstream(std::string(SEGMENT_FIXTURES) + "/" + f.name + ".expected", std::ios::binary)
                << show(literal::Split(job));
            continue;
        }
        EXPECT_EQ(expected, show(out));
    }
}

// The parts a range of Y values reaches, found by a multiplication where the
// bands allow it: the same parts as the borders themselves give, for band
// lengths small and large, on every border, one off it and far beyond.
TEST(BandPartsOf, SameAsTheBordersSay) {
    std::mt19937 rng(20261215);
    auto pick = [&rng](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    // The first part whose upper border is at or above lo, the last whose
    // lower border is at or below hi, border by border.
    auto expected = [](int64_t low, int64_t length, int32_t parts, int64_t lo, int64_t hi, int32_t& first,
                       int32_t& last) {
        first = 1;
        while (first < parts && low + first * length < lo) ++first;
        last = parts;
        while (last > 1 && low + (last - 1) * length > hi) --last;
    };
    const int64_t lengths[] = {1, 2, 3, 7, 40, 127, 128, 129, 1000, 40000, 65535, 65536, 999983, 1 << 22,
                               (int64_t{1} << 30) - 1, 1 << 30, INT32_MAX};
    for (int round = 0; round < 600; ++round) {
        const int64_t length = round < 2 * static_cast<int>(std::size(lengths)) ? lengths[round / 2] : pick(2, 1 << 24);
        // (Some reach past 2^31.)
        const int32_t parts = static_cast<int32_t>(
            std::min<int64_t>(pick(1, 300), std::max<int64_t>(1, INT32_MAX / length)) + (round % 7 == 0 ? 2 : 0));
        const int64_t low = pick(INT32_MIN, INT32_MAX - length * std::min(parts, 2));
        const int64_t top = low + length * parts;
        const BandParts bands(static_cast<int32_t>(low), static_cast<int32_t>(length), parts);
        const std::string where =
            "low " + std::to_string(low) + ", length " + std::to_string(length) + ", parts " + std::to_string(parts);
        std::vector<int64_t> ys = {INT32_MIN, INT32_MAX, -(int64_t{1} << 40), int64_t{1} << 40, low, top};
        for (int k = 0; k < 40; ++k) {
            const int64_t border = low + pick(-2, parts + 2) * length;
            ys.push_back(border + pick(-1, 1));
            ys.push_back(pick(low - 2 * length, top + 2 * length));
        }
        for (size_t k = 0; k < ys.size(); ++k) {
            const int64_t lo = ys[k], hi = std::max(lo, ys[(k * 7 + 3) % ys.size()]);
            for (const auto& [a, b] : {std::pair{lo, lo}, std::pair{lo, hi}}) {
                int32_t first, last, wantFirst, wantLast;
                bands.Of(a, b, parts, first, last);
                expected(low, length, parts, a, b, wantFirst, wantLast);
                ASSERT_EQ(wantFirst, first) << where << ", Y " << a;
                ASSERT_EQ(wantLast, last) << where << ", Y " << b;
            }
        }
    }
}

}  // namespace
}  // namespace vantrel
