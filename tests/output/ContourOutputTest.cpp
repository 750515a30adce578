// The contour output: the single-mark road to "VantrelPro.exe", the
// multi-part road to "VantrelCDR-Multi.exe", and their preparations.
#include <sys/stat.h>

#include <set>

#include "output/ContourOutput.h"
#include "output/MarkOutput.h"
#include "platform/Errors.h"
#include "segment/DIVSegment.h"
#include "tests/output/OutputFixture.h"

namespace vantrel::testing {
namespace {

using ContourOutput = OutputTest;
using Flagset = std::vector<std::pair<std::string, bool>>;

// The texts are compared as exact strings against the shown messages, so they must match the
// command's wording character for character.
const char kMessage18[] = "输出失败，请检查是否生成轮廓或Mark点！";
const char kMessage21[] = "输出插件损坏，请重新安装完整插件！";
const char kRequestText[] =
    "请选择操作对象：选中Mark点内图形或者轮廓线，可查看帮助中视频：如何进行自动寻边输出?";

// Artwork of 20 x 10 mm inside a 40 x 30 mm mark frame, `marks` (or other)
// extra shapes on the mark layer, and a trace layer that is on.
std::string Page(const std::string& markLayerShapes, bool selected = true) {
    // Art starts with its output off. After a successful output it is on again, as kAfterOutput
    // expects. Passing false for selected leaves nothing selected, while Curve1 stays the active
    // shape.
    return R"({"layers": [
      {"name": "Art", "output": false,
       "shapes": [{"name": "Curve1", "selected": )" +
           std::string(selected ? "true" : "false") + R"(, "box": [10, 10, 30, 20]}]},
      {"name": "MarkLayer", "shapes": [)" +
           markLayerShapes + R"(]},
      {"name": "TraceLayer", "shapes": [{"name": "TraceLine", "box": [0, 0, 1, 1]}]}],
      "activeShape": "Curve1"})";
}
// A 40 × 30 mm frame. At the 40 units per mm these tests show, this is 1600 × 1200.
const char kFrame[] = R"({"name": "MarkLine", "box": [0, 0, 40, 30]})";
const char kTMark[] = R"({"name": "TMark", "box": [0, 14, 1, 16]})";
// The frame comes first, followed by n shapes all named exactly TMark. Each copy is counted, so 2
// gives TMarkCount 2.
std::string WithTMarks(int n) {
    std::string shapes = kFrame;
    for (int i = 0; i < n; ++i) shapes += std::string(",") + kTMark;
    return shapes;
}

// The layer flags after a successful output: art and marks on, trace off.
const Flagset kAfterOutput = {{"Art", true}, {"MarkLayer", true}, {"TraceLayer", false}};

TEST_F(ContourOutput, PageWithoutTMarkGoesAsOneJobWithTheFrameLines) {
    // Names that only resemble "TMark" do not count.
    std::string shapes = WithTMarks(0) + R"(, {"name": "tmark", "box": [0, 0, 1, 1]},
                                             {"name": "TMark1", "box": [0, 0, 1, 1]})";
    Start(Page(shapes));
    // Preset so the test can show that the single-mark road leaves PartCount untouched.
    PartCount = 5;
    RunContourOutput();

