// The product's splitter against the plain reference splitter, on many
// random jobs: well-formed ones, jobs with long strokes across many bands,
// and malformed ones (stray separators, signs, line breaks, long digit
// runs, unknown commands).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/segment/SplitHarness.h"

namespace vantrel {
namespace {

using testing_segment::ReadingRestored;
using testing_segment::RunProduct;

class JobMaker {
public:
    explicit JobMaker(uint32_t seed) : rng_(seed) {}

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }

    literal::Job Make() {
        literal::Job job;
        job.partCount = Chance(90) ? Pick(2, 7) : Pick(-1, 12);
        int32_t low = Chance(70) ? 0 : Pick(-3000, 3000);
        int32_t height = Chance(90) ? Pick(job.partCount * 2, 4000) : Pick(-50, 50);
        job.bottomMm = low / 40.0;
        job.topMm = (low + height) / 40.0;
        job.decimalSeparator = Chance(70) ? "." : ",";
        span_ = std::max(height, 10) * 3 / 2;
        base_ = low - span_ / 6;
        // Long digit runs make bridging strokes by the million; the
        // reference splitter is too slow for that, so the limit is lower.
        job.maxBridgePoints = Chance(10) ? Pick(0, 40) : 4000;
        if (Chance(20)) job.files["f" + std::to_string(Pick(1, 9)) + ".plt"] = "earlier";
        job.plot = Chance(65) ? WellFormed() : Malformed();
        // Now and then the user changes the number format during the division.
        if (Chance(5)) job.laterDecimalSeparator = job.decimalSeparator == "." ? "," : ".";
        return job;
    }

private:
    std::string Coord(bool y) {
        if (Chance(3)) return std::string(Pick(10, 25), '9');
        if (!y) return std::to_string(Pick(-2000, 2000));
        return std::to_string(base_ + Pick(0, span_));
    }

    std::string WellFormed() {
        std::string plot = "IN;SP1;";
        int strokes = Pick(0, 8);
        for (int s = 0; s < strokes; ++s) {
            plot += (Chance(90) ? "PU" : "PA") + Coord(false) + "," + Coord(true) + ";";
            if (Chance(10)) plot += "PU" + Coord(false) + "," + Coord(true) + ";";
            plot += "PD";
            int points = Pick(1, 6);
            for (int p = 0; p < points; ++p) {
                if (p) plot += Chance(90) ? "," : " ";
                plot += Coord(false) + "," + Coord(true);
            }
            plot += ";";
            if (Chance(20)) plot += "\r\n";
        }
        plot += Chance(90) ? "PU;" : "";
        if (Chance(30)) plot = "PD" + Coord(false) + "," + Coord(true) + ";" + plot;
        return plot;
    }

    std::string Malformed() {
        static const char* const pieces[] = {"PD", "PU", "PA", "pd", "PR", "IN", "SP1", ";", ";", ",",
                                             ",", " ", "-", ".", "+", "\r\n", "\n", "P", "D", "U"};
        std::string plot;
        int n = Pick(0, 60);
        for (int i = 0; i < n; ++i) {
            if (Chance(45)) plot += Coord(Chance(50));
            else plot += pieces[Pick(0, std::size(pieces) - 1)];
        }
        if (Chance(2)) plot += std::string(Pick(300, 400), '7') + ";";
        return plot;
    }

