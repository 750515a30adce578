// The plot-file export and the position line over the first bytes of a job
// file.
#include <sys/stat.h>

#include <filesystem>

#include "output/Cutout.h"
#include "platform/Errors.h"
#include "tests/output/OutputFixture.h"

namespace vantrel::testing {
namespace {

using Cutout = OutputTest;

// Builds a document with one selected shape on one layer; std::to_string prints six fixed
// decimals, so values such as 0.01 and 12.3456 come through unchanged.
std::string OneShape(double left, double bottom, double right, double top) {
    return R"({"layers": [{"name": "Layer 1", "shapes": [
        {"name": "Curve1", "selected": true, "box": [)" +
           std::to_string(left) + "," + std::to_string(bottom) + "," + std::to_string(right) +
           "," + std::to_string(top) + "]}]}]}";
}

TEST_F(Cutout, PositionLineCarriesTheFlooredRightAndBottomEdges) {
    struct Case {
        int line;
        double left, bottom, right, top;
        const char* expected;
    };
    // Each edge is multiplied by 40 and floored toward minus infinity: 12.3456 gives 493.824, so
    // 493; -0.01 gives -0.4, so -1 rather than 0; -3 gives -120; 0.01 gives 0.4, so 0; 1234.5678
    // gives 49382.712, so 49382, and 200 gives 8000.
    const Case kCases[] = {
        {__LINE__, 0, 2.5, 12.3456, 10, "DB0,0,493,100;\r\n"},
        {__LINE__, 0, -0.01, 12.3456, 10, "DB0,0,493,-1;\r\n"},
        {__LINE__, -3, -3, -0.01, 0.01, "DB0,0,-1,-120;\r\n"},
        {__LINE__, -1, 0.01, 0.0, 2, "DB0,0,0,0;\r\n"},
        {__LINE__, 100, 200, 1234.5678, 300, "DB0,0,49382,8000;\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Start(OneShape(c.left, c.bottom, c.right, c.top));
        // With no job file beforehand, WriteDbCommand creates one that holds only the line.
        WriteDbCommand(Job());
        EXPECT_EQ(H().ReadFile(Job()), c.expected);
    }
}

TEST_F(Cutout, PositionLineReplacesTheFirstBytesAndNeverShortensTheFile) {
    const std::string line = "DB0,0,493,100;\r\n";
    struct Case {
        int line;
        std::optional<std::string> before;
    };
    // Only the line's bytes are overwritten: a file longer than the line keeps its tail, and a
    // shorter or empty one grows to the line's length.
    const Case kCases[] = {
        {__LINE__, std::nullopt},      // created, holding the line alone
        {__LINE__, std::string()},     // empty: grows to the line
        {__LINE__, std::string("IN;PU0")},  // shorter than the line
        {__LINE__, OldJob(line.size())},
        {__LINE__, OldJob(900)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Start(OneShape(0, 2.5, 12.3456, 10));
        if (c.before) H().WriteFile(Job(), *c.before);
        WriteDbCommand(Job());
        const std::string after = H().ReadFile(Job());
        EXPECT_EQ(after, Overwritten(c.before.value_or(""), line));
        if (c.before) {
            // The size ends as the larger of the old size and the line's, so a longer file is
            // never cut short.
            EXPECT_EQ(after.size(), std::max(c.before->size(), line.size()));
        }
    }
}

TEST_F(Cutout, PositionLineNumbersBeyondA32BitFieldAreAnOverflowAndWriteNothing) {
    const std::string before = OldJob(900);
    struct Case {
        int line;
        double bottom, right;
        const char* expected;  // nullptr: an overflow
    };
    // Each field must fit a signed 32-bit value: 53687091 * 40 = 2147483640 stays under
    // 2147483647, and -53687091.2 * 40 = -2147483648 is exactly the lowest value; 53687092 * 40 =
    // 2147483680 is past the limit, and 1e300 far beyond it.
    const Case kCases[] = {
        {__LINE__, 0, 53687091, "DB0,0,2147483640,0;\r\n"},  // the largest field that fits, near enough
        {__LINE__, -53687091.2, 1, "DB0,0,40,-2147483648;\r\n"},
        {__LINE__, 0, 53687092, nullptr},                      // 2147483680
        {__LINE__, -53687092, 1, nullptr},
        {__LINE__, 0, 1e300, nullptr},
        {__LINE__, -1e300, 1, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // Left and top sit at -1e6 and 1e6 and play no part in the line, so only bottom and right
        // decide the overflow.
        Start(OneShape(-1e6, c.bottom, c.right, 1e6));
        H().WriteFile(Job(), before);
        if (c.expected) {
            WriteDbCommand(Job());
            // Only the line's length is compared, since the 900-byte earlier job keeps its tail.
            EXPECT_EQ(H().ReadFile(Job()).substr(0, std::string(c.expected).size()), c.expected);
            continue;
        }
        try {
            WriteDbCommand(Job());
            ADD_FAILURE() << "no overflow";
        } catch (const ProgramError& e) {
            // The overflow is raised as a ProgramError numbered err::kOverflow, and the file is
            // left as it was.
            EXPECT_EQ(e.number, err::kOverflow);
        }
        EXPECT_EQ(H().ReadFile(Job()), before);
    }
}

TEST_F(Cutout, PositionLineFailuresLeaveTheJobFileAsItWas) {
    const std::string before = OldJob(900);
    struct Case {
        int line;
        const char* fail;  // a host operation that fails, or nullptr
        bool readOnly;
        bool folderInTheWay;
    };
    // A failure reading either edge, setting the second preamble code or writing a read-only file
    // must throw ProgramError, while a folder at the job path throws FileError.
    const Case kCases[] = {
        {__LINE__, "HostShapeRange.BottomY", false, false},
        {__LINE__, "HostShapeRange.RightX", false, false},
        {__LINE__, "HostDocument.SetPreambleCodeB", false, false},
        {__LINE__, nullptr, true, false},
        {__LINE__, nullptr, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        std::string doc = OneShape(0, 2.5, 12.3456, 10);
        // Inserts the fail key just before the document's final closing brace.
        if (c.fail) doc.insert(doc.size() - 1, std::string(R"(, "fail": [{"op": ")") + c.fail + "\"}]");
        Start(doc);
        const std::string host = H().HostPath(Job());
        if (c.folderInTheWay) {
            // The folder case needs no earlier job; the directory must still stand after the
            // throw.
            std::filesystem::create_directories(host);
            EXPECT_THROW(WriteDbCommand(Job()), FileError);
            EXPECT_TRUE(std::filesystem::is_directory(host));
            continue;
        }
        H().WriteFile(Job(), before);
        if (c.readOnly) chmod(host.c_str(), 0444);
        EXPECT_THROW(WriteDbCommand(Job()), ProgramError);
        EXPECT_EQ(H().ReadFile(Job()), before);
        // Restores write permission in every case, so the next Start can replace the file.
        chmod(host.c_str(), 0644);
    }
}

TEST_F(Cutout, ExportPutsTheFilterSettingsInOrderBeforeTheHostWrites) {
    Start(OneShape(0, 0, 25.0124, 10));
    EXPECT_TRUE(ExportPlt(Job()));

    const auto log = H().Log();
    std::vector<std::string> ops;
    for (const auto& e : log) ops.push_back(e.at("op"));
    // The four preamble settings come first, then the export options, a second document look-up
    // and the export call; the filter settings follow Export and come before Finish.
    const std::vector<std::string> expected = {
        "CoCreateInstance",
        "HostApplication.ActiveDocument",
        "HostDocument.SetPreambleRealA",
        "HostDocument.SetPreambleRealB",
        "HostDocument.SetPreambleCodeA",
        "HostDocument.SetPreambleCodeB",
        "HostApplication.ExportOptions",
        "HostExportOptions.EnableOption",
        "HostApplication.ActiveDocument",
        "HostDocument.Export",
        "HostExportFilter.ScaleFactor",
        "HostExportFilter.PlotterUnits",
        "HostExportFilter.CurveResolution",
        "HostExportFilter.RemoveHiddenLines",
        "HostExportFilter.AutomaticWeld",
        "HostExportFilter.Finish",
    };
    ASSERT_EQ(ops, expected);
    // log[2] is SetPreambleRealA, log[4] and log[5] are the two codes and log[7] is the option
    // enable; SetPreambleRealB's arguments at log[3] are not checked.
    EXPECT_EQ(log[2]["args"], nlohmann::json::array({0.0}));
    EXPECT_EQ(log[4]["args"], nlohmann::json::array({3}));
    EXPECT_EQ(log[5]["args"], nlohmann::json::array({3}));
    EXPECT_EQ(log[7]["args"], nlohmann::json::array({true}));
    const auto& exportArgs = log[9]["args"];
    // The path reaches the host unchanged.
    EXPECT_EQ(exportArgs[0], Job());  // the path as given
    EXPECT_EQ(exportArgs[1], 1281);
    EXPECT_EQ(exportArgs[2], 2);
    // The fifth export argument is passed as null.
    EXPECT_TRUE(exportArgs[4].is_null());
    EXPECT_EQ(log[10]["args"], nlohmann::json::array({100.0}));
    EXPECT_EQ(log[11]["args"], nlohmann::json::array({1016}));
    EXPECT_EQ(log[12]["args"], nlohmann::json::array({0.0001}));
    EXPECT_EQ(log[13]["args"], nlohmann::json::array({false}));
    EXPECT_EQ(log[14]["args"], nlohmann::json::array({false}));

    ASSERT_EQ(exports_.size(), 1u);
    // The job file holds exactly what the host exported, so ExportPlt adds no position line.
    EXPECT_EQ(H().ReadFile(Job()), exports_[0].second);
}

TEST_F(Cutout, ExportThatTheHostRefusesPassesToTheCallerAndLeavesTheFile) {
    // A refusal from the options, the export call, a filter setting or Finish must each come out
    // as a HostError.
    for (const char* op : {"HostApplication.ExportOptions", "HostDocument.Export",
                           "HostExportFilter.PlotterUnits", "HostExportFilter.Finish"}) {
        SCOPED_TRACE(op);
        Start(R"({"layers": [{"name": "L", "shapes": [{"name": "C", "selected": true,
                  "box": [0, 0, 5, 5]}]}], "fail": [{"op": ")" +
              std::string(op) + "\"}]}");
        H().WriteFile(Job(), OldJob(900));
        EXPECT_THROW(ExportPlt(Job()), HostError);
        // The earlier job survives byte for byte.
        EXPECT_EQ(H().ReadFile(Job()), OldJob(900));
        // Finish is never reached after an earlier refusal; it appears in the log only when it is
        // the failing call itself.
        EXPECT_TRUE(OpIndices("HostExportFilter.Finish").empty() ||
                    std::string(op) == "HostExportFilter.Finish");
    }
}

}  // namespace
}  // namespace vantrel::testing