    ASSERT_EQ(exports_.size(), 1u);
    // Without a TMark, the export goes to the single job path.
    EXPECT_EQ(exports_[0].first, kJobPath);
    // The job is the export with the frame trailer "TB1600,1200,1600,0;" written over it by the
    // output.
    EXPECT_EQ(H().ReadFile(Job()),
              Overwritten(exports_[0].second, "TB1600,1200,1600,0;\r\nSB0;\r\n"));
    EXPECT_GT(exports_[0].second.size(), 26u);
    EXPECT_EQ(StartedPrograms(), std::vector<std::string>{"C:\\Vantrel\\VantrelPro.exe"});
    EXPECT_EQ(P().started[0].arguments, "");
    EXPECT_EQ(P().started[0].mode, ShowMode::NormalFocus);
    // The frame's size, not the selection's.
    EXPECT_EQ(Ini("ADVANCE", "LENGTH"), "1200");
    EXPECT_EQ(Ini("ADVANCE", "WIDTH"), "1600");
    EXPECT_EQ(TMarkCount, 0);
    EXPECT_EQ(PartCount, 5);
    // The single road writes no PLT keys.
    EXPECT_EQ(Ini("PLT", "NUM"), std::nullopt);
    EXPECT_EQ(Ini("PLT", "Delete"), std::nullopt);
    EXPECT_TRUE(P().messages.empty());
    // The busy look is applied once and the normal look restored once.
    EXPECT_EQ(H().view().looks, (std::vector<std::string>{"busy", "normal"}));
    EXPECT_EQ(Flags(), kAfterOutput);
}

TEST_F(ContourOutput, PageWithTwoTMarksGoesInThreePartsToTheMultiPartSender) {
    Start(Page(WithTMarks(2)));
    std::optional<std::string> numAtExport, deleteAtExport;
    // The hook runs while the host writes the job. It shows that NUM and Delete are already
    // written when the export happens.
    onExport_ = [&](const std::string&) {
        numAtExport = Ini("PLT", "NUM");
        deleteAtExport = Ini("PLT", "Delete");
    };
    RunContourOutput();

    EXPECT_EQ(TMarkCount, 2);
    // Two TMarks cut the job into three parts.
    EXPECT_EQ(PartCount, 3);
    EXPECT_EQ(numAtExport, "3");
    EXPECT_EQ(deleteAtExport, "3");
    EXPECT_EQ(Ini("PLT", "NUM"), "3");
    EXPECT_EQ(Ini("PLT", "Delete"), "3");
    // The selection's size, not the frame's.
    EXPECT_EQ(Ini("ADVANCE", "LENGTH"), "400");
    EXPECT_EQ(Ini("ADVANCE", "WIDTH"), "800");

    ASSERT_EQ(exports_.size(), 1u);
    // The multi-part road exports to MS.plt. That file ends up as the export plus the position
    // line.
    EXPECT_EQ(exports_[0].first, kMsJobPath);
    EXPECT_EQ(H().ReadFile(MsJob()), Overwritten(exports_[0].second, "DB0,0,1200,400;\r\n"));
    // Each part file f1 to f3 ends in a trailer whose last number is 400 × (k − 1): 0, 400 and
    // 800.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const std::string part = H().ReadFile(H().WorkFile("f" + std::to_string(k) + ".plt"));
        const std::string trailer = "TB1600,400,1600," + std::to_string(400 * (k - 1)) + ";\r\nSB0;\r\n";
        // Guards the substr below against a part shorter than its trailer.
        ASSERT_GE(part.size(), trailer.size());
        EXPECT_EQ(part.substr(part.size() - trailer.size()), trailer);
    }
    // No fourth part is made for three parts.
    EXPECT_FALSE(H().Exists(H().WorkFile("f4.plt")));
    // The position line's reads come after the trailers' frame reads.
    EXPECT_GT(OpIndices("HostShapeRange.RightX").back(), OpIndices("HostShape.BottomY").back());
    EXPECT_EQ(StartedPrograms(), std::vector<std::string>{"C:\\Vantrel\\VantrelCDR-Multi.exe"});
    EXPECT_EQ(P().started[0].arguments, "");
    EXPECT_TRUE(P().messages.empty());
    EXPECT_EQ(H().view().looks, (std::vector<std::string>{"busy", "normal"}));
    EXPECT_EQ(Flags(), kAfterOutput);
}

TEST_F(ContourOutput, WithoutAFrameNeitherRoadSendsAndEachSaysSoOnce) {
    // Single road: the header cannot be written; the export stays as the
    // host wrote it, the flags as the preparation left them.
    Start(Page(R"({"name": "Other", "box": [0, 0, 1, 1]})"));
    // The earlier job is overwritten by the export and then stays exactly as the host wrote it,
    // with no header added.
    H().WriteFile(Job(), OldJob(900));
    RunContourOutput();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kMessage18});
    EXPECT_EQ(P().messages[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(P().started.empty());
    EXPECT_EQ(H().view().looks, (std::vector<std::string>{"busy", "normal"}));
    EXPECT_EQ(H().ReadFile(Job()), exports_.at(0).second);
    EXPECT_EQ(Flags(), (Flagset{{"Art", true}, {"MarkLayer", false}, {"TraceLayer", true}}));

    // Multi-part road: the division cannot read the frame; no part file is
    // made, "MS.plt" gets no position line and nothing is sent.
    Start(Page(std::string(kTMark) + "," + kTMark));
    RunContourOutput();
    // No part file is made.
    for (int k = 1; k <= 3; ++k) EXPECT_FALSE(H().Exists(H().WorkFile("f" + std::to_string(k) + ".plt"))) << k;
    EXPECT_EQ(H().ReadFile(MsJob()), exports_.at(0).second);
    EXPECT_TRUE(P().started.empty());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kMessage18});
    EXPECT_EQ(H().view().looks, (std::vector<std::string>{"busy", "normal"}));
}