    std::mt19937 rng_;
    int32_t span_ = 100, base_ = 0;
};

// Sets how parts are written for as long as it lives: `workers` threads
// writing them ahead, cut into slices of `slicePoints` points (0: as the
// program cuts them).
class WritingParts {
public:
    WritingParts() = default;
    WritingParts(int32_t workers, int32_t slicePoints) { Set(workers, slicePoints); }
    ~WritingParts() {
        PartWorkers = 0;
        PartSlicePoints = programSlices_;
    }
    void Set(int32_t workers, int32_t slicePoints) {
        PartWorkers = workers;
        PartSlicePoints = slicePoints > 0 ? slicePoints : programSlices_;
    }
    std::string Describe() const {
        return std::to_string(PartWorkers) + " workers, slices of " + std::to_string(PartSlicePoints);
    }

private:
    const int32_t programSlices_ = PartSlicePoints;
};

// Ways of writing the parts for jobs of long strokes: one after another, and
// ahead on threads in slices whose cuts fall inside the strokes, at every
// point, every few points, or at block starts and in between.
struct Writing {
    int32_t workers, slicePoints;
};
constexpr Writing kLongStrokeWritings[] = {{-1, 0}, {2, 1}, {3, 2}, {4, 7}, {2, 64}, {3, 150}};

// The product gives the reference's files and messages for `job` in each of
// those ways.
void ExpectTheReferenceInEveryWriting(const literal::Job& job, MemoryPlatform& platform, WritingParts& writing) {
    const literal::Outcome expected = literal::Split(job);
    for (const Writing& w : kLongStrokeWritings) {
        writing.Set(w.workers, w.slicePoints);
        const literal::Outcome actual = RunProduct(job, platform);
        EXPECT_EQ(expected.files, actual.files) << writing.Describe();
        EXPECT_EQ(expected.messages, actual.messages) << writing.Describe();
    }
}

std::string Describe(const literal::Job& job) {
    return "parts " + std::to_string(job.partCount) + ", frame " + std::to_string(job.bottomMm * 40) + " .. " +
           std::to_string(job.topMm * 40) + ", separator '" + job.decimalSeparator + "' then '" + job.laterDecimalSeparator + "', plot: " +
           job.plot.value_or("(missing)");
}

TEST(AgainstReference, RandomJobsGiveTheSameFilesAndMessages) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    JobMaker maker(20261214);
    int compared = 0;
    for (int i = 0; i < 4000; ++i) {
        literal::Job job = maker.Make();
        literal::Outcome expected = literal::Split(job);
        literal::Outcome actual = RunProduct(job, platform);
        bool same = expected.files == actual.files && expected.messages == actual.messages &&
                    expected.passedError == actual.passedError;
        EXPECT_TRUE(same) << Describe(job);
        if (!same) {
            for (const auto& [name, bytes] : expected.files) EXPECT_EQ(bytes, actual.files[name]) << name;
            EXPECT_EQ(expected.messages, actual.messages);
            EXPECT_EQ(expected.passedError, actual.passedError);
            break;
        }
        ++compared;
    }
    EXPECT_EQ(4000, compared);
}

// The same with every part written ahead on worker threads, as a job of
// many points is, whole or cut into slices of a few points (inside strokes
// too): the files and the messages must not change, nor their order.
TEST(AgainstReference, RandomJobsWrittenAheadOnThreads) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    WritingParts writing;
    // Some jobs are read on threads too: the storage their blocks were read
    // through then holds the first buffers of the parts written ahead.
    ReadingRestored restore;
    JobMaker maker(20261215);
    for (int i = 0; i < 2000; ++i) {
        writing.Set(1 + i % 4, i % 3 == 0 ? 0 : 1 + i % 7);
        ReadWorkers = i % 2 == 0 ? 1 + i % 3 : 0;
        ReadBlockBytes = static_cast<size_t>(8 + i % 40);
        literal::Job job = maker.Make();
        literal::Outcome expected = literal::Split(job);
        literal::Outcome actual = RunProduct(job, platform);
        ASSERT_EQ(expected.files, actual.files) << writing.Describe() << ", " << Describe(job);
        ASSERT_EQ(expected.messages, actual.messages) << writing.Describe() << ", " << Describe(job);
        ASSERT_EQ(expected.passedError, actual.passedError) << writing.Describe() << ", " << Describe(job);
    }
}

