// The cut output command of the main button and of the hidden menu item.
#include <sys/stat.h>

#include <filesystem>

#include "output/CutOutput.h"
#include "output/Cutout.h"
#include "tests/output/OutputFixture.h"

namespace vantrel::testing {
namespace {

using CutOutput = OutputTest;

// The text the cut command shows when no shape is selected; it is compared byte for byte, so it
// must match the command's own string exactly.
const char kRequestText[] =
    "请选择操作对象：选中要切割输出的图形，可查看帮助中视频：如何直接将图像切割输出？";
// The message shown when the single sender is absent, that is, when the fixture's singleSender
// option is off.
const char kMessage21[] = "输出插件损坏，请重新安装完整插件！";

// A selected shape of 25.0124 x 10 mm on "Art" (off before the run), an
// unselected layer that is off, and a trace layer that is on.
const char kCutDocument[] = R"({
  "layers": [
    {"name": "Art", "output": false,
     "shapes": [{"name": "Curve1", "selected": true, "box": [2, 3, 27.0124, 13]}]},
    {"name": "Other", "output": false,
     "shapes": [{"name": "Text", "box": [0, 0, 1, 1]}]},
    {"name": "TraceLayer", "output": true,
     "shapes": [{"name": "TraceLine", "box": [0, 0, 1, 1]}]}],
  "activeShape": "Curve1"
})";

// The flags every cut run on kCutDocument ends with: Art and Other on and the trace layer off,
// whatever they were before, and even when no shape was selected.
const std::vector<std::pair<std::string, bool>> kAfterOutput = {
    {"Art", true}, {"Other", true}, {"TraceLayer", false}};

TEST_F(CutOutput, ButtonAndMenuHandTheJobToTheSingleSender) {
    // Both entry points run against a fresh document and must give the same job, settings, sender
    // start and flags.
    for (void (*command)() : {&RunCutOutput, &RunCutOutputMenu}) {
        SCOPED_TRACE(command == &RunCutOutput ? "button" : "menu");
        // Start reloads the fixture with the document, so the second command sees nothing left by
        // the first.
        Start(kCutDocument);
        command();

        ASSERT_EQ(exports_.size(), 1u);
        EXPECT_EQ(exports_[0].first, kJobPath);
        // The position line holds the selection's right and bottom edges at 40 units per
        // millimetre: 27.0124 * 40 = 1080.496 floors to 1080, and 3 * 40 = 120.
        const std::string line = "DB0,0,1080,120;\r\n";
        // The job file is the export's bytes with the position line written over their first
        // bytes, not put in front of them.
        EXPECT_EQ(H().ReadFile(Job()), Overwritten(exports_[0].second, line));
        // The export itself begins with "IN;", the bytes the position line then covers.
        EXPECT_EQ(exports_[0].second.substr(0, 3), "IN;");

        // LENGTH is the selection's height and WIDTH its width, in the same units: 10 * 40 = 400,
        // and 25.0124 * 40 = 1000.496 floors to 1000.
        EXPECT_EQ(Ini("ADVANCE", "LENGTH"), "400");
        EXPECT_EQ(Ini("ADVANCE", "WIDTH"), "1000");

        ASSERT_EQ(P().started.size(), 1u);
        EXPECT_EQ(P().started[0].program, "C:\\Vantrel\\VantrelPro.exe");
        // The sender is started with no arguments and takes the focus.
        EXPECT_EQ(P().started[0].arguments, "");
        EXPECT_EQ(P().started[0].mode, ShowMode::NormalFocus);

        EXPECT_TRUE(P().messages.empty());
        // The busy look is set before the work and the normal look after it.
        EXPECT_EQ(H().view().looks, (std::vector<std::string>{"busy", "normal"}));
        EXPECT_EQ(Flags(), kAfterOutput);
    }
}