TEST_F(ContourOutput, FailedExportLeavesTheEarlierJobAsItWas) {
    std::string doc = Page(WithTMarks(2));
    // rfind finds the document's closing brace, so "fail" is added as a top-level key and Finish
    // fails.
    doc.insert(doc.rfind('}'), R"(, "fail": [{"op": "HostExportFilter.Finish"}])");
    Start(doc);
    const std::string earlier = "IN;PU400,400;PD1200,800;PU0,0;";
    H().WriteFile(MsJob(), earlier);
    H().WriteFile(H().WorkFile("f1.plt"), earlier);
    RunContourOutput();
    // Neither divided nor given trailers nor the position line.
    EXPECT_EQ(H().ReadFile(H().WorkFile("f1.plt")), earlier);
    EXPECT_FALSE(H().Exists(H().WorkFile("f2.plt")));
    EXPECT_EQ(H().ReadFile(MsJob()), earlier);
    EXPECT_TRUE(P().started.empty());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kMessage18});
}

TEST_F(ContourOutput, JobFileThatCannotBeWrittenStopsBeforeTheSenderAndLosesNothing) {
    struct Case {
        int line;
        int marks;
        const char* job;
    };
    const Case kCases[] = {
        {__LINE__, 0, "VantrelPro1.tmp"},
        {__LINE__, 2, "MS.plt"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Start(Page(WithTMarks(c.marks)));
        const std::string job = H().WorkFile(c.job);
        H().WriteFile(job, OldJob(900));
        // A read-only job makes the write after the export fail.
        chmod(H().HostPath(job).c_str(), 0444);
        RunContourOutput();
        // The mode is put back before the checks, so the file is writable again for the next case.
        chmod(H().HostPath(job).c_str(), 0644);
        // The earlier job survives byte for byte.
        EXPECT_EQ(H().ReadFile(job), OldJob(900));
        EXPECT_TRUE(P().started.empty());
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kMessage18});
        EXPECT_EQ(H().view().looks, (std::vector<std::string>{"busy", "normal"}));
    }
}

TEST_F(ContourOutput, NoUsableMarkLayerOrNoSelectionShowsAMessageAndResetsTheFlags) {
    struct Case {
        int line;
        std::string doc;
        const char* message;
    };
    // The cases are: a MarkLayer with no shapes, a layer named "markLayer" that differs only in
    // case, and nothing selected, which asks for a selection.
    const Case kCases[] = {
        {__LINE__, Page(""), kMessage18},
        {__LINE__,
         R"({"layers": [{"name": "Art", "output": false, "shapes": [{"name": "C", "selected": true, "box": [0, 0, 1, 1]}]},
                        {"name": "markLayer", "shapes": [{"name": "MarkLine", "box": [0, 0, 1, 1]}]},
                        {"name": "TraceLayer", "shapes": [{"name": "T", "box": [0, 0, 1, 1]}]}]})",
         kMessage18},
        {__LINE__, Page(WithTMarks(0), false), kRequestText},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Start(c.doc);
        RunContourOutput();
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(P().messages[0].icon, MessageIcon::Exclamation);
        // These checks stop the command before any export.
        EXPECT_TRUE(OpIndices("HostDocument.Export").empty());
        // They also stop it before the busy look is ever applied.
        EXPECT_TRUE(H().view().looks.empty());
        EXPECT_TRUE(P().started.empty());
        // Every layer's output is on afterwards except TraceLayer.
        for (const auto& [name, on] : Flags()) EXPECT_EQ(on, name != "TraceLayer") << name;
    }
}

// Three layers share the name MarkLayer. Both non-empty ones are switched off before the failing
// Count. The empty one is never touched and keeps its default of on.
TEST_F(ContourOutput, EveryNonEmptyMarkLayerIsSwitchedOffBeforeTheSelectionIsCounted) {
    Start(R"({"layers": [
      {"name": "MarkLayer", "shapes": [{"name": "MarkLine", "box": [0, 0, 9, 9]}]},
      {"name": "Art", "shapes": [{"name": "C", "selected": true, "box": [1, 1, 2, 2]}]},
      {"name": "MarkLayer", "shapes": [{"name": "X", "box": [0, 0, 1, 1]}]},
      {"name": "MarkLayer"}],
      "fail": [{"op": "HostShapeRange.Count"}]})");
    RunContourOutput();
    const auto log = H().Log();
    std::vector<nlohmann::json> flagsBeforeCount;
    for (const auto& e : log) {
        // Flag changes are collected only up to the first Count call.
        if (e["op"] == "HostShapeRange.Count") break;
        if (e["op"] == "HostLayer.SetOutputFlag") flagsBeforeCount.push_back(e["args"]);
    }
    EXPECT_EQ(flagsBeforeCount.size(), 2u);
    EXPECT_EQ(Flags(), (Flagset{{"MarkLayer", false}, {"Art", true}, {"MarkLayer", false}, {"MarkLayer", true}}));
    // The count failed before the command had started: the no-document text.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNoDocumentText});
    // The normal look is applied even though the busy look never was.
    EXPECT_EQ(H().view().looks, std::vector<std::string>{"normal"});
}