// Strokes of hundreds of points sweeping through the bands, so that most of
// each stroke lies far from most parts' bands; some carry a value kept
// aside or one that cannot be read, which must stop each walk where the
// literal walk stops, also when the stroke is cut into slices written side
// by side.
TEST(AgainstReference, LongStrokesSweepingThroughTheBands) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    WritingParts writing;
    std::mt19937 rng(5);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    struct Case {
        int line;
        int32_t parts;
        int step;            // the most a Y moves between points, up or down in turn
        const char* oddY;    // put in place of one Y, if any
        int points = 200;    // a stroke has this many points and up to 100 more
        int low = -50, high = 1250;  // where its Y turns back (from its middle on, 700 higher when `moves`)
        bool moves = false;
    };
    const Case cases[] = {
        {__LINE__, 3, 40, nullptr},
        {__LINE__, 7, 15, nullptr},
        {__LINE__, 12, 100, nullptr},
        {__LINE__, 7, 15, "99999999999"},
        {__LINE__, 7, 15, "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                          "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                          "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                          "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"},
        // Strokes of thousands of points kept to a few bands for long
        // stretches, which the other parts pass in whole spans, before they
        // climb through the bands above.
        {__LINE__, 12, 15, nullptr, 20000, 0, 330, true},
        {__LINE__, 12, 15, "99999999999", 20000, 0, 330, true},
        {__LINE__, 12, 15, "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                           "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                           "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                           "9999999999999999999999999999999999999999999999999999999999999999999999999999999999",
         20000, 0, 330, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        literal::Job job;
        job.partCount = c.parts;
        job.topMm = 1200 / 40.0;
        job.maxBridgePoints = 4000;  // a far Y bridges bands by the million
        std::string plot = "IN;";
        for (int stroke = 0; stroke < 2; ++stroke) {
            int y = pick(c.low - 50, c.high + 50), direction = 1;
            plot += "PU0," + std::to_string(y) + ";PD";
            const int points = pick(c.points, c.points + 100), odd = c.oddY ? pick(100, points - 1) : -1;
            int low = c.low, high = c.high;
            for (int i = 0; i < points; ++i) {
                if (c.moves && i == points / 2) {
                    low += 700;
                    high += 700;
                    direction = 1;
                }
                // (Climbing to its new range, it keeps on up.)
                if (y > high || (y < low && !(c.moves && direction > 0))) direction = -direction;
                y += direction * pick(0, c.step);
                plot += (i ? "," : "") + std::to_string(i) + "," + (i == odd ? c.oddY : std::to_string(y));
            }
            plot += ";";
        }
        job.plot = plot + "PU;";
        ExpectTheReferenceInEveryWriting(job, platform, writing);
    }
}

// A stroke that lies below a band for thousands of points and steps into it
// right after a whole span of them: the crossing is where the walk, point by
// point, would have it (from below, at the band's lower border).
TEST(AgainstReference, StrokeEnteringABandRightAfterASpan) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    WritingParts writing;
    literal::Job job;
    job.partCount = 12;
    job.topMm = 1200 / 40.0;
    // The plot's points are numbered from 1 after the origin: points 4096
    // to 8191 make one span, and point 8192 lies inside the second band.
    std::string plot = "IN;PU0,50;PD";
    for (int i = 2; i <= 8200; ++i) plot += (i > 2 ? "," : "") + std::to_string(i) + "," + (i < 8192 ? "50" : "150");
    job.plot = plot + ";PU;";
    ExpectTheReferenceInEveryWriting(job, platform, writing);
}

// Jobs of single points ("PU x,y;PD x,y;": a stroke of one point each), one
// after another or a line each, among strokes of two and of many points,
// many of them on the bands' borders or one off: each lands in the parts
// where the reference puts it, written one part after another or ahead in
// slices. Now and then a value is beyond 32 bits.
TEST(AgainstReference, SinglePointsOnAndNearTheBorders) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    WritingParts writing;
    std::mt19937 rng(16);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 150; ++round) {
        literal::Job job;
        job.partCount = pick(2, 12);
        const int low = pick(-3000, 3000), length = pick(1, 150);
        job.bottomMm = low / 40.0;
        job.topMm = (low + length * job.partCount) / 40.0;
        job.maxBridgePoints = 4000;  // a far Y bridges bands by the million
        const bool wide = round % 8 == 0;
        auto y = [&]() -> std::string {
            if (wide && pick(0, 30) == 0) return pick(0, 1) ? "2147483648" : "-99999999999";
            if (pick(0, 1)) return std::to_string(low + pick(-1, job.partCount + 1) * length + pick(-1, 1));
            return std::to_string(low + pick(-length, (job.partCount + 1) * length));
        };
        auto x = [&]() -> std::string {
            return wide && pick(0, 30) == 0 ? "-2147483649" : std::to_string(pick(-99, 99999));
        };
        std::string plot = "IN;SP1;";
        for (int n = pick(1, 80); n > 0; --n) {
            const int kind = pick(0, 19);
            const std::string px = x(), py = y();
            plot += (kind == 0 ? "PA" : "PU") + px + "," + py + ";PD";
            if (kind <= 15) {
                plot += px + "," + py;  // the pen goes down where it went up
            } else {
                for (int p = kind == 16 ? 1 : pick(15, 40); p > 0; --p) plot += x() + "," + y() + (p > 1 ? "," : "");
            }
            plot += ";";
            plot += pick(0, 2) == 0 ? "" : pick(0, 1) ? "\n" : "\r\n";
        }
        job.plot = plot + "PU;";
        SCOPED_TRACE(*job.plot);
        literal::Outcome expected = literal::Split(job);
        for (const Writing& w : {Writing{-1, 0}, Writing{2, 1 + round % 5}, Writing{3, 0}}) {
            writing.Set(w.workers, w.slicePoints);
            literal::Outcome actual = RunProduct(job, platform);
            ASSERT_EQ(expected.files, actual.files)
                << job.partCount << " parts of " << length << ", " << writing.Describe();
            ASSERT_EQ(expected.messages, actual.messages) << writing.Describe();
            ASSERT_EQ(expected.passedError, actual.passedError) << writing.Describe();
        }
    }
}