TEST_F(CutOutput, NothingSelectedAsksForASelectionAndStillResetsTheFlags) {
    std::string doc = kCutDocument;
    // 16 is the length of "\"selected\": true", so only that value changes and the shape stays in
    // the document.
    doc.replace(doc.find("\"selected\": true"), 16, "\"selected\": false");
    Start(doc);
    RunCutOutput();

    ASSERT_EQ(P().messages.size(), 1u);
    EXPECT_EQ(P().messages[0].text, kRequestText);
    EXPECT_EQ(P().messages[0].title, "VantrelCDR");
    EXPECT_EQ(P().messages[0].icon, MessageIcon::Exclamation);
    // No look is set at all, so the missing selection is found before the busy look.
    EXPECT_TRUE(H().view().looks.empty());
    EXPECT_FALSE(H().Exists(Job()));
    EXPECT_EQ(Ini("ADVANCE", "LENGTH"), std::nullopt);
    EXPECT_TRUE(P().started.empty());
    // The flags are reset even though no job was made.
    EXPECT_EQ(Flags(), kAfterOutput);
}

TEST_F(CutOutput, WithoutAHostDocumentSaysSoOnceAndTouchesNothing) {
    // A document that is absent and a host that cannot be reached must both lead to the same
    // single no-document message.
    for (const char* state : {R"("document": false)", R"("reachable": false)"}) {
        SCOPED_TRACE(state);
        std::string doc = kCutDocument;
        // The state key goes right after the opening brace; its trailing comma keeps the JSON
        // valid.
        doc.insert(doc.find('{') + 1, std::string(state) + ",");
        Start(doc);
        RunCutOutput();

        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNoDocumentText});
        EXPECT_EQ(P().messages[0].icon, MessageIcon::Exclamation);
        // Only the normal look is set, with no busy look before it.
        EXPECT_EQ(H().view().looks, std::vector<std::string>{"normal"});
        EXPECT_FALSE(H().Exists(Job()));
        EXPECT_EQ(Ini("ADVANCE", "LENGTH"), std::nullopt);
        // No layer flag is touched here, unlike the missing-selection case.
        EXPECT_TRUE(OpIndices("HostLayer.SetOutputFlag").empty());
        EXPECT_TRUE(P().started.empty());
    }
}

// Four selected shapes, one per layer, the third one the registration mark.
// Every layer starts off except "D".
const char kMarkThirdDocument[] = R"({
  "layers": [
    {"name": "A", "output": false, "shapes": [{"name": "s1", "selected": true, "box": [0, 0, 1, 1]}]},
    {"name": "B", "output": false, "shapes": [{"name": "s2", "selected": true, "box": [0, 0, 1, 1]}]},
    {"name": "MarkLayer", "output": true,
     "shapes": [{"name": "MarkLine", "selected": true, "box": [0, 0, 9, 9]}]},
    {"name": "D", "output": false, "shapes": [{"name": "s4", "selected": true, "box": [0, 0, 1, 1]}]}],
  "activeShape": "ACTIVE"
})";

TEST_F(CutOutput, TheMarkShapeSwitchesItsLayerOffAndEndsTheWalk) {
    struct Case {
        int line;
        const char* active;
        const char* fail;  // an operation that fails once, or empty
        std::vector<std::pair<std::string, bool>> flags;
    };
    const Case kCases[] = {
        // The active shape's layer is switched on first; the walk then
        // switches A and B on, MarkLayer off and never reaches D.
        {__LINE__, "MarkLine", "", {{"A", true}, {"B", true}, {"MarkLayer", false}, {"D", false}}},
        {__LINE__, "s4", "", {{"A", true}, {"B", true}, {"MarkLayer", false}, {"D", true}}},
        // A name that cannot be read counts as the mark: A off, walk over.
        {__LINE__, "s2", R"(, "fail": [{"op": "HostShape.Name", "nth": 1}])",
         {{"A", false}, {"B", true}, {"MarkLayer", true}, {"D", false}}},
    };
    // An empty fail string leaves the document as it is and makes c.fail[0] zero, so that case
    // expects three names to be read.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        std::string doc = kMarkThirdDocument;
        // 6 is the length of the placeholder "ACTIVE".
        doc.replace(doc.find("ACTIVE"), 6, c.active);
        // A non-empty fail fragment goes in before the last closing brace, adding a top-level
        // "fail" key.
        doc.insert(doc.rfind('}'), c.fail);
        Start(doc);
        // Calls the selection export directly, outside the command, so no message, look or sender
        // is involved.
        ExportSelectionForCut();
        EXPECT_EQ(Flags(), c.flags);
        // s4 is never named: the walk stopped at the mark.
        EXPECT_EQ(OpIndices("HostShape.Name").size(), c.fail[0] ? 1u : 3u);
    }
}