TEST_F(ContourOutput, WithoutAHostDocumentSaysSo) {
    // A page with "document": false offers no active document, and nothing is sent.
    Start(R"({"document": false})");
    RunContourOutput();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNoDocumentText});
    EXPECT_EQ(H().view().looks, std::vector<std::string>{"normal"});
    EXPECT_TRUE(P().started.empty());
}

TEST_F(ContourOutput, MissingSingleSenderWritesNoHeaderAndSaysOnlyMessage21) {
    Options options;
    // When the single-mark sender is absent, the message is given before any export.
    options.singleSender = false;
    Start(Page(WithTMarks(0)), options);
    H().WriteFile(Job(), OldJob(900));
    RunContourOutput();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kMessage21});
    EXPECT_TRUE(exports_.empty());
    // The earlier job file is left untouched.
    EXPECT_EQ(H().ReadFile(Job()), OldJob(900));
    EXPECT_TRUE(P().started.empty());
    // The busy look is still applied and taken back.
    EXPECT_EQ(H().view().looks, (std::vector<std::string>{"busy", "normal"}));
}

// One preparation on its own. "act", the active shape, lies on "Art"; the
// export fails so that the multi-part preparation does not divide.
struct PrepCase {
    int line;
    void (*prep)();
    // Spliced into the document after the Art layer.
    const char* layers;  // the layers after "Art"
    // Compared without Art's flag, which is removed first.
    Flagset flags;       // of those layers afterwards
};

// A selected MarkLine1 on M2: CutContour switches M2 off, while CutMSContour switches it on. On a
// layer named MarkLayer, CutMSContour leaves it off. A selected TMark turns MarkLayer on for
// CutContour only.
TEST_F(ContourOutput, PreparationsSwitchTheLayersOfTheSelection) {
    const PrepCase kCases[] = {
        {__LINE__, &CutContour,
         R"({"name": "M2", "output": true, "shapes": [{"name": "MarkLine1", "selected": true, "box": [0, 0, 1, 1]}]})",
         {{"M2", false}}},
        {__LINE__, &CutMSContour,
         R"({"name": "M2", "output": false, "shapes": [{"name": "MarkLine1", "selected": true, "box": [0, 0, 1, 1]}]})",
         {{"M2", true}}},
        {__LINE__, &CutMSContour,
         R"({"name": "MarkLayer", "output": false, "shapes": [{"name": "MarkLine1", "selected": true, "box": [0, 0, 1, 1]}]})",
         {{"MarkLayer", false}}},
        {__LINE__, &CutContour,
         R"({"name": "MarkLayer", "output": false, "shapes": [{"name": "TMark", "selected": true, "box": [0, 0, 1, 1]}]})",
         {{"MarkLayer", true}}},
        {__LINE__, &CutMSContour,
         R"({"name": "MarkLayer", "output": false, "shapes": [{"name": "TMark", "selected": true, "box": [0, 0, 1, 1]}]})",
         {{"MarkLayer", false}}},
        // A trace line anywhere in the selection: only its layer stays on,
        // whatever the first pass decided.
        {__LINE__, &CutContour,
         R"({"name": "A", "output": false, "shapes": [{"name": "TraceLine", "selected": true, "box": [0, 0, 1, 1]}]},
            {"name": "B", "output": true, "shapes": [{"name": "Shape", "selected": true, "box": [0, 0, 1, 1]}]})",
         {{"A", true}, {"B", false}}},
        {__LINE__, &CutMSContour,
         R"({"name": "A", "output": false, "shapes": [{"name": "TraceLine", "selected": true, "box": [0, 0, 1, 1]}]},
            {"name": "B", "output": true, "shapes": [{"name": "Shape", "selected": true, "box": [0, 0, 1, 1]}]})",
         {{"A", true}, {"B", false}}},
    };
    for (const PrepCase& c : kCases) {
        SCOPED_TRACE(c.line);
        Start(std::string(R"({"layers": [{"name": "Art", "shapes": [{"name": "act", "box": [0, 0, 1, 1]}]}, )") +
              c.layers + R"(], "activeShape": "act", "fail": [{"op": "HostExportFilter.Finish"}]})");
        // Only the preparation runs, not the whole command.
        c.prep();
        Flagset after = Flags();
        after.erase(after.begin());
        EXPECT_EQ(after, c.flags);
        // Each preparation exports once, even though Finish fails.
        EXPECT_EQ(OpIndices("HostDocument.Export").size(), 1u);
    }
}