// Values beyond 32 bits of every length and sign, as X and as Y, among
// values inside the bands: each is compared with the borders, crossed and
// written rounded down as the literal splitter does with strtod and printf,
// and one that cannot be read stops each part where the literal walk stops,
// whether the parts are written whole or in slices cut inside the strokes.
TEST(AgainstReference, ValuesBeyond32BitsOfEveryLength) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    WritingParts writing;
    std::mt19937 rng(12);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::string special[] = {
        "2147483648", "-2147483648", "18446744073709551616", "18446744073709553664", "-18446744073709555712",
        "170141183460469231731687303715884105727", "170141183460469231731687303715884105728",
        "-999999999999999999999999999999999999999", "1" + std::string(308, '0'), std::string(309, '9'),
    };
    auto wide = [&]() -> std::string {
        if (pick(0, 3) == 0) return special[pick(0, std::size(special) - 1)];
        std::string text = pick(0, 1) ? "-" : "";
        text += static_cast<char>('1' + pick(0, 8));
        for (int n = pick(9, 44); n > 0; --n) text += static_cast<char>('0' + pick(0, 9));
        return text;
    };
    auto coord = [&](bool y) { return pick(0, 4) == 0 ? wide() : std::to_string(y ? pick(-100, 1300) : pick(0, 500)); };
    for (int round = 0; round < 300; ++round) {
        literal::Job job;
        job.partCount = pick(2, 5);
        job.topMm = 1200 / 40.0;
        job.maxBridgePoints = 4000;  // a far Y bridges bands by the million
        std::string plot = "IN;";
        for (int stroke = pick(1, 4); stroke > 0; --stroke) {
            const std::string x = coord(false), y = coord(true);
            plot += "PU" + x + "," + y + ";PD";
            // Sometimes the pen goes down where it went up, with the same text.
            plot += pick(0, 3) == 0 ? x + "," + y + "," : "";
            for (int p = pick(1, 5); p > 0; --p) plot += coord(false) + "," + coord(true) + (p > 1 ? "," : "");
            plot += ";";
        }
        job.plot = plot + "PU;";
        SCOPED_TRACE(*job.plot);
        literal::Outcome expected = literal::Split(job);
        for (const Writing& w : {Writing{0, 0}, Writing{2, 1 + round % 3}}) {
            writing.Set(w.workers, w.slicePoints);
            literal::Outcome actual = RunProduct(job, platform);
            ASSERT_EQ(expected.files, actual.files) << job.partCount << " parts, " << writing.Describe();
            ASSERT_EQ(expected.messages, actual.messages) << writing.Describe();
            ASSERT_EQ(expected.passedError, actual.passedError) << writing.Describe();
        }
    }
}

// Frames whose borders reach the end of the 32-bit range: border arithmetic
// overflows in the writers and the bridging strokes, each where it is
// first needed.
TEST(AgainstReference, FramesAtThe32BitLimit) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    const char* plots[] = {
        "PU0,2147483100;PD10,2147483500;PU;",
        "PU0,2147483100;PD10,2147483647;PU;PU0,2147483500;PD5,2147483300;PU;",
        "PU0,100;PD1,2147483647,2,2147483300;PU;",
        "PD0,2147483400;PU1,2147483401;PD2,2147483640;PU;",
    };
    for (const char* plot : plots) {
        for (int32_t parts : {2, 3, 5}) {
            SCOPED_TRACE(std::string(plot) + " in " + std::to_string(parts));
            literal::Job job;
            job.plot = plot;
            job.partCount = parts;
            job.bottomMm = 2147483000 / 40.0;
            job.topMm = (2147483000.0 + 200 * parts) / 40.0;
            literal::Outcome expected = literal::Split(job);
            literal::Outcome actual = RunProduct(job, platform);
            EXPECT_EQ(expected.files, actual.files);
            EXPECT_EQ(expected.messages, actual.messages);
            EXPECT_EQ(expected.passedError, actual.passedError);
        }
    }
}

// The same job split twice in one run of the program: nothing of the
// first division may leak into the second.
TEST(AgainstReference, SecondJobIsNotAffectedByTheFirst) {
    MemoryPlatform platform;
    SetPlatform(&platform);
    JobMaker maker(7);
    for (int i = 0; i < 200; ++i) {
        literal::Job first = maker.Make(), second = maker.Make();
        RunProduct(first, platform);
        literal::Outcome actual = RunProduct(second, platform);
        literal::Outcome expected = literal::Split(second);
        ASSERT_EQ(expected.files, actual.files) << Describe(second);
        ASSERT_EQ(expected.messages, actual.messages) << Describe(second);
    }
}

}  // namespace
}  // namespace vantrel
