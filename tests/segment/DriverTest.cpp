// The division of a job: band length, stroke index, which writer writes
// which part, and what happens to the part files when something fails.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "segment/DIVSegment.h"
#include "tests/segment/SplitHarness.h"

namespace vantrel {
namespace {

using testing_segment::RunProduct;
using Strings = std::vector<std::string>;

const char kZeroLength[] = "分段长度为0，将不进行分段处理";
const char kTooLong[] = "输入的分段长度大于最大值，将不进行分段处理";
const char kEqual[] = "请重新输入分段值";
const char kOdd[] = "PLT文件有误，请检查文件最后坐标是否是PU动作";

// Puts back how the parts are written ahead when a test has changed it.
struct RestoreWriters {
    int32_t slicePoints = PartSlicePoints;
    ~RestoreWriters() {
        PartWorkers = 0;
        PartSlicePoints = slicePoints;
    }
};

class Division : public ::testing::Test {
protected:
    void SetUp() override { SetPlatform(&platform); }
    // A frame from 0 to `heightPlu` plotter units.
    static literal::Job Job(const std::string& plot, int32_t parts, double heightPlu) {
        literal::Job job;
        job.plot = plot;
        job.partCount = parts;
        job.topMm = heightPlu / 40;
        return job;
    }
    literal::Outcome Run(const std::string& plot, int32_t parts, double heightPlu) {
        return RunProduct(Job(plot, parts, heightPlu), platform);
    }
    MemoryPlatform platform;
};

TEST_F(Division, BandLengthIsRoundedThroughTheNumberFormat) {
    struct Case {
        int line;
        int32_t high, low, parts;
        const char* separator;
        int32_t length;
        const char* message;  // null: valid
    };
    const Case cases[] = {
        {__LINE__, 1001, 0, 2, ".", 500, nullptr},  // 500.5 goes to the even neighbour
        {__LINE__, 1003, 0, 2, ".", 502, nullptr},  // 501.5 likewise
        {__LINE__, 1001, 0, 2, ",", 500, nullptr},  // the fraction is cut off first
        {__LINE__, 1003, 0, 2, ",", 501, nullptr},
        {__LINE__, 1000, 0, 3, ".", 333, nullptr},
        {__LINE__, 1100, 100, 3, ",", 333, nullptr},
        {__LINE__, 5, 0, 2, ".", 2, nullptr},
        {__LINE__, 7, 0, 2, ".", 4, nullptr},
        {__LINE__, 2, 0, 2, ".", 1, nullptr},
        {__LINE__, 1, 0, 2, ".", 0, kZeroLength},
        {__LINE__, 0, 0, 2, ".", 0, kZeroLength},
        {__LINE__, 100, 100, 1, ".", 0, kZeroLength},
        {__LINE__, 7, 0, 1, ".", 7, kEqual},
        {__LINE__, -1001, 0, 2, ".", -500, kTooLong},
        {__LINE__, 3, 0, 4, ",", 0, kZeroLength},
        {__LINE__, 2000000000, -2000000000, 2, ".", 0, nullptr},  // the height itself overflows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        platform.messages.clear();
        platform.decimalSeparator = c.separator;
        MarkLineHigh = c.high;
        MarkLineLow = c.low;
        PartCount = c.parts;
        ValidPartCount = -1;
        if (int64_t{c.high} - c.low > INT32_MAX) {
            EXPECT_THROW(CheckSegmentParams(), ProgramError);
            continue;
        }
        CheckSegmentParams();
        EXPECT_EQ(c.length, SegmentLength);
        if (c.message) {
            EXPECT_EQ(Strings{c.message}, platform.MessageTexts());
            EXPECT_EQ(0, ValidPartCount);
        } else {
            EXPECT_TRUE(platform.messages.empty());
            EXPECT_EQ(c.parts, ValidPartCount);
        }
    }
}

TEST_F(Division, InvalidLengthWarnsOncePerPartAndTouchesNoFile) {
    literal::Job job = Job("PU0,0;PD10,10;PU;", 2, 1);
    job.files["f1.plt"] = "old part";
    literal::Outcome out = RunProduct(job, platform);
    EXPECT_EQ((Strings{kZeroLength, kZeroLength}), out.messages);
    EXPECT_EQ((std::map<std::string, std::string>{{"f1.plt", "old part"}}), out.files);
    EXPECT_EQ(0, out.passedError);
}

TEST_F(Division, StrokeIndexStartsAtThePenUpPointUnlessItLiesOnTheStroke) {
    struct Case {
        int line;
        const char* plot;
        std::vector<int32_t> bounds;
    };
    const Case cases[] = {
        {__LINE__, "PU5,5;PD10,10,20,20;", {0, 1, 3}},
        {__LINE__, "PU0,0;PD0,0,100,0;", {0, 2, 3}},
        {__LINE__, "PU1,1,2,2,3,3;PD4,4;PU5,5;PD6,6;", {0, 3, 4, 5, 6}},
        {__LINE__, "PU1,1;PU1,1;PD1,1,2,2;", {0, 3, 4}},
        {__LINE__, "PU1,1;", {0}},
        {__LINE__, "PD1,1,2,2;PU3,3;PD4,4;", {0, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PltPointReader reader;
        reader.Feed(c.plot, strlen(c.plot));
        reader.Finish();
        platform.messages.clear();
        IndexStrokes();
        const PlainArray<int32_t>& bounds = StrokeBounds.Plot();
        EXPECT_EQ(c.bounds, std::vector<int32_t>(bounds.begin(), bounds.end()));
        EXPECT_EQ(static_cast<int32_t>(c.bounds.size()) - 1, StrokeBoundCount);
        EXPECT_EQ(PltX.size() - 1, LastPointIndex);
        EXPECT_EQ(c.bounds.size() % 2 == 0 ? Strings{kOdd} : Strings{}, platform.MessageTexts());
    }
}

TEST_F(Division, StrokeIndexInPiecesOnThreadsIsTheIndexInOne) {
    // Strokes of every kind the index tells apart, many enough for several
    // pieces: pen-downs on the pen-up point and beside it, with 32-bit and
    // wider values, lone pen-ups, and a last stroke left down (odd count).
    std::string plot = "PD7,7;";
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 30000; ++i) {
        const std::string x = next(4) == 0 ? "98765432109876" : std::to_string(next(50));
        const std::string y = std::to_string(next(50));
        plot += "PU" + x + "," + y + ";";
        if (next(5) == 0) continue;
        plot += next(2) == 0 ? "PD" + x + "," + y + ";" : "PD" + std::to_string(next(50)) + "," + y + ";";
        if (next(3) == 0) plot += "PD1,2,3,4;";
    }
    PltPointReader reader;
    reader.Feed(plot.data(), plot.size());
    reader.Finish();
    auto index = [&](int pieces) {
        platform.messages.clear();
        IndexStrokes(pieces, [](int n, const std::function<void(int)>& work) {
            std::vector<std::thread> threads;
            for (int k = 1; k < n; ++k) threads.emplace_back(work, k);
            work(0);
            for (std::thread& t : threads) t.join();
        });
        const PlainArray<int32_t>& bounds = StrokeBounds.Plot();
        return std::make_pair(std::vector<int32_t>(bounds.begin(), bounds.end()), platform.MessageTexts());
    };
    const auto whole = index(1);
    ASSERT_GT(whole.first.size(), size_t{30000});
    EXPECT_EQ(Strings{kOdd}, whole.second);
    for (int pieces : {2, 3, 5}) {
        SCOPED_TRACE(pieces);
        EXPECT_EQ(whole, index(pieces));
        EXPECT_EQ(static_cast<int32_t>(whole.first.size()) - 1, StrokeBoundCount);
    }
}

TEST_F(Division, EachPartHasItsWriterAndAFailureEndsOnlyThatWriter) {
    // A Y beyond any double fails wherever it is read: every writer and the
    // bridging strokes report it, each under its own name, and the division
    // goes on with the next part.
    const std::string plot = "PU0,0;PD10,10,20," + std::string(400, '9') + ";PU;";
    struct Case {
        int line;
        int32_t parts;
        Strings writers;
    };
    const Case cases[] = {
        {__LINE__, 2, {"PrintFirstPart", "PrintSecondPart"}},
        {__LINE__, 4,
         {"PrintFirstPart", "AddPoints", "Command1_Click", "AddPoints", "Command1_Click", "PrintSecondPart"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        literal::Outcome out = Run(plot, c.parts, 400);
        Strings expected;
        for (const std::string& w : c.writers) expected.push_back("Error 6 (Overflow) in procedure " + w + " of Form frmMain");
        EXPECT_EQ(expected, out.messages);
        EXPECT_EQ(static_cast<size_t>(c.parts), out.files.size());
        EXPECT_EQ("PU0,0;PD0,0;PD10,10;", out.files["f1.plt"]);
        for (const auto& m : platform.messages) {
            EXPECT_EQ("VantrelCDR", m.title);
            EXPECT_EQ(MessageIcon::None, m.icon);
        }
    }
}

TEST_F(Division, OddStrokeIndexWarnsOncePerPartAndStillWrites) {
    literal::Outcome out = Run("PD10,10,20,20;PU30,30;PD40,40;PU;", 3, 300);
    EXPECT_EQ((Strings{kOdd, kOdd, kOdd}), out.messages);
    // The pairs are (2, 3) and (4, 5): from the last pen-down point to the
    // next stroke's start.
    EXPECT_EQ("PU20,20;PD20,20;PD30,30;", out.files["f1.plt"]);
}

TEST_F(Division, PlotWithoutPenDownStillEmptiesEveryPartFile) {
    literal::Job job = Job("IN;PU10,10;PU20,20;", 3, 300);
    job.files = {{"f1.plt", "a"}, {"f2.plt", "b"}, {"f3.plt", "c"}, {"f4.plt", "d"}};
    literal::Outcome out = RunProduct(job, platform);
    EXPECT_EQ((std::map<std::string, std::string>{{"f1.plt", ""}, {"f2.plt", ""}, {"f3.plt", ""}, {"f4.plt", "d"}}),
              out.files);
    EXPECT_TRUE(out.messages.empty());
}

TEST_F(Division, FailuresBeforeThePartsPassToTheCallerSilently) {
    literal::Job job;
    job.partCount = 3;
    job.topMm = 300.0 / 40;
    job.files = {{"f1.plt", "a"}};
    literal::Outcome missingFile = RunProduct(job, platform);
    EXPECT_EQ(53, missingFile.passedError);
    EXPECT_EQ((std::map<std::string, std::string>{{"f1.plt", "a"}}), missingFile.files);
    EXPECT_TRUE(missingFile.messages.empty());

    job.plot = "PU1,2;PD3,4;PU;";
    job.frameMissing = true;
    literal::Outcome missingFrame = RunProduct(job, platform);
    EXPECT_EQ(-1, missingFrame.passedError);
    EXPECT_EQ((std::map<std::string, std::string>{{"f1.plt", "a"}}), missingFrame.files);
    EXPECT_TRUE(missingFrame.messages.empty());
    // The points were read before the host was asked.
    EXPECT_EQ("3", PltX.Text(2));

    job.frameMissing = false;
    job.topMm = 1e10;  // beyond 32 bits in plotter units
    EXPECT_EQ(6, RunProduct(job, platform).passedError);
}

TEST_F(Division, PartFileThatCannotBeCreatedEndsTheDivision) {
    literal::Job job = Job("PU0,0;PD0,300;PU;", 3, 300);
    platform.uncreatableFile = testing_segment::PathOf("f2.plt");
    literal::Outcome out = RunProduct(job, platform);
    EXPECT_EQ(75, out.passedError);
    EXPECT_EQ((std::map<std::string, std::string>{{"f1.plt", "PU0,0;PD0,0;PD0,100;PU0,100;"}}), out.files);
    EXPECT_TRUE(out.messages.empty());
}

TEST_F(Division, FailedWriteKeepsWhatWasWrittenAndGoesOn) {
    literal::Job job = Job("PU0,0;PD0,300;PU;", 2, 200);
    platform.failingFile = testing_segment::PathOf("f1.plt");
    platform.failAfterBytes = 9;
    literal::Outcome out = RunProduct(job, platform);
    EXPECT_EQ((Strings{"Error 75 (Path/File access error) in procedure PrintFirstPart of Form frmMain"}),
              out.messages);
    EXPECT_EQ("PU0,0;PD0", out.files["f1.plt"]);
    EXPECT_EQ("PU0,100;PD0,100;PD0,300;", out.files["f2.plt"]);
}

// Parts written ahead on worker threads reach their files and messages in
// the order the division's own thread would give them, whatever fails.
TEST_F(Division, PartsWrittenAheadKeepTheOrderOfFilesAndMessages) {
    RestoreWriters slices;
    const std::string wide = std::string(400, '9');
    struct Case {
        int line;
        std::string plot;
        int32_t parts;
        std::string failingFile, uncreatableFile;
        long failAfterBytes;
    };
    const Case cases[] = {
        {__LINE__, "PU0,0;PD0,300;PU;", 2, "f1.plt", "", 9},
        {__LINE__, "PU0,0;PD0,300;PU;", 4, "f2.plt", "", 12},
        {__LINE__, "PU0,0;PD0,300;PU;", 3, "", "f2.plt", -1},
        {__LINE__, "PU0,0;PD10,10,20," + wide + ";PU;", 4, "", "", -1},
        {__LINE__, "PU0,0;PD10,10,20," + wide + ";PU;", 4, "f3.plt", "", 0},
        {__LINE__, "PD10,10,20,20;PU30,30;PD40,40;PU;", 5, "", "f4.plt", -1},
        // Strokes after the one that fails, and after the write that fails.
        {__LINE__, "PU0,0;PD10,10,20," + wide + ";PU30,30;PD40,40;PU;", 4, "", "", -1},
        {__LINE__, "PU0,0;PD0,100;PU0,10;PD0,20;PU0,30;PD0,40;PU;", 2, "f1.plt", "", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        literal::Job job = Job(c.plot, c.parts, 100.0 * c.parts);
        auto run = [&](int32_t workers) {
            PartWorkers = workers;
            platform.failingFile = c.failingFile.empty() ? "" : testing_segment::PathOf(c.failingFile);
            platform.failAfterBytes = c.failAfterBytes;
            platform.uncreatableFile = c.uncreatableFile.empty() ? "" : testing_segment::PathOf(c.uncreatableFile);
            return RunProduct(job, platform);
        };
        literal::Outcome direct = run(-1);
        for (int32_t slicePoints : {slices.slicePoints, 1}) {
            PartSlicePoints = slicePoints;
            for (int32_t workers : {1, 2, 8}) {
                literal::Outcome ahead = run(workers);
                EXPECT_EQ(direct.files, ahead.files) << workers << " workers, slices of " << slicePoints;
                EXPECT_EQ(direct.messages, ahead.messages) << workers << " workers, slices of " << slicePoints;
                EXPECT_EQ(direct.passedError, ahead.passedError) << workers << " workers, slices of " << slicePoints;
            }
        }
    }
}

// The number format changes after the first part, and with it the band
// length: every later part, its strokes and its bridging strokes follow the
// new length, whether it is written in its turn or was written ahead (and
// then dropped).
TEST_F(Division, BandLengthChangingAfterTheFirstPartIsFollowedByTheLaterParts) {
    RestoreWriters restore;
    // 500 / 3 = 166.67: 167 under ".", 166 once the fraction is cut off. The
    // stroke at 0 bridges the middle band; the one at 166 reaches band 2
    // only under the new length.
    literal::Job job =
        Job("PU0,0;PD0,500;PU10,160;PD10,170;PU20,167;PD30,167;PU40,330;PD40,340;PU50,166;PD60,166;PU;", 3, 500);
    job.laterDecimalSeparator = ",";
    literal::Outcome expected = literal::Split(job);
    literal::Job unchanged = job;
    unchanged.laterDecimalSeparator.clear();
    ASSERT_NE(literal::Split(unchanged).files, expected.files);
    PartSlicePoints = 1;
    for (int32_t workers : {-1, 1, 2, 4}) {
        PartWorkers = workers;
        literal::Outcome out = RunProduct(job, platform);
        EXPECT_EQ(expected.files, out.files) << workers;
        EXPECT_EQ(expected.messages, out.messages) << workers;
    }
}

// A job whose parts are written ahead faster than their files are filled:
// the bytes held for later parts reach their limit and wait.
TEST_F(Division, LargePartsWrittenAheadGiveTheSameFiles) {
    struct Restore {
        ~Restore() { PartWorkers = 0; }
    } restore;
    std::string plot = "IN;";
    // Short strokes over a frame of 4 bands of 1000: about 40 MB of parts,
    // more than 24 MB of them after the first.
    for (int32_t stroke = 0; stroke < 44000; ++stroke) {
        int32_t y = stroke * 97 % 4000;
        plot += "PU" + std::to_string(stroke) + "," + std::to_string(y) + ";PD";
        for (int32_t i = 0; i < 60; ++i) {
            if (i) plot += ",";
            plot += std::to_string(stroke + i) + "," + std::to_string(y + (i % 2 ? 40 : 0));
        }
        plot += ";";
    }
    plot += "PU;";
    literal::Job job = Job(plot, 4, 4000);
    PartWorkers = -1;
    literal::Outcome direct = RunProduct(job, platform);
    PartWorkers = 4;
    literal::Outcome ahead = RunProduct(job, platform);
    ASSERT_EQ(4u, direct.files.size());
    EXPECT_GT(direct.files["f2.plt"].size() + direct.files["f3.plt"].size() + direct.files["f4.plt"].size(),
              size_t{24} << 20);
    EXPECT_TRUE(direct.files == ahead.files);
    EXPECT_EQ(direct.messages, ahead.messages);
}

TEST_F(Division, PartFilesOfALongerEarlierJobStay) {
    literal::Outcome first = Run("PU0,0;PD0,500;PU;", 5, 500);
    ASSERT_EQ(5u, first.files.size());
    literal::Job job = Job("PU0,0;PD0,300;PU;", 3, 300);
    job.files = first.files;
    literal::Outcome second = RunProduct(job, platform);
    EXPECT_EQ(first.files["f4.plt"], second.files["f4.plt"]);
    EXPECT_EQ(first.files["f5.plt"], second.files["f5.plt"]);
    EXPECT_EQ("PU0,200;PD0,200;PD0,300;", second.files["f3.plt"]);
}

}  // namespace
}  // namespace vantrel