TEST_F(ContourOutput, ActiveShapeOnTheMarkLayerSwitchesItOnInTheMultiPartPreparation) {
    Start(R"({"layers": [{"name": "MarkLayer", "output": false,
               "shapes": [{"name": "TMark", "selected": true, "box": [0, 0, 1, 1]}]}],
             "activeShape": "TMark", "fail": [{"op": "HostExportFilter.Finish"}]})");
    // With TMark as the active shape on MarkLayer, the multi-part preparation turns that layer on.
    // When "act" on Art was active, MarkLayer stayed off.
    CutMSContour();
    EXPECT_EQ(Flags(), (Flagset{{"MarkLayer", true}}));
}

TEST_F(ContourOutput, ChainsStartFromTheApplicationClassOfEachProcedure) {
    Options options;
    options.build = "X8";
    const std::string doc =
        R"({"layers": [{"name": "Art", "shapes": [{"name": "C", "selected": true, "box": [1, 1, 2, 2]}]},
                       {"name": "MarkLayer", "shapes": [{"name": "MarkLine", "box": [0, 0, 4, 4]}]},
                       {"name": "TraceLayer", "shapes": [{"name": "TraceLine", "box": [1, 1, 2, 2]}]}]})";
    Start(doc, options);
    // The two application classes come from the build chosen in the options.
    const std::string first = H().build().appClassFirst;
    const std::string second = H().build().appClassSecond;

    RunContourOutput();
    std::set<std::string> classes;
    for (const auto& e : H().Log())
        if (e.contains("app")) classes.insert(e["app"].get<std::string>());
    // The contour output uses only the first class.
    EXPECT_EQ(classes, std::set<std::string>{first});
    // It creates the application once and reuses it for every chain.
    EXPECT_EQ(OpIndices("CoCreateInstance").size(), 1u);

    // The trace-layer output walks its layers through the second class and
    // leaves the output itself to the first.
    Start(doc, options);
    TraceLayerOutput();
    const auto log = H().Log();
    // Entries before the first MarkAction were made through the second class. From MarkAction on,
    // they use the first.
    const size_t markAction = OpIndices("HostShapeRange.MarkAction").at(0);
    for (size_t i = 0; i < log.size(); ++i) {
        if (!log[i].contains("app")) continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i]["app"], i < markAction ? second : first);
    }
    EXPECT_EQ(StartedPrograms(), std::vector<std::string>{"C:\\Vantrel\\VantrelPro.exe"});
    // TraceLayer is left on after this output, unlike kAfterOutput.
    EXPECT_EQ(Flags().back(), (std::pair<std::string, bool>{"TraceLayer", true}));
}

TEST_F(ContourOutput, TraceLayerOutputWithoutTraceLinesShowsMessage18) {
    // Only a layer whose name differs in case from "TraceLayer".
    std::string doc = Page(WithTMarks(0));
    // Replaces the first match, the layer's name, with a version whose case differs. The TraceLine
    // shape keeps its name.
    doc.replace(doc.find("TraceLayer"), 10, "Tracelayer");
    Start(doc);
    TraceLayerOutput();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kMessage18});
    EXPECT_TRUE(exports_.empty());
    // Every layer's output ends up off.
    for (const auto& [name, on] : Flags()) EXPECT_FALSE(on) << name;
}

TEST_F(ContourOutput, RunContourSenderPreparesWithoutStartingAnything) {
    for (const bool sender : {true, false}) {
        SCOPED_TRACE(sender);
        Options options;
        options.singleSender = sender;
        Start(Page(WithTMarks(0)), options);
        RunContourSender();
        // With the sender present it exports once. Without it, it only shows message 21. In
        // neither case is a program started.
        EXPECT_EQ(exports_.size(), sender ? 1u : 0u);
        EXPECT_EQ(MessageTexts(), sender ? std::vector<std::string>{} : std::vector<std::string>{kMessage21});
        EXPECT_TRUE(P().started.empty());
    }
}

}  // namespace
}  // namespace vantrel::testing
