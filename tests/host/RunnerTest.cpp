// standin-run: its input checks and the shape of its report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/standin-run/StandinRun.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = fs::temp_directory_path().string() + "/standin-run-XXXXXX";
        // mkdtemp replaces the X's in pattern's buffer in place, so pattern then holds the path of
        // the folder it created.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Returns the full path, ready to pass as a --doc argument.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // Both streams are emptied first, so each check sees only this run's output.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return RunStandin(args, out, err);
    }

    fs::path dir;
    std::ostringstream out, err;
};

TEST_F(Runner, BadInputIsNamedOnStandardErrorWithExitStatus2) {
    const std::string good = Write("good.json", R"({"layers": []})");
    const std::string broken = Write("broken.json", "{\n\"layers\": [\n}\n");
    const std::string badFault = Write("fault.json", R"({"fail": [{"op": "HostLayer.Flag"}]})");
    const std::string huge = Write("huge.json", R"({"layers": [{"name": "A", "shapes": [{"name": "S", "box": [0, 0, 1, 1e400]}]}]})");
    const std::string root = (dir / "root").string();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--doc", good, "--root", root, "RunCutOutputX"}, "unknown procedure \"RunCutOutputX\""},
        {{"--doc", good, "--root", root, "ExportPlt"}, "unknown procedure \"ExportPlt\""},
        {{"--doc", broken, "--root", root}, "line 3"},
        {{"--doc", badFault, "--root", root}, "unknown operation \"HostLayer.Flag\""},
        {{"--doc", huge, "--root", root}, "stand-in document: number out of range"},
        {{"--doc", (dir / "none.json").string(), "--root", root}, "none.json"},
        {{"--doc", good, "--root", root, "--set", "PartCount=two"}, "--set PartCount"},
        {{"--doc", good, "--root", root, "--set", "Parts=2"}, "--set Parts=2"},
        {{"--doc", good, "--root", root, "--set", "PartCount=99999999999"}, "--set PartCount"},
        {{"--doc", good, "--root", root, "--build", "X9"}, "no build named \"X9\""},
        {{"--doc", good}, "--root"},
        {{"--doc", good, "--root", root, "--temp"}, "--temp needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Run(c.args), 2);
        // A substring search, so the message needs only to contain the text, not equal it.
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

// Procedures run in the order given, repeats included. The --set values are reported under
// partCount and tMarkCount, a negative value included. The document is echoed back, and the six
// lists are always arrays, even when they are empty.
TEST_F(Runner, ReportsEveryPartOfTheRunAsOneJsonDocument) {
    const std::string doc = Write("doc.json", R"({"layers": [{"name": "Layer 1"}], "delayMs": 1})");
    ASSERT_EQ(Run({"--doc", doc, "--root", (dir / "root").string(), "--build", "X8", "--set",
                   "PartCount=3", "--set", "TMarkCount=-2", "DoNothing", "DoNothing"}),
              0)
        << err.str();
    nlohmann::json report = nlohmann::json::parse(out.str());
    for (const char* key : {"messages", "looks", "started", "opened", "log", "errors"})
        EXPECT_TRUE(report[key].is_array()) << key;
    EXPECT_EQ(report["build"], "X8");
    EXPECT_EQ(report["procedures"].dump(), R"(["DoNothing","DoNothing"])");
    EXPECT_EQ(report["document"]["layers"][0]["name"], "Layer 1");
    EXPECT_EQ(report["partCount"], 3);
    EXPECT_EQ(report["tMarkCount"], -2);
    // An error leaving a procedure names the procedure; it is not a failure
    // of the run.
    for (const auto& error : report["errors"]) {
        EXPECT_TRUE(error["procedure"].is_string());
        EXPECT_TRUE(error["description"].is_string());
    }
    // The run creates C/Temp under the given root.
    EXPECT_TRUE(fs::is_directory(dir / "root" / "C" / "Temp"));
}

// Runs every procedure once, with CloseToolbar moved to the end, against a host with no document,
// so many host reads fail. Exit status 0 shows that errors leaving procedures do not fail the run.
TEST_F(Runner, EveryProcedureInTheTableRunsWithoutCrashingTheRunner) {
    const std::string doc = Write("doc.json", R"({"document": false})");
    std::vector<std::string> args = {"--doc", doc, "--root", (dir / "root").string()};
    for (const auto& [name, procedure] : StandinRunProcedures())
        if (name != "CloseToolbar") args.push_back(name);
    args.push_back("CloseToolbar");
    EXPECT_EQ(Run(args), 0) << err.str();
    nlohmann::json report = nlohmann::json::parse(out.str());
    EXPECT_EQ(report["procedures"].size(), StandinRunProcedures().size());
}

}  // namespace
}  // namespace vantrel
