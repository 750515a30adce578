// The mark-frame lines: "TB" and "SB" at the head of a single job file and at
// the end of every part file.
#include <filesystem>

#include "output/MarkOutput.h"
#include "platform/Errors.h"
#include "tests/output/OutputFixture.h"

namespace vantrel::testing {
namespace {

using MarkOutput = OutputTest;

// The frame box [left, bottom, right, top], `marks` shapes named "TMark"
// on the page, and one more whose name only looks like it.
std::string FrameDocument(const std::string& box, int marks = 0) {
    std::string doc = R"({"layers": [
      {"name": "Art", "shapes": [{"name": "C", "selected": true, "box": [0, 0, 5, 5]},
                                 {"name": "tmark", "box": [0, 0, 1, 1]}]},
      {"name": "MarkLayer", "shapes": [{"name": "MarkLine", "box": )" + box + "}";
    for (int i = 0; i < marks; ++i) doc += R"(, {"name": "TMark", "box": [0, 0, 1, 1]})";
    return doc + "]}]}";
}

const char kWorkedFrame[] = "[-2.5, -0.51, 7.53, 19.99]";

TEST_F(MarkOutput, HeaderOfTheWorkedExample) {
    Start(FrameDocument(kWorkedFrame));
    WriteIni("ADVANCE", "LENGTH", "7");
    WriteMarkHeader(Job());
    EXPECT_EQ(H().ReadFile(Job()), "TB401,820,301,-21;\r\nSB0;\r\n");
    // The keys now hold the frame's size, whatever was there.
    EXPECT_EQ(Ini("ADVANCE", "LENGTH"), "820");
    EXPECT_EQ(Ini("ADVANCE", "WIDTH"), "401");
}

TEST_F(MarkOutput, MarkNumberComesFromTheMarkSectionOnlyWhenMultiMarkIsSet) {
    struct Case {
        int line;
        const char* multiMark;  // nullptr: key absent
        const char* num;
        const char* sb;
    };
    const Case kCases[] = {
        {__LINE__, nullptr, nullptr, "SB0;"},
        {__LINE__, nullptr, "3", "SB0;"},
        {__LINE__, "0", "3", "SB0;"},
        {__LINE__, "1", "3", "SB3;"},
        {__LINE__, "1", nullptr, "SB0;"},
        {__LINE__, "1", "-2", "SB-2;"},
        {__LINE__, "-5", "12", "SB12;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Start(FrameDocument(kWorkedFrame));
        if (c.multiMark) WriteIni("MARK", "MULTIMARK", c.multiMark);
        if (c.num) WriteIni("MARK", "NUM", c.num);
        WriteMarkHeader(Job());
        EXPECT_EQ(H().ReadFile(Job()), std::string("TB401,820,301,-21;\r\n") + c.sb + "\r\n");
    }
}

TEST_F(MarkOutput, HeaderReplacesTheFirstBytesOfTheExport) {
    const std::string head = "TB401,820,301,-21;\r\nSB0;\r\n";
    for (const size_t size : {size_t{0}, size_t{10}, size_t{900}}) {
        SCOPED_TRACE(size);
        Start(FrameDocument(kWorkedFrame));
        H().WriteFile(Job(), OldJob(size));
        WriteMarkHeader(Job());
        const std::string after = H().ReadFile(Job());
        EXPECT_EQ(after, Overwritten(OldJob(size), head));
        EXPECT_EQ(after.size(), std::max(size, head.size()));
    }
}

TEST_F(MarkOutput, FrameEdgesNearZeroFloorTowardsMinusInfinity) {
    struct Case {
        int line;
        const char* box;
        const char* tb;
    };
    const Case kCases[] = {
        {__LINE__, "[-5, -0.01, -0.01, 5]", "TB199,200,-1,-1;"},
        {__LINE__, "[-5, 0.01, 0.01, 5]", "TB200,199,0,0;"},
        {__LINE__, "[0, 0, 10, 10]", "TB400,400,400,0;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Start(FrameDocument(c.box));
        WriteMarkHeader(Job());
        EXPECT_EQ(H().ReadFile(Job()), std::string(c.tb) + "\r\nSB0;\r\n");
    }
}

TEST_F(MarkOutput, HeaderWithoutAFrameFailsBeforeWritingAnything) {
    struct Case {
        int line;
        const char* doc;
    };
    const Case kCases[] = {
        {__LINE__, R"({"layers": [{"name": "Art", "shapes": [{"name": "MarkLine", "box": [0, 0, 1, 1]}]}]})"},
        {__LINE__, R"({"layers": [{"name": "MarkLayer", "shapes": [{"name": "Markline", "box": [0, 0, 1, 1]}]}]})"},
        {__LINE__, R"({"document": false})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Start(c.doc);
        H().WriteFile(Job(), OldJob(900));
        EXPECT_THROW(WriteMarkHeader(Job()), HostError);
        EXPECT_EQ(H().ReadFile(Job()), OldJob(900));
        EXPECT_EQ(Ini("ADVANCE", "LENGTH"), std::nullopt);
        EXPECT_EQ(Ini("ADVANCE", "WIDTH"), std::nullopt);
    }
}

TEST_F(MarkOutput, HeaderIntoAJobFileThatCannotBeOpenedLeavesOnlyTheSizeKeys) {
    Start(FrameDocument(kWorkedFrame));
    std::filesystem::create_directories(H().HostPath(Job()));
    EXPECT_THROW(WriteMarkHeader(Job()), FileError);
    EXPECT_EQ(Ini("ADVANCE", "LENGTH"), "820");
    EXPECT_TRUE(std::filesystem::is_directory(H().HostPath(Job())));
}

TEST_F(MarkOutput, TrailersDivideTheFrameIntoBandsOnePerPart) {
    struct Case {
        int line;
        std::string doc;
        int tmarkCount;
        std::vector<std::string> tb;  // per part file
    };
    const Case kCases[] = {
        {__LINE__, FrameDocument(kWorkedFrame, 2), 2,
         {"TB401,273,301,-21;", "TB401,273,301,252;", "TB401,273,301,525;"}},
        // Three parts over 10 mm: 133 each, one unit short of the frame.
        {__LINE__, FrameDocument("[0, 0, 20, 10]", 2), 2,
         {"TB800,133,800,0;", "TB800,133,800,133;", "TB800,133,800,266;"}},
        // The part height follows the page's own count; the number of files
        // follows the command's count.
        {__LINE__, FrameDocument("[0, 0, 20, 10]", 3), 1, {"TB800,100,800,0;", "TB800,100,800,100;"}},
        // No frame to read: every value stays 0.
        {__LINE__, R"({"layers": [{"name": "MarkLayer", "shapes": [{"name": "TMark", "box": [0, 0, 1, 1]}]}]})",
         1, {"TB0,0,0,0;", "TB0,0,0,0;"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Start(c.doc);
        TMarkCount = c.tmarkCount;
        // The first part was written by the division; the others are missing.
        H().WriteFile(H().WorkFile("f1.plt"), "PU0,0;PD10,10;");
        WritePartTrailers();
        for (size_t k = 1; k <= c.tb.size(); ++k) {
            SCOPED_TRACE(k);
            const std::string trailer = c.tb[k - 1] + "\r\nSB0;\r\n";
            EXPECT_EQ(H().ReadFile(H().WorkFile("f" + std::to_string(k) + ".plt")),
                      (k == 1 ? "PU0,0;PD10,10;" : "") + trailer);
        }
        EXPECT_FALSE(H().Exists(H().WorkFile("f" + std::to_string(c.tb.size() + 1) + ".plt")));
        EXPECT_TRUE(P().messages.empty());
    }
}

TEST_F(MarkOutput, TrailersGoOnPastAPartFileThatCannotBeOpened) {
    Start(FrameDocument(kWorkedFrame, 2));
    TMarkCount = 2;
    std::filesystem::create_directories(H().HostPath(H().WorkFile("f2.plt")));
    WritePartTrailers();
    EXPECT_EQ(H().ReadFile(H().WorkFile("f1.plt")), "TB401,273,301,-21;\r\nSB0;\r\n");
    EXPECT_EQ(H().ReadFile(H().WorkFile("f3.plt")), "TB401,273,301,525;\r\nSB0;\r\n");
}

TEST_F(MarkOutput, TrailersCountAShapeWhoseNameCannotBeReadAsAMark) {
    // One real "TMark"; the second name read fails, so the page counts two
    // marks and the part height is a third of the frame.
    std::string doc = FrameDocument("[0, 0, 20, 30]", 1);
    doc.insert(doc.rfind('}'), R"(, "fail": [{"op": "HostShape.Name", "nth": 2}])");
    Start(doc);
    TMarkCount = 0;
    WritePartTrailers();
    EXPECT_EQ(H().ReadFile(H().WorkFile("f1.plt")), "TB800,400,800,0;\r\nSB0;\r\n");
}

}  // namespace
}  // namespace vantrel::testing
