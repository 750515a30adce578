// The bridging strokes: which bands a segment bridges, in which order, with
// which points, and how a failure among them is reported.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

#include "tests/segment/SplitHarness.h"

namespace vantrel {
namespace {

using testing_segment::RunProduct;
// band, then the lower point (x, y) and the upper point (x, y)
using Bridge = std::tuple<int64_t, int32_t, int32_t, int32_t, int32_t>;

class Bridging : public ::testing::Test {
protected:
    void SetUp() override { SetPlatform(&platform); }
    // Six bands of 100 from Y 0; the bridging strokes the middle parts got.
    std::vector<Bridge> BridgesOf(const std::string& plot, int32_t parts = 6) {
        literal::Job job;
        job.plot = plot;
        job.partCount = parts;
        job.topMm = parts * 100 / 40.0;
        out = RunProduct(job, platform);
        EXPECT_EQ(literal::Split(job).files, out.files) << "the reference splitter disagrees";
        std::vector<Bridge> bridges;
        const int32_t plotBounds =
            static_cast<int32_t>(StrokeBounds.size()) - 1 - 2 * static_cast<int32_t>(PartPoints.groups.size());
        for (size_t g = 0; g < PartPoints.groups.size(); ++g) {
            const BridgeGroup& b = PartPoints.groups[g];
            bridges.emplace_back(b.band, b.xLow, b.YLow(), b.xHigh, b.YHigh());
            // Registered as a stroke of its two pen-down points.
            EXPECT_EQ(LastPointIndex + 4 * static_cast<int32_t>(g) + 2, StrokeBounds[plotBounds + 2 * g + 1]);
            EXPECT_EQ(LastPointIndex + 4 * static_cast<int32_t>(g) + 3, StrokeBounds[plotBounds + 2 * g + 2]);
            // Its points as the writers read them.
            int32_t first = LastPointIndex + 4 * static_cast<int32_t>(g) + 1;
            for (int32_t i = 0; i < 4; ++i) {
                EXPECT_EQ(i < 2 ? b.xLow : b.xHigh, PartPoints.X(first + i));
                EXPECT_EQ(i < 2 ? b.YLow() : b.YHigh(), PartPoints.Y(first + i));
            }
        }
        return bridges;
    }
    static Bridge Straight(int64_t band, int32_t x = 0) {
        return {band, x, static_cast<int32_t>((band - 1) * 100), x, static_cast<int32_t>(band * 100)};
    }
    MemoryPlatform platform;
    literal::Outcome out;
};

TEST_F(Bridging, WorkedExample) {
    EXPECT_EQ((std::vector<Bridge>{{2, 50, 100, 150, 200}, {3, 150, 200, 250, 300}}),
              BridgesOf("PU0,50;PD300,350;PU;"));
}

TEST_F(Bridging, WhichBandsASegmentBridges) {
    struct Case {
        int line;
        const char* plot;
        std::vector<int64_t> bands;
    };
    const Case cases[] = {
        {__LINE__, "PU0,50;PD0,150;PU;", {}},
        {__LINE__, "PU0,50;PD0,200;PU;", {}},           // up to border 2 exactly
        {__LINE__, "PU0,150;PD0,500;PU;", {3, 4, 5}},   // the last one ends at the far point
        {__LINE__, "PU0,450;PD0,200;PU;", {4}},         // band 3 has the far point on its lower border
        {__LINE__, "PU0,200;PD0,550;PU;", {3, 4, 5, 4, 5}},  // on border 2: passes 2 and 3 both bridge
        {__LINE__, "PU0,100;PD0,350;PU;", {2, 3, 3}},   // on border 1: section 1 and pass 2
        {__LINE__, "PU0,650;PD0,50;PU;", {6, 5, 4, 3, 2}},
        {__LINE__, "PU0,-50;PD0,250;PU;", {2}},
        {__LINE__, "PU0,150;PD0,-150;PU;", {1, 0}},
        {__LINE__, "PU0,50;PD0,950;PU;", {2, 3, 4, 5, 6, 7, 8, 9}},  // beyond the frame too
        {__LINE__, "PU0,350;PD0,350;PU;", {}},          // a stroke of one point
        // Two segments, then a stroke: order of sections, then of passes.
        {__LINE__, "PU0,350;PD0,50,0,650;PU;PU0,250;PD0,-250;PU;", {2, 3, 4, 5, 6, 2, 1, 0, -1, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<Bridge> expected;
        for (int64_t band : c.bands) expected.push_back(Straight(band));
        EXPECT_EQ(expected, BridgesOf(c.plot));
    }
}

TEST_F(Bridging, NotNeededForTwoParts) {
    EXPECT_TRUE(BridgesOf("PU0,50;PD300,350;PU;", 2).empty());
    EXPECT_TRUE(out.messages.empty());
}

TEST_F(Bridging, EveryMiddlePartGetsTheSameStrokes) {
    // Each middle part writes the bridging stroke of its own band and the
    // ends of its neighbours'.
    BridgesOf("PU0,50;PD0,550;PU;");
    for (int part = 2; part <= 5; ++part) {
        SCOPED_TRACE(part);
        std::string lo = std::to_string((part - 1) * 100), hi = std::to_string(part * 100);
        std::string expected;
        if (part > 2) expected += "PU0," + lo + ";\r\n\r\nPD0," + lo + ";\r\n\r\nPD0," + lo + ";";
        expected += "PU0," + lo + ";PD0," + lo + ";PD0," + hi + ";";
        if (part < 5) expected += "PU0," + hi + ";PD0," + hi + ";PD0," + hi + ";\r\n\r\nPU0," + hi + ";\r\n\r\n";
        EXPECT_EQ(expected, out.files["f" + std::to_string(part) + ".plt"]);
    }
}

TEST_F(Bridging, FailureIsReportedByEveryMiddlePartAndKeepsWhatWasAppended) {
    // The second segment's crossing X does not fit 32 bits: the first
    // segment's bridging strokes stay and are written.
    std::vector<Bridge> bridges = BridgesOf("PU0,50;PD0,250;PU;PU0,50;PD90000000000,250;PU;", 4);
    EXPECT_EQ((std::vector<Bridge>{Straight(2)}), bridges);
    const std::string message = "Error 6 (Overflow) in procedure AddPoints of Form frmMain";
    ASSERT_EQ(4u, out.messages.size());
    EXPECT_EQ(message, out.messages[1]);
    EXPECT_EQ(message, out.messages[2]);
    EXPECT_EQ("PU0,100;PD0,100;PD0,200;", out.files["f2.plt"].substr(0, 24));
}

TEST_F(Bridging, TooManyBridgingPointsFailAsOutOfMemory) {
    literal::Job job;
    job.plot = "PU0,50;PD0,950;PU;";
    job.partCount = 3;
    job.topMm = 300 / 40.0;
    job.maxBridgePoints = 12;
    literal::Outcome product = RunProduct(job, platform);
    EXPECT_EQ(3u, PartPoints.groups.size());
    EXPECT_EQ((std::vector<std::string>{"Error 7 (Out of memory) in procedure AddPoints of Form frmMain"}),
              product.messages);
    literal::Outcome reference = literal::Split(job);
    EXPECT_EQ(reference.files, product.files);
    EXPECT_EQ(reference.messages, product.messages);
}

TEST_F(Bridging, NoFixedLimitOnBridgingPoints) {
    // One segment from band 1 up into band 4,500,002 over bands of 100:
    // 4,500,000 bridging strokes, 18,000,000 points, all kept.
    literal::Job job;
    job.plot = "PU0,50;PD0,450000150;PU;";
    job.partCount = 3;
    job.topMm = 300 / 40.0;
    literal::Outcome product = RunProduct(job, platform);
    EXPECT_TRUE(product.messages.empty());
    ASSERT_EQ(4500000u, PartPoints.groups.size());
    EXPECT_EQ(Straight(4500001), (Bridge{PartPoints.groups.back().band, PartPoints.groups.back().xLow,
                                         PartPoints.groups.back().YLow(), PartPoints.groups.back().xHigh,
                                         PartPoints.groups.back().YHigh()}));
    EXPECT_EQ("PU0,100;PD0,100;PD0,200;PU0,200;PD0,200;PD0,200;\r\n\r\nPU0,200;\r\n\r\n", product.files["f2.plt"]);
}


// Jobs of hundreds of bridging runs of every kind (below the frame, above it,
// inside it, from points on borders, up and down, ending in every band), so
// that each middle part must find the runs near its band among many blocks
// of them; also with the last run cut off by a failure, with a stroke index
// that pairs bounds of different strokes (runs then start among the
// bridging points), with a point that cannot be read halfway through the
// strokes (the search for the runs stops there, also when it runs in pieces
// of the strokes on threads), with long bands, and written ahead on threads.
TEST(BridgingRuns, ManyRunsGiveEveryPartWhatTheLiteralSplitGives) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    struct Restore {
        ~Restore() { PartWorkers = 0; }
    } restore;
    struct Case {
        int line;
        int32_t parts;
        int32_t maxBridgePoints;
        int workers;      // -1: none
        bool oddIndex;    // the plot starts with a pen-down command
        bool sweep;       // the strokes move up through the frame one after the other
        int strokes;
        size_t atLeast;   // groups kept
        int unreadable = -1;  // the stroke whose first point's Y is beyond a double
        int band = 40;
        int xRange = 900;  // X from 0 (or -xRange when beyond 900) to xRange
    };
    const Case cases[] = {
        {__LINE__, 30, INT32_MAX, -1, false, false, 300, 4000},
        {__LINE__, 30, INT32_MAX, 3, false, false, 300, 4000},
        // Blocks of runs near each other: most blocks are far from a part,
        // and a pass's runs fill blocks of their own.
        {__LINE__, 30, INT32_MAX, -1, false, true, 300, 500},
        {__LINE__, 8, INT32_MAX, 4, false, true, 1500, 1500},
        {__LINE__, 9, 2 * 4 * 500 + 4 * 3, -1, false, false, 300, 1003},  // cut off inside a run
        {__LINE__, 9, 2 * 4 * 500 + 4 * 3, 2, false, false, 300, 1003},
        {__LINE__, 12, INT32_MAX, -1, true, false, 300, 1000},
        {__LINE__, 8, INT32_MAX, -1, false, true, 1500, 100, 700},
        {__LINE__, 8, INT32_MAX, 4, false, true, 1500, 100, 700},
        {__LINE__, 30, INT32_MAX, 3, false, false, 600, 300, 100},
        // Bands of 2^21 with X values up to 2^32 apart: a band length times
        // an X distance just fits the 53 bits of a double; longer bands with
        // X values up to 2^30 apart: it no longer does.
        {__LINE__, 8, INT32_MAX, -1, false, false, 300, 3000, -1, 1 << 21, INT32_MAX},
        {__LINE__, 8, INT32_MAX, -1, false, false, 300, 3000, -1, 8000000, 1 << 29},
        {__LINE__, 8, INT32_MAX, 2, false, true, 300, 1000, -1, 8000000, 1 << 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::mt19937 rng(c.line);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const int band = c.band, top = c.parts * band;
        auto x = [&] { return std::to_string(pick(c.xRange > 900 ? -c.xRange : 0, c.xRange)); };
        int stroke = 0;
        auto y = [&]() {
            if (c.sweep) {
                const int centre = -3 + stroke * (c.parts + 6) / c.strokes;
                return (centre + pick(-3, 3)) * band + (pick(0, 1) ? pick(0, band) : 0);
            }
            switch (pick(0, 3)) {
            case 0: return pick(-3 * band, 0);                   // below the frame
            case 1: return pick(top, top + 3 * band);            // above it
            case 2: return pick(-1, c.parts + 1) * band;         // on a border
            default: return pick(0, top);
            }
        };
        std::string plot = c.oddIndex ? "PD5,5;" : "";
        for (stroke = 0; stroke < c.strokes; ++stroke) {
            const std::string first = stroke == c.unreadable ? std::string(400, '9') : std::to_string(y());
            plot += "PU" + x() + "," + first + ";PD";
            const int points = pick(1, 5);
            for (int i = 0; i < points; ++i)
                plot += (i ? "," : "") + x() + "," + std::to_string(y());
            plot += ";";
        }
        literal::Job job;
        job.plot = plot + "PU;";
        job.partCount = c.parts;
        job.topMm = top / 40.0;
        job.maxBridgePoints = c.maxBridgePoints;
        PartWorkers = c.workers;
        const literal::Outcome expected = literal::Split(job);
        const literal::Outcome actual = RunProduct(job, platform);
        EXPECT_GE(PartPoints.groups.size(), c.atLeast);
        EXPECT_TRUE(expected.files == actual.files);  // (too long to print)
        EXPECT_EQ(expected.messages, actual.messages);
        if (c.maxBridgePoints != INT32_MAX) {
            EXPECT_EQ(static_cast<size_t>(c.maxBridgePoints / 4), PartPoints.groups.size());
        }
    }
}

}  // namespace
}  // namespace vantrel