TEST_F(CutOutput, SizeKeysAreFlooredPlotterUnits) {
    struct Case {
        int line;
        const char* box;
        const char* length;
        const char* width;
    };
    const Case kCases[] = {
        {__LINE__, "[0, 0, 25.0124, 10]", "400", "1000"},
        {__LINE__, "[-1.5, -2.25, 1.5, 0.005]", "90", "120"},
        {__LINE__, "[0, 0, 0.02, 0.02]", "0", "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // A one-shape document with no output flags and no active shape; the box is spliced in as
        // text.
        Start(std::string(R"({"layers": [{"name": "L", "shapes": [{"name": "C", "selected": true, "box": )") +
              c.box + "}]}]}");
        ExportSelectionForCut();
        EXPECT_EQ(Ini("ADVANCE", "LENGTH"), c.length);
        EXPECT_EQ(Ini("ADVANCE", "WIDTH"), c.width);
    }
}

TEST_F(CutOutput, MissingSenderExportsNothingAndLeavesTheJobFileAlone) {
    // Runs once with no job file and once with an earlier one, which must survive byte for byte.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "earlier job file" : "no job file");
        Options options;
        options.singleSender = false;
        Start(kCutDocument, options);
        // Written after Start, so the earlier job stands in the fresh work folder.
        if (earlier) H().WriteFile(Job(), OldJob(900));
        RunCutOutput();

        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kMessage21});
        EXPECT_EQ(P().messages[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(OpIndices("HostDocument.Export").empty());
        // No position line over an earlier job, nor a new file holding one.
        if (earlier) EXPECT_EQ(H().ReadFile(Job()), OldJob(900));
        else EXPECT_FALSE(H().Exists(Job()));
        EXPECT_TRUE(P().started.empty());
        // The sender check fails after the busy look is set but before any export.
        EXPECT_EQ(H().view().looks, (std::vector<std::string>{"busy", "normal"}));
        // The final loop did not run: the trace layer is still on.
        EXPECT_EQ(Flags(), (std::vector<std::pair<std::string, bool>>{
                               {"Art", true}, {"Other", false}, {"TraceLayer", true}}));
    }
}

TEST_F(CutOutput, JobFileThatCannotBeWrittenSaysSoOnceAndLosesNothing) {
    // Two ways the job path can refuse the write: a read-only file that holds an earlier job, and
    // a folder with content standing at the path.
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder in the way" : "read-only");
        Start(kCutDocument);
        const std::string host = H().HostPath(Job());
        if (folder) {
            std::filesystem::create_directories(host + "/inside");
        } else {
            H().WriteFile(Job(), OldJob(900));
            // 0444 leaves the earlier job readable but not writable during the run.
            chmod(host.c_str(), 0444);
        }
        RunCutOutput();

        if (folder) {
            EXPECT_TRUE(std::filesystem::is_directory(host + "/inside"));
        } else {
            EXPECT_EQ(H().ReadFile(Job()), OldJob(900));
            // Restores write permission once the file has been checked, so later writes to it
            // succeed.
            chmod(host.c_str(), 0644);
        }
        // Whatever the cause, there is exactly one cut-failed message.
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kCutFailedText});
        EXPECT_EQ(P().messages[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(P().started.empty());
        EXPECT_EQ(H().view().looks, (std::vector<std::string>{"busy", "normal"}));
        std::vector<std::string> files;
        // Afterwards the work folder must hold only the settings file and the job path, with no
        // other file left behind.
        for (const auto& entry : std::filesystem::directory_iterator(H().HostPath(H().WorkFolderPath())))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"Config.ini", "VantrelPro1.tmp"}));
    }
}

}  // namespace
}  // namespace vantrel::testing
